#pragma once

#include "engine/foundation/Ref.h"

// The game's settings object. It keeps no state: the instance lives for the
// frame in which it was made and the next frame makes a fresh one.
class ZorvantaConfiguration : public engine::Ref {
public:
    // Autoreleased; null when it cannot be made.
    static ZorvantaConfiguration* create();
    // The instance of this frame, made when there is none.
    static ZorvantaConfiguration* getInstance();

    ~ZorvantaConfiguration() override;

    // Cells along a side of the square puzzle grid: 6 on a tablet, else 4.
    virtual int getGridSize();
    virtual bool init();

protected:
    ZorvantaConfiguration() = default;
    template <class T> friend T* createAutoreleased();
};

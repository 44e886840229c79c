#pragma once

#include "engine/foundation/Ref.h"
#include "engine/math/Vec2.h"

namespace engine {

// One finger on the screen. Points are stored as the GL view delivers them:
// design units, origin at the top-left corner, y growing downwards.
class Touch : public Ref {
public:
    Touch();

    // Current, previous and first position, converted to GL coordinates
    // (origin at the bottom-left, y up). Need the director's GL view.
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;

    // The same points as stored.
    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

    float getCurrentForce() const { return _curForce; }
    float getMaxForce() const { return _maxForce; }

    int getID() const { return _id; }

    // Moves the touch to (x, y) with no pressure information. The first update
    // also fixes the start point.
    void setTouchInfo(int id, float x, float y);
    // Same, with the pressure of this update and the largest possible one.
    void setTouchInfo(int id, float x, float y, float force, float maxForce);

private:
    void moveTo(int id, float x, float y, float force, float maxForce);

    int _id;
    bool _startPointCaptured;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
    float _curForce;
    float _maxForce;
};

} // namespace engine

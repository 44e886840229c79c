#pragma once

#include "engine/foundation/Ref.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class __Array;
class __Integer;
class __String;
} // namespace engine

// The game's random choices. Every draw is one unseeded 32-bit value from the
// C library's arc4random (or the source a test installs). The instance lives
// for the frame in which it was made; only the alphabet is kept in it.
class ZorvantaRandom : public engine::Ref {
public:
    // The instance of this frame, made when there is none.
    static ZorvantaRandom* getInstance();

    // Replaces where draws come from; an empty function goes back to arc4random.
    static void setDrawSource(std::function<uint32_t()> source);

    ~ZorvantaRandom() override;
    virtual bool init();

    // n characters of the 62 letters and digits (empty when n <= 0), autoreleased.
    virtual engine::__String* randomString(int n);
    // 36 random characters.
    virtual engine::__String* randomId();
    // A value from the smaller to the larger bound, both included; negative
    // bounds count as 0.
    virtual int randomInt(int a, int b);
    // A cell on the border of the N x N puzzle grid and the cell just outside
    // it: [x, y, outside x, outside y] as boxed integers.
    virtual engine::__Array* randomBorderCell();
    virtual int randomIntExcludingValue(int low, int high, int excluded);
    // The forms below return a new autoreleased box; a null bound counts as 0.
    virtual engine::__Integer* randomIntegerExcluding(engine::__Integer* low, engine::__Integer* high,
                                                      engine::__Integer* excluded = nullptr);
    virtual engine::__Integer* randomIntegerExcludingInteger(engine::__Integer* low, engine::__Integer* high,
                                                             engine::__Integer* excluded = nullptr);
    // The excluded value is read from its text as atoi does.
    virtual engine::__Integer* randomIntegerExcludingString(engine::__Integer* low, engine::__Integer* high,
                                                            engine::__String* excluded = nullptr);
    // A value in [low, high] not in the list of boxed integers, tried for at
    // most 100 draws; after that the last draw is returned even if excluded.
    // No list: one draw. An empty list: one draw.
    virtual engine::__Integer* randomIntExcluding(engine::__Integer* low, engine::__Integer* high,
                                                  engine::__Array* excluded = nullptr);
    virtual engine::__Integer* randomIntegerExcludingArray(engine::__Integer* low, engine::__Integer* high,
                                                           engine::__Array* excluded = nullptr);
    // The raw 32-bit draw.
    virtual uint32_t random();

    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const int alphabetLength = 62;

protected:
    ZorvantaRandom() = default;
    template <class T> friend T* createAutoreleased();
};

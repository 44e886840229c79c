/*
 * Hands out an autoreleased generator and builds random text from single draws of arc4random.
 */
#include "game/app/base/ZorvantaRandom.h"

#include <cstdlib>
#include <string>

namespace {

ZorvantaRandom* s_instance = nullptr;

const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// 62: the array's terminating zero is left out, so it can never be picked.
constexpr uint32_t kAlphabetSize = sizeof(kAlphabet) - 1;

} // namespace

ZorvantaRandom* ZorvantaRandom::getInstance() {
    if (!s_instance) {
        s_instance = new ZorvantaRandom();
        s_instance->autorelease();
    }
    return s_instance;
}

ZorvantaRandom::~ZorvantaRandom() {
    // Without this the next getInstance would return a deleted object.
    if (s_instance == this) s_instance = nullptr;
}

uint32_t ZorvantaRandom::random() {
    return arc4random();
}

engine::__String* ZorvantaRandom::randomString(int n) {
    std::string text;
    // A draw of 64 leaves 2 and picks "c".
    for (int i = 0; i < n; ++i) text += kAlphabet[random() % kAlphabetSize];
    return engine::__String::create(text);
}

engine::__String* ZorvantaRandom::randomId() {
    return randomString(36);
}

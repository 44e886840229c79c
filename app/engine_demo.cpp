// The engine's demo: what scripts/play runs until the game exists.
#include "engine/foundation/Utils.h"

#include <cstdio>

int main() {
    std::printf("engine demo: atof(\"3.14159265358\") = %.7f, nextPowerOfTwo(1000) = %d\n",
                engine::utils::atof("3.14159265358"), engine::nextPowerOfTwo(1000));
    return 0;
}

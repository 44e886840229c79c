// Linked only into the test programs that create a learner in most of their
// tests (tests/CMakeLists.txt): creating the first learner creates the parent
// user, whose password the game hashes with yescrypt at the library's default
// cost, about 0.16 s a time. These programs check nothing of that hash, and
// the hashing was a tenth of their run time. A salt asked for with the default
// cost is made at yescrypt's lowest cost instead: the hash stays a salted
// yescrypt hash that verifies, only cheaper. The game itself is unchanged
// (this definition takes the library's place only in these programs), and the
// learner database tests, which check the hash, keep the full cost.

#include <crypt.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" char* crypt_gensalt_rn(const char* prefix, unsigned long count, const char* rbytes, int nrbytes,
                                  char* output, int output_size) noexcept {
    using Gensalt = char* (*)(const char*, unsigned long, const char*, int, char*, int);
    static const auto library = reinterpret_cast<Gensalt>(dlsym(RTLD_NEXT, "crypt_gensalt_rn"));
    // Without the library's own every parent user would be stored without
    // a password and the tests would go on as if nothing were wrong.
    if (!library) {
        std::fprintf(stderr, "LowCostPasswordHash: libcrypt's crypt_gensalt_rn is not loaded\n");
        std::abort();
    }
    const bool defaultYescrypt = prefix && std::strcmp(prefix, "$y$") == 0 && count == 0;
    return library(prefix, defaultYescrypt ? 1 : count, rbytes, nrbytes, output, output_size);
}

#pragma once

#include "tests/engine/text/TextTestSupport.h"
#include "tests/support/FixedBitmapFont.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace texttest {

using testsupport::fixedFontDescriptor;

// The fixed bitmap font, written once per process.
inline std::string fixedFont() {
    const std::string path = testsupport::writeFixedFont(::testing::TempDir() + "label-fixed-font/");
    EXPECT_FALSE(path.empty());
    return path;
}

} // namespace texttest
} // namespace engine

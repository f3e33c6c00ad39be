// GL tests on one headless OpenGL 4.1 core context per test process.
//
//   class BlurPassTest : public testsupport::GlTest {};
//   TEST_F(BlurPassTest, ...) { ... GL calls ... }
//
// The context is created on first use and made current on the test thread; SetUp fails
// the test (with EGL's reason) when there is none. Run under CTest, which sets
// MESA_GL_VERSION_OVERRIDE=4.1 and MESA_GLSL_VERSION_OVERRIDE=410.
#pragma once

#include "ffglhost/HeadlessContext.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// The process-wide context, current on the calling thread; null when it cannot be made,
// with the reason in *error.
ffglhost::HeadlessContext* SharedContext(std::string* error = nullptr);

class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
};

} // namespace testsupport

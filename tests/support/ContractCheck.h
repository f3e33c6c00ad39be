// A gtest assertion that the FFGL context contract was kept across a plug-in call:
//
//   const ffglhost::ContractState before = ffglhost::ContractState::Capture();
//   instance.ProcessFrame(input, framebuffer.Id());
//   EXPECT_TRUE(testsupport::ContractKept(before, "PROCESS_OPENGL"));
//
// A failure lists every change, e.g. "GL_CURRENT_PROGRAM: expected 0, found 5".
#pragma once

#include "ffglhost/ContractState.h"

#include <gtest/gtest.h>

namespace testsupport {

::testing::AssertionResult ContractKept(const ffglhost::ContractState& before, const char* afterWhat);

} // namespace testsupport

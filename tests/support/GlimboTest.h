// GL tests of the real plug-in as a host loads it, animated by the host's clock (its
// SET_TIME) so that two instances given the same times draw the same frames. The library
// is loaded before each test; no GL error may be left after it.
//
//   class ResizeFrames : public testsupport::GlimboTest {};
//   TEST_F(ResizeFrames, ...) { auto made = PluginInstance::Create(*library, viewport); ... }
#pragma once

#include "GlTest.h"

#include "ffglhost/PluginLibrary.h"

#include <memory>

namespace testsupport {

class GlimboTest : public GlTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<ffglhost::PluginLibrary> library;
};

} // namespace testsupport

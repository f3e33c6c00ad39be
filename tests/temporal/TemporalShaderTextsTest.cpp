// The four temporal programs checked offline: glslangValidator holds them to the GLSL 4.10
// rules more strictly than Mesa does.
#include "shaders/FxShaders.h"
#include "GlslValidator.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(TemporalShaderTexts, PassGlslangValidation)
{
    if (!testsupport::ValidatorAvailable())
        GTEST_SKIP() << "glslangValidator is not installed";
    const std::pair<const char*, const char*> texts[] = {{"input_stabiliser", fxshaders::input_stabiliser},
                                                         {"smoothing", fxshaders::smoothing},
                                                         {"motion", fxshaders::motion},
                                                         {"reveal", fxshaders::reveal}};
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        const testsupport::Validation v = testsupport::ValidateFragment(text);
        EXPECT_TRUE(v.valid) << v.log;
    }
}

} // namespace

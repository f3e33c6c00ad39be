/*
 * Prepares each plug-in test on the shared context with host-driven time and a freshly loaded
 * library, and checks that no GL error remains afterwards.
 */
#include "GlimboTest.h"

#include "HostFrames.h"

#include <GL/glew.h>

namespace testsupport {

void GlimboTest::SetUp()
{
    GlTest::SetUp();
    if (HasFatalFailure())
        return;
    AnimateByHostTime();
    auto loaded = ffglhost::PluginLibrary::Load(GlimboPath());
    ASSERT_TRUE(loaded) << loaded.Error();
    library = loaded.Take();
}

void GlimboTest::TearDown()
{
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace testsupport

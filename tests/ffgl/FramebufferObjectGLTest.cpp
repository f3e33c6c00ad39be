// The kit's framebuffer object decides whether it was made without the shared error flag:
// an error the host left pending must neither fail a good target nor be read away, and a
// target GL would refuse must fail without raising an error in the host's context.
#include "ffgl/ffglex/FFGLFBO.h"

#include "GlObjectCensus.h"
#include "GlTest.h"

#include "ffglhost/PendingGlError.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

namespace {

class FramebufferObject : public testsupport::GlTest {};

TEST_F(FramebufferObject, MadeOrRefusedByWhatItIsNotByThePendingError)
{
    // The largest texture size sets the boundary cases: a target exactly that wide must be made,
    // and one texel more must be refused.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // Name for the trace, the size and format passed to Initialise, and whether Initialise must
    // succeed.
    struct Case {
        const char* name;
        GLsizei width, height;
        GLenum format;
        bool made;
    };
    const Case cases[] = {
        {"bytes", 64, 36, GL_RGBA8, true},
        {"half floats", 48, 27, GL_RGBA16F, true},
        {"floats, one texel", 1, 1, GL_RGBA32F, true},
        {"as wide as the largest texture", largest, 1, GL_RGBA8, true},
        {"wider than the largest texture", largest + 1, 1, GL_RGBA8, false},
        {"taller than the largest texture", 1, largest + 1, GL_RGBA16F, false},
        {"no width", 0, 16, GL_RGBA8, false},
        {"negative height", 16, -1, GL_RGBA8, false},
    };
    for (const Case& c : cases) {
        // Every case runs twice, once with an error left pending before Initialise, so the outcome
        // can be shown not to depend on the flag.
        for (const bool hostErrorPending : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (hostErrorPending ? ", host error pending" : ""));
            // Snapshot of live GL objects before the target exists, compared after a refusal and
            // again after the target is destroyed.
            const GlObjectCensus before = GlObjectCensus::Take(256);
            GLint boundFramebuffer = -1, boundTexture = -1;
            {
                ffglex::FFGLFBO target;
                // The error left pending is what glGetError must still report after Initialise;
                // with nothing pending the expected value is GL_NO_ERROR.
                const GLenum left = hostErrorPending ? ffglhost::LeaveGlErrorPending() : GLenum(GL_NO_ERROR);
                // The result must follow from the case alone, whichever way the pending flag was
                // set.
                EXPECT_EQ(target.Initialise(c.width, c.height, c.format), c.made);
                EXPECT_EQ(glGetError(), left) << "the host's flag must come back as it was";
                EXPECT_EQ(target.IsReady(), c.made);
                if (c.made && target.IsReady()) {
                    EXPECT_EQ(target.GetWidth(), c.width);
                    EXPECT_EQ(target.GetHeight(), c.height);
                    // Binding the made target and checking completeness shows GL accepts it as a
                    // render target; the binding is set back to 0 afterwards.
                    glBindFramebuffer(GL_FRAMEBUFFER, target.GetGLID());
                    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
                    glBindFramebuffer(GL_FRAMEBUFFER, 0);
                } else {
                    // A refused target keeps nothing.
                    EXPECT_EQ(target.GetGLID(), 0u);
                    EXPECT_EQ(target.GetTextureID(), 0u);
                    EXPECT_TRUE(GlObjectCensus::Take(256) == before) << GlObjectCensus::Take(256).Describe();
                }
                // Bindings are read while the target still exists and checked after the scope, so
                // a target that left its own framebuffer or texture bound fails.
                glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundFramebuffer);
                glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
            }
            EXPECT_EQ(boundFramebuffer, 0);
            EXPECT_EQ(boundTexture, 0);
            // After the target's destructor the census must match the snapshot, whether the target
            // was made or refused.
            EXPECT_TRUE(GlObjectCensus::Take(256) == before) << GlObjectCensus::Take(256).Describe();
        }
    }
}

} // namespace

// ContractState must see every kind of change the context contract covers, and say it in
// words.
#include "ContractCheck.h"
#include "GlTest.h"

#include "ffglhost/ContractState.h"

#include <GL/glew.h>

#include <algorithm>
#include <functional>

using ffglhost::ContractState;
using testsupport::ContractKept;

namespace {

// Takes the vector by value and sorts the copy, so a comparison ignores the order in which
// ContractState reports lines and the order in which a case lists them.
std::vector<std::string> Sorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The combined image unit count bounds the units a texture can be bound to. Subtracting one gives
// the highest valid unit, so a case can bind there and check that a change that far up is still
// reported.
GLint MaxTextureUnits()
{
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    return units;
}

// GL objects a state change can refer to, made once per case.
struct GlObjects {
    GLuint textures[6] = {};
    GLuint sampler = 0;
    GLuint buffers[5] = {};
    GLuint vertexArray = 0;
    GLuint framebuffer = 0;

    GlObjects()
    {
        glGenTextures(6, textures);
        glGenSamplers(1, &sampler);
        glGenBuffers(5, buffers);
        glGenVertexArrays(1, &vertexArray);
        glGenFramebuffers(1, &framebuffer);
    }
    ~GlObjects()
    {
        glDeleteTextures(6, textures);
        glDeleteSamplers(1, &sampler);
        glDeleteBuffers(5, buffers);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteFramebuffers(1, &framebuffer);
    }
    GlObjects(const GlObjects&) = delete;
    GlObjects& operator=(const GlObjects&) = delete;
};

// Prints a GL name in decimal, the same way the expected report lines print object names.
std::string Id(GLuint name)
{
    return std::to_string(name);
}

// Switches to the unit, binds, then goes back to unit 0. Only the binding differs afterwards;
// without the switch back, GL_ACTIVE_TEXTURE would also change and add an extra line that breaks
// the exact comparison.
void BindTextureOnUnit(GLint unit, GLenum target, GLuint texture)
{
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(target, texture);
    glActiveTexture(GL_TEXTURE0);
}

// The what label feeds SCOPED_TRACE. The undo step must put back exactly what the apply step
// changed, because the test checks the contract against the state captured before the change and
// the next case expects default state again.
struct StateChangeCase {
    const char* what;
    // Makes the change and returns the lines ContractState must report for it.
    std::function<std::vector<std::string>(const GlObjects&)> apply;
    std::function<void(const GlObjects&)> undo;
};

// The last unit is read once, when the cases are built. The lambdas that need it capture it by
// value with [=].
std::vector<StateChangeCase> StateChangeCases()
{
    const GLint lastUnit = MaxTextureUnits() - 1;
    // For example, a driver reporting 80 combined units gives lastUnit 79 and the suffix " (unit
    // 79)", matching the key format used for unit 0.
    const std::string lastUnitText = " (unit " + std::to_string(lastUnit) + ")";
    return {
        {"active texture unit",
         [](const GlObjects&) {
             // Only the active unit moves here; unit 3's bindings stay at zero, so exactly one
             // line is expected.
             glActiveTexture(GL_TEXTURE3);
             return std::vector<std::string>{"GL_ACTIVE_TEXTURE: expected GL_TEXTURE0, found GL_TEXTURE3"};
         },
         [](const GlObjects&) { glActiveTexture(GL_TEXTURE0); }},
        {"2D texture on unit 0",
         [](const GlObjects& gl) {
             glBindTexture(GL_TEXTURE_2D, gl.textures[0]);
             return std::vector<std::string>{"GL_TEXTURE_BINDING_2D (unit 0): expected 0, found " + Id(gl.textures[0])};
         },
         [](const GlObjects&) { glBindTexture(GL_TEXTURE_2D, 0); }},
        {"2D texture on the last unit",
         [=](const GlObjects& gl) {
             BindTextureOnUnit(lastUnit, GL_TEXTURE_2D, gl.textures[1]);
             return std::vector<std::string>{"GL_TEXTURE_BINDING_2D" + lastUnitText + ": expected 0, found " +
                                             Id(gl.textures[1])};
         },
         [=](const GlObjects&) { BindTextureOnUnit(lastUnit, GL_TEXTURE_2D, 0); }},
        {"3D, cube map, rectangle, 2D array and buffer textures",
         [](const GlObjects& gl) {
             BindTextureOnUnit(1, GL_TEXTURE_3D, gl.textures[2]);
             BindTextureOnUnit(2, GL_TEXTURE_CUBE_MAP, gl.textures[3]);
             BindTextureOnUnit(4, GL_TEXTURE_RECTANGLE, gl.textures[4]);
             BindTextureOnUnit(5, GL_TEXTURE_2D_ARRAY, gl.textures[5]);
             // textures[0] serves as the buffer texture because each case gets its own GlObjects,
             // so it is not bound anywhere else in this case.
             BindTextureOnUnit(6, GL_TEXTURE_BUFFER, gl.textures[0]);
             return std::vector<std::string>{
                 "GL_TEXTURE_BINDING_3D (unit 1): expected 0, found " + Id(gl.textures[2]),
                 "GL_TEXTURE_BINDING_CUBE_MAP (unit 2): expected 0, found " + Id(gl.textures[3]),
                 "GL_TEXTURE_BINDING_RECTANGLE (unit 4): expected 0, found " + Id(gl.textures[4]),
                 "GL_TEXTURE_BINDING_2D_ARRAY (unit 5): expected 0, found " + Id(gl.textures[5]),
                 "GL_TEXTURE_BINDING_BUFFER (unit 6): expected 0, found " + Id(gl.textures[0])};
         },
         [](const GlObjects&) {
             BindTextureOnUnit(1, GL_TEXTURE_3D, 0);
             BindTextureOnUnit(2, GL_TEXTURE_CUBE_MAP, 0);
             BindTextureOnUnit(4, GL_TEXTURE_RECTANGLE, 0);
             BindTextureOnUnit(5, GL_TEXTURE_2D_ARRAY, 0);
             BindTextureOnUnit(6, GL_TEXTURE_BUFFER, 0);
         }},
        {"sampler object",
         [](const GlObjects& gl) {
             // A sampler binding takes its unit as an argument, so it does not depend on the
             // active texture unit and needs no glActiveTexture call.
             glBindSampler(7, gl.sampler);
             return std::vector<std::string>{"GL_SAMPLER_BINDING (unit 7): expected 0, found " + Id(gl.sampler)};
         },
         [](const GlObjects&) { glBindSampler(7, 0); }},
        {"vertex array and element buffer",
         [](const GlObjects& gl) {
             // The element buffer binding belongs to the bound vertex array, so the array is bound
             // first. The undo clears the element buffer while that array is still bound, then
             // unbinds the array.
             glBindVertexArray(gl.vertexArray);
             glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.buffers[0]);
             return std::vector<std::string>{"GL_VERTEX_ARRAY_BINDING: expected 0, found " + Id(gl.vertexArray),
                                             "GL_ELEMENT_ARRAY_BUFFER_BINDING: expected 0, found " + Id(gl.buffers[0])};
         },
         [](const GlObjects&) {
             glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
             glBindVertexArray(0);
         }},
        {"array, uniform and pixel buffers",
         [](const GlObjects& gl) {
             glBindBuffer(GL_ARRAY_BUFFER, gl.buffers[1]);
             glBindBuffer(GL_UNIFORM_BUFFER, gl.buffers[2]);
             glBindBuffer(GL_PIXEL_PACK_BUFFER, gl.buffers[3]);
             glBindBuffer(GL_PIXEL_UNPACK_BUFFER, gl.buffers[4]);
             return std::vector<std::string>{"GL_ARRAY_BUFFER_BINDING: expected 0, found " + Id(gl.buffers[1]),
                                             "GL_UNIFORM_BUFFER_BINDING: expected 0, found " + Id(gl.buffers[2]),
                                             "GL_PIXEL_PACK_BUFFER_BINDING: expected 0, found " + Id(gl.buffers[3]),
                                             "GL_PIXEL_UNPACK_BUFFER_BINDING: expected 0, found " + Id(gl.buffers[4])};
         },
         [](const GlObjects&) {
             for (GLenum target : {GL_ARRAY_BUFFER, GL_UNIFORM_BUFFER, GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER})
                 glBindBuffer(target, 0);
         }},
        {"blending",
         [](const GlObjects&) {
             // glBlendFunc sets both the RGB and alpha factors and glBlendEquation sets both
             // equations. With the enable, these three calls produce seven report lines.
             glEnable(GL_BLEND);
             glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
             glBlendEquation(GL_FUNC_SUBTRACT);
             return std::vector<std::string>{"GL_BLEND: expected GL_FALSE, found GL_TRUE",
                                             "GL_BLEND_EQUATION_RGB: expected GL_FUNC_ADD, found GL_FUNC_SUBTRACT",
                                             "GL_BLEND_EQUATION_ALPHA: expected GL_FUNC_ADD, found GL_FUNC_SUBTRACT",
                                             "GL_BLEND_SRC_RGB: expected GL_ONE, found GL_SRC_ALPHA",
                                             "GL_BLEND_SRC_ALPHA: expected GL_ONE, found GL_SRC_ALPHA",
                                             "GL_BLEND_DST_RGB: expected GL_ZERO, found GL_ONE_MINUS_SRC_ALPHA",
                                             "GL_BLEND_DST_ALPHA: expected GL_ZERO, found GL_ONE_MINUS_SRC_ALPHA"};
         },
         [](const GlObjects&) {
             glDisable(GL_BLEND);
             glBlendFunc(GL_ONE, GL_ZERO);
             glBlendEquation(GL_FUNC_ADD);
         }},
        {"colour write mask",
         [](const GlObjects&) {
             glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
             // The mask is reported as one line holding all four channels, so clearing only alpha
             // still yields a single line.
             return std::vector<std::string>{"GL_COLOR_WRITEMASK: expected GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE, "
                                             "found GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE"};
         },
         [](const GlObjects&) { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }},
        {"depth test and writes",
         [](const GlObjects&) {
             glEnable(GL_DEPTH_TEST);
             glDepthMask(GL_FALSE);
             return std::vector<std::string>{"GL_DEPTH_TEST: expected GL_FALSE, found GL_TRUE",
                                             "GL_DEPTH_WRITEMASK: expected GL_TRUE, found GL_FALSE"};
         },
         [](const GlObjects&) {
             glDisable(GL_DEPTH_TEST);
             glDepthMask(GL_TRUE);
         }},
        {"culling, polygon mode and scissor",
         [](const GlObjects&) {
             glEnable(GL_CULL_FACE);
             glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
             glEnable(GL_SCISSOR_TEST);
             return std::vector<std::string>{"GL_CULL_FACE: expected GL_FALSE, found GL_TRUE",
                                             "GL_POLYGON_MODE: expected GL_FILL, found GL_LINE",
                                             "GL_SCISSOR_TEST: expected GL_FALSE, found GL_TRUE"};
         },
         [](const GlObjects&) {
             glDisable(GL_CULL_FACE);
             glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
             glDisable(GL_SCISSOR_TEST);
         }},
        {"viewport and clear colour",
         [](const GlObjects&) {
             // The expected 0, 0, 16, 8 comes from the viewport the test sets before the loop. The
             // undo restores that viewport, so the later capture matches the earlier one.
             glViewport(1, 2, 3, 4);
             glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
             return std::vector<std::string>{"GL_VIEWPORT: expected 0, 0, 16, 8, found 1, 2, 3, 4",
                                             "GL_COLOR_CLEAR_VALUE: expected 0, 0, 0, 0, found 0.25, 0.5, 0.75, 1"};
         },
         [](const GlObjects&) {
             glViewport(0, 0, 16, 8);
             glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
         }},
        {"draw and read framebuffers",
         [](const GlObjects& gl) {
             // GL_FRAMEBUFFER sets the draw and read bindings together, so one call yields two
             // lines.
             glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer);
             return std::vector<std::string>{"GL_DRAW_FRAMEBUFFER_BINDING: expected 0, found " + Id(gl.framebuffer),
                                             "GL_READ_FRAMEBUFFER_BINDING: expected 0, found " + Id(gl.framebuffer)};
         },
         [](const GlObjects&) { glBindFramebuffer(GL_FRAMEBUFFER, 0); }},
    };
}

class ContractStateTest : public testsupport::GlTest {};

TEST_F(ContractStateTest, ReportsEveryKindOfChangeInWords)
{
    // Set before any capture so the viewport case can name a fixed expected value.
    glViewport(0, 0, 16, 8); // a known viewport for the case that changes it
    for (const StateChangeCase& change : StateChangeCases()) {
        SCOPED_TRACE(change.what);
        GlObjects gl;
        const ContractState before = ContractState::Capture();
        // Checks that the starting state is default before the change, so a leftover from an
        // earlier case's undo surfaces here. ASSERT ends the whole test at the first such case
        // instead of comparing against a dirty baseline.
        ASSERT_TRUE(before.DefaultStateViolations().empty())
            << ffglhost::DescribeStateChanges(before.DefaultStateViolations());
        // The expected lines are built inside apply because they depend on the object names from
        // this case's GlObjects.
        const std::vector<std::string> expected = change.apply(gl);
        // The second capture is taken after apply, so the diff holds only this case's change.
        EXPECT_EQ(Sorted(ContractState::Capture().ChangesFrom(before)), Sorted(expected));
        change.undo(gl);
        EXPECT_TRUE(ContractKept(before, "undoing the change"));
    }
}

TEST_F(ContractStateTest, CapturingChangesNothing)
{
    GlObjects gl;
    // Starting on a non-zero unit checks that Capture restores the caller's active unit rather
    // than leaving the last unit it inspected, or unit 0.
    glActiveTexture(GL_TEXTURE3); // Capture walks the units; it must come back to this one
    glBindTexture(GL_TEXTURE_2D, gl.textures[0]);
    const ContractState first = ContractState::Capture();
    const ContractState second = ContractState::Capture();
    // Back-to-back captures must match. Any state that Capture itself left changed would show up
    // as a difference here.
    EXPECT_TRUE(second.ChangesFrom(first).empty());
    // Lookup keys use the same wording as the report lines, including the "(unit N)" suffix for
    // per-unit state.
    EXPECT_EQ(*second.Find("GL_ACTIVE_TEXTURE"), "GL_TEXTURE3");
    EXPECT_EQ(*second.Find("GL_TEXTURE_BINDING_2D (unit 3)"), Id(gl.textures[0]));
    // Both bindings are restored so later tests start from default state.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

// The framebuffer, depth test and clear colour are deliberately changed and must not be reported.
// A non-default active unit, by contrast, is the only violation expected afterwards.
TEST_F(ContractStateTest, DefaultStateViolationsIgnoreWhatTheHostMayChoose)
{
    GlObjects gl;
    glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glUseProgram(0);
    EXPECT_TRUE(ContractState::Capture().DefaultStateViolations().empty())
        << "framebuffer, depth test and clear colour are the host's to choose";
    glActiveTexture(GL_TEXTURE2);
    EXPECT_EQ(ContractState::Capture().DefaultStateViolations(),
              std::vector<std::string>{"GL_ACTIVE_TEXTURE: expected GL_TEXTURE0, found GL_TEXTURE2"});
    // Every change is undone, so the fixture's next test sees default state.
    glActiveTexture(GL_TEXTURE0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glDisable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace

// Shared set-up of the GL tests that drive the solid-effect fixture like a host does.
#pragma once

#include "FixturePlugins.h"
#include "GlTest.h"

#include "ffglhost/Framebuffer.h"
#include "ffglhost/PluginInstance.h"
#include "ffglhost/PluginLibrary.h"

#include <GL/glew.h>

#include <array>
#include <memory>

namespace hosttest {

// The solid-effect fixture loaded for each test on the shared headless context.
class SolidFixtureGLTest : public testsupport::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        auto library = ffglhost::PluginLibrary::Load(SolidEffectFixture());
        ASSERT_TRUE(library) << library.Error();
        m_library = library.Take();
    }

    ffglhost::PluginInstance MakeInstance(uint32_t width, uint32_t height)
    {
        auto instance = ffglhost::PluginInstance::Create(*m_library, {0, 0, width, height});
        EXPECT_TRUE(instance) << instance.Error();
        return instance.Take();
    }

    std::unique_ptr<ffglhost::PluginLibrary> m_library;
};

// What a host does around its frame calls: its framebuffer bound for drawing and reading
// with the viewport over it. The default framebuffer and viewport come back at scope end.
class BoundHostFramebuffer {
public:
    explicit BoundHostFramebuffer(const ffglhost::Framebuffer& framebuffer)
    {
        glGetIntegerv(GL_VIEWPORT, m_previousViewport.data());
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.Id());
        glViewport(0, 0, static_cast<GLsizei>(framebuffer.Width()), static_cast<GLsizei>(framebuffer.Height()));
    }
    ~BoundHostFramebuffer()
    {
        glViewport(m_previousViewport[0], m_previousViewport[1], m_previousViewport[2], m_previousViewport[3]);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    BoundHostFramebuffer(const BoundHostFramebuffer&) = delete;
    BoundHostFramebuffer& operator=(const BoundHostFramebuffer&) = delete;

private:
    std::array<GLint, 4> m_previousViewport{};
};

} // namespace hosttest

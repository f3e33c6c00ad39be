// An owned framebuffer object with one colour texture, the kind of target a host hands a
// plug-in to draw into.
#pragma once

#include "ffglhost/Expected.h"
#include "ffglhost/PixelFormat.h"
#include "ffglhost/Texture2D.h"

#include <GL/glew.h>

#include <cstdint>

namespace ffglhost {

class Framebuffer {
public:
    // No GL object; touches no GL.
    Framebuffer() = default;
    // Fails when GL reports the framebuffer incomplete.
    static Expected<Framebuffer> Create(uint32_t width, uint32_t height, PixelFormat format);

    Framebuffer(Framebuffer&& other) noexcept;
    Framebuffer& operator=(Framebuffer&& other) noexcept;
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;
    ~Framebuffer();

    // Fills the whole colour texture (ignoring scissor), restoring what it changes.
    void Clear(float red, float green, float blue, float alpha);

    GLuint Id() const { return m_id; }
    const Texture2D& Colour() const { return m_colour; }
    Texture2D& Colour() { return m_colour; }
    uint32_t Width() const { return m_colour.Width(); }
    uint32_t Height() const { return m_colour.Height(); }

private:
    void Destroy();

    GLuint m_id = 0;
    Texture2D m_colour;
};

} // namespace ffglhost

// An OpenGL 4.1 core context with no window, for running plug-ins and GL tests headless.
#pragma once

#include "ffglhost/Expected.h"

#include <memory>

namespace ffglhost {

namespace platform {
class NativeGlContext;
}

class HeadlessContext {
public:
    // Creates the context, makes it current on this thread and loads the GL entry points.
    // On failure the error says which step failed.
    static Expected<HeadlessContext> Create();

    HeadlessContext(HeadlessContext&&) noexcept;
    HeadlessContext& operator=(HeadlessContext&&) noexcept;
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;
    // Releases the context (and makes nothing current if it was current).
    ~HeadlessContext();

    Status MakeCurrent();
    bool IsCurrent() const;

private:
    explicit HeadlessContext(std::unique_ptr<platform::NativeGlContext> native);

    std::unique_ptr<platform::NativeGlContext> m_native;
};

} // namespace ffglhost

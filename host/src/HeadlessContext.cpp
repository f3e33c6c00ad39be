/*
 * Creates an offscreen OpenGL context through the platform layer, makes it current, then loads the
 * GL entry points. A moved-from object holds a null native context, which MakeCurrent reports as a
 * failure and IsCurrent treats as false.
 */
#include "ffglhost/HeadlessContext.h"

#include "ffglhost/GlEntryPoints.h"
#include "platform/NativeGlContext.h"

namespace ffglhost {

Expected<HeadlessContext> HeadlessContext::Create()
{
    auto native = platform::CreateNativeGlContext();
    if (!native)
        return Expected<HeadlessContext>::Failure("cannot create a headless OpenGL context: " + native.Error());
    HeadlessContext context(native.Take());
    // glewInit works on the current context, so this has to come before loading.
    if (Status current = context.MakeCurrent(); !current)
        return Expected<HeadlessContext>::Failure("cannot make the headless context current: " + current.Error());
    // The loading runs once per process, and later contexts get that first result back.
    if (Status loaded = LoadGlEntryPoints(); !loaded)
        return Expected<HeadlessContext>::Failure("cannot load the OpenGL entry points: " + loaded.Error());
    return Expected<HeadlessContext>::Success(std::move(context));
}

HeadlessContext::HeadlessContext(std::unique_ptr<platform::NativeGlContext> native) : m_native(std::move(native)) {}

HeadlessContext::HeadlessContext(HeadlessContext&&) noexcept = default;
HeadlessContext& HeadlessContext::operator=(HeadlessContext&&) noexcept = default;
HeadlessContext::~HeadlessContext() = default;

Status HeadlessContext::MakeCurrent()
{
    if (!m_native)
        return Status::Failure("the context was moved away");
    return m_native->MakeCurrent();
}

bool HeadlessContext::IsCurrent() const
{
    return m_native && m_native->IsCurrent();
}

} // namespace ffglhost

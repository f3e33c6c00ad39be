#include "GlTest.h"

#include <GL/glew.h>

#include <mutex>

namespace testsupport {
namespace {

struct SharedContextState {
    ffglhost::HeadlessContext* context = nullptr;
    std::string error;
};

SharedContextState& State()
{
    static SharedContextState s_state;
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        auto created = ffglhost::HeadlessContext::Create();
        if (created)
            // Never destroyed: tearing the context down during static destruction would
            // race the driver's own exit handlers.
            s_state.context = new ffglhost::HeadlessContext(created.Take());
        else
            s_state.error = created.Error();
    });
    return s_state;
}

} // namespace

ffglhost::HeadlessContext* SharedContext(std::string* error)
{
    SharedContextState& state = State();
    if (state.context != nullptr && !state.context->IsCurrent()) {
        if (ffglhost::Status current = state.context->MakeCurrent(); !current) {
            if (error != nullptr)
                *error = current.Error();
            return nullptr;
        }
    }
    if (error != nullptr)
        *error = state.error;
    return state.context;
}

void GlTest::SetUp()
{
    std::string error;
    ASSERT_NE(SharedContext(&error), nullptr) << error;
    // Start every test without an error left over by an earlier one.
    while (glGetError() != GL_NO_ERROR) {
    }
}

} // namespace testsupport

// libFuzzer target: the shader assembly on any effect source text. Beyond terminating and
// staying in bounds (the sanitizers' part), the text rules keep their promises on every
// input: the call rewrite is idempotent, no "i_uv" survives its replacement, the entry
// point is renamed at most once, and the assembled texts start with their switch and
// declaration lines.
#include "FuzzInput.h"
#include "FuzzPlugin.h"

#include "fxbase/core/FXBase.h"
#include "fxbase/core/ShaderAssembly.h"
#include "shaders/FxShaders.h"

#include <string>

using fxfuzz::FuzzInput;
using fxfuzz::Violation;

namespace {

size_t CountOf(const std::string& text, std::string_view what)
{
    size_t count = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++count;
    return count;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

void CheckTextRules(const std::string& source)
{
    const std::string rewritten = fx::RewriteGuardedCalls(source);
    if (fx::RewriteGuardedCalls(rewritten) != rewritten)
        Violation("the call rewrite changed its own output");
    if (rewritten.size() < source.size())
        Violation("the call rewrite shortened the text");

    if (fx::ReplaceInputUV(source).find("i_uv") != std::string::npos)
        Violation("an i_uv survived its replacement");

    const std::string renamed = fx::RenameEntryPoint(source, fx::kEffectEntryName);
    const size_t before = CountOf(source, "void main()");
    const size_t after = CountOf(renamed, "void main()");
    if (after != (before > 0 ? before - 1 : 0))
        Violation("renaming the entry point left " + std::to_string(after) + " of " + std::to_string(before) +
                  " \"void main()\"");
    fx::WantsGenericInertia(source);
}

void CheckAssembly(const fx::ShaderAssemblyInputs& in)
{
    const std::string head = fx::MainSwitchLines(in) + fx::DeclarationLines();
    if (!StartsWith(fx::MainPassText(in), head))
        Violation("the main pass does not start with its switch and declaration lines");
    const std::string pre = fx::PrePassText(in);
    const std::string state = fx::StatePassText(in);
    if (pre.empty() == in.prePassEnabled || state.empty() == in.statePassEnabled)
        Violation("a pre or state pass text does not follow its switch");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t flags = input.Byte();
    fx::ShaderAssemblyInputs in;
    in.studio3D = flags & 1;
    in.motionParamsPresent = flags & 2;
    in.brandingEnabled = flags & 4;
    in.prePassEnabled = flags & 8;
    in.statePassEnabled = flags & 16;
    if (flags & 32) {
        // Every piece fuzzed: guard, prelude and wrapper texts first, the effect last.
        in.guardText = input.Text(255);
        in.preludeText = input.Text(255);
        in.wrapperText = input.Text(255);
    } else {
        // The framework's own pieces around a fuzzed effect, as Setup assembles them.
        in.guardText = shaders_glsl::guards;
        in.preludeText = fx::FXBase::PreludeText();
        in.wrapperText = shaders_glsl::wrapper;
    }
    in.effectSource = input.Rest();
    CheckTextRules(in.effectSource);
    CheckAssembly(in);
    return 0;
}

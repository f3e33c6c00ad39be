#include "fxbase/core/ShaderAssembly.h"

#include <array>
#include <cstddef>

namespace fx {

namespace {

struct GuardedCall {
    std::string_view name;
    std::string_view guard;
};

// Applied in this order. The rules cannot disturb one another: the log rule skips "log2("
// because a digit follows the name, and every replacement continues in upper case after "fx",
// so no name can be found again inside a replacement.
constexpr std::array<GuardedCall, 7> kGuardedCalls{{
    {"smoothstep", "fxSmoothstep"},
    {"normalize", "fxNormalize"},
    {"sqrt", "fxSqrt"},
    {"pow", "fxPow"},
    {"atan", "fxAtan"},
    {"log2", "fxLog2"},
    {"log", "fxLog"},
}};

constexpr std::string_view kEntryPoint = "void main()";
constexpr std::string_view kInputUV = "i_uv";
constexpr std::string_view kSampleUV = "fxUV";

constexpr std::string_view kPreEntryLine =
    "void main() { fragColor = clamp(fxPre(i_pictureUV), vec4(-65000.0), vec4(65000.0)); }\n";
constexpr std::string_view kStateEntryLine =
    "void main() { fragColor = clamp(fxState(i_pictureUV), vec4(0.0), vec4(65000.0)); }\n";

// ASCII only on purpose: std::isalnum depends on the locale and on the signedness of char.
bool ContinuesIdentifier(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

void RewriteCallsOf(std::string& text, std::string_view name, std::string_view guard)
{
    std::size_t pos = text.find(name);
    while (pos != std::string::npos) {
        std::size_t next = pos + 1;
        if (pos == 0 || !ContinuesIdentifier(text[pos - 1])) {
            std::size_t k = pos + name.size();
            while (k < text.size() && (text[k] == ' ' || text[k] == '\t'))
                ++k;
            if (k < text.size() && text[k] == '(') {
                text.replace(pos, name.size(), guard);
                next = pos + guard.size();
            }
        }
        pos = text.find(name, next);
    }
}

// Appends piece so that it starts on a line of its own (see the header).
void AppendPiece(std::string& out, std::string_view piece)
{
    if (piece.empty())
        return;
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    out += piece;
}

std::string SidePassText(const ShaderAssemblyInputs& in, std::string_view switchName, std::string_view entryLine)
{
    std::string body;
    AppendPiece(body, in.preludeText);
    AppendPiece(body, RenameEntryPoint(in.effectSource, kUnusedEntryName));
    AppendPiece(body, entryLine);

    std::string text = SwitchLine(switchName, true);
    text += DeclarationLines();
    AppendPiece(text, in.guardText);
    AppendPiece(text, RewriteGuardedCalls(body));
    return text;
}

} // namespace

std::string RewriteGuardedCalls(std::string_view text)
{
    std::string out(text);
    for (const GuardedCall& call : kGuardedCalls)
        RewriteCallsOf(out, call.name, call.guard);
    return out;
}

std::string RenameEntryPoint(std::string_view source, std::string_view newName)
{
    std::string out(source);
    const std::size_t pos = out.find(kEntryPoint);
    if (pos != std::string::npos) {
        std::string renamed = "void ";
        renamed += newName;
        renamed += "()";
        out.replace(pos, kEntryPoint.size(), renamed);
    }
    return out;
}

std::string ReplaceInputUV(std::string_view source)
{
    std::string out(source);
    std::size_t pos = out.find(kInputUV);
    while (pos != std::string::npos) {
        out.replace(pos, kInputUV.size(), kSampleUV);
        pos = out.find(kInputUV, pos + kSampleUV.size());
    }
    return out;
}

bool WantsGenericInertia(std::string_view effectSource)
{
    return effectSource.find("bodyVel") == std::string_view::npos &&
           effectSource.find("inertia") == std::string_view::npos;
}

std::string SwitchLine(std::string_view name, bool on)
{
    std::string line = "#define ";
    line += name;
    line += on ? " 1\n" : " 0\n";
    return line;
}

std::string MainSwitchLines(const ShaderAssemblyInputs& in)
{
    return SwitchLine("FX_GENERIC_INERTIA", WantsGenericInertia(in.effectSource)) +
           SwitchLine("FX_MAKE_3D", in.studio3D) + SwitchLine("FX_MOTION_REVEAL", in.motionParamsPresent) +
           SwitchLine("FX_BRAND", in.brandingEnabled);
}

std::string DeclarationLines()
{
    return "vec2 fxUV;\n"
           "vec2 fxUV0;\n"
           "uniform sampler2D revealField;\n";
}

std::string MainPassText(const ShaderAssemblyInputs& in)
{
    // Only the effect is renamed and redirected: the wrapper keeps its own main() and reads
    // the real i_uv, and the prelude's i_uv (if any) stays the kit's input as well.
    const std::string effect = ReplaceInputUV(RenameEntryPoint(in.effectSource, kEffectEntryName));

    std::string body;
    AppendPiece(body, in.preludeText);
    AppendPiece(body, effect);
    AppendPiece(body, in.wrapperText);

    std::string text = MainSwitchLines(in);
    text += DeclarationLines();
    AppendPiece(text, in.guardText);
    AppendPiece(text, RewriteGuardedCalls(body));
    return text;
}

std::string PrePassText(const ShaderAssemblyInputs& in)
{
    return in.prePassEnabled ? SidePassText(in, "FX_PRE", kPreEntryLine) : std::string();
}

std::string StatePassText(const ShaderAssemblyInputs& in)
{
    return in.statePassEnabled ? SidePassText(in, "FX_STATE", kStateEntryLine) : std::string();
}

} // namespace fx

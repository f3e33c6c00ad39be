// Turns an effect's plain fragment source into the program texts the framework compiles:
// the main pass (the effect becomes a function called by the wrapper's main()) and the
// optional pre and state passes. Text operations only: no GL, no framework state, so every
// rule here is testable on its own and the framework passes in the real embedded texts.
//
// Layout of every assembled text (the kit later puts its fragment header and one uniform per
// parameter in front of it):
//
//   switch lines            "#define NAME VALUE\n", one per switch
//   declaration lines       "vec2 fxUV;\n" "vec2 fxUV0;\n" "uniform sampler2D revealField;\n"
//   guard text              unchanged, so the guards themselves call the built-ins
//   RewriteGuardedCalls( prelude + effect + wrapper-or-entry-line )
//
// Joining: each piece starts on a fresh line. When the text built so far does not end in
// '\n', a single '\n' is inserted before the next piece; empty pieces add nothing. This keeps
// a piece whose last line is a "//" comment, a preprocessor line or a bare identifier from
// swallowing or gluing onto the first line of the next piece (which would also hide a call at
// the start of that piece from the rewrite's boundary test). Pieces that already end in a
// newline are joined as they are, without blank lines.
#pragma once

#include <string>
#include <string_view>

namespace fx {

// Name the effect's main() gets in the main pass (the wrapper calls it) and in the pre and
// state passes (where it is dead code beside their own main()).
inline constexpr std::string_view kEffectEntryName = "fxMainVor";
inline constexpr std::string_view kUnusedEntryName = "fxUnusedMainVor";

// Everything the assembly depends on. The texts are copied in so a caller can fill the
// struct from temporaries without leaving anything dangling.
struct ShaderAssemblyInputs {
    std::string effectSource;         // the effect's fragment source with its own main()
    bool studio3D = false;            // Setup's studio 3D flag -> FX_MAKE_3D
    bool motionParamsPresent = false; // framework appended its motion parameters -> FX_MOTION_REVEAL
    bool brandingEnabled = false;     // -> FX_BRAND
    bool prePassEnabled = false;      // false: PrePassText is empty
    bool statePassEnabled = false;    // false: StatePassText is empty
    std::string guardText;            // numeric guard functions; never rewritten
    std::string preludeText;          // common prelude; rewritten
    std::string wrapperText;          // the main pass's real main(); rewritten, keeps its i_uv and main()
};

// Routes calls of smoothstep, normalize, sqrt, pow, atan, log2 and log (in that order, each
// rule over the result of the previous one) to fxSmoothstep, fxNormalize, ... . A name counts
// when it starts the text or follows a character that is not an ASCII letter, digit, '.' or
// '_', and when the first character after it other than blanks and tabs is '('. A line break
// before the parenthesis, a member access (v.pow) or a longer name (my_pow, inversesqrt,
// log2 for the log rule) is left alone. Comments are not recognised; calls in them are
// rewritten too, which is harmless.
std::string RewriteGuardedCalls(std::string_view text);

// Replaces the first occurrence of the exact text "void main()" by "void <newName>()"; later
// occurrences stay. Without an exact match (e.g. "void main ()", "void main(void)") the text
// is returned unchanged.
std::string RenameEntryPoint(std::string_view source, std::string_view newName);

// Replaces every "i_uv" by "fxUV", as a plain substring (vi_uv becomes vfxUV).
std::string ReplaceInputUV(std::string_view source);

// An effect that mentions "bodyVel" or "inertia" anywhere (comments included, case-sensitive)
// handles the body physics itself, so the wrapper must not displace it as well.
bool WantsGenericInertia(std::string_view effectSource);

// "#define <name> 1\n" or "#define <name> 0\n".
std::string SwitchLine(std::string_view name, bool on);

// The four main-pass switch lines: FX_GENERIC_INERTIA, FX_MAKE_3D, FX_MOTION_REVEAL, FX_BRAND.
std::string MainSwitchLines(const ShaderAssemblyInputs& in);

// "vec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n"
std::string DeclarationLines();

// The main-pass text: always built. The effect's first "void main()" becomes
// fxMainVor() and its i_uv becomes fxUV; the prelude and wrapper are not touched by those two
// steps, only by the call rewrite.
std::string MainPassText(const ShaderAssemblyInputs& in);

// The pre-pass and state-pass texts, or empty when the pass is disabled. The effect keeps its
// i_uv, its main() becomes fxUnusedMainVor(), and an entry line that clamps fxPre(uv) /
// fxState(uv) into fragColor takes the place of the wrapper.
std::string PrePassText(const ShaderAssemblyInputs& in);
std::string StatePassText(const ShaderAssemblyInputs& in);

} // namespace fx

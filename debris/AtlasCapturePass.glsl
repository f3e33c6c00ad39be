// Debris atlas capture: every piece born this frame gets a copy of the effect's output
// around its spawn point in its cell of the atlas, so pieces are torn out of what was drawn.
// Cells of other pieces are carried over from the previous atlas copy texel for texel.
// Follows the constants written from the C++ side and DebrisShared.glsl (the atlas layout;
// the program text puts them first).

uniform sampler2D fxTex;     // this frame's effect output, premultiplied
uniform sampler2D prevAtlas; // the atlas copy of the previous frame
uniform sampler2D s0Tex;     // new state: pos in rg
uniform sampler2D s2Tex;     // new state: size in r, spawned flag in b
uniform float aspect;

in vec2 uv;
out vec4 fragColor;

void main()
{
    vec2 cell = floor(uv * kAtlasCells);
    int i = int(cell.y) * kAtlasCellsX + int(cell.x);
    vec4 s2 = texelFetch(s2Tex, ivec2(i, 0), 0);
    if (s2.b < 0.5) {
        fragColor = texelFetch(prevAtlas, ivec2(gl_FragCoord.xy), 0);
        return;
    }
    // A square of side 2 x size frame heights, undistorted by the frame's aspect.
    vec2 loc = fract(uv * kAtlasCells) * 2.0 - 1.0;
    vec2 c = texelFetch(s0Tex, ivec2(i, 0), 0).xy;
    fragColor = texture(fxTex, c + loc * s2.r * vec2(1.0 / aspect, 1.0));
}

// Background read pass, at field size: each texel of this frame read against the plate
// scaled by the gain (bgRead). r: 1 where it reads as foreground, g: its brightness ratio.
// The classify pass filters r over a box; reading each texel once here keeps that filter
// to texel fetches. Follows luma_weights, picture_read and the background piece.

uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform sampler2D plateTexture;
uniform sampler2D gainTexture;
uniform int gainLevel;
uniform vec2 fieldSize;

out vec4 fragColor;

void main()
{
    ivec2 t = ivec2(gl_FragCoord.xy);
    vec3 c = bgStraight(pictureAt(inputTexture, maxUV, (vec2(t) + 0.5) / fieldSize));
    fragColor = vec4(bgRead(c, texelFetch(plateTexture, t, 0).rgb, bgGain(gainTexture, gainLevel)), 0.0, 1.0);
}

// Quiet blocks for the physics pass: one fragment per block of quietBlock x quietBlock
// field texels, 1 where every texel the flow window of any texel of the block can touch
// holds a tracking signal of exactly zero, this frame (mask field g, a) and last frame
// (spring field b, a); 0 otherwise. There every central difference and every temporal
// difference the window forms is exactly zero (the linear filter of zeros is zero), so its
// sums are zero and the physics pass can leave them at zero without reading anything. Most
// of the field is such empty space around an alpha-keyed performer.
//
// Follows PhysicsWindow.glsl (the window's reach); the registry puts it first.

uniform sampler2D fieldTex; // mask field: g small blur, a luma
uniform sampler2D physVTex; // last spring field: b/a last frame's g/a
uniform int quietBlock;     // field texels per block side

out vec4 fragColor;

void main()
{
    ivec2 last = textureSize(fieldTex, 0) - 1;
    ivec2 first = ivec2(gl_FragCoord.xy) * quietBlock;
    // Taps beyond the edge read the edge texel (clamp to edge), so clamping the reach to
    // the field covers them.
    ivec2 lo = clamp(first - kWindowTexelReach, ivec2(0), last);
    ivec2 hi = clamp(first + quietBlock - 1 + kWindowTexelReach, ivec2(0), last);

    bool quiet = true;
    for (int y = lo.y; y <= hi.y && quiet; ++y) {
        for (int x = lo.x; x <= hi.x && quiet; ++x) {
            vec4 signals = vec4(texelFetch(fieldTex, ivec2(x, y), 0).ga, texelFetch(physVTex, ivec2(x, y), 0).ba);
            // A NaN is not equal to zero either: such a block takes the full window.
            quiet = all(equal(signals, vec4(0.0)));
        }
    }
    fragColor = vec4(quiet ? 1.0 : 0.0);
}

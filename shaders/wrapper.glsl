// The main pass's real entry point. The effect's own main() was renamed fxMainVor()
// and reads fxUV wherever it wrote i_uv; this decides where it samples, runs it and
// applies the framework's finishing looks to its premultiplied result.
void main()
{
    vec2 uv0 = i_pictureUV;
    // The performer mask itself, white premultiplied by it, for setting the source up; the
    // effect is not drawn under it.
    if (Show_Mask) {
        fragColor = vec4(maskAt(uv0));
        return;
    }
    fxUV = i_uv;
    fxUV0 = i_uv;
    fxPictureUV = uv0;

#if FX_GENERIC_INERTIA
    // Average the spring displacement over a small disc (golden-angle taps, round on
    // screen) so that the body moves as one piece rather than smearing.
    {
        float yx = resolution.y / max(resolution.x, 1.0);
        vec2 Dm = 2.0 * inertiaD(uv0);
        for (int k = 1; k < 9; ++k) {
            float ang = 2.39996 * float(k);
            float rad = 0.04 * sqrt(float(k) / 8.0);
            Dm += inertiaD(uv0 + vec2(cos(ang) * rad * yx, sin(ang) * rad));
        }
        Dm /= 10.0;
        float dl = length(Dm);
        if (dl > 0.02)
            Dm *= 0.02 / dl;
        // No displacement at all below 0.0015 uv: a body at rest must not jitter.
        Dm *= smoothstep(0.0015, 0.005, dl);
        fxUV = i_uv - Dm * Inertia * maxUV;
        fxPictureUV = uv0 - Dm * Inertia;
    }
#endif

    fxMaskUV = fxUV / maxUV;
    fxMainVor();

#if FX_MAKE_3D
    // make3DPM can leave rgb above alpha (rim highlights, saturation boost), so its
    // result goes through the output guard like every final colour.
    if (Studio_3D > 0.001)
        fragColor = safePM(make3DPM(fragColor, uv0, 0.9 * Studio_3D, 0.6 * Studio_3D, 0.7 * Studio_3D));
#endif

#if FX_MOTION_REVEAL
    // Only what moved recently keeps the effect; the rest shows the input in
    // proportion to Motion. The reveal field is laid out like the input texture,
    // hence i_uv and not uv0.
    if (Motion_Mode > 0.5 && Motion > 0.001) {
        float mv = smoothstep(0.02, 0.5, texture(revealField, i_uv).r);
        fragColor = mix(srcPM(uv0), fragColor, mix(1.0, mv, Motion));
    }
#endif

#if FX_BRAND
    fragColor = brandScreen(fragColor, uv0);
#endif

    // Hosts may send parameter values beyond their ranges (a Motion of 5 extrapolates the
    // reveal's mix), and the effect's own colour may be off: what leaves the main pass is
    // always valid premultiplied.
    fragColor = safePM(fragColor);
}

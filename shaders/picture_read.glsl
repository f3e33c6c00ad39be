// The picture in a texture that may be larger than it (pictureMaxUV = picture size / texture
// size), read at p in 0..1 of the picture.
//
// A sampler places its taps and filter weights at the texel coordinate u * texture size.
// Whatever the padding, the picture's point p must come to the texel coordinate a tight
// texture of the picture gives, p * picture size, bit for bit: a coordinate one ulp off can
// tip a filter weight by a step, and the temporal fields carry such a step from frame to
// frame. p * pictureMaxUV does that exactly when the texture's size is a power of two and
// trivially when the texture is tight; otherwise it may miss by a few ulps, and
// pictureTexelU finds the right one.

// How far, in ulps either way, the smallest u whose texel coordinate reaches the tight one
// can lie from the corrected estimate: within two, with room to spare.
const int kPictureUlpReach = 4;

// Samplers place a tap at a fixed number of steps per texel (8 bits on the software
// renderer, rounded to the nearest step, ties to the even one).
const float kSubTexelSteps = 256.0;

float subTexelStep(float texel)
{
    return roundEven(texel * kSubTexelSteps);
}

// The float `steps` ulps from u (u not negative; below 0 the result is NaN).
float ulpsAway(float u, int steps)
{
    return uintBitsToFloat(uint(int(floatBitsToUint(u)) + steps));
}

// The u near the estimate u whose texel coordinate u * size is `texel`. Where no float
// gives it exactly, which happens only when size is not a power of two, the one of the two
// closest that lands on the same sub-texel step. Straight-line selects, no branches: the
// effect reads the picture in many places, and each read is inlined.
float pictureTexelU(float u, float size, float texel)
{
    u += (texel - u * size) / size;
    // The smallest of the neighbours whose texel coordinate is at least `texel`: as
    // u * size never decreases with u, `texel` itself wherever a float reaches it.
    float best = ulpsAway(u, kPictureUlpReach);
    for (int k = kPictureUlpReach - 1; k >= -kPictureUlpReach; --k) {
        float candidate = ulpsAway(u, k);
        best = candidate * size >= texel ? candidate : best;
    }
    float below = ulpsAway(best, -1);
    bool offStep = subTexelStep(best * size) != subTexelStep(texel);
    return offStep && subTexelStep(below * size) == subTexelStep(texel) ? below : best;
}

// The texture coordinate of the picture's point p (0..1).
vec2 pictureCoord(vec2 textureTexels, vec2 pictureMaxUV, vec2 p)
{
    if (pictureMaxUV == vec2(1.0))
        return p; // tight: the texel coordinate is the picture's already
    vec2 texel = p * round(pictureMaxUV * textureTexels);
    vec2 u = p * pictureMaxUV;
    return vec2(pictureTexelU(u.x, textureTexels.x, texel.x), pictureTexelU(u.y, textureTexels.y, texel.y));
}

// Linear filtering near the picture's far edge would blend in the texture's padding
// wherever the picture is magnified, so the read stops at the centre of the picture's last
// texel. For a tight texture this is exactly what clamp to edge does anyway.
vec4 pictureAt(sampler2D picture, vec2 pictureMaxUV, vec2 p)
{
    vec2 textureTexels = vec2(textureSize(picture, 0));
    vec2 lastCentre = 1.0 - 0.5 / round(pictureMaxUV * textureTexels);
    return texture(picture, pictureCoord(textureTexels, pictureMaxUV, min(clamp(p, 0.0, 1.0), lastCentre)));
}

// Background learn pass, at the plate's size, into the plate pair's next member. First this
// frame's matte: a texel is foreground when more than kBoxShare of the 3 x 3 box around
// it reads as foreground (the gain pass's readings judged with this frame's gain), so that
// camera noise does not speckle; it goes into alpha, for the mask pass, the main pass's
// full-resolution mask and the next frame's gain. Then the plate stepped towards this
// frame's colour c in whole 16-bit units, the channel furthest from its target by the
// step, the others in proportion (fx::StepPlate): the full step where the matte reads
// background inside the full-rate band, the slow step elsewhere, so that a shadow is not
// learned. On the frame that makes or captures the plate, this frame's colour becomes it,
// with an empty matte. Follows luma_weights, picture_read and the background piece.

uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform sampler2D plateTexture;
uniform sampler2D readingTexture;
uniform sampler2D gainTexture;
uniform int gainLevel;
uniform vec2 plateSize;
uniform float fullStep;
uniform float slowStep;
uniform sampler2D guardTexture; // g > 0: the guard relearns, at the relearning steps
uniform float relearnFullStep;
uniform float relearnSlowStep;
uniform float dither;
uniform bool takeFrame; // make or capture: the plate becomes this frame

out vec4 fragColor;

float stepChannel(float plateUnits, float target, float stepSize)
{
    float difference = target * kPlateUnits - plateUnits;
    // Within half a unit the channel already holds the target as closely as it can.
    if (!(stepSize > 0.0) || abs(difference) < 0.5)
        return plateUnits;
    float stepUnits = floor(stepSize * kPlateUnits + dither);
    return floor(clamp(plateUnits + clamp(difference, -stepUnits, stepUnits), 0.0, kPlateUnits) + 0.5);
}

void main()
{
    ivec2 t = ivec2(gl_FragCoord.xy);
    vec3 c = bgStraight(pictureAt(inputTexture, maxUV, (vec2(t) + 0.5) / plateSize));
    if (takeFrame) {
        fragColor = vec4(floor(clamp(c, 0.0, 1.0) * kPlateUnits + 0.5) / kPlateUnits, 0.0);
        return;
    }
    float gain = bgGain(gainTexture, gainLevel);
    ivec2 last = ivec2(plateSize) - 1;
    float foreground = 0.0;
    for (int dy = -kBoxRadius; dy <= kBoxRadius; ++dy)
        for (int dx = -kBoxRadius; dx <= kBoxRadius; ++dx)
            foreground += bgClassify(texelFetch(readingTexture, clamp(t + ivec2(dx, dy), ivec2(0), last), 0), gain).x;
    float side = float(2 * kBoxRadius + 1);
    float matte = foreground > kBoxShare * side * side ? 1.0 : 0.0;
    float ratio = bgClassify(texelFetch(readingTexture, t, 0), gain).y;

    vec3 plateUnits = floor(texelFetch(plateTexture, t, 0).rgb * kPlateUnits + 0.5);
    bool full = matte < 0.5 && ratio > kFullRateBandLow && ratio < kFullRateBandHigh;
    bool relearning = texelFetch(guardTexture, ivec2(0), 0).g > 0.0;
    float stepSize = relearning ? (full ? relearnFullStep : relearnSlowStep) : (full ? fullStep : slowStep);
    vec3 target = clamp(c, 0.0, 1.0);
    vec3 distance = abs(target - plateUnits / kPlateUnits);
    float largest = max(distance.r, max(distance.g, distance.b));
    vec3 stepped = plateUnits;
    if (largest > 0.0) {
        vec3 share = stepSize * distance / largest;
        stepped = vec3(stepChannel(plateUnits.r, target.r, share.r), stepChannel(plateUnits.g, target.g, share.g),
                       stepChannel(plateUnits.b, target.b, share.b));
    }
    fragColor = vec4(stepped / kPlateUnits, matte);
}

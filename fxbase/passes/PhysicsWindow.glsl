// The physics pass's flow window, shared with the quiet-block pass, which has to know every
// field texel the window can read.

const int kWindowRadius = 2;      // 5 x 5 window...
const float kWindowSpacing = 1.5; // ...1.5 texels apart

// The farthest field texel, per axis, that the window's linear taps touch: the window's
// reach, one texel for the central differences, one for the filter's second texel (read
// even at zero weight, and the side it lies on depends on rounding).
const int kWindowTexelReach = int(ceil(float(kWindowRadius) * kWindowSpacing)) + 2;

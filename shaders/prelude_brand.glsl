// Brand kit: editable text lines and a logo picture laid over an effect. Always
// compiled in, only drawn when an effect enables branding (the wrapper's brandScreen
// hook); nothing binds these uniforms otherwise and no function here is called.
//
// Every texture read here is at an explicit level: the kit draws inside per-pixel
// branches, where implicit derivatives are undefined.
//
// Text geometry is in P space. A line box is h high and brandW(line) * h wide; q is
// the position inside it in line heights, (0, 0) bottom left, y up.

uniform sampler2D brandTex;  // one text line per row band, 8-bit coverage in r
uniform vec4 brandRow[16];   // per line: used u width, v top, v bottom, width in line heights
uniform int brandLines;      // number of lines in brandTex
uniform sampler2D brandLogo; // premultiplied, mipmapped
uniform vec4 brandLogoInfo;  // x: 1 when a logo is loaded, y: aspect w/h, z: placement, w: opacity
uniform vec4 brandLogoPos;   // xy: offset in screen fractions, z: size, w: line spacing

// Lines beyond the ones loaded are empty, which also keeps the index in the array.
bool brandLineOk(int line)
{
    return line >= 0 && line < min(brandLines, 16);
}

// Width of a line in line heights; 0 for a missing line.
float brandW(int line)
{
    return brandLineOk(line) ? max(brandRow[line].w, 0.0) : 0.0;
}

// Coverage of a line at q (line heights, box bottom left at 0).
float brandText(int line, vec2 q)
{
    if (!brandLineOk(line))
        return 0.0;
    vec4 row = brandRow[line];
    if (row.w <= 0.0 || q.x < 0.0 || q.y < 0.0 || q.x > row.w || q.y > 1.0)
        return 0.0;
    vec2 t = vec2(q.x / row.w * row.x, mix(row.z, row.y, q.y));
    return textureLod(brandTex, t, 0.0).r;
}

// Coverage of a line whose box has its bottom left corner at o and height h.
float brandInk(int line, vec2 P, vec2 o, float h)
{
    if (h <= 0.0)
        return 0.0;
    return brandText(line, (P - o) / h);
}

// Aligned on an origin that lies on the line's vertical centre: at its left end,
// its right end or its middle.
float brandL(int line, vec2 P, vec2 o, float h)
{
    return brandInk(line, P, o - vec2(0.0, 0.5 * h), h);
}
float brandR(int line, vec2 P, vec2 o, float h)
{
    return brandInk(line, P, o - vec2(brandW(line) * h, 0.5 * h), h);
}
float brandC(int line, vec2 P, vec2 o, float h)
{
    return brandInk(line, P, o - vec2(0.5 * brandW(line) * h, 0.5 * h), h);
}

// Faux bold: the line once more, shifted sideways by 0.075 * bold line heights.
float brandLB(int line, vec2 P, vec2 o, float h, float bold)
{
    float dx = 0.075 * bold * h;
    return max(brandL(line, P, o, h), brandL(line, P, o + vec2(dx, 0.0), h));
}
float brandRB(int line, vec2 P, vec2 o, float h, float bold)
{
    float dx = 0.075 * bold * h;
    return max(brandR(line, P, o, h), brandR(line, P, o - vec2(dx, 0.0), h));
}

bool brandHasLogo()
{
    return brandLogoInfo.x > 0.5;
}

// Logo width over height; very narrow logos are widened so that boxes never vanish.
float brandLogoAsp()
{
    return max(brandLogoInfo.y, 0.05);
}

// Gap between a logo and the text next to it, in line heights.
float brandLogoGap()
{
    return 0.35;
}

// True when there is a text line to lay a logo beside.
bool brandWithText(int line)
{
    return brandW(line) > 0.0;
}

// Mip level for a logo box boxPx pixels high: the level whose height matches the box.
float brandLogoLod(float boxPx)
{
    float texH = float(textureSize(brandLogo, 0).y);
    return max(0.0, log2(max(texH, 1.0) / max(boxPx, 1.0)));
}

// The logo at q inside its box (0..1 each way, y up), premultiplied, with opacity.
vec4 brandLogoAt(vec2 q, float boxPx)
{
    if (!brandHasLogo() || any(lessThan(q, vec2(0.0))) || any(greaterThan(q, vec2(1.0))))
        return vec4(0.0);
    return textureLod(brandLogo, q, brandLogoLod(boxPx)) * clamp(brandLogoInfo.w, 0.0, 1.0);
}

// The logo in a box with its bottom left corner at o (P space) and height h.
vec4 brandLogoPM(vec2 P, vec2 o, float h)
{
    if (h <= 0.0)
        return vec4(0.0);
    vec2 box = vec2(h * brandLogoAsp(), h);
    return brandLogoAt((P - o) / box, h / PX());
}

// Same, with the origin at the middle of the box's left edge, as brandL uses it.
vec4 brandLogoPML(vec2 P, vec2 o, float h)
{
    return brandLogoPM(P, o - vec2(0.0, 0.5 * h), h);
}

// Logo to the left of a line drawn with brandL at o: it ends one gap before the text.
vec4 brandLogoBeside(vec2 P, vec2 o, float h)
{
    float w = h * brandLogoAsp();
    return brandLogoPML(P, o - vec2(w + brandLogoGap() * h, 0.0), h);
}

// Logo after the end of a line drawn with brandL at o; without text it sits at o.
vec4 brandLogoAfter(int line, vec2 P, vec2 o, float h)
{
    float dx = brandWithText(line) ? (brandW(line) + brandLogoGap()) * h : 0.0;
    return brandLogoPML(P, o + vec2(dx, 0.0), h);
}

// Hook of the main-pass wrapper: the logo alone in a corner of the screen or in the
// middle. Placement (z rounded): 2 top left, 3 top right, 4 bottom left, 5 bottom
// right, other values from 2 up centred; below 2 the logo is not drawn here.
vec4 brandScreen(vec4 c, vec2 uv)
{
    if (!brandHasLogo())
        return c;
    int place = int(floor(brandLogoInfo.z + 0.5));
    if (place < 2)
        return c;

    float A = ASPECT();
    float h = 0.16 * brandLogoPos.z;
    float w = h * brandLogoAsp();
    float wMax = 0.92 * A;
    if (w > wMax) {
        h *= wMax / w;
        w = wMax;
    }
    const float m = 0.045;
    vec2 o;
    if (place == 2)
        o = vec2(m, 1.0 - m - h);
    else if (place == 3)
        o = vec2(A - m - w, 1.0 - m - h);
    else if (place == 4)
        o = vec2(m, m);
    else if (place == 5)
        o = vec2(A - m - w, m);
    else
        o = vec2(0.5 * (A - w), 0.5 * (1.0 - h));
    o += brandLogoPos.xy * vec2(A, 1.0);

    return over(brandLogoPM(toP(uv), o, h), c);
}

// Echo capture: the picture part of the input (uv x maxUV) scaled onto one echo frame.
// Linear filtering does the scaling; the echo frame covers exactly the picture, so the
// main pass reads it with plain uv.
// Follows the shared piece picture_read (the pass registry puts it first).
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform vec2 maxUV;

void main()
{
    // An echo frame larger than the picture magnifies it: pictureAt keeps the texture's
    // padding out of the far edge.
    fragColor = pictureAt(inputTexture, maxUV, uv);
}

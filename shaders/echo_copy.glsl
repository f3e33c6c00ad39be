#version 410 core
// Echo capture: the picture part of the input (uv x maxUV) scaled onto one echo frame.
// Linear filtering does the scaling; the echo frame covers exactly the picture, so the
// main pass reads it with plain uv.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform vec2 maxUV;

void main()
{
    // An echo frame larger than the picture magnifies it: stop at the picture's last texel
    // centre so that the texture's padding never blends into the far edge.
    vec2 lastCentre = maxUV - 0.5 / vec2(textureSize(inputTexture, 0));
    fragColor = texture(inputTexture, min(uv * maxUV, lastCentre));
}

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
    fragColor = texture(inputTexture, uv * maxUV);
}

#version 410 core
// Main-pass vertex stage of a one-input effect: the quad's uv scaled into the part of the
// input texture that holds the picture (i_uv), and unscaled (i_pictureUV). Dividing i_uv by
// maxUV in the fragment stage does not give i_pictureUV back bit for bit.
layout(location = 0) in vec4 vPosition;
layout(location = 1) in vec2 vUV;
uniform vec2 maxUV;
out vec2 i_uv;
out vec2 i_pictureUV;

void main()
{
    gl_Position = vPosition;
    i_uv = vUV * maxUV;
    i_pictureUV = vUV;
}

#version 410 core
// Shared vertex stage of the framework's own passes: the quad's uv is handed on as is.
layout(location = 0) in vec4 vPosition;
layout(location = 1) in vec2 vUV;
out vec2 uv;

void main()
{
    gl_Position = vPosition;
    uv = vUV;
}

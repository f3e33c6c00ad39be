// Final copy: the reduced-size result stretched over the host viewport by linear filtering.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D src;

void main()
{
    fragColor = texture(src, uv);
}

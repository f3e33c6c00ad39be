// The drawing itself arrives with the render pipeline; until then the input shows through.
void main()
{
    fragColor = texture(inputTexture, i_uv);
}

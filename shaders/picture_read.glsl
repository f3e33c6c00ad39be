// The picture in a texture that may be larger than it (pictureMaxUV = picture size / texture
// size), read at p in 0..1 of the picture. Linear filtering near the picture's far edge
// would blend in the texture's padding wherever the picture is magnified, so the read stops
// at the centre of the picture's last texel. With pictureMaxUV = 1 this is exactly what
// clamp to edge does anyway.
vec4 pictureAt(sampler2D picture, vec2 pictureMaxUV, vec2 p)
{
    vec2 lastCentre = pictureMaxUV - 0.5 / vec2(textureSize(picture, 0));
    return texture(picture, min(clamp(p, 0.0, 1.0) * pictureMaxUV, lastCentre));
}

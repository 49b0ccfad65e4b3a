// Grain on brightness and colour apart (YUV), scratches on brightness.
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec3 yuv = vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114)), dot(c.rgb, vec3(-0.147, -0.289, 0.436)),
                    dot(c.rgb, vec3(0.615, -0.515, -0.100)));
    vec3 grain = grainAt();
    yuv += vec3(grain.r, grain.g * 0.5, grain.b * 0.5) * _Intensity.x;
    yuv.x += scratchAt().r * _Intensity.y;
    vec3 rgb = vec3(yuv.x + 1.140 * yuv.z, yuv.x - 0.395 * yuv.y - 0.581 * yuv.z, yuv.x + 2.032 * yuv.y);
    SV_Target0 = vec4(rgb, c.a);
}
#endif

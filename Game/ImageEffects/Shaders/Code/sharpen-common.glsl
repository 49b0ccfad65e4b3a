uniform vec4 _Params;
vec4 fxSharpened(vec3 blurred)
{
    vec4 c = texture(_MainTex, uv);
    vec3 detail = clamp((c.rgb - blurred) * _Params.x, -_Params.y, _Params.y);
    return vec4(c.rgb + detail, c.a);
}

uniform vec4 _TexelSize;
uniform vec4 _KernelTop;
uniform vec4 _KernelMiddle;
uniform vec4 _KernelBottom;
uniform float _Amount;
vec3 fxTap(float x, float y) { return texture(_MainTex, uv + vec2(x, y) * _TexelSize.xy).rgb; }
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec3 sum = fxTap(-1.0, 1.0) * _KernelTop.x + fxTap(0.0, 1.0) * _KernelTop.y + fxTap(1.0, 1.0) * _KernelTop.z
             + fxTap(-1.0, 0.0) * _KernelMiddle.x + c.rgb * _KernelMiddle.y + fxTap(1.0, 0.0) * _KernelMiddle.z
             + fxTap(-1.0, -1.0) * _KernelBottom.x + fxTap(0.0, -1.0) * _KernelBottom.y + fxTap(1.0, -1.0) * _KernelBottom.z;
    SV_Target0 = vec4(mix(c.rgb, sum, _Amount), c.a);
}
#endif

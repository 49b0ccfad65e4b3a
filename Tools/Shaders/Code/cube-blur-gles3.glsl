#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform lowp samplerCube _MainTex;
uniform float _Level;
uniform float _Texel;
uniform float _Scale;
uniform float _Radius;
in highp vec3 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    // Taps over the plane across the direction, one source texel apart.
    vec3 n = normalize(vs_TEXCOORD0);
    vec3 helper = abs(n.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 u = normalize(cross(helper, n));
    vec3 v = cross(n, u);
    float spacing = _Texel * _Scale;
    int radius = int(_Radius);
    vec4 sum = vec4(0.0);
    float count = 0.0;
    for (int y = -radius; y <= radius; ++y)
    {
        for (int x = -radius; x <= radius; ++x)
        {
            sum += textureLod(_MainTex, n + (float(x) * u + float(y) * v) * spacing, _Level);
            count += 1.0;
        }
    }
    SV_Target0 = sum / count;
}
#endif

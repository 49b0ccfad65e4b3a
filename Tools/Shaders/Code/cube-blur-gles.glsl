#ifdef FRAGMENT
precision highp float;
uniform lowp samplerCube _MainTex;
uniform float _Level;
uniform float _Texel;
uniform float _Scale;
uniform float _Radius;
varying highp vec3 vs_TEXCOORD0;
// Loop bounds must be constant here; taps beyond _Radius are skipped.
const int kMaxRadius = 3;
void main()
{
    // Taps over the plane across the direction, one source texel apart.
    vec3 n = normalize(vs_TEXCOORD0);
    vec3 helper = abs(n.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 u = normalize(cross(helper, n));
    vec3 v = cross(n, u);
    float spacing = _Texel * _Scale;
    float radius = floor(min(_Radius, float(kMaxRadius)));
    vec4 sum = vec4(0.0);
    float count = 0.0;
    for (int y = -kMaxRadius; y <= kMaxRadius; ++y)
    {
        for (int x = -kMaxRadius; x <= kMaxRadius; ++x)
        {
            if (abs(float(x)) > radius || abs(float(y)) > radius)
                continue;
            sum += CUBE_LOD(_MainTex, n + (float(x) * u + float(y) * v) * spacing, _Level);
            count += 1.0;
        }
    }
    gl_FragData[0] = sum / count;
}
#endif

uniform vec4 _White;
uniform vec4 _Black;
uniform vec4 _Red;
uniform vec4 _Green;
uniform vec4 _Blue;
uniform vec4 _Yellow;
uniform vec4 _Magenta;
uniform vec4 _Cyan;
uniform float _Amount;
vec3 fxLookup(vec3 c)
{
    vec3 r0 = mix(mix(_Black.rgb, _Red.rgb, c.r), mix(_Green.rgb, _Yellow.rgb, c.r), c.g);
    vec3 r1 = mix(mix(_Blue.rgb, _Magenta.rgb, c.r), mix(_Cyan.rgb, _White.rgb, c.r), c.g);
    return mix(r0, r1, c.b);
}

uniform highp sampler3D _LookupTex;
uniform vec4 _Params;
vec3 fxLookup(vec3 c) { return texture(_LookupTex, clamp(c, 0.0, 1.0) * _Params.x + _Params.y).rgb; }

uniform vec4 _Params1;
uniform vec4 _Params2;
vec3 fxLookup(vec3 c) { return fxStripLookup(c, _Params1.xy, _Params1.z); }

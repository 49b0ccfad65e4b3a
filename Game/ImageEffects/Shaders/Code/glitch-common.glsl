uniform vec4 _Params;
uniform vec4 _Time;
float fxBand(float y, float seed) { return fxHash(vec2(floor(y), seed)); }

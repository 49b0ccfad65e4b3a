uniform vec4 _Params;

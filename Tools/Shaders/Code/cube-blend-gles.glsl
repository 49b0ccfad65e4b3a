#ifdef FRAGMENT
precision highp float;
uniform lowp samplerCube _TexA;
uniform lowp samplerCube _TexB;
uniform float _value;
uniform float _Level;
varying highp vec3 vs_TEXCOORD0;
void main()
{
    vec4 a = CUBE_LOD(_TexA, vs_TEXCOORD0, _Level);
    vec4 b = CUBE_LOD(_TexB, vs_TEXCOORD0, _Level);
    gl_FragData[0] = mix(a, b, _value);
}
#endif

#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform lowp samplerCube _TexA;
uniform lowp samplerCube _TexB;
uniform float _value;
uniform float _Level;
in highp vec3 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    vec4 a = textureLod(_TexA, vs_TEXCOORD0, _Level);
    vec4 b = textureLod(_TexB, vs_TEXCOORD0, _Level);
    SV_Target0 = mix(a, b, _value);
}
#endif

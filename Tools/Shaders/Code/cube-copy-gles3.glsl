#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform lowp samplerCube _MainTex;
uniform float _Level;
in highp vec3 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = textureLod(_MainTex, vs_TEXCOORD0, _Level);
}
#endif

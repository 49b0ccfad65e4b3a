#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
in mediump vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
in highp vec2 vs_TEXCOORD1;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    mediump vec4 c = texture(_MainTex, vs_TEXCOORD0) * vs_COLOR0;
    c.a *= texture(_GUIClipTexture, vs_TEXCOORD1).a;
    SV_Target0 = c;
}
#endif

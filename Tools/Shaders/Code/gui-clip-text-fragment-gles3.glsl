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
    // Glyph atlases carry coverage in alpha only.
    mediump vec4 c = vec4(vs_COLOR0.rgb, vs_COLOR0.a * texture(_MainTex, vs_TEXCOORD0).a);
    c.a *= texture(_GUIClipTexture, vs_TEXCOORD1).a;
    SV_Target0 = c;
}
#endif

#ifdef VERTEX
#version 300 es
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 kavel_GUIClipTextureMatrix;
uniform mediump vec4 _Color;
in highp vec4 in_POSITION0;
in mediump vec4 in_COLOR0;
in highp vec4 in_TEXCOORD0;
out mediump vec4 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;
out highp vec2 vs_TEXCOORD1;
void main()
{
    vs_COLOR0 = in_COLOR0 * _Color;
    vs_TEXCOORD0 = in_TEXCOORD0.xy;
    // GUI coordinates onto the clip texture: outside the visible rectangle
    // its transparent border is sampled.
    vs_TEXCOORD1 = (kavel_GUIClipTextureMatrix * (glstate_matrix_modelview0 * in_POSITION0)).xy;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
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

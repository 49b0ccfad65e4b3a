#ifdef FRAGMENT
#version 100
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
varying mediump vec4 vs_COLOR0;
varying highp vec2 vs_TEXCOORD0;
varying highp vec2 vs_TEXCOORD1;
void main()
{
    // Glyph atlases carry coverage in alpha only.
    mediump vec4 c = vec4(vs_COLOR0.rgb, vs_COLOR0.a * texture2D(_MainTex, vs_TEXCOORD0).a);
    c.a *= texture2D(_GUIClipTexture, vs_TEXCOORD1).a;
    gl_FragData[0] = c;
}
#endif

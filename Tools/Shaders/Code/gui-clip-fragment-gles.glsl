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
    mediump vec4 c = texture2D(_MainTex, vs_TEXCOORD0) * vs_COLOR0;
    c.a *= texture2D(_GUIClipTexture, vs_TEXCOORD1).a;
    gl_FragData[0] = c;
}
#endif

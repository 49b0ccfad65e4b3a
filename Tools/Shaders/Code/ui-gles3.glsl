#ifdef VERTEX
#version 300 es
uniform highp mat4 glstate_matrix_mvp;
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
    // Canvas space: the clip rectangle is given in it.
    vs_TEXCOORD1 = in_POSITION0.xy;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform mediump vec4 _MainTex_TexelSize;
uniform mediump vec4 _TextureSampleAdd;
uniform highp float _UseClipRect;
uniform highp vec4 _ClipRect;
in mediump vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
in highp vec2 vs_TEXCOORD1;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    if (_UseClipRect != 0.0 && (vs_TEXCOORD1.x < _ClipRect.x || vs_TEXCOORD1.y < _ClipRect.y ||
                                vs_TEXCOORD1.x >= _ClipRect.z || vs_TEXCOORD1.y >= _ClipRect.w))
        discard;
    mediump vec4 c = texture(_MainTex, vs_TEXCOORD0);
    mediump vec4 color = (c + _TextureSampleAdd) * vs_COLOR0;

#ifdef VERTEX
#version 100
uniform highp mat4 glstate_matrix_mvp;
uniform mediump vec4 _Color;
attribute highp vec4 _glesVertex;
attribute mediump vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
varying mediump vec4 vs_COLOR0;
varying highp vec2 vs_TEXCOORD0;
varying highp vec2 vs_TEXCOORD1;
void main()
{
    vs_COLOR0 = _glesColor * _Color;
    vs_TEXCOORD0 = _glesMultiTexCoord0.xy;
    // Canvas space: the clip rectangle is given in it.
    vs_TEXCOORD1 = _glesVertex.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
#version 100
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform mediump vec4 _MainTex_TexelSize;
uniform mediump vec4 _TextureSampleAdd;
uniform highp float _UseClipRect;
uniform highp vec4 _ClipRect;
varying mediump vec4 vs_COLOR0;
varying highp vec2 vs_TEXCOORD0;
varying highp vec2 vs_TEXCOORD1;
void main()
{
    if (_UseClipRect != 0.0 && (vs_TEXCOORD1.x < _ClipRect.x || vs_TEXCOORD1.y < _ClipRect.y ||
                                vs_TEXCOORD1.x >= _ClipRect.z || vs_TEXCOORD1.y >= _ClipRect.w))
        discard;
    mediump vec4 c = texture2D(_MainTex, vs_TEXCOORD0);
    mediump vec4 color = (c + _TextureSampleAdd) * vs_COLOR0;

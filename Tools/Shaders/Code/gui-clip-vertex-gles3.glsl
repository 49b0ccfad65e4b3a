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

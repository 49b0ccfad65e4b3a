// The noise grid's quads: drawn in 0..1 screen space, each carrying its
// noise cell in the first texture set and its corner in the second; the
// source is read where the quad lies.
#ifdef VERTEX
#version 300 es
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD0;
in highp vec4 in_TEXCOORD1;
out highp vec2 uv;
out highp vec2 noiseUv;
out highp vec2 cornerUv;
void main()
{
    uv = in_POSITION0.xy;
    noiseUv = in_TEXCOORD0.xy;
    cornerUv = in_TEXCOORD1.xy;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform lowp sampler2D _MainTex;
in highp vec2 uv;
in highp vec2 noiseUv;
in highp vec2 cornerUv;
layout(location = 0) out mediump vec4 SV_Target0;
float fxLuma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

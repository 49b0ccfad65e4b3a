// The face quads of the cube filters: each corner carries its cube direction.
#ifdef VERTEX
#version 300 es
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD0;
out highp vec3 vs_TEXCOORD0;
void main()
{
    vs_TEXCOORD0 = in_TEXCOORD0.xyz;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif

// The face quads of the cube filters: each corner carries its cube direction.
#ifdef VERTEX
#version 100
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec3 vs_TEXCOORD0;
void main()
{
    vs_TEXCOORD0 = _glesMultiTexCoord0.xyz;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
// The filters' fragment programs start here; they sample through CUBE_LOD.
#ifdef FRAGMENT
#version 100
#ifdef GL_EXT_shader_texture_lod
#extension GL_EXT_shader_texture_lod : enable
#define CUBE_LOD(s, d, l) textureCubeLodEXT(s, d, l)
#else
// Without explicit levels the quad's one-texel-per-pixel footprint picks the level.
#define CUBE_LOD(s, d, l) textureCube(s, d)
#endif
#endif

#version 100
precision highp float;
// Opening parts of the programs that shade stored pixels from a light volume
// or quad: a pixel's view ray, scaled to the depth stored under it, gives its
// position.
varying highp vec4 vs_CLIP;
varying highp vec3 vs_RAY;
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    vs_CLIP = gl_Position;
    // A quad brings each corner's view ray as its normal; a volume's ray is
    // its own view-space position.
    vs_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _ZBufferParams;
uniform highp mat4 kavel_MatrixInvV;
uniform highp sampler2D _CameraDepthTexture;
vec2 ScreenUV()
{
    return vs_CLIP.xy / vs_CLIP.w * 0.5 + 0.5;
}
vec3 StoredWorldPosition(vec2 uv)
{
    float eyeDepth = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 viewPos = vec3(vs_RAY.xy * (eyeDepth / max(abs(vs_RAY.z), 1e-6)), -eyeDepth);
    return (kavel_MatrixInvV * vec4(viewPos, 1.0)).xyz;
}
#endif

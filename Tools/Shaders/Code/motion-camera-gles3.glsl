#ifdef VERTEX
#version 300 es
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    // The full-screen quad spans the unit square: its position is the uv.
    vs_TEXCOORD0 = in_POSITION0.xy;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp mat4 _NonJitteredVP;
uniform highp mat4 _PreviousVP;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    // Back from this frame's clip space to the world, then into last frame's.
    highp float depth = texture(_CameraDepthTexture, vs_TEXCOORD0).r;
    highp vec4 clip = vec4(vs_TEXCOORD0 * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    highp vec4 world = inverse(_NonJitteredVP) * clip;
    world /= world.w;
    highp vec4 previous = _PreviousVP * world;
    highp vec2 motion = (clip.xy - previous.xy / previous.w) * 0.5;
    SV_Target0 = vec4(motion, 0.0, 1.0);
}
#endif

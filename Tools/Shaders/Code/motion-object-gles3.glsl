#ifdef VERTEX
#version 300 es
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 kavel_ObjectToWorld;
uniform highp mat4 _NonJitteredVP;
uniform highp mat4 _PreviousVP;
uniform highp mat4 _PreviousM;
uniform highp float _MotionVectorDepthBias;
in highp vec4 in_POSITION0;
out highp vec4 vs_CURRENT;
out highp vec4 vs_PREVIOUS;
void main()
{
    vs_CURRENT = _NonJitteredVP * (kavel_ObjectToWorld * in_POSITION0);
    vs_PREVIOUS = _PreviousVP * (_PreviousM * in_POSITION0);
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    // Pulled towards the camera so the object wins over its own depth.
    gl_Position.z += _MotionVectorDepthBias * gl_Position.w;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
in highp vec4 vs_CURRENT;
in highp vec4 vs_PREVIOUS;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    // Screen-space (0..1) movement since the last frame.
    highp vec2 motion = (vs_CURRENT.xy / vs_CURRENT.w - vs_PREVIOUS.xy / vs_PREVIOUS.w) * 0.5;
    SV_Target0 = vec4(motion, 0.0, 1.0);
}
#endif

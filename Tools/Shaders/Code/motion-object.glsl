#version 100
varying highp vec4 vs_CURRENT;
varying highp vec4 vs_PREVIOUS;
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 kavel_ObjectToWorld;
uniform highp mat4 _NonJitteredVP;
uniform highp mat4 _PreviousVP;
uniform highp mat4 _PreviousM;
uniform highp float _MotionVectorDepthBias;
uniform highp float _HasLastPositionData;
attribute highp vec4 _glesVertex;
// Last frame's object-space positions, bound by the node's alternative draw.
attribute highp vec4 _glesMultiTexCoord4;
void main()
{
    highp vec4 last = _HasLastPositionData > 0.5 ? vec4(_glesMultiTexCoord4.xyz, 1.0) : _glesVertex;
    vs_CURRENT = _NonJitteredVP * (kavel_ObjectToWorld * _glesVertex);
    vs_PREVIOUS = _PreviousVP * (_PreviousM * last);
    gl_Position = glstate_matrix_mvp * _glesVertex;
    // Pulled towards the camera so the object wins over its own depth.
    gl_Position.z += _MotionVectorDepthBias * gl_Position.w;
}
#endif
#ifdef FRAGMENT
precision highp float;
void main()
{
    // Screen-space (0..1) movement since the last frame.
    gl_FragData[0] = vec4((vs_CURRENT.xy / vs_CURRENT.w - vs_PREVIOUS.xy / vs_PREVIOUS.w) * 0.5, 0.0, 1.0);
}
#endif

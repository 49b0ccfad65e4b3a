in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD0;
out highp vec2 uv;
void main()
{
    uv = in_TEXCOORD0.xy;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
#version 310 es
precision highp float;
#define BOKEH_POINT_CAPACITY 90000
struct BokehPoint { float v[7]; };
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _BlurredColor;
uniform float _SpawnHeuristic;
uniform vec4 _BokehParams;
uniform vec4 _MainTex_TexelSize;
// Random-write target 1: the points and their append counter.
layout(std430, binding = 0) buffer Unused { uint unused[]; };
layout(binding = 0, offset = 4) uniform atomic_uint _Points_counter;
layout(std430, binding = 1) buffer _Points { BokehPoint points[]; };
in highp vec2 uv;
layout(location = 0) out mediump vec4 SV_Target0;
// A pixel much brighter than its blurred surroundings and well out of
// focus becomes a point; points past the buffer's room are dropped.
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec3 blurred = texture(_BlurredColor, uv).rgb;
    float luma = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    float contrast = luma - dot(blurred, vec3(0.299, 0.587, 0.114));
    bool spawn = c.a > _SpawnHeuristic && contrast > _BokehParams.z * 0.1 && luma > _BokehParams.z;
    if (spawn)
    {
        uint index = atomicCounterIncrement(_Points_counter);
        if (index < uint(BOKEH_POINT_CAPACITY))
        {
            BokehPoint p;
            p.v[0] = uv.x;
            p.v[1] = uv.y;
            p.v[2] = c.r;
            p.v[3] = c.g;
            p.v[4] = c.b;
            p.v[5] = c.a * _BokehParams.x * _BokehParams.w;
            p.v[6] = c.a;
            points[index] = p;
        }
        c.rgb = blurred;
    }
    SV_Target0 = c;
}
#endif

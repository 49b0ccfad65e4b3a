// One sprite per appended point, sized by its blur; vertex ids past the
// buffer's room draw nothing.
layout(std430, binding = 1) readonly buffer _Points { BokehPoint points[]; };
out highp vec3 spriteColor;
void main()
{
    if (gl_VertexID >= BOKEH_POINT_CAPACITY)
    {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        gl_PointSize = 1.0;
        spriteColor = vec3(0.0);
        return;
    }
    BokehPoint p = points[gl_VertexID];
    gl_Position = vec4(p.v[0] * 2.0 - 1.0, p.v[1] * 2.0 - 1.0, 0.0, 1.0);
    float size = max(p.v[5], 1.0) * max(_Screen.z, 1.0);
    gl_PointSize = size;
    spriteColor = vec3(p.v[2], p.v[3], p.v[4]) * _BokehParams.y / max(size * size * 0.25, 1.0);
}
#endif
#ifdef FRAGMENT
#version 310 es
precision highp float;
uniform lowp sampler2D _MainTex;
in highp vec3 spriteColor;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    float shape = texture(_MainTex, gl_PointCoord).r;
    SV_Target0 = vec4(spriteColor * shape, shape);
}
#endif

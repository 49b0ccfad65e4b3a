// The bokeh passes: storage buffers need ES 3.1. A point is 7 floats
// (28 bytes): position x, y in 0..1, colour r, g, b, size in pixels and
// its circle of confusion.
#ifdef VERTEX
#version 310 es
#define BOKEH_POINT_CAPACITY 90000
struct BokehPoint { float v[7]; };
uniform highp mat4 glstate_matrix_mvp;
uniform vec4 _Screen;
uniform vec4 _BokehParams;

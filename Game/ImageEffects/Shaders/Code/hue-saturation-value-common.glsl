uniform vec4 _Master;
uniform vec4 _Band1;
uniform vec4 _Band2;
uniform vec4 _Band3;
uniform vec4 _Band4;
uniform vec4 _Band5;
uniform vec4 _Band6;
vec3 fxShift(vec3 hsv, vec4 s)
{
    return vec3(fract(hsv.x + s.x), clamp(hsv.y * (1.0 + s.y), 0.0, 1.0), clamp(hsv.z * (1.0 + s.z), 0.0, 1.0));
}

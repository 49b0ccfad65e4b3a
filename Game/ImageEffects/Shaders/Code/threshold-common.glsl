uniform float _Threshold;
uniform float _Range;

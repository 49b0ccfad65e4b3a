// Grain and scratches from their textures at this frame's offsets and scales.
uniform lowp sampler2D _GrainTex;
uniform lowp sampler2D _ScratchTex;
uniform vec4 _GrainOffsetScale;
uniform vec4 _ScratchOffsetScale;
uniform vec4 _Intensity;
vec3 grainAt() { return texture(_GrainTex, uv * _GrainOffsetScale.zw + _GrainOffsetScale.xy).rgb * 2.0 - 1.0; }
vec3 scratchAt() { return texture(_ScratchTex, uv * _ScratchOffsetScale.zw + _ScratchOffsetScale.xy).rgb * 2.0 - 1.0; }

// One quad per texel of the bokeh image: a candidate grows into a sprite
// as large as its blur, everything else collapses to nothing.
#ifdef VERTEX
#version 300 es
uniform lowp sampler2D _Source;
uniform vec4 _SpriteScale;
in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD0;
in highp vec4 in_TEXCOORD1;
out highp vec2 spriteUv;
out mediump vec4 spriteColor;
void main()
{
    vec4 candidate = textureLod(_Source, in_TEXCOORD1.xy, 0.0);
    spriteUv = in_TEXCOORD0.xy;
    spriteColor = candidate;
    vec2 centre = in_POSITION0.xy;
    vec2 size = candidate.a > 0.0 ? _SpriteScale.xy * candidate.a : vec2(0.0);
    gl_Position = vec4(centre + (in_TEXCOORD0.xy - 0.5) * size, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform lowp sampler2D _MainTex;
uniform float _Intensity;
in highp vec2 spriteUv;
in mediump vec4 spriteColor;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    float shape = texture(_MainTex, spriteUv).r;
    SV_Target0 = vec4(spriteColor.rgb * shape * _Intensity, shape * spriteColor.a);
}
#endif

#ifdef FRAGMENT
uniform highp vec4 _ZBufferParams;
uniform highp mat4 kavel_MatrixV;
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraNormalsTexture;
void main()
{
    float depth = texture2D(_CameraDepthTexture, vs_TEXCOORD0).r;
    // Background keeps the target's clear.
    if (depth >= 1.0)
        discard;
    vec3 worldNormal = texture2D(_CameraNormalsTexture, vs_TEXCOORD0).xyz * 2.0 - 1.0;
    vec3 viewNormal = normalize((kavel_MatrixV * vec4(worldNormal, 0.0)).xyz);
    // View normal x and y in rg; depth from 0 at the eye to 1 at the far
    // plane in two 8-bit parts in ba.
    float linear = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
    float high = floor(linear * 255.0) / 255.0;
    gl_FragColor = vec4(viewNormal.xy * 0.5 + 0.5, high, (linear - high) * 255.0);
}
#endif

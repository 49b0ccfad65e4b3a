// Shows a GI texture: RGBM-decoded by _Decode_HDR.x when it is positive, raised to 2.2 when _ConvertToLinearSpace is set.
Shader "Hidden/GIDebug/TextureUV" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
    _StaticUV1 ("Static UV1", Float) = 0
    _Decode_HDR ("Decode HDR", Vector) = (-1, 1, 0, 0)
    _ConvertToLinearSpace ("Convert to linear space", Float) = 0
}
SubShader {
    ZTest Always
    Cull Off
    ZWrite Off
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:texture-uv-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:texture-uv-gles.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:texture-uv-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:texture-uv-gles.glsl}}
            }
        }
    }
}
Fallback Off
}

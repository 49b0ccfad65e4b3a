// Grain on brightness and colour apart, scratches on brightness.
Shader "Hidden/Camera Effects/NoiseScratchesYUV" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
}
SubShader {
    ZTest Always
    Cull Off
    ZWrite Off
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/noise-scratches-common.glsl+../Code/noise-scratches-yuv.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/noise-scratches-common.glsl+../Code/noise-scratches-yuv.glsl}}
            }
        }
    }
}
Fallback Off
}

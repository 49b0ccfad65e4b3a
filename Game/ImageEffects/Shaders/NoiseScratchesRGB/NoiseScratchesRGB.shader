// Grain and scratches, one value on all channels.
Shader "Hidden/Camera Effects/NoiseScratchesRGB" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/noise-scratches-common.glsl+../Code/noise-scratches-rgb.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/noise-scratches-common.glsl+../Code/noise-scratches-rgb.glsl}}
            }
        }
    }
}
Fallback Off
}

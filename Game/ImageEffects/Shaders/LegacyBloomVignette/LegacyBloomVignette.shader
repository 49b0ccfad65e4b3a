// The flare vignette of the legacy bloom.
Shader "Hidden/Camera Effects/LegacyBloomVignette" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/camera-vignette-amount.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/camera-vignette-amount.glsl}}
            }
        }
    }
}
Fallback Off
}

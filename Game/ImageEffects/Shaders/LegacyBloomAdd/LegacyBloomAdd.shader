// The additive pass of the legacy bloom.
Shader "Hidden/Camera Effects/LegacyBloomAdd" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
}
SubShader {
    ZTest Always
    Cull Off
    ZWrite Off
    Pass {
        Blend One One
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/camera-scaled.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/camera-scaled.glsl}}
            }
        }
    }
}
Fallback Off
}

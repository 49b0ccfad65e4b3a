// The passes of Threshold, in the order the effect names them.
Shader "Hidden/Colour Effects/Threshold" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/threshold-common.glsl+../Code/threshold.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/threshold-common.glsl+../Code/threshold.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/threshold-common.glsl+../Code/threshold-jitter.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/threshold-common.glsl+../Code/threshold-jitter.glsl}}
            }
        }
    }
}
Fallback Off
}

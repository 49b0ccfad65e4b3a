// The passes of Vibrance, in the order the effect names them.
Shader "Hidden/Colour Effects/Vibrance" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/vibrance-common.glsl+../Code/vibrance.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/vibrance-common.glsl+../Code/vibrance.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/vibrance-common.glsl+../Code/vibrance-weighted.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/vibrance-common.glsl+../Code/vibrance-weighted.glsl}}
            }
        }
    }
}
Fallback Off
}

// The passes of Sharpen by mode: normal, fast.
Shader "Hidden/Colour Effects/Sharpen" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/sharpen-common.glsl+../Code/sharpen.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/sharpen-common.glsl+../Code/sharpen.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/sharpen-common.glsl+../Code/sharpen-fast.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/sharpen-common.glsl+../Code/sharpen-fast.glsl}}
            }
        }
    }
}
Fallback Off
}

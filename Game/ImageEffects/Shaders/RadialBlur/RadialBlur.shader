// The passes of RadialBlur, in the order the effect names them.
Shader "Hidden/Colour Effects/RadialBlur" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/radial-blur-common.glsl+../Code/radial-blur.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/radial-blur-common.glsl+../Code/radial-blur.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/radial-blur-common.glsl+../Code/radial-blur-vignette.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/radial-blur-common.glsl+../Code/radial-blur-vignette.glsl}}
            }
        }
    }
}
Fallback Off
}

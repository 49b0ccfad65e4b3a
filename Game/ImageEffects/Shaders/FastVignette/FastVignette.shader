// The passes of FastVignette by mode: darkening, desaturating, tinting.
Shader "Hidden/Colour Effects/FastVignette" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/fast-vignette-common.glsl+../Code/fast-vignette.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/fast-vignette-common.glsl+../Code/fast-vignette.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/fast-vignette-common.glsl+../Code/fast-vignette-desaturate.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/fast-vignette-common.glsl+../Code/fast-vignette-desaturate.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/fast-vignette-common.glsl+../Code/fast-vignette-colored.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/fast-vignette-common.glsl+../Code/fast-vignette-colored.glsl}}
            }
        }
    }
}
Fallback Off
}

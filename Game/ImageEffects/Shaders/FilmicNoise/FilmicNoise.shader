// The grain grid straight into the image, the soft combine, the grain grid alone.
Shader "Hidden/Camera Effects/FilmicNoise" {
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
                {{GLSL:../Code/noise-grid-head.glsl+../Code/filmic-grain-common.glsl+../Code/filmic-grain-sample.glsl+../Code/filmic-grain-direct.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/noise-grid-head.glsl+../Code/filmic-grain-common.glsl+../Code/filmic-grain-sample.glsl+../Code/filmic-grain-direct.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/filmic-grain-common.glsl+../Code/filmic-grain-combine.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/filmic-grain-common.glsl+../Code/filmic-grain-combine.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/noise-grid-head.glsl+../Code/filmic-grain-common.glsl+../Code/filmic-grain-sample.glsl+../Code/filmic-grain-soft.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/noise-grid-head.glsl+../Code/filmic-grain-common.glsl+../Code/filmic-grain-sample.glsl+../Code/filmic-grain-soft.glsl}}
            }
        }
    }
}
Fallback Off
}

// The frame-numbered grain: colour and monochrome grids into the image, the same into the soft target, the combine.
Shader "Hidden/Camera Effects/FilmicNoiseFramed" {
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
                {{GLSL:../Code/noise-grid-head.glsl+../Code/filmic-grain-common.glsl+../Code/filmic-grain-compute-sample.glsl+../Code/filmic-grain-direct.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/noise-grid-head.glsl+../Code/filmic-grain-common.glsl+../Code/filmic-grain-compute-sample.glsl+../Code/filmic-grain-direct.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/noise-grid-head.glsl+../Code/grain-mono.glsl+../Code/filmic-grain-common.glsl+../Code/filmic-grain-compute-sample.glsl+../Code/filmic-grain-direct.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/noise-grid-head.glsl+../Code/grain-mono.glsl+../Code/filmic-grain-common.glsl+../Code/filmic-grain-compute-sample.glsl+../Code/filmic-grain-direct.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/noise-grid-head.glsl+../Code/filmic-grain-common.glsl+../Code/filmic-grain-compute-sample.glsl+../Code/filmic-grain-soft.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/noise-grid-head.glsl+../Code/filmic-grain-common.glsl+../Code/filmic-grain-compute-sample.glsl+../Code/filmic-grain-soft.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/noise-grid-head.glsl+../Code/grain-mono.glsl+../Code/filmic-grain-common.glsl+../Code/filmic-grain-compute-sample.glsl+../Code/filmic-grain-soft.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/noise-grid-head.glsl+../Code/grain-mono.glsl+../Code/filmic-grain-common.glsl+../Code/filmic-grain-compute-sample.glsl+../Code/filmic-grain-soft.glsl}}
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
}
Fallback Off
}

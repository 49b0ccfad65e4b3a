// Occlusion at the low, medium and high sample count, the blur, the multiply.
Shader "Hidden/Camera Effects/AmbientOcclusion" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/ambient-occlusion-common.glsl+../Code/ao-samples-low.glsl+../Code/ambient-occlusion-samples.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/ambient-occlusion-common.glsl+../Code/ao-samples-low.glsl+../Code/ambient-occlusion-samples.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/ambient-occlusion-common.glsl+../Code/ao-samples-medium.glsl+../Code/ambient-occlusion-samples.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/ambient-occlusion-common.glsl+../Code/ao-samples-medium.glsl+../Code/ambient-occlusion-samples.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/ambient-occlusion-common.glsl+../Code/ao-samples-high.glsl+../Code/ambient-occlusion-samples.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/ambient-occlusion-common.glsl+../Code/ao-samples-high.glsl+../Code/ambient-occlusion-samples.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/ambient-occlusion-common.glsl+../Code/ambient-occlusion-blur.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/ambient-occlusion-common.glsl+../Code/ambient-occlusion-blur.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/ambient-occlusion-common.glsl+../Code/ambient-occlusion-apply.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/ambient-occlusion-common.glsl+../Code/ambient-occlusion-apply.glsl}}
            }
        }
    }
}
Fallback Off
}

// The legacy circle of confusion, downsample, bokeh extraction, the applies and the bokeh add; unnamed passes copy.
Shader "Hidden/Camera Effects/LegacyDepthOfField" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/legacy-dof-common.glsl+../Code/legacy-dof-apply.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/legacy-dof-common.glsl+../Code/legacy-dof-apply.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/legacy-dof-common.glsl+../Code/apply-foreground.glsl+../Code/apply-visualise.glsl+../Code/legacy-dof-apply.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/legacy-dof-common.glsl+../Code/apply-foreground.glsl+../Code/apply-visualise.glsl+../Code/legacy-dof-apply.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/legacy-dof-common.glsl+../Code/apply-visualise.glsl+../Code/legacy-dof-apply.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/legacy-dof-common.glsl+../Code/apply-visualise.glsl+../Code/legacy-dof-apply.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/legacy-dof-common.glsl+../Code/legacy-dof-coc.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/legacy-dof-common.glsl+../Code/legacy-dof-coc.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/legacy-dof-common.glsl+../Code/apply-foreground.glsl+../Code/legacy-dof-apply.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/legacy-dof-common.glsl+../Code/apply-foreground.glsl+../Code/legacy-dof-apply.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/legacy-dof-common.glsl+../Code/legacy-dof-extrude.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/legacy-dof-common.glsl+../Code/legacy-dof-extrude.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/legacy-dof-common.glsl+../Code/legacy-dof-downsample.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/legacy-dof-common.glsl+../Code/legacy-dof-downsample.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/camera-copy.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/camera-copy.glsl}}
            }
        }
    }
    Pass {
        Blend One One
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/legacy-dof-add.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/legacy-dof-add.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/camera-copy.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/camera-copy.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/camera-copy.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/camera-copy.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/legacy-dof-common.glsl+../Code/legacy-dof-extract.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/legacy-dof-common.glsl+../Code/legacy-dof-extract.glsl}}
            }
        }
    }
}
Fallback Off
}

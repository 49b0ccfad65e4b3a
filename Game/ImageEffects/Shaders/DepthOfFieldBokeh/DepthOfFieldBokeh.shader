// Bokeh points appended from bright blurred pixels, then drawn as sprites at low and at full resolution.
Shader "Hidden/Camera Effects/DepthOfFieldBokeh" {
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
                {{GLSL:../Code/dof-bokeh-head.glsl+../Code/dof-bokeh-append-vertex.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/dof-bokeh-head.glsl+../Code/dof-bokeh-append-vertex.glsl}}
            }
        }
    }
    Pass {
        Blend One One
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/dof-bokeh-head.glsl+../Code/dof-bokeh-sprite.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/dof-bokeh-head.glsl+../Code/dof-bokeh-sprite.glsl}}
            }
        }
    }
    Pass {
        Blend One One
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/dof-bokeh-head.glsl+../Code/dof-bokeh-sprite.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/dof-bokeh-head.glsl+../Code/dof-bokeh-sprite.glsl}}
            }
        }
    }
}
Fallback Off
}

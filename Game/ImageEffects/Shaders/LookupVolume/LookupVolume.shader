// The 3D-table passes of the lookup filter: gamma, linear.
Shader "Hidden/Colour Effects/LookupVolume" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-volume-common.glsl+../Code/lookup-volume.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-volume-common.glsl+../Code/lookup-volume.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-volume-common.glsl+../Code/lookup-volume-linear.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-volume-common.glsl+../Code/lookup-volume-linear.glsl}}
            }
        }
    }
}
Fallback Off
}

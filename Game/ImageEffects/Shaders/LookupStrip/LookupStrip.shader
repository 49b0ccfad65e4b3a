// The strip passes of the lookup filter: gamma, linear.
Shader "Hidden/Colour Effects/LookupStrip" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/lookup-strip.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/lookup-strip.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/lookup-strip-linear.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/lookup-strip-linear.glsl}}
            }
        }
    }
}
Fallback Off
}

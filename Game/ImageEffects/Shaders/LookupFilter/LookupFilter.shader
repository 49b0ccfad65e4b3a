// The deprecated lookup filter's passes, sampling the strip by its size: gamma, linear.
Shader "Hidden/Colour Effects/LookupFilter" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-sized.glsl+../Code/lookup-sized.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-sized.glsl+../Code/lookup-sized.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-sized.glsl+../Code/lookup-sized-linear.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-sized.glsl+../Code/lookup-sized-linear.glsl}}
            }
        }
    }
}
Fallback Off
}

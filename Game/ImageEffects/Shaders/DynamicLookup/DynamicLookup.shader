// The passes of DynamicLookup, in the order the effect names them.
Shader "Hidden/Colour Effects/DynamicLookup" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/dynamic-lookup-common.glsl+../Code/dynamic-lookup.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/dynamic-lookup-common.glsl+../Code/dynamic-lookup.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/dynamic-lookup-common.glsl+../Code/dynamic-lookup-linear.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/dynamic-lookup-common.glsl+../Code/dynamic-lookup-linear.glsl}}
            }
        }
    }
}
Fallback Off
}

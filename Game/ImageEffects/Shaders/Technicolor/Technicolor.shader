// The pass of Technicolor, in the order the effect names them.
Shader "Hidden/Colour Effects/Technicolor" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/technicolor.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/technicolor.glsl}}
            }
        }
    }
}
Fallback Off
}

// The pass of Grayscale, in the order the effect names them.
Shader "Hidden/Colour Effects/Grayscale" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/grayscale.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/grayscale.glsl}}
            }
        }
    }
}
Fallback Off
}

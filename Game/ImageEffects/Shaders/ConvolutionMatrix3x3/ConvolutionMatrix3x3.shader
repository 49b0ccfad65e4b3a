// The pass of ConvolutionMatrix3x3.
Shader "Hidden/Colour Effects/ConvolutionMatrix3x3" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/convolution.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/convolution.glsl}}
            }
        }
    }
}
Fallback Off
}

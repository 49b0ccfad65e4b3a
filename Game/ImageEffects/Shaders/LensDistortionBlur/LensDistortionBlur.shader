// The pass of LensDistortionBlur, in the order the effect names them.
Shader "Hidden/Colour Effects/LensDistortionBlur" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/lens-distortion-blur.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lens-distortion-blur.glsl}}
            }
        }
    }
}
Fallback Off
}

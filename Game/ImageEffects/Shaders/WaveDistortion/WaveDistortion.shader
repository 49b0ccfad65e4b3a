// The pass of WaveDistortion.
Shader "Hidden/Colour Effects/WaveDistortion" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/wave-distortion.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/wave-distortion.glsl}}
            }
        }
    }
}
Fallback Off
}

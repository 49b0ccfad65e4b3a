// One separable blur step along the offsets.
Shader "Hidden/Camera Effects/SeparableBlur" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/camera-offsets-b-blur.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/camera-offsets-b-blur.glsl}}
            }
        }
    }
}
Fallback Off
}

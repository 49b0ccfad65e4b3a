// The pass of DirectionalBlur, in the order the effect names them.
Shader "Hidden/Colour Effects/DirectionalBlur" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/directional-blur.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/directional-blur.glsl}}
            }
        }
    }
}
Fallback Off
}

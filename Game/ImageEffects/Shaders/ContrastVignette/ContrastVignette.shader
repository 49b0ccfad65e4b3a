// The pass of ContrastVignette.
Shader "Hidden/Colour Effects/ContrastVignette" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/contrast-vignette.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/contrast-vignette.glsl}}
            }
        }
    }
}
Fallback Off
}

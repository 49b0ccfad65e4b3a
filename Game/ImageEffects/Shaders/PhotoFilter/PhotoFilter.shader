// The pass of PhotoFilter, in the order the effect names them.
Shader "Hidden/Colour Effects/PhotoFilter" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/photo-filter.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/photo-filter.glsl}}
            }
        }
    }
}
Fallback Off
}

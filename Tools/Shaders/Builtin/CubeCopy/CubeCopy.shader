// Copies one mip level of a cubemap.
Shader "Hidden/CubeCopy" {
Properties {
    _MainTex ("Cubemap", Cube) = "grey" {}
    _Level ("Level", Float) = 0
}
SubShader {
    ZTest Always
    Cull Off
    ZWrite Off
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/cube-face-gles3.glsl+../../Code/cube-copy-gles3.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/cube-face-gles3.glsl+../../Code/cube-copy-gles3.glsl}}
            }
        }
    }
}
Fallback Off
}

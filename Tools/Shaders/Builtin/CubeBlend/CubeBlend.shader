// Blends two cubemaps at one mip level.
Shader "Hidden/CubeBlend" {
Properties {
    _TexA ("Cubemap A", Cube) = "grey" {}
    _TexB ("Cubemap B", Cube) = "grey" {}
    _value ("Blend", Float) = 0.5
    _Level ("Level", Float) = 0
}
SubShader {
    ZTest Always
    Cull Off
    ZWrite Off
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/cube-face-gles3.glsl+../../Code/cube-blend-gles3.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/cube-face-gles3.glsl+../../Code/cube-blend-gles3.glsl}}
            }
        }
    }
}
Fallback Off
}

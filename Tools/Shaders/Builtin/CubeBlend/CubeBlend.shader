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
            SubProgram "gles " {
                {{GLSL:../../Code/cube-face-gles.glsl+../../Code/cube-blend-gles.glsl}}
            }
            SubProgram "metal " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                ConstBuffer "Globals" 64
                Matrix 0 [glstate_matrix_mvp]
                BindCB "Globals" 0
                {{MSL:../../Code/cube-face-vertex.metal}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/cube-face-gles3.glsl+../../Code/cube-blend-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/cube-face-gles.glsl+../../Code/cube-blend-gles.glsl}}
            }
            SubProgram "metal " {
                ConstBuffer "Globals" 8
                Float 0 [_value]
                Float 4 [_Level]
                BindCB "Globals" 0
                SetTexture 0 [_TexA] Cube 0
                SetTexture 1 [_TexB] Cube 1
                {{MSL:../../Code/cube-blend-fragment.metal}}
            }
        }
    }
}
Fallback Off
}

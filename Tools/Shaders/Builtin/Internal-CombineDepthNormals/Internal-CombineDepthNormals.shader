// Packs the camera depth and the view-space normals into one texture;
// background pixels keep the target's clear.
Shader "Hidden/Internal-CombineDepthNormals" {
SubShader {
    Pass {
        ZWrite Off
        ZTest Always
        Cull Off
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/stored-texcoord.glsl+../../Code/combine-depth-normals.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/stored-texcoord.glsl+../../Code/combine-depth-normals.glsl}}
            }
            SubProgram "metal " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                ConstBuffer "Globals" 64
                Matrix 0 [glstate_matrix_mvp]
                BindCB "Globals" 0
                {{MSL:../../Code/blit-vertex.metal}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/stored-texcoord.glsl+../../Code/combine-depth-normals.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/stored-texcoord.glsl+../../Code/combine-depth-normals.glsl}}
            }
            SubProgram "metal " {
                ConstBuffer "Globals" 80
                Vector 0 [_ZBufferParams]
                Matrix 16 [kavel_MatrixV]
                BindCB "Globals" 0
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                {{MSL:../../Code/combine-depth-normals-fragment.metal}}
            }
        }
    }
}
Fallback Off
}

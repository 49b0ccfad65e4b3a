// Deferred shading: pass 0 adds one light into the light buffer, pass 1
// turns an LDR light buffer into the camera's colours.
Shader "Hidden/Internal-DeferredLights" {
Properties {
    _SrcBlend ("Source blend", Float) = 1
    _DstBlend ("Destination blend", Float) = 0
    _LightTexture0 ("Cookie", Any) = "white" {}
    _LightTextureB0 ("Attenuation", 2D) = "white" {}
    _ShadowMapTexture ("Shadow map", Any) = "white" {}
}
SubShader {
    Pass {
        Name "LIGHT"
        ZWrite Off
        Blend [_SrcBlend] [_DstBlend]
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/view-ray.glsl+../../Code/light-attenuation.glsl+../../Code/deferred-light.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/view-ray.glsl+../../Code/light-attenuation.glsl+../../Code/deferred-light.glsl}}
            }
            SubProgram "metal " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                ConstBuffer "Globals" 144
                Matrix 0 [glstate_matrix_mvp]
                Matrix 64 [glstate_matrix_modelview0]
                Float 128 [_LightAsQuad]
                BindCB "Globals" 0
                {{MSL:../../Code/volume-vertex.metal}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/view-ray.glsl+../../Code/light-attenuation.glsl+../../Code/deferred-light.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/view-ray.glsl+../../Code/light-attenuation.glsl+../../Code/deferred-light.glsl}}
            }
            SubProgram "metal " {
                ConstBuffer "Globals" 208
                Vector 0 [_ZBufferParams]
                Matrix 16 [kavel_MatrixInvV]
                Matrix 80 [kavel_WorldToLight]
                Vector 144 [_LightPos]
                Vector 160 [_LightDir]
                Vector 176 [_LightColor]
                Float 192 [_DstBlend]
                BindCB "Globals" 0
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraGBufferTexture0] 2D 1
                SetTexture 2 [_CameraGBufferTexture2] 2D 2
                SetTexture 3 [_LightTextureB0] 2D 3
                SetTexture 4 [_LightTexture0] 2D 4
                {{MSL:../../Code/view-ray.metal+../../Code/deferred-light-fragment.metal}}
            }
        }
    }
    Pass {
        Name "FINAL"
        ZWrite Off
        ZTest Always
        Cull Off
        Stencil {
            Ref [_StencilNonBackground]
            ReadMask 128
            WriteMask 0
            Comp Equal
            Pass Keep
            Fail Keep
            ZFail Keep
        }
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/stored-texcoord.glsl+../../Code/deferred-final.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/stored-texcoord.glsl+../../Code/deferred-final.glsl}}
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
                {{GLSL:../../Code/stored-texcoord.glsl+../../Code/deferred-final.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/stored-texcoord.glsl+../../Code/deferred-final.glsl}}
            }
            SubProgram "metal " {
                SetTexture 0 [_LightBuffer] 2D 0
                {{MSL:../../Code/deferred-final-fragment.metal}}
            }
        }
    }
}
Fallback Off
}

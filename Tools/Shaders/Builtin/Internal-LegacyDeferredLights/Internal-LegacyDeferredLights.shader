// Legacy deferred lighting: one light into the light buffer, pass 0 for
// an LDR buffer (starts white, multiplies), pass 1 for an HDR one (adds).
Shader "Hidden/Internal-LegacyDeferredLights" {
Properties {
    _LightTexture0 ("Cookie", Any) = "white" {}
    _LightTextureB0 ("Attenuation", 2D) = "white" {}
    _ShadowMapTexture ("Shadow map", Any) = "white" {}
}
SubShader {
    Pass {
        Name "LDR"
        ZWrite Off
        Blend DstColor Zero
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/view-ray.glsl+../../Code/light-attenuation.glsl+../../Code/prepass-light.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/view-ray.glsl+../../Code/light-attenuation.glsl+../../Code/prepass-light.glsl}}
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
                {{GLSL:../../Code/view-ray.glsl+../../Code/light-attenuation.glsl+../../Code/prepass-light.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/view-ray.glsl+../../Code/light-attenuation.glsl+../../Code/prepass-light.glsl}}
            }
            SubProgram "metal " {
                ConstBuffer "Globals" 208
                Vector 0 [_ZBufferParams]
                Matrix 16 [kavel_MatrixInvV]
                Matrix 80 [kavel_WorldToLight]
                Vector 144 [_WorldSpaceCameraPos]
                Vector 160 [_LightPos]
                Vector 176 [_LightDir]
                Vector 192 [_LightColor]
                BindCB "Globals" 0
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTextureB0] 2D 2
                SetTexture 3 [_LightTexture0] 2D 3
                {{MSL:../../Code/view-ray.metal+../../Code/prepass-light-fragment.metal}}
            }
        }
    }
    Pass {
        Name "HDR"
        ZWrite Off
        Blend One One
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/view-ray.glsl+../../Code/light-buffer-hdr.inc+../../Code/light-attenuation.glsl+../../Code/prepass-light.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/view-ray.glsl+../../Code/light-buffer-hdr.inc+../../Code/light-attenuation.glsl+../../Code/prepass-light.glsl}}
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
                {{GLSL:../../Code/view-ray.glsl+../../Code/light-buffer-hdr.inc+../../Code/light-attenuation.glsl+../../Code/prepass-light.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/view-ray.glsl+../../Code/light-buffer-hdr.inc+../../Code/light-attenuation.glsl+../../Code/prepass-light.glsl}}
            }
            SubProgram "metal " {
                ConstBuffer "Globals" 208
                Vector 0 [_ZBufferParams]
                Matrix 16 [kavel_MatrixInvV]
                Matrix 80 [kavel_WorldToLight]
                Vector 144 [_WorldSpaceCameraPos]
                Vector 160 [_LightPos]
                Vector 176 [_LightDir]
                Vector 192 [_LightColor]
                BindCB "Globals" 0
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTextureB0] 2D 2
                SetTexture 3 [_LightTexture0] 2D 3
                {{MSL:../../Code/light-buffer-hdr.inc+../../Code/view-ray.metal+../../Code/prepass-light-fragment.metal}}
            }
        }
    }
}
Fallback Off
}

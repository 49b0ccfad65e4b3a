// Draws a mesh at its lightmap coordinates in one colour: the baked ones placed by kavel_LightmapST when _StaticUV1 is set, else the realtime ones by kavel_DynamicLightmapST.
Shader "Hidden/GIDebug/UV1sAsPositions" {
Properties {
    _Color ("Color", Color) = (1, 1, 1, 1)
    _StaticUV1 ("Static UV1", Float) = 0
}
SubShader {
    ZTest Always
    Cull Off
    ZWrite Off
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:uv-positions-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:uv-positions-gles.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:uv-positions-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:uv-positions-gles.glsl}}
            }
        }
    }
}
Fallback Off
}

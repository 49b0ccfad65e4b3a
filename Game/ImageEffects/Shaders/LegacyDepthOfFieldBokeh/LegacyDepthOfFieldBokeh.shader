// Bokeh candidates drawn as sprites, one quad per texel.
Shader "Hidden/Camera Effects/LegacyDepthOfFieldBokeh" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
}
SubShader {
    ZTest Always
    Cull Off
    ZWrite Off
    Pass {
        Blend One One
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/legacy-dof-bokeh.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/legacy-dof-bokeh.glsl}}
            }
        }
    }
}
Fallback Off
}

#pragma once

// The light built-in values and light-type keywords of the forward passes:
// the base pass (vertex lights and main light), one additive pass per pixel
// light, the classic vertex-lit passes; the deferred light stage shares the
// keywords and the light matrix.

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

#include <cstdint>

class ShaderPassContext;
class ShaderPropertySheet;
struct BuiltinShaderValues;
struct ForwardLightBlock;
struct LightData;
struct ShaderKeywordSet;

// Built-in keyword numbers of the light-type keywords and of vertex lights.
enum LightKeyword : int32_t
{
    kKeywordLightSpot = 0,
    kKeywordLightDirectional = 1,
    kKeywordLightDirectionalCookie = 2,
    kKeywordLightPoint = 3,
    kKeywordLightPointCookie = 4,
    kKeywordVertexLightOn = 21,
};

// What a light's vertex-lit passes read of it, in 64 bytes: the position
// (w 1) or, for a directional light, its forward direction (w 0); the spot
// direction; the colour; range, the attenuation term 25/range², the spot
// angle (0 unless a spot light) and 1 for a directional light.
struct VertexLightRecord
{
    Vector4f position;
    Vector4f spotDirection;
    Vector4f color;
    float range;
    float attenuation;
    float spotAngle;
    float directional;
};
static_assert(sizeof(VertexLightRecord) == 64, "a vertex light record is 64 bytes");
VertexLightRecord MakeVertexLightRecord(const LightData& light);

// The colour of a light's shader values: its linear colour times its
// intensity, alpha 1 (the same as its SH colour).
Vector4f GetLightShaderColor(const LightData& light);

// Clears the five light-type keywords, then sets "SPOT", "DIRECTIONAL" or
// "DIRECTIONAL_COOKIE", "POINT" or "POINT_COOKIE"; area lights set none.
void SetLightKeywords(const LightData& light, ShaderKeywordSet& keywords);

// The two light matrices: the forward passes scale by the range and project
// spots by the cotangent alone; the deferred light shader takes the cookie
// projection of the whole cone and unscaled point lights.
enum class WorldToLightForm : int32_t
{
    kForward = 0,
    kDeferred = 1,
};
// "kavel_WorldToLight" of the light into out; false (out unchanged) for area
// lights, and on the forward form for directional lights without a cookie.
bool ComputeWorldToLightMatrix(const LightData& light, Matrix4x4f& out,
                               WorldToLightForm form = WorldToLightForm::kForward);

// "_LightColor0" = the shader colour x weight; "_LightTexture0" = the cookie,
// else the attenuation texture for point lights and the spot default for
// spot lights; a directional light without cookie keeps the previous
// texture, area lights bind nothing.
void SetLightColorAndTexture(const LightData& light, ShaderPropertySheet& properties, BuiltinShaderValues& builtins,
                             const TextureBindingInfo& cookie, const TextureBindingInfo& spotDefault,
                             const TextureBindingInfo& attenuation, float weight);

// The base pass of one object: up to four vertex lights ("VERTEXLIGHT_ON"
// with any), then the main light dimmed by the object's probe occlusion.
void SetupBaseLights(const ForwardLightBlock& block, ShaderPassContext& passContext, BuiltinShaderValues& builtins,
                     const TextureBindingInfo& spotDefault, const TextureBindingInfo& attenuation);

// One additive pass's light, its colour weighted.
void SetupPixelLight(const LightData& light, ShaderPassContext& passContext, BuiltinShaderValues& builtins,
                     const TextureBindingInfo& cookie, const TextureBindingInfo& spotDefault,
                     const TextureBindingInfo& attenuation, float weight);

// The classic vertex-lit values of up to eight of the records, in view space
// of "kavel_MatrixV"; count 0 resets all eight lights.
void SetupVertexLitLights(int32_t count, const ActiveLight* const* lights, ShaderPassContext& passContext,
                          BuiltinShaderValues& builtins);

/*
 * Turns lights into the vectors, matrices, keywords and textures that shader passes read. Built-in
 * values go into slots whose numbers LightSlots finds once; the rest goes through the pass
 * context's keywords and property sheet. The base pass packs up to four lights into shared
 * vectors, then sets the main light; an additive pass sets one light along the same
 * SetupLightValues path and so replaces the main light's values. The vertex-lit path builds a
 * record per light and moves it into view space, so the view matrix has to be in the built-in
 * values before it runs.
 */
#include "Runtime/Camera/LightShaderValues.h"

#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr int32_t kShaderBaseVertexLightCount = 4;
constexpr int32_t kShaderVertexLitLightCount = 8;

// Built-in vector and matrix numbers of the light values, looked up by name
// once (the built-in tables are fixed).
struct LightBuiltinSlots
{
    int32_t lightColor[kShaderVertexLitLightCount];
    int32_t lightPosition[kShaderVertexLitLightCount];
    int32_t spotDirection[kShaderVertexLitLightCount];
    int32_t lightAtten[kShaderVertexLitLightCount];
    int32_t vertexLightParams;
    int32_t worldSpaceLightPos0;
    int32_t lightColor0;
    // One vector per axis, not per light: component i of the three together is the position of
    // light i. Light 2 at (5, 6, 7) puts 5, 6 and 7 into the third component of the X, Y and Z
    // vectors.
    int32_t fourLightPos[3];
    int32_t fourLightAtten;
    int32_t worldToLight;

    LightBuiltinSlots()
    {
        char name[40];
        for (int32_t i = 0; i < kShaderVertexLitLightCount; ++i)
        {
            std::snprintf(name, sizeof name, "kavel_LightColor%d", i);
            Vector(name, lightColor[i]);
            std::snprintf(name, sizeof name, "kavel_LightPosition%d", i);
            Vector(name, lightPosition[i]);
            std::snprintf(name, sizeof name, "kavel_SpotDirection%d", i);
            Vector(name, spotDirection[i]);
            std::snprintf(name, sizeof name, "kavel_LightAtten%d", i);
            Vector(name, lightAtten[i]);
        }
        Vector("kavel_VertexLightParams", vertexLightParams);
        Vector("_WorldSpaceLightPos0", worldSpaceLightPos0);
        Vector("_LightColor0", lightColor0);
        Vector("kavel_4LightPosX0", fourLightPos[0]);
        Vector("kavel_4LightPosY0", fourLightPos[1]);
        Vector("kavel_4LightPosZ0", fourLightPos[2]);
        Vector("kavel_4LightAtten0", fourLightAtten);
        GetBuiltinMatrixIndex("kavel_WorldToLight", worldToLight);
    }
    static void Vector(const char* name, int32_t& index) { GetBuiltinVectorIndex(name, index); }
};

const LightBuiltinSlots& LightSlots()
{
    static const LightBuiltinSlots slots;
    return slots;
}

float LightShaderRange(const LightData& light)
{
    return light.type == kLightArea ? light.areaSize : light.range;
}

// The name's id is asked for each time: the property-name registry may be
// started again, and with it the ids of names outside the built-in tables.
void BindLightTexture(ShaderPropertySheet& properties, const TextureBindingInfo& texture)
{
    FastPropertyName name;
    name.Init("_LightTexture0");
    properties.SetTextureByID(name, texture.textureID, texture.dimension);
}

// The main light or a pixel light: position or direction, matrix, keywords,
// colour and texture.
void SetupLightValues(const LightData& light, bool asDirection, ShaderPassContext& passContext,
                      BuiltinShaderValues& builtins, const TextureBindingInfo& cookie,
                      const TextureBindingInfo& spotDefault, const TextureBindingInfo& attenuation, float weight)
{
    const LightBuiltinSlots& slots = LightSlots();
    // w tells the two forms apart: 0 for a direction toward the light, hence the negated forward
    // axis, and 1 for a position. SetupBaseLights asks for a direction whatever the main light's
    // type, SetupPixelLight goes by the type.
    if (asDirection)
    {
        const Vector3f forward = light.worldMatrix.GetAxisZ();
        builtins.vectors[slots.worldSpaceLightPos0] = Vector4f(-forward.x, -forward.y, -forward.z, 0.0f);
    }
    else
    {
        const Vector3f position = light.worldMatrix.GetPosition();
        builtins.vectors[slots.worldSpaceLightPos0] = Vector4f(position.x, position.y, position.z, 1.0f);
    }
    // When this returns false, the matrix slot keeps what an earlier light left in it.
    ComputeWorldToLightMatrix(light, builtins.matrices[slots.worldToLight]);
    SetLightKeywords(light, passContext.m_Keywords);
    SetLightColorAndTexture(light, passContext.m_Properties, builtins, cookie, spotDefault, attenuation, weight);
}

Vector4f ViewDirection(const Matrix4x4f& view, const Vector4f& direction)
{
    // MultiplyVector3 rotates without translating, as a direction needs. The negation turns the
    // way the light shines into the way toward it.
    const Vector3f v = view.MultiplyVector3(Vector3f(direction.x, direction.y, direction.z));
    return Vector4f(-v.x, -v.y, -v.z, 0.0f);
}
} // namespace

Vector4f GetLightShaderColor(const LightData& light)
{
    return Vector4f(light.color.x * light.intensity, light.color.y * light.intensity, light.color.z * light.intensity,
                    1.0f);
}

VertexLightRecord MakeVertexLightRecord(const LightData& light)
{
    VertexLightRecord record{};
    const bool directional = light.type == kLightDirectional;
    const Vector3f forward = light.worldMatrix.GetAxisZ();
    const Vector3f position = light.worldMatrix.GetPosition();
    // The forward axis is stored without negation because ViewDirection negates it later; doing it
    // here as well would point the result away from the light.
    record.position = directional ? Vector4f(forward.x, forward.y, forward.z, 0.0f)
                                  : Vector4f(position.x, position.y, position.z, 1.0f);
    record.spotDirection = Vector4f(forward.x, forward.y, forward.z, 0.0f);
    record.color = GetLightShaderColor(light);
    record.range = LightShaderRange(light);
    // The term is 1 at a range of 5 and 0.25 at a range of 10. A range of zero or less gives 0,
    // which avoids a division by zero.
    record.attenuation = record.range > 0.0f ? 25.0f / (record.range * record.range) : 0.0f;
    record.spotAngle = light.type == kLightSpot ? light.spotAngle : 0.0f;
    record.directional = directional ? 1.0f : 0.0f;
    return record;
}

void SetLightKeywords(const LightData& light, ShaderKeywordSet& keywords)
{
    // Relies on the five light-type keywords being consecutive, 0 to 4. The vertex light keyword
    // is 21 and keeps its state, which matters because SetupBaseLights sets it before the main
    // light gets here.
    for (int32_t keyword = kKeywordLightSpot; keyword <= kKeywordLightPointCookie; ++keyword)
        keywords.Disable(keyword);
    const bool cookie = light.cookie != nullptr;
    switch (light.type)
    {
    case kLightSpot:
        keywords.Enable(kKeywordLightSpot);
        break;
    case kLightDirectional:
        // The cookie test has to match the one in SetLightColorAndTexture, or the keyword and the
        // bound texture would disagree.
        keywords.Enable(cookie ? kKeywordLightDirectionalCookie : kKeywordLightDirectional);
        break;
    case kLightPoint:
        keywords.Enable(cookie ? kKeywordLightPointCookie : kKeywordLightPoint);
        break;
    default:
        break;
    }
}

bool ComputeWorldToLightMatrix(const LightData& light, Matrix4x4f& out, WorldToLightForm form)
{
    const bool deferred = form == WorldToLightForm::kDeferred;
    // Returning ahead of the first write is what leaves out as the caller had it.
    if (light.type == kLightArea || (light.type == kLightDirectional && !deferred && light.cookie == nullptr))
        return false;
    Matrix4x4f worldToLocal;
    // A matrix without an inverse, such as one with a zero scale, falls back to identity, so world
    // space is then taken as light space.
    if (!light.worldMatrix.InvertAffine(worldToLocal))
        worldToLocal.SetIdentity();
    const float range = LightShaderRange(light);
    Matrix4x4f scaleByRange;
    // Brings the light's reach to length 1: at a range of 10, a light-space offset of 5 becomes
    // 0.5. The forward spot and point cases use it.
    scaleByRange.SetScale(Vector3f(1.0f / range, 1.0f / range, 1.0f / range));
    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    switch (light.type)
    {
    case kLightSpot:
        if (deferred)
        {
            // The product applies from right to left. The translation follows the projection, so
            // it adds half of w to x and y, which is a shift of 0.5 after the division by w.
            Matrix4x4f perspective, scale;
            perspective.SetPerspectiveCotan(light.spotConeFactor, 0.0f, light.range);
            scale.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
            out = translate * perspective * scale * worldToLocal;
        }
        else
        {
            Matrix4x4f projection;
            projection.SetIdentity();
            // Makes w equal to 2z / spotConeFactor, so dividing by w narrows x and y with depth.
            // With a factor of 1, a scaled point at x = z = 0.4 gets w = 0.8 and x / w = 0.5.
            // Clearing (3, 3) removes the identity's constant 1 from w.
            projection.Get(3, 2) = 2.0f / light.spotConeFactor;
            projection.Get(3, 3) = 0.0f;
            out = projection * scaleByRange * worldToLocal;
        }
        return true;
    case kLightDirectional:
    {
        // A cookie size of 0 counts as 1. With a size of 10, light-space x from -5 to 5 becomes 0
        // to 1 after the translation; z is flattened to 0, as the cookie is the same all along the
        // light's direction.
        const float inverse = light.cookieSize != 0.0f ? 1.0f / light.cookieSize : 1.0f;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(inverse, inverse, 0.0f));
        out = translate * scale * worldToLocal;
        return true;
    }
    default: // point
        out = deferred ? worldToLocal : scaleByRange * worldToLocal;
        return true;
    }
}

void SetLightColorAndTexture(const LightData& light, ShaderPropertySheet& properties, BuiltinShaderValues& builtins,
                             const TextureBindingInfo& cookie, const TextureBindingInfo& spotDefault,
                             const TextureBindingInfo& attenuation, float weight)
{
    const Vector4f color = GetLightShaderColor(light);
    builtins.vectors[LightSlots().lightColor0] =
        Vector4f(color.x * weight, color.y * weight, color.z * weight, color.w * weight);
    const bool hasCookie = light.cookie != nullptr;
    switch (light.type)
    {
    case kLightPoint:
        BindLightTexture(properties, hasCookie ? cookie : attenuation);
        break;
    case kLightSpot:
        BindLightTexture(properties, hasCookie ? cookie : spotDefault);
        break;
    case kLightDirectional:
        if (hasCookie)
            BindLightTexture(properties, cookie);
        break;
    default:
        break;
    }
}

void SetupBaseLights(const ForwardLightBlock& block, ShaderPassContext& passContext, BuiltinShaderValues& builtins,
                     const TextureBindingInfo& spotDefault, const TextureBindingInfo& attenuation)
{
    const LightBuiltinSlots& slots = LightSlots();
    const int32_t count = std::min(block.vertexLightCount, kShaderBaseVertexLightCount);
    if (count > 0)
    {
        Vector4f position[3] = {Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0)};
        Vector4f atten(1.0f, 1.0f, 1.0f, 1.0f);
        // Runs over all four slots and not just count, so colours left by an earlier object are
        // overwritten with black.
        for (int32_t i = 0; i < kShaderBaseVertexLightCount; ++i)
        {
            Vector4f color(0, 0, 0, 0);
            if (i < count && block.GetVertexLights()[i] != nullptr && block.GetVertexLights()[i]->light != nullptr)
            {
                const LightData& light = *block.GetVertexLights()[i]->light;
                // The light faded out of the pixel lights fades in here.
                float weight = 1.0f;
                // The first test wins when there is a single light: with a lastAdditionalLightFade
                // of 0.25 its weight is 0.75 and lastVertexLightFade goes unused. With three
                // lights, index 0 gets 0.75, index 1 gets 1 and index 2 gets lastVertexLightFade.
                if (i == 0 && block.lastAdditionalLightFade != 1.0f)
                    weight = 1.0f - block.lastAdditionalLightFade;
                else if (i == count - 1)
                    weight = block.lastVertexLightFade;
                const Vector3f p = light.worldMatrix.GetPosition();
                for (int32_t axis = 0; axis < 3; ++axis)
                    position[axis][i] = p[axis];
                const float range = LightShaderRange(light);
                atten[i] = 25.0f / (range * range);
                const Vector4f c = GetLightShaderColor(light);
                color = Vector4f(c.x * weight, c.y * weight, c.z * weight, c.w * weight);
            }
            builtins.vectors[slots.lightColor[i]] = color;
        }
        for (int32_t axis = 0; axis < 3; ++axis)
            builtins.vectors[slots.fourLightPos[axis]] = position[axis];
        builtins.vectors[slots.fourLightAtten] = atten;
        // Without vertex lights only this keyword is cleared and the four-light vectors keep their
        // old values, so the keyword alone tells whether they belong to this object.
        passContext.m_Keywords.Enable(kKeywordVertexLightOn);
    }
    else
        passContext.m_Keywords.Disable(kKeywordVertexLightOn);

    const ActiveLight* main = block.mainLight;
    if (main != nullptr && main->light != nullptr)
        SetupLightValues(*main->light, true, passContext, builtins, main->cookie, spotDefault, attenuation,
                         block.mainLightOcclusion);
    else
    {
        builtins.vectors[slots.worldSpaceLightPos0] = Vector4f(0, 0, 0, 0);
        builtins.vectors[slots.lightColor0] = Vector4f(0, 0, 0, 0);
    }
}

void SetupPixelLight(const LightData& light, ShaderPassContext& passContext, BuiltinShaderValues& builtins,
                     const TextureBindingInfo& cookie, const TextureBindingInfo& spotDefault,
                     const TextureBindingInfo& attenuation, float weight)
{
    SetupLightValues(light, light.type == kLightDirectional, passContext, builtins, cookie, spotDefault, attenuation,
                     weight);
}

void SetupVertexLitLights(int32_t count, const ActiveLight* const* lights, ShaderPassContext& passContext,
                          BuiltinShaderValues& builtins)
{
    const LightBuiltinSlots& slots = LightSlots();
    const Matrix4x4f& view = builtins.matrices[kBuiltinMatrixView];
    // The clamp counts list entries before null ones are skipped, so a ninth entry isn't reached
    // even when an earlier one is null.
    const int32_t n = std::clamp(count, 0, kShaderVertexLitLightCount);
    bool anySpot = false;
    bool anyNonDirectional = false;
    int32_t written = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const ActiveLight* active = lights[i];
        if (active == nullptr || active->light == nullptr)
            continue;
        const VertexLightRecord record = MakeVertexLightRecord(*active->light);
        // Packs the lights without gaps: the list A, null, B fills slots 0 and 1, and the count
        // stored at the end is 2.
        const int32_t slot = written++;
        const float factor = active->fade;
        builtins.vectors[slots.lightColor[slot]] =
            Vector4f(record.color.x * factor, record.color.y * factor, record.color.z * factor, 1.0f);
        if (record.directional != 0.0f)
            builtins.vectors[slots.lightPosition[slot]] = ViewDirection(view, record.position);
        else
        {
            const Vector3f p = view.MultiplyPoint3(Vector3f(record.position.x, record.position.y, record.position.z));
            builtins.vectors[slots.lightPosition[slot]] = Vector4f(p.x, p.y, p.z, 1.0f);
            anyNonDirectional = true;
        }
        const float rangeSquared = record.range * record.range;
        if (record.spotAngle > 0.0f)
        {
            anySpot = true;
            builtins.vectors[slots.spotDirection[slot]] = ViewDirection(view, record.spotDirection);
            // At a spot angle of 60 degrees, cosHalf is cos 30 = 0.866 and the other cosine is cos
            // 15 = 0.966. Their difference of 0.1 is stored inverted, about 10, so a falloff
            // between the two cones needs no division. Equal cosines store 1, which avoids
            // dividing by zero.
            const float angle = record.spotAngle / 360.0f * 2.0f * 3.1415927f;
            const float cosHalf = std::cos(angle * 0.5f);
            const float difference = std::cos(angle * 0.25f) - cosHalf;
            builtins.vectors[slots.lightAtten[slot]] =
                Vector4f(cosHalf, difference != 0.0f ? 1.0f / difference : 1.0f, record.attenuation, rangeSquared);
        }
        else
        {
            builtins.vectors[slots.spotDirection[slot]] = Vector4f(0, 0, 1, 0);
            // No cosine is below -1, so this threshold excludes no direction.
            builtins.vectors[slots.lightAtten[slot]] = Vector4f(-1.0f, 1.0f, record.attenuation, rangeSquared);
        }
    }
    // Blackens the slots an earlier call may have filled; their spot direction and attenuation
    // stay as they were.
    for (int32_t i = written; i < kShaderVertexLitLightCount; ++i)
    {
        builtins.vectors[slots.lightColor[i]] = Vector4f(0, 0, 0, 0);
        builtins.vectors[slots.lightPosition[i]] = Vector4f(0, 0, 1, 0);
    }
    builtins.vectors[slots.vertexLightParams] = Vector4f(static_cast<float>(written), 0, 1, 0);

    for (int32_t keyword = kKeywordLightSpot; keyword <= kKeywordLightPointCookie; ++keyword)
        passContext.m_Keywords.Disable(keyword);
    // One keyword covers the whole set and the spot keyword wins: one spot among three point
    // lights sets it alone. With directional lights only, or none, all five stay off.
    if (anySpot)
        passContext.m_Keywords.Enable(kKeywordLightSpot);
    else if (anyNonDirectional)
        passContext.m_Keywords.Enable(kKeywordLightPoint);
}

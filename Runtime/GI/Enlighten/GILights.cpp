/*
 * Turns lights into plain GILight records, picks those that take part, hashes their content and
 * passes them to the lighting kit. The registry form of EnumerateGILights converts each node with
 * MakeGILight and then uses the vector form, so both apply one filter. Hashing and sending stay
 * separate: SendGILightToUpdateManager trusts the hash already in the RealtimeLightEntry and does
 * not recompute it. Colours stay in gamma inside GILight and become linear only in
 * GetGILightColor, on the way to the kit.
 */
#include "Runtime/GI/Enlighten/GILights.h"

#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightHelpers.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GI/Enlighten/GIEnvironment.h"

#include <cmath>
#include <cstring>

// The persistent, enabled, active and bounce fields keep the defaults of GILight, so a registry
// light can only be dropped by its mode in EnumerateGILights.
GILight MakeGILight(const LightData& data)
{
    GILight light;
    light.instanceID = data.instanceID;
    light.type = data.type;
    // Gamma is needed because GetGILightColor multiplies by the intensity first and converts to
    // linear afterwards; a linear colour stored here would be converted twice.
    light.color = ColorRGBA(LinearToGammaSpace(data.color.x), LinearToGammaSpace(data.color.y),
                            LinearToGammaSpace(data.color.z), 1.0f);
    light.intensity = data.intensity;
    light.range = data.range;
    light.areaRange = data.areaSize;
    light.spotAngle = data.spotAngle;
    light.lightmappingMode = static_cast<uint32_t>(data.lightmappingMode);
    light.shadowType = data.shadowType;
    light.worldMatrix = data.worldMatrix;
    return light;
}

size_t EnumerateGILights(const std::vector<GILight>& lights, std::vector<GILight>& out, uint32_t modeMask,
                         bool includeAll)
{
    const size_t before = out.size();
    for (const GILight& light : lights)
    {
        if (light.persistent || !light.enabled || !light.activeInHierarchy)
            continue;
        // All bits of the mode must be in the mask. With mask 4, a light of mode 4 passes and an
        // area light (2) does not; mask 6 lets both through. Mode 0 passes with any mask.
        const uint32_t mode = light.type == kLightArea ? 2u : light.lightmappingMode;
        if (includeAll || (mode & modeMask) == mode)
            out.push_back(light);
    }
    // The caller's vector may already hold lights, so only the growth is counted.
    return out.size() - before;
}

size_t EnumerateGILights(const LightManager* registry, std::vector<GILight>& out, uint32_t modeMask, bool includeAll)
{
    std::vector<GILight> lights;
    if (registry != nullptr)
        for (const LightListNode* node = registry->First(); node != nullptr; node = registry->Next(*node))
            if (node->GetData() != nullptr)
                lights.push_back(MakeGILight(*node->GetData()));
    return EnumerateGILights(lights, out, modeMask, includeAll);
}

Hash128 HashMatrixQuantized(const Matrix4x4f& matrix)
{
    int32_t quantized[16];
    // Working in thousandths keeps tiny jitter out of the hash: 0.0004 gives 0.9 and becomes 0,
    // 0.0006 gives 1.1 and becomes 1. The cast truncates toward zero, so -0.0006 gives -0.1 and
    // also becomes 0.
    for (int i = 0; i < 16; ++i)
        quantized[i] = static_cast<int32_t>(matrix.m_Data[i] * 1000.0f + 0.5f);
    Hash128 hash{};
    SpookyHash128(quantized, sizeof(quantized), &hash.u64[0], &hash.u64[1]);
    return hash;
}

// Every step seeds the next, so the order and the byte size of the chained values are part of the
// result; moving one line changes the hashes. Instance id, lightmapping mode and the state flags
// are left out, so two lights with equal content share a hash.
Hash128 ComputeGILightHash(const GILight& light)
{
    Hash128 hash{};
    ChainGIHash(hash, light.type);
    Matrix4x4f matrix = light.worldMatrix;
    // A directional light has no position for the kit, so its translation is reset and moving the
    // object leaves the hash as it was. Rotation still counts.
    if (light.type == kLightDirectional)
    {
        matrix.m_Data[12] = 0.0f;
        matrix.m_Data[13] = 0.0f;
        matrix.m_Data[14] = 0.0f;
        matrix.m_Data[15] = 1.0f;
    }
    ChainGIHash(hash, HashMatrixQuantized(matrix));
    ChainGIHash(hash, light.type == kLightArea ? light.areaRange : light.range);
    ChainGIHash(hash, light.spotAngle);
    ChainGIHash(hash, light.color);
    ChainGIHash(hash, light.intensity);
    ChainGIHash(hash, light.bounceIntensity);
    ChainGIHash(hash, light.shadowType);
    // These zeros are the same for every light, yet each step still mixes the hash, so dropping
    // one or changing its width would change all the hashes.
    const int32_t zero32 = 0;
    const int64_t zero64 = 0;
    ChainGIHash(hash, zero32);
    ChainGIHash(hash, zero32);
    ChainGIHash(hash, zero64);
    return hash;
}

Vector4f GetGILightDirection(const GILight& light)
{
    if (light.type == kLightPoint)
        return Vector4f(0, 0, 0, 0);
    // The rotation of +Z is the matrix's third column.
    Vector4f d(light.worldMatrix.m_Data[8], light.worldMatrix.m_Data[9], light.worldMatrix.m_Data[10], 0.0f);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Dividing removes the object's scale: a third column of (0, 0, 2) gives (0, 0, 1). A column
    // of length zero is returned as zeros instead of being divided by zero.
    if (length > 0.0f)
    {
        d.x /= length;
        d.y /= length;
        d.z /= length;
    }
    return d;
}

// Intensity and bounce act on the gamma value: 0.5 at intensity 2 is converted as 1.0, not
// converted as 0.5 and then doubled. Alpha is scaled but not converted.
Vector4f GetGILightColor(const GILight& light)
{
    const float scale = light.intensity * light.bounceIntensity;
    return Vector4f(GIGammaToLinear(light.color.r * scale), GIGammaToLinear(light.color.g * scale),
                    GIGammaToLinear(light.color.b * scale), light.color.a * scale);
}

int32_t GetGIKitLightType(int32_t type)
{
    switch (type)
    {
    case kLightSpot:
        return Enlighten::Spotlight::kType;
    case kLightDirectional:
        return Enlighten::DirectionalLight::kType;
    case kLightPoint:
        return Enlighten::PointLight::kType;
    default:
        return -1;
    }
}

void FillGILightFalloff(float table[Enlighten::kFalloffTableSize])
{
    static const float kDistances[13] = {0.68138516f, 0.5345225f,   0.44320264f, 0.37796447f, 0.32732683f,
                                         0.2857143f,  0.25f,        0.2182179f,  0.18898223f, 0.1611646f,
                                         0.13363062f, 0.104828484f, 0.071428575f};
    // The defaults go in first because the loop then replaces only slots 2 to 14; the other slots
    // keep the kit's values. The curve takes a squared distance: for i = 6 the distance 0.25 is
    // passed as 0.0625 and fills slot 8.
    Enlighten::FillDefaultFalloffTable(table);
    for (int i = 0; i < 13; ++i)
        table[i + 2] = LightAttenuationCurve(kDistances[i] * kDistances[i]);
}

namespace
{
// A worker with its own thread is reached through its command queue; otherwise the light is
// updated directly in this call. Kind only selects the type of the queued command.
template <class Kind> void HandToKit(Enlighten::MultithreadCpuWorker& worker, const Enlighten::LightRecord& record)
{
    if (worker.HasOwnThread())
        worker.EnqueueCommand(Enlighten::UpdateLightCommandGeneric<Kind>(record));
    else
        worker.UpdateLight(record.m_Id, record);
}

void CopyVector(float out[4], const Vector4f& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
}
} // namespace

bool SendGILightToUpdateManager(const RealtimeLightEntry& entry, const GILight& light,
                                Enlighten::MultithreadCpuUpdateManager* manager, const float* falloff)
{
    if (manager == nullptr || light.bounceIntensity == 0.0f)
        return false;
    const int32_t kitType = GetGIKitLightType(light.type);
    if (kitType < 0)
        return false;
    Enlighten::LightRecord record;
    record.m_Type = kitType;
    // The id is copied as raw bytes from the start of the hash, as many as m_Id holds, so entries
    // with equal hashes address the same kit light.
    std::memcpy(&record.m_Id, &entry.hash, sizeof(record.m_Id));
    CopyVector(record.m_Colour, GetGILightColor(light));
    const Vector4f position(light.worldMatrix.m_Data[12], light.worldMatrix.m_Data[13], light.worldMatrix.m_Data[14],
                            1.0f);
    Enlighten::MultithreadCpuWorker& worker = *manager->GetWorker();
    if (kitType == Enlighten::Spotlight::kType)
    {
        constexpr float kPi = 3.14159265358979f;
        CopyVector(record.m_Position, position);
        CopyVector(record.m_Direction, GetGILightDirection(light));
        record.m_Range = light.range;
        // The full cone angle from degrees to radians: 30 becomes 30 / 360 * 2 * pi, about 0.524.
        record.m_OuterConeAngle = light.spotAngle / 360.0f * 2.0f * kPi;
        // The inner cone is narrowed by the tangent of the half angle, not by the angle itself.
        // For 30 degrees, tan 15 is 0.268, times 0.71875 is 0.193, and twice its arctangent is
        // about 0.381 radians, or 21.8 degrees.
        record.m_InnerConeAngle = 2.0f * std::atan(0.71875f * std::tan(light.spotAngle * 0.5f * kPi / 180.0f));
        // Only the pointer goes into the record, so the table must outlive the kit's use of it.
        record.m_FalloffTable = falloff;
        HandToKit<Enlighten::Spotlight>(worker, record);
    }
    else if (kitType == Enlighten::PointLight::kType)
    {
        CopyVector(record.m_Position, position);
        CopyVector(record.m_Direction, GetGILightDirection(light));
        record.m_Range = light.range;
        record.m_FalloffTable = falloff;
        HandToKit<Enlighten::PointLight>(worker, record);
    }
    else
    {
        CopyVector(record.m_Direction, GetGILightDirection(light));
        HandToKit<Enlighten::DirectionalLight>(worker, record);
    }
    return true;
}

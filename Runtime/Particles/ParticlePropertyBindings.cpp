#include "Runtime/Particles/ParticlePropertyBindings.h"

#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Particles/ParticleSystem.h"

#include <cmath>
#include <cstring>

int32_t IParticleSystemModulePropertyBindings::HashPath(const char* path)
{
    return static_cast<int32_t>(CrcFinish(CrcUpdate(CrcBegin(), path, std::strlen(path))));
}

const char* const InitialModulePropertyBindings::kPaths[kPropertyCount] = {
    "looping",
    "startDelay",
    "InitialModule.startLifetime.scalar",
    "InitialModule.startSpeed.scalar",
    "InitialModule.startSize.scalar",
    "InitialModule.startSizeY.scalar",
    "InitialModule.startSizeZ.scalar",
    "InitialModule.startRotationX.scalar",
    "InitialModule.startRotationY.scalar",
    "InitialModule.startRotation.scalar",
    "InitialModule.startColor.minColor.r",
    "InitialModule.startColor.minColor.g",
    "InitialModule.startColor.minColor.b",
    "InitialModule.startColor.minColor.a",
    "InitialModule.startColor.maxColor.r",
    "InitialModule.startColor.maxColor.g",
    "InitialModule.startColor.maxColor.b",
    "InitialModule.startColor.maxColor.a",
    "InitialModule.randomizeRotationDirection",
    "InitialModule.gravityModifier",
};

namespace
{
// The curve of indices 2 to 9.
MinMaxCurve* InitialCurve(InitialModule& module, int32_t index)
{
    MinMaxCurve* const curves[] = {&module.startLifetime,  &module.startSpeed,   &module.startSize,
                                   &module.startSizeY,     &module.startSizeZ,   &module.startRotationX,
                                   &module.startRotationY, &module.startRotation};
    return index >= 2 && index <= 9 ? curves[index - 2] : nullptr;
}

// The colour byte of indices 10 to 17.
uint8_t* InitialColorByte(InitialModule& module, int32_t index)
{
    if (index < 10 || index > 17)
        return nullptr;
    ColorRGBA32& color = index < 14 ? module.startColor.minColor : module.startColor.maxColor;
    uint8_t* const channels[] = {&color.r, &color.g, &color.b, &color.a};
    return channels[(index - 10) % 4];
}
// The low 8 bits of the value truncated toward zero; a value beyond the
// 64-bit range (or NaN) has no such bits and stores 0.
uint8_t LowByteOfTruncated(float value)
{
    if (!(std::fabs(value) < 9.2e18f))
        return 0;
    return static_cast<uint8_t>(static_cast<uint64_t>(static_cast<int64_t>(value)) & 0xFFu);
}
} // namespace

void InitialModulePropertyBindings::RegisterProperties(dynamic_array<ParticlePropertyEntry>& table)
{
    for (int32_t i = 0; i < kPropertyCount; ++i)
        table.push_back(ParticlePropertyEntry{HashPath(kPaths[i]), this,
                                              i == 0 ? kParticlePropertyBool : kParticlePropertyFloat, i});
}

float InitialModulePropertyBindings::GetFloatValue(ParticleSystem& system, int32_t index)
{
    InitialModule& module = system.GetInitialModule();
    if (index == 0)
        return system.GetLooping() ? 1.0f : 0.0f;
    if (index == 1)
        return system.GetStartDelay();
    if (MinMaxCurve* curve = InitialCurve(module, index))
        return curve->scalar;
    if (uint8_t* channel = InitialColorByte(module, index))
        return static_cast<float>(*channel);
    if (index == 18)
        return module.randomizeRotationDirection;
    if (index == 19)
        return module.gravityModifier;
    return 0.0f;
}

void InitialModulePropertyBindings::SetFloatValue(ParticleSystem& system, int32_t index, float value)
{
    if (index < 0 || index >= kPropertyCount)
        return;
    // Running jobs read every one of these, the looping flag and the delay included.
    ParticleSystem::SyncJobs(true);
    InitialModule& module = system.GetInitialModule();
    if (index == 0)
        system.SetLooping(value != 0.0f);
    else if (index == 1)
        system.SetStartDelay(value);
    else if (MinMaxCurve* curve = InitialCurve(module, index))
    {
        curve->scalar = value;
        curve->BuildOptimized();
    }
    else if (uint8_t* channel = InitialColorByte(module, index))
        *channel = LowByteOfTruncated(value);
    else if (index == 18)
        module.randomizeRotationDirection = value;
    else
        module.gravityModifier = value;
}

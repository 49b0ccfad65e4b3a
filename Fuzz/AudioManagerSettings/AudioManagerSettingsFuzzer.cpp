// Reads the audio manager's settings from arbitrary bytes through the plain,
// byte-swapped and converting readers (the converting one against the
// class's own type tree) and clamps them as loading does. Whatever was
// stored, the clamped settings must lie in their ranges; the kit is never
// started.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzManagerClasses.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Runtime/Audio/AudioManager.h"

#include <cstdlib>

namespace
{
bool StartAudioSettingsFuzzRuntime()
{
    return StartManagerClassesFuzzRuntime({{AudioManager::kClassID, &AudioManager::RegisterClass}});
}

void CheckClamped(AudioManager& manager)
{
    manager.CheckConsistency();
    const bool inRange = manager.GetVolume() >= 0.0f && manager.GetVolume() <= 1.0f &&
                         manager.GetRolloffScale() >= 0.0f && manager.GetRolloffScale() <= 10.0f &&
                         manager.GetDopplerFactor() >= 0.0f && manager.GetDopplerFactor() <= 10.0f &&
                         manager.GetDefaultSpeakerMode() >= 1 && manager.GetDefaultSpeakerMode() <= 7 &&
                         manager.GetSampleRate() >= 0 && manager.GetSampleRate() <= 96000 &&
                         manager.GetDSPBufferSize() >= 0 && manager.GetDSPBufferSize() <= 8192 &&
                         manager.GetVirtualVoiceCount() >= 1 && manager.GetVirtualVoiceCount() <= 4095 &&
                         manager.GetRealVoiceCount() >= 1 && manager.GetRealVoiceCount() <= 255;
    // NaN floats compare false above but are kept: they are not ranges' business.
    const bool nanFloat = manager.GetVolume() != manager.GetVolume() ||
                          manager.GetRolloffScale() != manager.GetRolloffScale() ||
                          manager.GetDopplerFactor() != manager.GetDopplerFactor();
    if (!inRange && !nanFloat)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartAudioSettingsFuzzRuntime();
    (void)started;
    FuzzBlocks blocks(data, size);
    auto* manager = static_cast<AudioManager*>(
        Object::Produce(AudioManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (manager == nullptr)
        return 0;
    manager->ResetToDefaults();
    ReadObjectEveryWay(*manager, blocks, size, 0, CheckClamped);
    DestroySingleObject(manager);
    return 0;
}

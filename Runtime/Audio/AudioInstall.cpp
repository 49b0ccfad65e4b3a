/*
 * Connects the audio code to the engine's class, binding, module, pause and player-loop lists.
 * AddAudioClassesAndModule registers the classes and names InitializeAudioModule and
 * CleanupAudioModule as the module's start and stop functions, and those two make and delete the
 * IAudio object. The installed lambdas keep no pointer to it: each asks GetIAudio when it runs,
 * and returns null or does nothing while there is none. The hooks can therefore be set before the
 * module starts and stay set after it stops.
 */
#include "Runtime/Audio/AudioInstall.h"

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/PlayerPause.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Scripting/ModuleList.h"
#include "Runtime/Scripting/RegisterBindings.h"

void AddAudioClassesAndModule()
{
    AddClassRegistration(AudioManager::kClassID, &AudioManager::RegisterClass, nullptr, nullptr, nullptr);
    AddClassRegistration(AudioBehaviour::kClassID, &AudioBehaviour::RegisterClass, nullptr, nullptr, nullptr);
    AddClassRegistration(SampleClip::kClassID, &SampleClip::RegisterClass, nullptr, nullptr, nullptr);
    AddClassRegistration(AudioClip::kClassID, &AudioClip::RegisterClass, nullptr, nullptr, nullptr);
    AddClassRegistration(AudioSource::kClassID, &AudioSource::RegisterClass, &AudioSource::InitializeClass, nullptr,
                         &AudioSource::CleanupClass);
    AddClassRegistration(AudioListener::kClassID, &AudioListener::RegisterClass, &AudioListener::InitializeClass,
                         nullptr, &AudioListener::CleanupClass);
    InstallAudioSourcePasses();
    InstallAudioFilterPasses();
    AddAudioScriptBindings();
    AddModuleRegistration(EngineModule::kAudio, &InitializeAudioModule, &CleanupAudioModule);
    // Nothing else follows the pause state in this program.
    PlayerPauseHooks pauseHooks;
    pauseHooks.pauseAudio = [](bool paused)
    {
        if (IAudio* audio = GetIAudio())
            audio->SetPlayerPause(paused);
    };
    SetPlayerPauseHooks(pauseHooks);
}

// Filters and DSP units cross these hooks as void pointers, so the caller needs no audio types.
// The casts hold only if a filter passed in came from createAudioFilter and a DSP from one of the
// two DSP hooks.
void FillAudioFilterHooks(MonoBehaviourModuleHooks& hooks)
{
    hooks.createAudioFilter = [](MonoBehaviour& behaviour) -> void*
    {
        IAudio* audio = GetIAudio();
        return audio != nullptr ? audio->CreateAudioCustomFilter(&behaviour) : nullptr;
    };
    hooks.getOrCreateFilterDSP = [](void* filter) -> void*
    {
        IAudio* audio = GetIAudio();
        return audio != nullptr ? audio->GetOrCreateDSP(static_cast<AudioCustomFilter*>(filter)) : nullptr;
    };
    hooks.getFilterDSP = [](void* filter) -> void*
    {
        IAudio* audio = GetIAudio();
        return audio != nullptr ? audio->GetDSP(static_cast<AudioCustomFilter*>(filter)) : nullptr;
    };
    hooks.destroyAudioFilter = [](void* filter)
    {
        if (IAudio* audio = GetIAudio())
            audio->DestroyAudioCustomFilter(static_cast<AudioCustomFilter*>(filter));
    };
    hooks.setDSPBypass = [](void* dsp, bool bypass)
    {
        if (IAudio* audio = GetIAudio())
            audio->SetBypassOnDSP(static_cast<FMOD::DSP*>(dsp), bypass);
    };
}

void InitializeAudioModule()
{
    SetIAudio(new AudioModule());
    PlayerSubsystems& subsystems = GetPlayerSubsystems();
    // Each slot asks for the manager: the global managers load after the
    // modules start.
    subsystems.audioFixedUpdate = []
    {
        if (GetIAudio() != nullptr && GetAudioManagerPtr() != nullptr)
            GetIAudio()->FixedUpdate();
    };
    subsystems.audioUpdate = []
    {
        if (GetIAudio() != nullptr && GetAudioManagerPtr() != nullptr)
            GetIAudio()->Update();
    };
    subsystems.audioPreRender = []
    {
        // Unlike the two update slots, this one and stopAudio need only the module, not the audio
        // manager.
        if (IAudio* audio = GetIAudio())
            audio->MovieHookBeforeRender();
    };
    subsystems.stopAudio = []
    {
        if (IAudio* audio = GetIAudio())
            audio->MovieHookAtShutdown();
    };
}

void CleanupAudioModule()
{
    PlayerSubsystems& subsystems = GetPlayerSubsystems();
    subsystems.audioFixedUpdate = nullptr;
    subsystems.audioUpdate = nullptr;
    subsystems.audioPreRender = nullptr;
    subsystems.stopAudio = nullptr;
    // The slots are already empty here, and the global pointer is cleared before the delete, so
    // code that asks for the IAudio during its destruction gets null rather than a half-destroyed
    // object. Deleting a null pointer does nothing.
    IAudio* audio = GetIAudio();
    SetIAudio(nullptr);
    delete audio;
}

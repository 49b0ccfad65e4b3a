#include "Runtime/Audio/AudioInstall.h"

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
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
    InstallAudioSourcePasses();
    AddModuleRegistration(EngineModule::kAudio, &InitializeAudioModule, &CleanupAudioModule);
}

void InitializeAudioModule()
{
    PlayerSubsystems& subsystems = GetPlayerSubsystems();
    subsystems.audioFixedUpdate = []
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->FixedUpdate();
    };
    subsystems.audioUpdate = []
    {
        AudioManager* manager = GetAudioManagerPtr();
        if (manager == nullptr)
            return;
        manager->Update();
        if (SoundManager* sounds = manager->GetSoundManager())
            sounds->Update();
    };
}

void CleanupAudioModule()
{
    PlayerSubsystems& subsystems = GetPlayerSubsystems();
    subsystems.audioFixedUpdate = nullptr;
    subsystems.audioUpdate = nullptr;
}

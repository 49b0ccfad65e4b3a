#pragma once

#include "ScriptAPI/Audio/Audio.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace kvgame
{
struct Loot;

// Every short sound of the game, played by number through the one audio
// source of the one player, which lives across scene loads.
struct SoundPlayer : KavelEngine::MonoBehaviour
{
    KV_CLASS(SoundPlayer);
    using ClipArray = srt::Array<KavelEngine::Ref<KavelEngine::AudioClip>>;
    static inline SoundPlayer* s_Instance = nullptr;
    KavelEngine::Ref<KavelEngine::AudioSource> audioSource;
    ClipArray* clips; // by clip number (0 to 48)

    void Awake();
    static SoundPlayer* GetInstance() { return s_Instance; }
    static void ResetForTests() { s_Instance = nullptr; }
    static void PlayClip(int32_t clip, float volumeScale, float pitch);
    static float GetVolume();
    static void SetVolume(float volume);
    static void PlayClip7To9();
    static void PlayClip10Or11();
    static void PlayClip18Or19();
    static void PlayLootSound(Loot* loot);
    static void PlayKindSound(int32_t kind);
    static void PlayClickSound();
    static void PlayToggleSound(bool on);
    // The clip a loot item and a kind sound play; -1 for silence.
    static int32_t LootClip(Loot* loot);
    static int32_t KindClip(int32_t kind);
};
} // namespace kvgame

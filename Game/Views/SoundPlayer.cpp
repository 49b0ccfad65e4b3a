/*
 * Plays numbered clips through one audio source that survives scene loads. Awake settles which
 * player is the instance, and the static calls then reach its source and clip array through
 * s_Instance. The named sounds only choose a clip number, volume scale or pitch and hand them to
 * PlayClip, where a bad number, an empty slot or a missing player ends in silence.
 */
#include "Game/Views/SoundPlayer.h"

#include "Game/Core/GameSettings.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tiles/Item.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Random.h"

namespace kvgame
{
using KavelEngine::Ref;

// The first player is the one and lives on; a later scene's own player
// removes its game object.
void SoundPlayer::Awake()
{
    if (Ref<SoundPlayer>(s_Instance) == nullptr)
    {
        s_Instance = this;
        KavelEngine::Object::DontDestroyOnLoad(get_gameObject().object());
        audioSource = GetComponent<KavelEngine::AudioSource>();
        return;
    }
    KavelEngine::Object::Destroy(get_gameObject().object());
}

// Requests that cannot be served are ignored; the stored sound setting is
// read anew at every play.
void SoundPlayer::PlayClip(int32_t clip, float volumeScale, float pitch)
{
    SoundPlayer* player = s_Instance;
    if (Ref<SoundPlayer>(player) == nullptr || player->clips == nullptr)
        return;
    if (clip < 0 || clip >= player->clips->Length())
        return;
    Ref<KavelEngine::AudioClip> sound = player->clips->data()[clip];
    if (sound == nullptr)
        return;
    Ref<KavelEngine::AudioSource> source = player->audioSource;
    // Both settings stay on the shared source, so every play sets both; otherwise a click's pitch
    // of 1.04 would carry over to the next sound. A stored volume of 0.8 with a scale of 0.5 gives
    // 0.4.
    source->set_volume(GameSettings::GetSoundVolume() * volumeScale);
    source->set_pitch(pitch);
    source->PlayOneShot(sound.object(), 1.0f);
}

// Like the plays, the volume calls do nothing (and read 0) without a live player.
float SoundPlayer::GetVolume()
{
    if (Ref<SoundPlayer>(s_Instance) == nullptr)
        return 0.0f;
    return s_Instance->audioSource->get_volume();
}
void SoundPlayer::SetVolume(float volume)
{
    if (Ref<SoundPlayer>(s_Instance) != nullptr)
        s_Instance->audioSource->set_volume(volume);
}

void SoundPlayer::PlayClip7To9()
{
    // The upper bound is excluded, so the draw is 0, 1 or 2.
    PlayClip(7 + KavelEngine::Random::RandomRangeInt(0, 3), 1.0f, 1.0f);
}
void SoundPlayer::PlayClip10Or11()
{
    PlayClip(10 + KavelEngine::Random::RandomRangeInt(0, 2), 1.0f, 1.0f);
}
void SoundPlayer::PlayClip18Or19()
{
    PlayClip(18 + KavelEngine::Random::RandomRangeInt(0, 2), 1.0f, 1.0f);
}

int32_t SoundPlayer::LootClip(Loot* loot)
{
    // Loot with an amount of zero or less is silent, whatever its id.
    if (loot == nullptr || loot->amount < 1)
        return -1;
    switch (loot->id)
    {
    case 1:
        return 15; // score
    case 2:
        return 32; // lifespan years
    case 3:
        return 12; // power
    case 5:
        return 13; // gold
    case 6:
        return 3;
    default:
        return -1;
    }
}
void SoundPlayer::PlayLootSound(Loot* loot)
{
    if (const int32_t clip = LootClip(loot); clip >= 0)
        PlayClip(clip, 1.0f, 1.0f);
}

int32_t SoundPlayer::KindClip(int32_t kind)
{
    static constexpr int32_t kKindClips[] = {23, 24, 26, 25, 27, 28};
    // Kind 3 reads index 2 and gives clip 26, kind 4 gives 25; the clips do not simply rise with
    // the kind. Kinds 0 and 7 give -1.
    return kind >= 1 && kind <= 6 ? kKindClips[kind - 1] : -1;
}
void SoundPlayer::PlayKindSound(int32_t kind)
{
    if (const int32_t clip = KindClip(kind); clip >= 0)
        PlayClip(clip, 1.0f, 1.0f);
}

void SoundPlayer::PlayClickSound()
{
    float pitch = 1.0f;
    // The draw is 0 or 1, so about half the clicks keep the plain pitch and the rest vary by up to
    // 5 percent.
    if (KavelEngine::Random::RandomRangeInt(0, 2) == 1)
        pitch = KavelEngine::Random::Range(0.95f, 1.05f);
    PlayClip(0, 1.0f, pitch);
}
void SoundPlayer::PlayToggleSound(bool on)
{
    PlayClip(on ? 38 : 1, 1.0f, 1.0f);
}
} // namespace kvgame

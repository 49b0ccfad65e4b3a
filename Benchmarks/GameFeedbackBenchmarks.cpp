// The game's feedback classes beside the same engine calls made directly:
// - SpriteGroup::SetAlpha over a 28-part group, beside a loop over the same
//   28 renderers that reads each colour and writes it back with the new
//   alpha through the same SpriteRenderer bindings;
// - SoundPlayer::PlayClip, beside the same calls in a row: the existence
//   tests of the player and the clip, the float preference read of the
//   sound-volume key, the source's volume and pitch, and the one-shot.
// The engine side is a plain in-memory renderer and audio source.
#include "Game/Core/SceneNames.h"
#include "Game/GameImage.h"
#include "UIToolkit/UIToolkitImage.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/Views/SpriteGroup.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Platform/PlayerPrefs.h"
#include "UIToolkit/UIToolkitImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// Measures two small feedback calls against the bare engine calls they stand for, with a fake
// renderer and audio source that only store values. A renderer's native pointer leads to its
// FeedbackPart, so colours are kept per part, while all audio calls write to one global source.
// FeedbackStart must succeed before FeedbackMakeGroup or FeedbackMakePlayer is called; each of
// these builds its objects once and hands the same ones to both rows. Results are checked after
// the timed loop, from the stored values.
struct ColorRGBA;

namespace
{
using KavelEngine::Color;
using KavelEngine::Ref;
using KavelEngine::SpriteRenderer;
using kvgame::SoundPlayer;
using kvgame::SpriteGroup;

constexpr int kFeedbackParts = 28;

struct FeedbackPart
{
    // Green starts at 0.8 and not 1, so FeedbackAlphaIs can tell a part that kept its own colour
    // from one painted over with the group's white.
    Color color{1.0f, 0.8f, 0.6f, 1.0f};
};
struct FeedbackSource
{
    float volume = 1.0f;
    float pitch = 1.0f;
    int64_t shots = 0;
};
FeedbackSource g_FeedbackSource;
// With the volume 0.2 passed to PlayClip, the source should end up at 0.5 * 0.2 = 0.1.
float g_FeedbackStoredVolume = 0.5f;

// Only for renderers made over an element of FeedbackGroup::parts. Other wrappers point at
// g_FeedbackAlive, a single integer, which must not be read as a part.
FeedbackPart& FeedbackPartOf(ScriptingObject* renderer)
{
    return *reinterpret_cast<FeedbackPart*>(kvapi::FromBinding<KavelEngine::Object>(renderer)->m_NativePtr.value);
}
void FeedbackGetColor(ScriptingObject* renderer, ColorRGBA* value)
{
    *reinterpret_cast<Color*>(value) = FeedbackPartOf(renderer).color;
}
// Replaces the whole colour, so a caller that wants to change only the alpha has to read the
// colour first.
void FeedbackSetColor(ScriptingObject* renderer, const ColorRGBA* value)
{
    FeedbackPartOf(renderer).color = *reinterpret_cast<const Color*>(value);
}
// Gives the stored volume for whatever key is asked, and ignores the default.
float FeedbackGetFloat(ScriptingObject*, float)
{
    return g_FeedbackStoredVolume;
}
void FeedbackSetVolume(ScriptingObject*, float value)
{
    g_FeedbackSource.volume = value;
}
void FeedbackSetPitch(ScriptingObject*, float value)
{
    g_FeedbackSource.pitch = value;
}
// Counts only calls that bring a clip, so the total shows how many shots really had something to
// play.
void FeedbackPlayOneShot(ScriptingObject*, ScriptingObject* clip, float)
{
    g_FeedbackSource.shots += clip != nullptr ? 1 : 0;
}

// Keeps the benchmark's group alive across collections.
struct FeedbackRoots : srt::Object
{
    KV_CLASS(FeedbackRoots);
    // The renderers need no root of their own, since the group's array refers to them.
    static inline SpriteGroup* s_Group = nullptr;
};
} // namespace

void FeedbackRoots::RegisterClass(srt::ClassBuilder<FeedbackRoots>& c)
{
    c.static_field<&FeedbackRoots::s_Group>("group");
}

namespace
{
const srt::ImageRegistration kFeedbackBenchImage[] = {
    [](srt::ImageBuilder& image) { image.add<FeedbackRoots>("GameBench", "FeedbackRoots"); },
};

// Set up once per process, with the fake calls registered before the runtime starts. A failed
// start is remembered, and each benchmark then skips.
bool FeedbackStart()
{
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        srt::DeclareImage("GameFeedbackBenchmarks.dll", kFeedbackBenchImage, 1);
        srt::RegisterInternalCall("KavelEngine.SpriteRenderer::INTERNAL_get_color", &FeedbackGetColor);
        srt::RegisterInternalCall("KavelEngine.SpriteRenderer::INTERNAL_set_color", &FeedbackSetColor);
        srt::RegisterInternalCall("KavelEngine.PlayerPrefs::GetFloat", &FeedbackGetFloat);
        srt::RegisterInternalCall("KavelEngine.AudioSource::set_volume", &FeedbackSetVolume);
        srt::RegisterInternalCall("KavelEngine.AudioSource::set_pitch", &FeedbackSetPitch);
        srt::RegisterInternalCall("KavelEngine.AudioSource::PlayOneShot", &FeedbackPlayOneShot);
        return srt::Start("Kavel Benchmark Domain");
    }();
    return started;
}

int64_t g_FeedbackAlive = 1; // the native side of wrappers that need none of their own

// The native address must be non-zero and must outlive the wrapper, so callers pass addresses of
// statics or of elements that never move.
template <class T> T* FeedbackWrapper(const void* native)
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(native);
    return object;
}

struct FeedbackGroup
{
    // Must not be resized once the group is made: the renderers hold the addresses of these
    // elements, and growth would move them.
    std::vector<FeedbackPart> parts = std::vector<FeedbackPart>(kFeedbackParts);
    SpriteGroup* group = nullptr;
};
// Returns a reference to the one static group. A copy would get its own parts, while the renderers
// went on writing to the original's.
FeedbackGroup& FeedbackMakeGroup()
{
    static FeedbackGroup made;
    if (made.group == nullptr)
    {
        made.group = FeedbackWrapper<SpriteGroup>(&g_FeedbackAlive);
        made.group->color = Color{1.0f, 1.0f, 1.0f, 1.0f};
        made.group->renderers = SpriteGroup::RendererArray::New(kFeedbackParts);
        for (int i = 0; i < kFeedbackParts; ++i)
            made.group->renderers->data()[i] = FeedbackWrapper<SpriteRenderer>(&made.parts[i]);
        FeedbackRoots::s_Group = made.group;
    }
    return made;
}

// Exact comparison works because 0.25 and 0.75 have exact float values, and green is only copied,
// never computed.
bool FeedbackAlphaIs(const FeedbackGroup& made, float alpha)
{
    for (const FeedbackPart& part : made.parts)
        if (part.color.a != alpha || part.color.g != 0.8f)
            return false;
    return true;
}

void BM_SpriteGroupSetAlpha(benchmark::State& state)
{
    if (!FeedbackStart())
        return state.SkipWithError("the runtime did not start");
    FeedbackGroup& made = FeedbackMakeGroup();
    float alpha = 0.25f;
    for (auto _ : state)
    {
        // Alternates between two values, starting with 0.75, so no iteration writes the alpha that
        // is already there.
        alpha = alpha == 0.25f ? 0.75f : 0.25f;
        made.group->SetAlpha(alpha);
        // Makes the compiler treat the colours as read at this point, so the writes cannot be
        // dropped or merged across iterations.
        benchmark::ClobberMemory();
    }
    if (!FeedbackAlphaIs(made, alpha))
        state.SkipWithError("the group's parts did not take the alpha");
    // One item is one renderer, so the rate is per part and not per group.
    state.SetItemsProcessed(state.iterations() * kFeedbackParts);
}

void BM_ReferenceSetAlpha(benchmark::State& state)
{
    if (!FeedbackStart())
        return state.SkipWithError("the runtime did not start");
    FeedbackGroup& made = FeedbackMakeGroup();
    SpriteGroup::RendererArray* renderers = made.group->renderers;
    float alpha = 0.25f;
    for (auto _ : state)
    {
        alpha = alpha == 0.25f ? 0.75f : 0.25f;
        for (int32_t i = 0; i < renderers->Length(); ++i)
        {
            // The loop goes through the group's own renderer array, so both rows touch the same
            // objects in the same order.
            SpriteRenderer* renderer = renderers->data()[i].object();
            Color c = renderer->get_color();
            // Only the alpha changes; red, green and blue go back as they were read.
            c.a = alpha;
            renderer->set_color(c);
        }
        benchmark::ClobberMemory();
    }
    if (!FeedbackAlphaIs(made, alpha))
        state.SkipWithError("the parts did not take the alpha");
    state.SetItemsProcessed(state.iterations() * kFeedbackParts);
}

SoundPlayer* FeedbackMakePlayer()
{
    static SoundPlayer* player = nullptr;
    if (player == nullptr)
    {
        player = FeedbackWrapper<SoundPlayer>(&g_FeedbackAlive);
        player->audioSource = FeedbackWrapper<KavelEngine::AudioSource>(&g_FeedbackAlive);
        // The benchmarks play clip 8, so any length above 8 would pass the range test.
        player->clips = SoundPlayer::ClipArray::New(49);
        for (int i = 0; i < 49; ++i)
            player->clips->data()[i] = FeedbackWrapper<KavelEngine::AudioClip>(&g_FeedbackAlive);
        // PlayClip is static and is handed no player, so the instance has to be in place before
        // the first call.
        SoundPlayer::s_Instance = player;
    }
    return player;
}

void BM_SoundPlayerPlayClip(benchmark::State& state)
{
    if (!FeedbackStart())
        return state.SkipWithError("the runtime did not start");
    FeedbackMakePlayer();
    // The counter is never reset, and the library may call this function several times while it
    // settles the iteration count, so only the difference counts.
    const int64_t before = g_FeedbackSource.shots;
    for (auto _ : state)
        SoundPlayer::PlayClip(8, 0.2f, 1.0f);
    // The expected volume is written as the same float product, not as 0.1f, so that it can be
    // compared exactly.
    if (g_FeedbackSource.shots - before != static_cast<int64_t>(state.iterations()) ||
        g_FeedbackSource.volume != 0.5f * 0.2f)
        state.SkipWithError("the player did not play every clip at the stored volume");
}

void BM_ReferencePlayClip(benchmark::State& state)
{
    if (!FeedbackStart())
        return state.SkipWithError("the runtime did not start");
    SoundPlayer* player = FeedbackMakePlayer();
    const int64_t before = g_FeedbackSource.shots;
    for (auto _ : state)
    {
        // A failed test skips the shot without an error here; the missing shot then shows up in
        // the count after the loop.
        if (Ref<SoundPlayer>(player) == nullptr || 8 >= player->clips->Length())
            continue;
        Ref<KavelEngine::AudioClip> clip = player->clips->data()[8];
        if (clip == nullptr)
            continue;
        // The key string is made anew for each shot, so its allocation is part of the measured
        // time.
        const float stored = KavelEngine::PlayerPrefs::GetFloat(srt::StringNew(kvgame::names::kPrefSoundVolume), 1.0f);
        Ref<KavelEngine::AudioSource> source = player->audioSource;
        // The stored preference scales the requested volume on the source, while the one-shot
        // itself is played at full scale.
        source->set_volume(stored * 0.2f);
        source->set_pitch(1.0f);
        source->PlayOneShot(clip.object(), 1.0f);
    }
    if (g_FeedbackSource.shots - before != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("the reference did not play every clip");
}
} // namespace

BENCHMARK(BM_SpriteGroupSetAlpha);
BENCHMARK(BM_ReferenceSetAlpha);
// bench-target: BM_SpriteGroupSetAlpha <= 1.2x BM_ReferenceSetAlpha
BENCHMARK(BM_SoundPlayerPlayClip);
BENCHMARK(BM_ReferencePlayClip);
// bench-target: BM_SoundPlayerPlayClip <= 1.2x BM_ReferencePlayClip
BENCHMARK_MAIN();

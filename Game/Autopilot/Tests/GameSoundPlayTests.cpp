// The sound player's clips as the player mixes them into the audio kit's
// real-time null output: each clip is its tone, at the volume the stored
// setting and the call's scale give, and the pitch moves its frequency;
// each map's own music piece plays while the player is on it; a fight
// sounds its roll's ticks, its end and a hit clip.
#include "Game/Autopilot/Tests/GamePlaySupport.h"
#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/FightPanel.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/World/WorldMap.h"
#include "Platform/AudioKit/AudioKitTest.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Threads/Thread.h"
#include "ScriptAPI/Audio/Audio.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Platform/PlayerPrefs.h"
#include "TestSupport/FreshProcess.h"
#include "Tools/GameData/GameData.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
namespace names = kvgame::names;

struct Heard
{
    double rms = 0.0;
    double hertz = 0.0;
};

// Power of one frequency over the samples (a Goertzel filter).
double Power(const std::vector<double>& samples, double hertz, double rate)
{
    const double coefficient = 2.0 * std::cos(6.283185307179586 * hertz / rate);
    double previous = 0.0, before = 0.0;
    for (double sample : samples)
    {
        const double next = sample + coefficient * previous - before;
        before = previous;
        previous = next;
    }
    return previous * previous + before * before - coefficient * previous * before;
}

// The sounding part of channel 0 of the output: its level, and the
// frequency of the strongest 20 ms windows' tone, searched in 0.5 Hz steps.
Heard Measure(const std::vector<float>& output, int channels, double rate, double near)
{
    std::vector<double> channel;
    for (size_t i = 0; i < output.size(); i += static_cast<size_t>(channels))
        channel.push_back(output[i]);
    double peak = 0.0;
    for (double s : channel)
        peak = std::max(peak, std::abs(s));
    size_t first = 0, last = channel.size();
    while (first < last && std::abs(channel[first]) < peak * 0.5)
        ++first;
    while (last > first && std::abs(channel[last - 1]) < peak * 0.5)
        --last;
    // A few periods in from either end, away from the clip's edges.
    const size_t margin = static_cast<size_t>(rate * 0.01);
    Heard heard;
    if (last - first < 4 * margin)
        return heard;
    const std::vector<double> sounding(channel.begin() + static_cast<std::ptrdiff_t>(first + margin),
                                       channel.begin() + static_cast<std::ptrdiff_t>(last - margin));
    double sum = 0.0;
    for (double s : sounding)
        sum += s * s;
    heard.rms = std::sqrt(sum / static_cast<double>(sounding.size()));
    const size_t window = static_cast<size_t>(rate * 0.02);
    double best = -1.0;
    for (double hertz = near * 0.9; hertz <= near * 1.15; hertz += 0.5)
    {
        double power = 0.0;
        for (size_t at = 0; at + window <= sounding.size(); at += window)
            power += Power(std::vector<double>(sounding.begin() + static_cast<std::ptrdiff_t>(at),
                                               sounding.begin() + static_cast<std::ptrdiff_t>(at + window)),
                           hertz, rate);
        if (power > best)
        {
            best = power;
            heard.hertz = hertz;
        }
    }
    return heard;
}

// What the kit's output mixed while frames were stepped until it had mixed
// `frames` more samples; `begin` runs once the count before is read.
std::vector<float> OutputOver(FMOD::System* system, unsigned long long frames, const std::function<void()>& step,
                              const std::function<void()>& begin = {})
{
    unsigned long long mixed = 0;
    AudioKitTest::RecentOutput(system, 1, &mixed);
    const unsigned long long start = mixed;
    if (begin)
        begin();
    for (int s = 0; s < 5000 && mixed - start < frames; ++s)
    {
        step();
        Thread::Sleep(0.002);
        AudioKitTest::RecentOutput(system, 1, &mixed);
    }
    EXPECT_GE(mixed - start, frames) << "the kit's output stalled";
    return AudioKitTest::RecentOutput(system, static_cast<unsigned int>(mixed - start));
}

// `step`, one frame of game time, then the output the mixer made meanwhile
// (interleaved), at least a frame's worth: the mixer works in blocks.
std::vector<float> OutputOverAFrame(FMOD::System* system, int rate, const std::function<void()>& step)
{
    return OutputOver(system, static_cast<unsigned long long>(rate) / 60, [] {}, step);
}
} // namespace

TEST_F(GamePlay, EachClipSoundsItsToneAtTheStoredVolumeAndItsPitch)
{
    ExpectInFreshProcess(
        [this]
        {
            StartGame();
            if (::testing::Test::HasFatalFailure())
                return;
            Step();
            ASSERT_NE(kvgame::SoundPlayer::GetInstance(), nullptr);
            FMOD::System* system = GetAudioManager().GetFMODSystem();
            ASSERT_NE(system, nullptr);
            int rate = 0, channels = 0;
            ASSERT_EQ(system->getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr), FMOD_OK);
            ASSERT_GT(rate, 0);
            ASSERT_GT(channels, 0);
            // Plays a clip and returns what the output held over the next 0.4 s.
            const auto play = [&](int clip, float setting, float scale, float pitch)
            {
                KavelEngine::PlayerPrefs::SetFloat(srt::StringNew(names::kPrefSoundVolume), setting);
                return OutputOver(
                    system, static_cast<unsigned long long>(rate) * 2 / 5, [this] { Step(); },
                    [&] { kvgame::SoundPlayer::PlayClip(clip, scale, pitch); });
            };
            const double tone = 200.0 + 20.0 * 10;
            const Heard full = Measure(play(10, 1.0f, 1.0f, 1.0f), channels, rate, tone);
            EXPECT_NEAR(full.hertz, tone, tone * 0.01);
            EXPECT_GT(full.rms, 0.01);
            // The stored setting 0.5 times the scale 0.2: a tenth of the level.
            const Heard quiet = Measure(play(10, 0.5f, 0.2f, 1.0f), channels, rate, tone);
            EXPECT_NEAR(quiet.rms / full.rms, 0.1, 0.01);
            EXPECT_NEAR(quiet.hertz, tone, tone * 0.01);
            const Heard higher = Measure(play(10, 1.0f, 1.0f, 1.05f), channels, rate, tone);
            EXPECT_NEAR(higher.hertz, tone * 1.05, tone * 0.01);
            Finish();
        },
        [this] { TearDown(); });
}

// The controller's music fade writes the source's volume every frame while
// the mixer thread reads it: a looping tone faded out over 0.2 s sounds
// quieter frame by frame in the kit's real-time output and is silent after.
TEST_F(GamePlay, TheMusicFadeLowersTheHeardLevelFrameByFrameToSilence)
{
    ExpectInFreshProcess(
        [this]
        {
            StartGame();
            if (::testing::Test::HasFatalFailure())
                return;
            Step();
            LoadSceneOperation* load = LoadSceneForScripts("", names::kGameSceneIndex, false, true);
            ASSERT_NE(load, nullptr);
            StepUntil([] { return ActiveBuildIndex() == names::kGameSceneIndex; }, 60, "the game scene");
            load->Release();
            kvgame::MainGameController* controller = kvgame::MainGameController::GetInstance();
            ASSERT_NE(controller, nullptr);
            StepUntil([controller] { return controller->GetPhase() == kvgame::GamePhasePlayerTurn; }, 1200,
                      "the player's first turn");
            FMOD::System* system = GetAudioManager().GetFMODSystem();
            ASSERT_NE(system, nullptr);
            int rate = 0, channels = 0;
            ASSERT_EQ(system->getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr), FMOD_OK);

            // Clip 10's tone stands in for the music: looping, at full volume.
            GameObject* owner = FindLiveGameObject(names::kGameController);
            ASSERT_NE(owner, nullptr);
            auto* native = static_cast<AudioSource*>(owner->QueryComponentExactClassID(AudioSource::kClassID));
            ASSERT_NE(native, nullptr);
            native->SetLoop(true);
            auto* music = static_cast<KavelEngine::AudioSource*>(controller->musicSource);
            ASSERT_NE(music, nullptr);
            music->set_clip(kvgame::SoundPlayer::GetInstance()->clips->data()[10].object());
            music->set_volume(1.0f);
            music->Play();
            // One frame of game time, then the level of the output the mixer made meanwhile.
            const auto frame = [&]
            {
                const std::vector<float> out = OutputOverAFrame(system, rate, [this] { Step(); });
                double sum = 0.0;
                for (size_t i = 0; i < out.size(); i += static_cast<size_t>(channels))
                    sum += static_cast<double>(out[i]) * out[i];
                const size_t count = out.size() / static_cast<size_t>(channels);
                return count > 0 ? std::sqrt(sum / static_cast<double>(count)) : -1.0;
            };
            for (int f = 0; f < 10; ++f)
                (void)frame();
            const double before = frame();
            ASSERT_GT(before, 0.01) << "the tone is not heard";
            (void)controller->StartMusicFade(true, 0.2f);
            std::vector<double> levels;
            for (int f = 0; f < 20; ++f)
                levels.push_back(frame());
            for (size_t f = 1; f < levels.size(); ++f)
            {
                EXPECT_GE(levels[f], 0.0) << "no output in frame " << f;
                EXPECT_LE(levels[f], levels[f - 1] * 1.05 + 1e-6) << "frame " << f;
            }
            EXPECT_LT(levels[1], before);
            EXPECT_EQ(music->get_volume(), 0.0f);
            // Some frames after the fade's 12 the output is silent.
            for (size_t f = 16; f < levels.size(); ++f)
                EXPECT_LT(levels[f], 1e-6) << "frame " << f;
            Finish();
        },
        [this] { TearDown(); });
}

// The map music: at the first turn the controller's source plays the piece
// of the player's map; once the player stands on a map of another look,
// the map music changes to that map's piece, which the output sounds.
TEST_F(GamePlay, ThePlayersMapPlaysItsOwnPieceAndEnteringAnotherPlaysThatOne)
{
    ExpectInFreshProcess(
        [this]
        {
            kvgame::MainGameController* controller = EnterGameScene();
            ASSERT_NE(controller, nullptr);
            auto* music = static_cast<KavelEngine::AudioSource*>(controller->musicSource);
            ASSERT_NE(music, nullptr);
            kvgame::WorldMap* start = controller->GetPlayerWorldMap();
            ASSERT_NE(start, nullptr);
            KavelEngine::AudioClip* startPiece = start->GetMusicClip();
            ASSERT_NE(startPiece, nullptr);
            EXPECT_EQ(srt::StringToUTF8(startPiece->get_name()).rfind(names::kMapMusicPrefix, 0), 0u);
            StepUntil([&] { return music->get_clip().object() == startPiece && music->get_isPlaying(); }, 120,
                      "the start map's piece");

            // A neighbour of another look holds another piece.
            kvgame::WorldMap* other = nullptr;
            srt::Array<kvgame::WorldMap*>* neighbours = start->GetNeighbours();
            ASSERT_NE(neighbours, nullptr);
            for (intptr_t i = 0; i < neighbours->Length() && other == nullptr; ++i)
            {
                kvgame::WorldMap* map = (*neighbours)[i];
                if (kvapi::Ref<kvgame::WorldMap>(map) != nullptr && map->GetMusicClip() != nullptr &&
                    map->GetMusicClip() != startPiece)
                    other = map;
            }
            ASSERT_NE(other, nullptr) << "no neighbour of another look";
            kvgame::Character* player = controller->GetPlayerCharacter();
            ASSERT_NE(player, nullptr);
            kvgame::MapTile* tile = other->GetTile(names::kMapSize / 2, names::kMapSize / 2);
            ASSERT_NE(tile, nullptr);
            tile->AddOccupant(player, true, true);
            ASSERT_EQ(controller->GetPlayerWorldMap(), other);
            controller->RefreshMapMusic();
            KavelEngine::AudioClip* piece = other->GetMusicClip();
            StepUntil([&] { return music->get_clip().object() == piece && music->get_isPlaying(); }, 120,
                      "the other map's piece");
            // Its fade-in (0.5 s) ends at the stored music volume.
            StepUntil([&] { return music->get_volume() == 1.0f; }, 120, "the piece's fade-in");

            FMOD::System* system = GetAudioManager().GetFMODSystem();
            ASSERT_NE(system, nullptr);
            int rate = 0, channels = 0;
            ASSERT_EQ(system->getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr), FMOD_OK);
            // Over the whole 0.4 s the new piece's tone stands far above the
            // start piece's (the looks' tones lie 25 Hz apart).
            const auto toneOf = [](KavelEngine::AudioClip* clip)
            {
                const std::string name = srt::StringToUTF8(clip->get_name());
                return 150.0 + 25.0 * std::stoi(name.substr(std::string(names::kMapMusicPrefix).size()));
            };
            const std::vector<float> out =
                OutputOver(system, static_cast<unsigned long long>(rate) * 2 / 5, [this] { Step(); });
            std::vector<double> channel;
            for (size_t i = 0; i < out.size(); i += static_cast<size_t>(channels))
                channel.push_back(out[i]);
            const double heard = Power(channel, toneOf(piece), rate);
            const double before = Power(channel, toneOf(startPiece), rate);
            EXPECT_GT(heard, 0.0);
            EXPECT_GT(heard, 20.0 * before) << srt::StringToUTF8(piece->get_name());
            Finish();
        },
        [this] { TearDown(); });
}

// A fight as it sounds: the power roll's ticks sound clip 37 (200 + 20 x 37
// Hz) for a second, the roll's end, clip 36 (920 Hz), outlasts them, and
// after the ticks the player's win sounds one of the panel's own hit clips
// (1500 + 150 n Hz) on the panel's source, which moves with the camera.
TEST_F(GamePlay, AFightSoundsItsRollsTicksItsEndAndAHitClip)
{
    ExpectInFreshProcess(
        [this]
        {
            kvgame::MainGameController* controller = EnterGameScene();
            ASSERT_NE(controller, nullptr);
            kvgame::Character* player = controller->GetPlayerCharacter();
            ASSERT_NE(player, nullptr);
            kvgame::MapTile* tile = player->GetTile();
            ASSERT_NE(tile, nullptr);
            FMOD::System* system = GetAudioManager().GetFMODSystem();
            ASSERT_NE(system, nullptr);
            int rate = 0, channels = 0;
            ASSERT_EQ(system->getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr), FMOD_OK);
            // The map's music is silenced, so only the fight's sounds are heard.
            if (auto* music = static_cast<KavelEngine::AudioSource*>(controller->musicSource))
                music->set_volume(0.0f);

            kvgame::Character* monster = MonsterOnTile(tile);
            ASSERT_NE(monster, nullptr);
            // A rigged fight: the player wins, so a hit clip sounds (a tie has none).
            player->SetDefense(1000);
            player->SetPower(10);
            monster->TakeTurn();
            kvgame::DialogManager* dialogs = controller->GetDialogManager();
            ASSERT_TRUE(dialogs->IsOpen());
            auto* panel = static_cast<kvgame::FightPanel*>(dialogs->GetCurrentDialog());
            ASSERT_TRUE(StepUntil([panel] { return panel->IsOpen() && panel->GetWalkingCount() == 0; }, 300,
                                  "the intro"));
            Step();
            panel->SetFirstFightRigged(true);

            // Each frame of game time with the output the mixer made meanwhile.
            std::vector<double> heard;
            panel->DefaultAction();
            for (int f = 0; f < 1500 && dialogs->IsOpen(); ++f)
            {
                const std::vector<float> out = OutputOverAFrame(system, rate, [this] { Step(); });
                for (size_t i = 0; i < out.size(); i += static_cast<size_t>(channels))
                    heard.push_back(out[i]);
            }
            ASSERT_FALSE(dialogs->IsOpen()) << "the fight did not end";

            // Per 20 ms window, the amplitude of each tone (a Goertzel power
            // of p is an amplitude of 2 sqrt(p) / window). 20 Hz apart, the
            // two rolls' tones leak into each other's filter by about 0.75 in
            // a window: a window is named by the one that is clearly stronger.
            const double tick = 200.0 + 20.0 * 37, end = 200.0 + 20.0 * 36;
            const size_t window = static_cast<size_t>(rate * 0.02);
            std::vector<size_t> ticks, ends, hits;
            for (size_t at = 0; at + window <= heard.size(); at += window)
            {
                const std::vector<double> part(heard.begin() + static_cast<std::ptrdiff_t>(at),
                                               heard.begin() + static_cast<std::ptrdiff_t>(at + window));
                const auto amplitude = [&](double hertz)
                { return 2.0 * std::sqrt(Power(part, hertz, rate)) / static_cast<double>(window); };
                const double t = amplitude(tick), e = amplitude(end);
                double h = 0.0;
                for (int n = 0; n < gamedata::kHitClipCount; ++n)
                    h = std::max(h, amplitude(1500.0 + 150.0 * n));
                const size_t index = at / window;
                if (t > 0.05 && t > 1.15 * e)
                    ticks.push_back(index);
                if (e > 0.05 && e > 1.15 * t)
                    ends.push_back(index);
                if (h > 0.1)
                    hits.push_back(index);
            }
            ASSERT_FALSE(ticks.empty()) << "no tick heard";
            ASSERT_FALSE(ends.empty()) << "no end of the roll heard";
            ASSERT_FALSE(hits.empty()) << "no hit clip heard";
            // A second of ticks, then the roll's end outlasts them; the hit
            // clip comes after the last tick.
            EXPECT_GE(ticks.back() - ticks.front(), 40u);
            EXPECT_LT(ticks.back(), ends.front());
            EXPECT_LT(ticks.back(), hits.front());
            Finish();
        },
        [this] { TearDown(); });
}

// With the camera far to one side, a tone played on each audio source of
// the game scene (and on the sound player, which came from the title) is
// heard alike on both sides of the output. The scene has no listener, so
// the mixer hears from the origin, where the sound player and both music
// sources stand; the panels' sources sit on the dialogs canvas, which moves
// with the camera, so a 3D source there is panned off to the camera's side.
TEST_F(GamePlay, EverySourceIsHeardAlikeOnBothSidesWhereverTheCameraStands)
{
    ExpectInFreshProcess(
        [this]
        {
            kvgame::MainGameController* controller = EnterGameScene();
            ASSERT_NE(controller, nullptr);
            FMOD::System* system = GetAudioManager().GetFMODSystem();
            ASSERT_NE(system, nullptr);
            int rate = 0, channels = 0;
            ASSERT_EQ(system->getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr), FMOD_OK);
            ASSERT_EQ(channels, 2);
            kvapi::Ref<KavelEngine::Camera> camera = KavelEngine::Camera::get_main();
            ASSERT_NE(camera, nullptr);
            KavelEngine::Vector3 aside = camera->get_transform()->get_position();
            aside.x += 300.0f;
            // Clip 10's tone, 400 Hz; the camera is put back aside every frame.
            kvgame::SoundPlayer* sounds = kvgame::SoundPlayer::GetInstance();
            ASSERT_NE(sounds, nullptr);
            KavelEngine::AudioClip* clip = sounds->clips->data()[10].object();
            const double tone = 200.0 + 20.0 * 10;
            const auto stepAside = [this, &camera, aside]
            {
                camera->get_transform()->set_position(aside);
                Step();
            };
            for (int f = 0; f < 3; ++f)
                stepAside();

            // Every object the data gives an audio source; a panel that is
            // hidden until it shows is shown for its tone.
            const gamedata::GameContent content = gamedata::MakeGameContent(false);
            std::vector<std::string> owners;
            for (const gamedata::ContentScene& scene : content.scenes)
                for (const gamedata::ContentObject& object : scene.objects)
                    if (object.audioSource)
                        owners.push_back(object.name);
            for (const char* expected : {gamedata::kFightPanelObject, names::kMarriagePanelObject, names::kSoundPlayer})
                EXPECT_NE(std::find(owners.begin(), owners.end(), expected), owners.end()) << expected;
            for (const std::string& name : owners)
            {
                GameObject* owner = FindLiveGameObject(name);
                ASSERT_NE(owner, nullptr) << name;
                std::vector<GameObject*> shown;
                for (Transform* t = owner->QueryTransform(); t != nullptr; t = t->GetParent())
                    if (!t->GetGameObject().IsSelfActive())
                    {
                        t->GetGameObject().Activate();
                        shown.push_back(&t->GetGameObject());
                    }
                stepAside();
                KavelEngine::AudioSource* source = nullptr;
                srt::Array<kvapi::Ref<KavelEngine::AudioSource>>* found =
                    KavelEngine::Object::FindObjectsOfType<KavelEngine::AudioSource>();
                for (intptr_t s = 0; found != nullptr && s < found->Length(); ++s)
                    if (srt::StringToUTF8(found->data()[s]->get_gameObject()->get_name()) == name)
                        source = found->data()[s].object();
                ASSERT_NE(source, nullptr) << name;
                source->set_volume(1.0f);
                const std::vector<float> out = OutputOver(
                    system, static_cast<unsigned long long>(rate) * 3 / 10, stepAside,
                    [&] { source->PlayOneShot(clip, 1.0f); });
                double side[2] = {0.0, 0.0};
                for (int c = 0; c < 2; ++c)
                {
                    std::vector<double> samples;
                    for (size_t i = static_cast<size_t>(c); i < out.size(); i += 2)
                        samples.push_back(out[i]);
                    side[c] = std::sqrt(Power(samples, tone, rate));
                }
                EXPECT_GT(side[0] + side[1], 0.0) << name << " is not heard";
                EXPECT_NEAR(side[0] / std::max(side[1], 1e-9), 1.0, 0.1) << name << ": left " << side[0]
                                                                          << ", right " << side[1];
                // The tone dies away before the next source plays.
                for (int f = 0; f < 20; ++f)
                    stepAside();
                for (auto it = shown.rbegin(); it != shown.rend(); ++it)
                    (*it)->Deactivate(kNormalDeactivate);
            }
            Finish();
        },
        [this] { TearDown(); });
}

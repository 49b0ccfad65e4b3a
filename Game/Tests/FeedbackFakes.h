#pragma once

// Recording fakes of the engine members the game's feedback classes call
// (sprite renderers' colour and sorting, the audio source, float random
// draws), on top of the shared game test engine.
#include "Game/Tests/GameTestEngine.h"
#include "ScriptAPI/Audio/Audio.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace game_test
{
// One part of a sprite group: what its renderer holds.
struct FakeSpritePart
{
    KavelEngine::Color color{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t sortingOrder = 0;
    srt::Object* sharedMaterial = nullptr;
    int32_t sortingLayerID = 0;
    srt::String* sortingLayerName = nullptr;
};

// One PlayOneShot, with the source's volume and pitch at the time.
struct FakeShot
{
    srt::Object* clip;
    float volume;
    float pitch;
    float volumeScale;
};

struct FeedbackEngine
{
    KavelEngine::AudioSource* audioSource = nullptr; // what GetComponent<AudioSource> answers
    std::vector<std::string> componentsAsked;
    float volume = 1.0f;
    float pitch = 1.0f;
    std::vector<FakeShot> shots;
    std::deque<float> floatDraws; // Random.Range(float, float), in order (then min)
    std::vector<std::pair<float, float>> floatRanges;
    std::vector<srt::Object*> routines;             // MonoBehaviour.StartCoroutine
    std::vector<srt::Object*> handles;              // what each start answered
    std::vector<const void*> underInactiveParent;   // game objects never active in the hierarchy
    // Component.GetComponent(type name) of one component; others answer the audio source.
    std::map<std::pair<const void*, std::string>, KavelEngine::Component*> named;
    std::vector<srt::Object*> stopped;              // the coroutine handles stopped
    std::map<const void*, KavelEngine::Rect> rects; // rect transforms' rects
    // Cameras' screen corners in the world: viewport (0, 0) and (1, 1).
    std::map<const void*, std::pair<KavelEngine::Vector3, KavelEngine::Vector3>> screens;
};
extern FeedbackEngine g_Feedback;

// StartGameTestEngine, then the feedback fakes (registered once), reset.
bool StartFeedbackTestEngine();

// A sprite renderer on a part.
KavelEngine::SpriteRenderer* NewSpriteRenderer(FakeSpritePart& part);
FakeSpritePart& PartOf(KavelEngine::SpriteRenderer* renderer);
// A text asset whose text is `text` (kept alive by the caller).
KavelEngine::Object* NewTextAsset(const std::string& text);
} // namespace game_test

#pragma once

#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Rendering/Renderer.h"

namespace kvgame
{
struct CharacterMover;

// The arrows around the player that show where it may step: arrow d for
// direction d (0 the centre marker), and a sixth that the arrows only fade.
struct DirectionArrows : KavelEngine::MonoBehaviour
{
    KV_CLASS(DirectionArrows);
    static constexpr int32_t kArrowCount = 6;
    static constexpr float kFadeSeconds = 0.15f;
    CharacterMover* mover;
    KavelEngine::Ref<KavelEngine::SpriteRenderer> arrow0;
    KavelEngine::Ref<KavelEngine::SpriteRenderer> arrow1;
    KavelEngine::Ref<KavelEngine::SpriteRenderer> arrow2;
    KavelEngine::Ref<KavelEngine::SpriteRenderer> arrow3;
    KavelEngine::Ref<KavelEngine::SpriteRenderer> arrow4;
    KavelEngine::Ref<KavelEngine::SpriteRenderer> arrow5;
    KavelEngine::Coroutine* fade;

    void Awake();
    void Refresh();
    void Fade(bool show);
    srt::Enumerator FadeRoutine(bool show);
    KavelEngine::Ref<KavelEngine::SpriteRenderer>& Arrow(int32_t index);
};
} // namespace kvgame

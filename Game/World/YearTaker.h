#pragma once

#include "Game/Characters/Character.h"

namespace kvgame
{
// A character whose turn takes years from the player, as many as its
// fourth stat, unless the player's bonuses protect against it.
struct YearTaker : Character
{
    KV_CLASS(YearTaker);
    KavelEngine::Component* takerAnimator; // the animator on its object
    KavelEngine::SpriteRenderer* spriteRenderer;

    void Awake_impl();
    void Initialize_impl();
    int32_t GetSortingOrder_impl();
    void SetSortingOrder_impl(int32_t order);
    void TakeTurn_impl();
    KavelEngine::GameObject* CloneVisual_impl();
    KavelEngine::SpriteRenderer* GetSpriteRenderer() { return spriteRenderer; }
    void SetSpriteRenderer(KavelEngine::SpriteRenderer* value) { spriteRenderer = value; }
    void Dismiss();
    srt::Enumerator TurnRoutine();
};
} // namespace kvgame

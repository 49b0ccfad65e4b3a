#pragma once

// Sets a scrollbar's value to 0 or moves it by a step, on events of the
// scene data; the scrollbar's own steps and clamp apply.
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/Ref.h"

namespace KavelEngine::UI
{
struct Scrollbar;
}

namespace kvgame
{
struct ScrollbarStepper : KavelEngine::MonoBehaviour
{
    KV_CLASS(ScrollbarStepper);
    KavelEngine::Ref<KavelEngine::UI::Scrollbar> scrollbar;

    void ResetValue();
    void Step(float delta);
};
} // namespace kvgame

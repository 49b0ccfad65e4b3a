#pragma once

// The two-page panel of what the family has unlocked: its fields and the
// look-up the controller makes; it shows nothing yet.
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace KavelEngine
{
struct GameObject;
}

namespace kvgame
{
struct PanelAnimator;

struct GenerationGallery : KavelEngine::MonoBehaviour
{
    KV_CLASS(GenerationGallery);
    KavelEngine::GameObject* page0Root;
    KavelEngine::GameObject* page1Root;
    KavelEngine::GameObject* tab0;
    KavelEngine::GameObject* tab1;
    int32_t page;
    KavelEngine::Component* pageLabel;
    PanelAnimator* animator;
    static inline KavelEngine::Component* defaultEntry0 = nullptr;
    static inline KavelEngine::Component* defaultEntry1 = nullptr;

    void ctor() { page = -1; }
    int32_t GetPage() { return page; }
    PanelAnimator* GetAnimator() { return animator; }
    void SetAnimator(PanelAnimator* value) { animator = value; }
};
} // namespace kvgame

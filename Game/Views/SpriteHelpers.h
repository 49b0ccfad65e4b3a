#pragma once

// Two helpers of sprites: a sorting order that follows the local height,
// and a frame index an animation drives.
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <cstdint>

namespace kvgame
{
// Lower on the screen draws in front: the order is -1000 per unit of height.
struct HeightSorter : KavelEngine::MonoBehaviour
{
    KV_CLASS(HeightSorter);
    KavelEngine::Transform* cachedTransform;
    KavelEngine::SpriteRenderer* spriteRenderer;
    int32_t baseOrder;
    float lastY;
    int32_t orderOffset;

    void ctor();
    void Awake();
    void Update();
    void Apply();
    int32_t GetBaseOrder() { return baseOrder; }
    void SetBaseOrder(int32_t value);
    int32_t GetOrderOffset() { return orderOffset; }
    void SetOrderOffset(int32_t value) { orderOffset = value; }
};

// Shows the frame the animation writes, but never while the animator blends.
struct SpriteFrameSwitcher : KavelEngine::MonoBehaviour
{
    KV_CLASS(SpriteFrameSwitcher);
    int32_t frameIndex;
    srt::Array<KavelEngine::Sprite*>* frames;
    KavelEngine::SpriteRenderer* spriteRenderer;
    KavelEngine::Component* animator;
    int32_t shownIndex;

    void Awake();
    void ShowCurrent();
    void LateUpdate();
    bool IsAnimatorInTransition();

private:
    void Show(int32_t index);
};

void RegisterSpriteHelpers(srt::ImageBuilder& image);
} // namespace kvgame

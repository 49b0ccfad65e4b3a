#pragma once

#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <cstdint>

namespace kvgame
{
// What SpriteGroup::ForEachRenderer calls with every part.
struct SpriteRendererAction : srt::MulticastDelegate
{
    KV_CLASS(SpriteRendererAction);
    void Invoke(KavelEngine::SpriteRenderer* renderer);
};

// The sprite renderers of a hierarchy behaving as one sprite: one colour,
// alpha, material, sorting layer and order, while the parts keep their tints
// relative to the group colour and their order differences.
struct SpriteGroup : KavelEngine::MonoBehaviour
{
    KV_CLASS(SpriteGroup);
    using RendererArray = srt::Array<KavelEngine::Ref<KavelEngine::SpriteRenderer>>;
    RendererArray* renderers;
    KavelEngine::Ref<KavelEngine::SpriteRenderer> firstRenderer;
    KavelEngine::Color color;
    int32_t sortingOrder;

    void ctor();
    KavelEngine::Ref<KavelEngine::SpriteRenderer> GetFirstRenderer();
    void ForEachRenderer(SpriteRendererAction* action);
    KavelEngine::Color GetColor() { return color; }
    void SetColor(float r, float g, float b, float a);
    float GetAlpha() { return color.a; }
    void SetAlpha(float a);
    KavelEngine::Ref<KavelEngine::Material> GetSharedMaterial();
    void SetSharedMaterial(KavelEngine::Material* material);
    int32_t GetSortingLayerID();
    void SetSortingLayerID(int32_t id);
    srt::String* GetSortingLayerName();
    void SetSortingLayerName(srt::String* name);
    int32_t GetSortingOrder() { return sortingOrder; }
    void SetSortingOrder(int32_t order);
    void CollectRenderers();
    void Refresh() { CollectRenderers(); }
    // The parts are collected as the group wakes, so the group acts on them
    // from the start.
    void Awake() { Refresh(); }
};
} // namespace kvgame

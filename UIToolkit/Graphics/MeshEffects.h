#pragma once

#include "UIToolkit/Core/Graphic.h"

namespace KavelEngine::UI
{
// Post-processes the vertices of the graphic on its object; the graphic
// applies it after populating its mesh.
struct BaseMeshEffect : EventSystems::UIBehaviour
{
    KV_CLASS(BaseMeshEffect);
    Ref<Graphic> m_Graphic;

    Graphic* get_graphic();
    KV_VIRTUAL(void, ModifyMeshLegacy, (Mesh * mesh), (mesh));
    KV_VIRTUAL(void, ModifyMesh, (VertexHelper * vh), (vh));
    void ModifyMeshLegacy_impl(Mesh* mesh);
    void ModifyMesh_impl(VertexHelper* vh); // abstract

    void OnEnable_impl();
    void OnDisable_impl();
    void OnDidApplyAnimationProperties_impl();

protected:
    void DirtyGraphic();
};

// One offset, tinted copy of the geometry behind it.
struct Shadow : BaseMeshEffect
{
    KV_CLASS(Shadow);
    static constexpr float kMaxEffectDistance = 600.0f;
    Color m_EffectColor;
    Vector2 m_EffectDistance;
    bool m_UseGraphicAlpha;

    void ctor();
    Color get_effectColor() { return m_EffectColor; }
    void set_effectColor(Color value);
    Vector2 get_effectDistance() { return m_EffectDistance; }
    void set_effectDistance(Vector2 value);
    bool get_useGraphicAlpha() { return m_UseGraphicAlpha; }
    void set_useGraphicAlpha(bool value);

    // Offsets [start, end) of the list by (x, y) in the effect colour and
    // appends the untouched originals.
    void ApplyShadow(srt::List<UIVertex>* verts, Color32 color, int32_t start, int32_t end, float x, float y);
    void ModifyMesh_impl(VertexHelper* vh);
};

// Four shadows, one towards each diagonal.
struct Outline : Shadow
{
    KV_CLASS(Outline);
    void ctor() { Shadow::ctor(); }
    void ModifyMesh_impl(VertexHelper* vh);
};

// Writes each vertex's position into its second texture coordinate.
struct PositionAsUV1 : BaseMeshEffect
{
    KV_CLASS(PositionAsUV1);
    void ModifyMesh_impl(VertexHelper* vh);
};
} // namespace KavelEngine::UI

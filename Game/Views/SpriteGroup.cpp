/*
 * Applies one colour, material, sorting layer and order to all sprite renderers in a hierarchy.
 * CollectRenderers fills the array that the setters walk, and it has to run again when parts are
 * added or removed. The group's own colour and sortingOrder record what was last applied, and
 * SetColor and SetSortingOrder work out each part's new value from them. The material and layer
 * getters answer for the first part alone.
 */
#include "Game/Views/SpriteGroup.h"

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Events/EventAction.h"

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::SpriteRenderer;

namespace
{
// A part's component relative to the group's: scaled by new / old. Where the
// group component is 0 the ratio is lost, so the part takes the new value
// (a group faded to alpha 0 would otherwise turn every part NaN).
float SpriteGroupRescaled(float part, float oldGroup, float newGroup)
{
    // A part at 0.4 in a group going from 0.8 to 0.4 becomes 0.2, keeping its half share.
    return oldGroup == 0.0f ? newGroup : part * newGroup / oldGroup;
}

template <class F> void SpriteGroupEachPart(SpriteGroup::RendererArray* renderers, F&& f)
{
    if (renderers == nullptr)
        return;
    for (int32_t i = 0; i < renderers->Length(); ++i)
        f(renderers->data()[i]);
}
} // namespace

void SpriteRendererAction::Invoke(SpriteRenderer* renderer)
{
    KavelEngine::EventAction<SpriteRenderer*>::InvokeAll(this, renderer);
}

void SpriteGroup::ctor()
{
    renderers = RendererArray::New(0);
    color = KavelEngine::Color{1.0f, 1.0f, 1.0f, 1.0f};
}

Ref<SpriteRenderer> SpriteGroup::GetFirstRenderer()
{
    // Cached on first use; CollectRenderers clears it so that it cannot outlast the array it came
    // from.
    if (firstRenderer == nullptr && renderers != nullptr && renderers->Length() > 0)
        firstRenderer = renderers->data()[0];
    return firstRenderer;
}

void SpriteGroup::ForEachRenderer(SpriteRendererAction* action)
{
    SpriteGroupEachPart(renderers, [action](Ref<SpriteRenderer> part) { srt::Checked(action)->Invoke(part.object()); });
}

void SpriteGroup::SetColor(float r, float g, float b, float a)
{
    const KavelEngine::Color old = color;
    SpriteGroupEachPart(renderers,
                        [&](Ref<SpriteRenderer> part)
                        {
                            KavelEngine::Color c = part->get_color();
                            c.r = SpriteGroupRescaled(c.r, old.r, r);
                            c.g = SpriteGroupRescaled(c.g, old.g, g);
                            c.b = SpriteGroupRescaled(c.b, old.b, b);
                            c.a = SpriteGroupRescaled(c.a, old.a, a);
                            part->set_color(c);
                        });
    // Stored only after the parts are done, as they are scaled from the old colour.
    color = KavelEngine::Color{r, g, b, a};
}

void SpriteGroup::SetAlpha(float a)
{
    SpriteGroupEachPart(renderers,
                        [a](Ref<SpriteRenderer> part)
                        {
                            KavelEngine::Color c = part->get_color();
                            // Set outright, not scaled as in SetColor: a part at 0.3 in a group at
                            // 0.6 becomes 0.5 here for 0.5, where SetColor would give 0.25.
                            c.a = a;
                            part->set_color(c);
                        });
    color.a = a;
}

Ref<KavelEngine::Material> SpriteGroup::GetSharedMaterial()
{
    Ref<SpriteRenderer> first = GetFirstRenderer();
    return first != nullptr ? first->get_sharedMaterial() : nullptr;
}
void SpriteGroup::SetSharedMaterial(KavelEngine::Material* material)
{
    SpriteGroupEachPart(renderers, [material](Ref<SpriteRenderer> part) { part->set_sharedMaterial(material); });
}
int32_t SpriteGroup::GetSortingLayerID()
{
    Ref<SpriteRenderer> first = GetFirstRenderer();
    return first != nullptr ? first->get_sortingLayerID() : 0;
}
void SpriteGroup::SetSortingLayerID(int32_t id)
{
    SpriteGroupEachPart(renderers, [id](Ref<SpriteRenderer> part) { part->set_sortingLayerID(id); });
}
srt::String* SpriteGroup::GetSortingLayerName()
{
    Ref<SpriteRenderer> first = GetFirstRenderer();
    return first != nullptr ? first->get_sortingLayerName() : nullptr;
}
void SpriteGroup::SetSortingLayerName(srt::String* name)
{
    SpriteGroupEachPart(renderers, [name](Ref<SpriteRenderer> part) { part->set_sortingLayerName(name); });
}

void SpriteGroup::SetSortingOrder(int32_t order)
{
    // Moving the group from 10 to 25 shifts by 15, so a part at 12 goes to 27 and the gaps between
    // parts stay.
    const int32_t shift = order - sortingOrder;
    SpriteGroupEachPart(renderers, [shift](Ref<SpriteRenderer> part)
                        { part->set_sortingOrder(part->get_sortingOrder() + shift); });
    sortingOrder = order;
}

void SpriteGroup::CollectRenderers()
{
    // True takes in renderers on inactive objects too, so parts shown later already follow the
    // group.
    renderers = GetComponentsInChildren<SpriteRenderer>(true);
    if (renderers == nullptr)
        renderers = RendererArray::New(0);
    firstRenderer = nullptr;
    // Numbers the parts afresh in array order, replacing their own orders: a group at 10 with
    // three parts gives 10, 11 and 12.
    for (int32_t i = 0; i < renderers->Length(); ++i)
        renderers->data()[i]->set_sortingOrder(sortingOrder + i);
}
} // namespace kvgame

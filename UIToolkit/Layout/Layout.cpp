/*
 * Collects layout sizes from components and runs layout rebuilds over trees of rect transforms. A
 * change enters through MarkLayoutForRebuild, which climbs to the topmost enclosing layout group
 * and registers a pooled LayoutRebuilder for it with the canvas update registry. When the Layout
 * stage calls Rebuild, sizes are gathered from the children up and applied from the parents down,
 * first for width and then for height. LayoutUtility answers size queries by weighing the layout
 * elements on one object. The rebuilder pool is shared static state, so the class constructor must
 * run before it is used.
 */
#include "UIToolkit/Layout/Layout.h"

#include "ScriptAPI/Core/Behaviour.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Math/TextFormatter.h"
#include "UIToolkit/UIToolkitRegistration.h"

#include <limits>

namespace KavelEngine::UI
{
namespace
{
// Narrows a transform to a rect transform and gives null for a missing, destroyed or plain one.
// Callers pass the result on unchecked, because the functions that receive it begin with their own
// null test.
RectTransform* LayoutAsRect(Transform* transform)
{
    if (Ref<Transform>(transform) == nullptr || !srt::ObjectIsInstanceOf(transform, srt::ClassOf<RectTransform>()))
        return nullptr;
    return static_cast<RectTransform*>(transform);
}

// This and the wrappers below give interface calls the shape of a plain function, so that
// GetLayoutProperty can take them as a Selector and the tree walks as a ComponentAction.
float LayoutMinWidthOf(srt::Object* e)
{
    return ILayoutElement::get_minWidth(e);
}
float LayoutPreferredWidthOf(srt::Object* e)
{
    return ILayoutElement::get_preferredWidth(e);
}
float LayoutFlexibleWidthOf(srt::Object* e)
{
    return ILayoutElement::get_flexibleWidth(e);
}
float LayoutMinHeightOf(srt::Object* e)
{
    return ILayoutElement::get_minHeight(e);
}
float LayoutPreferredHeightOf(srt::Object* e)
{
    return ILayoutElement::get_preferredHeight(e);
}
float LayoutFlexibleHeightOf(srt::Object* e)
{
    return ILayoutElement::get_flexibleHeight(e);
}

void LayoutCalcHorizontal(srt::Object* e)
{
    ILayoutElement::CalculateLayoutInputHorizontal(e);
}
void LayoutCalcVertical(srt::Object* e)
{
    ILayoutElement::CalculateLayoutInputVertical(e);
}
void LayoutSetHorizontal(srt::Object* e)
{
    ILayoutController::SetLayoutHorizontal(e);
}
void LayoutSetVertical(srt::Object* e)
{
    ILayoutController::SetLayoutVertical(e);
}

// Components that are not behaviours have no enabled state, so they never count as inactive here.
bool LayoutIsInactiveBehaviour(srt::Object* component)
{
    return srt::ObjectIsInstanceOf(component, srt::ClassOf<Behaviour>()) &&
           !static_cast<Behaviour*>(component)->get_isActiveAndEnabled();
}
} // namespace

void GetActiveLayoutComponents(Component* owner, const srt::Class* interfaceClass, LayoutComponentList* list)
{
    owner->GetComponents(kvapi::TypeObjectOf(interfaceClass), list);
    // Runs backwards because RemoveAt shifts later items down; a forward loop would skip the item
    // after each removal.
    for (int32_t i = list->get_Count() - 1; i >= 0; --i)
    {
        Component* component = list->get_Item(i).object();
        if (component == nullptr || LayoutIsInactiveBehaviour(component))
            list->RemoveAt(i);
    }
}

// ---- LayoutElement -----------------------------------------------------------------------------

void LayoutElement::ctor()
{
    // A negative size means no opinion, so a new element affects none of the six sizes until one
    // is set. Zero would not do: it is a real value and, at priority 1, would override a graphic's
    // size at priority 0.
    m_MinWidth = m_MinHeight = m_PreferredWidth = m_PreferredHeight = m_FlexibleWidth = m_FlexibleHeight = -1.0f;
    UIBehaviour::ctor();
}

void LayoutElement::SetDirty()
{
    // An inactive element is left out of size queries, so changing its values gives no reason to
    // rebuild.
    if (!IsActive())
        return;
    LayoutRebuilder::MarkLayoutForRebuild(get_transform().object());
}

// ---- LayoutUtility -----------------------------------------------------------------------------

float LayoutUtility::GetLayoutProperty(RectTransform* rect, Selector property, float defaultValue)
{
    srt::Object* source = nullptr;
    return GetLayoutProperty(rect, property, defaultValue, source);
}

// Also reports which component supplied the value. The source stays null when the default is
// returned, which lets a caller tell a stated size from a fallback.
float LayoutUtility::GetLayoutProperty(RectTransform* rect, Selector property, float defaultValue, srt::Object*& source)
{
    source = nullptr;
    if (Ref<RectTransform>(rect) == nullptr)
        return 0.0f;
    float result = defaultValue;
    // Starts at the lowest integer so that ordinary priorities, negative ones included, can take
    // over. An element whose priority is exactly this minimum takes the equal-priority branch
    // instead and must exceed the default to count.
    int32_t highestPriority = std::numeric_limits<int32_t>::min();
    LayoutComponentList* components = ListPool<Ref<Component>>::Get();
    rect->GetComponents(kvapi::TypeObjectOf(srt::ClassOf<ILayoutElement>()), components);
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        Component* layoutComp = components->get_Item(i).object();
        if (layoutComp == nullptr || LayoutIsInactiveBehaviour(layoutComp))
            continue;
        const int32_t priority = ILayoutElement::get_layoutPriority(layoutComp);
        // Tested before the value is read, so an element already outranked is not asked for its
        // size.
        if (priority < highestPriority)
            continue;
        const float value = property(layoutComp);
        // NaN fails this test as well as negatives: neither states a size.
        if (!(value >= 0.0f))
            continue;
        // A higher priority replaces the result even when its value is smaller: 50 at priority 1
        // beats 120 at priority 0. Only between equal priorities does the larger value win, and on
        // an exact tie the earlier component stays the source.
        if (priority > highestPriority)
        {
            result = value;
            highestPriority = priority;
            source = layoutComp;
        }
        else if (value > result)
        {
            result = value;
            source = layoutComp;
        }
    }
    ListPool<Ref<Component>>::Release(components);
    return result;
}

float LayoutUtility::GetMinWidth(RectTransform* rect)
{
    return GetLayoutProperty(rect, &LayoutMinWidthOf, 0.0f);
}
float LayoutUtility::GetPreferredWidth(RectTransform* rect)
{
    // Preferred width is never reported below the minimum: a minimum of 100 with a preferred 60
    // gives 100. The two are resolved separately and may come from different components.
    return std::max(GetLayoutProperty(rect, &LayoutMinWidthOf, 0.0f),
                    GetLayoutProperty(rect, &LayoutPreferredWidthOf, 0.0f));
}
float LayoutUtility::GetFlexibleWidth(RectTransform* rect)
{
    return GetLayoutProperty(rect, &LayoutFlexibleWidthOf, 0.0f);
}
float LayoutUtility::GetMinHeight(RectTransform* rect)
{
    return GetLayoutProperty(rect, &LayoutMinHeightOf, 0.0f);
}
float LayoutUtility::GetPreferredHeight(RectTransform* rect)
{
    return std::max(GetLayoutProperty(rect, &LayoutMinHeightOf, 0.0f),
                    GetLayoutProperty(rect, &LayoutPreferredHeightOf, 0.0f));
}
float LayoutUtility::GetFlexibleHeight(RectTransform* rect)
{
    return GetLayoutProperty(rect, &LayoutFlexibleHeightOf, 0.0f);
}
float LayoutUtility::GetMinSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetMinWidth(rect) : GetMinHeight(rect);
}
float LayoutUtility::GetPreferredSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect);
}
float LayoutUtility::GetFlexibleSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetFlexibleWidth(rect) : GetFlexibleHeight(rect);
}

// ---- LayoutRebuilder ---------------------------------------------------------------------------

void LayoutRebuilder::StaticInitializer()
{
    const srt::Class* self = srt::ClassOf<LayoutRebuilder>();
    auto* onRelease = static_cast<EventAction<srt::Object*>*>(srt::DelegateNew(
        srt::ClassOf<EventAction<srt::Object*>>(), nullptr, srt::ClassGetMethodByName(self, "ClearRebuilder", 1)));
    auto* pool = kvapi::NewObject<ObjectPool<LayoutRebuilder*>>();
    pool->ctor(nullptr, onRelease);
    s_Rebuilders = pool;
    RectTransform::add_reapplyDrivenProperties(static_cast<RectTransform::DrivenPropertiesHandler*>(
        srt::DelegateNew(srt::ClassOf<RectTransform::DrivenPropertiesHandler>(), nullptr,
                         srt::ClassGetMethodByName(self, "ReapplyDrivenProperties", 1))));
}

// Runs when a rebuilder returns to the pool. Dropping the transform keeps an idle rebuilder from
// holding on to a root it no longer serves.
void LayoutRebuilder::ClearRebuilder(srt::Object* rebuilder)
{
    auto* self = static_cast<LayoutRebuilder*>(srt::Checked(rebuilder));
    self->m_ToRebuild = nullptr;
    self->m_CachedHashFromTransform = 0;
}

void LayoutRebuilder::ReapplyDrivenProperties(RectTransform* driven)
{
    MarkLayoutForRebuild(driven);
}

int32_t LayoutRebuilder::ObjectPoolCountInactive()
{
    // The pool pointer is null until StaticInitializer has run, so the class constructor is
    // triggered before the first access.
    kvapi::RunClassConstructor<LayoutRebuilder>();
    return s_Rebuilders->get_countInactive();
}

void LayoutRebuilder::Initialize(RectTransform* controller)
{
    m_ToRebuild = controller;
    // The hash is stored rather than computed on demand, so the rebuilder's identity stays the
    // same while it is queued, even if the transform is destroyed meanwhile.
    m_CachedHashFromTransform = srt::ObjectGetHashCode(controller);
}

// Only another rebuilder can be equal: an unrelated element whose hash
// happens to match must not stand in for this root's rebuild.
bool LayoutRebuilder::Equals_impl(srt::Object* obj)
{
    return obj != nullptr && srt::ObjectIsInstanceOf(obj, srt::ClassOf<LayoutRebuilder>()) &&
           srt::ObjectGetHashCode(obj) == GetHashCode_impl();
}

srt::String* LayoutRebuilder::ToString_impl()
{
    srt::Object* root = m_ToRebuild.object();
    return kvapi::FormatValues("(Layout Rebuilder for) {0}", {root});
}

void LayoutRebuilder::Rebuild(CanvasUpdateStage executing)
{
    // Other canvas stages are ignored, so the four passes run only in the Layout stage.
    if (executing != CanvasUpdateStage::Layout)
        return;
    RectTransform* root = m_ToRebuild.object();
    // The order matters: widths are applied before vertical inputs are calculated, so an element
    // whose height depends on its width, such as wrapped text, can measure itself at the final
    // width. Within an axis, sizes must be gathered before controllers use them.
    PerformLayoutCalculation(root, &LayoutCalcHorizontal);
    PerformLayoutControl(root, &LayoutSetHorizontal);
    PerformLayoutCalculation(root, &LayoutCalcVertical);
    PerformLayoutControl(root, &LayoutSetVertical);
}

void LayoutRebuilder::LayoutComplete()
{
    kvapi::RunClassConstructor<LayoutRebuilder>();
    // The rebuilder gives itself back and is cleared by the pool's release callback, so its root
    // must not be read after this call.
    s_Rebuilders->Release(this);
}

// Children first, and only where this object takes part.
void LayoutRebuilder::PerformLayoutCalculation(RectTransform* rect, ComponentAction action)
{
    if (Ref<RectTransform>(rect) == nullptr)
        return;
    // Each level of the recursion takes its own pooled list, because this one is still needed
    // after the children have been visited.
    LayoutComponentList* components = ListPool<Ref<Component>>::Get();
    GetActiveLayoutComponents(rect, srt::ClassOf<ILayoutElement>(), components);
    // A rect without an active layout element ends the descent, so elements deeper below it are
    // not calculated in this walk.
    if (components->get_Count() > 0)
    {
        const int32_t childCount = rect->get_childCount();
        // Children go first so that a group can add up sizes its children have already calculated.
        // A child that is not a rect transform becomes null and is dropped by the test at the top.
        for (int32_t i = 0; i < childCount; ++i)
            PerformLayoutCalculation(LayoutAsRect(rect->GetChild(i).object()), action);
        for (int32_t i = 0; i < components->get_Count(); ++i)
            action(components->get_Item(i).object());
    }
    ListPool<Ref<Component>>::Release(components);
}

// Parents first; self-controllers before the groups of the same object.
void LayoutRebuilder::PerformLayoutControl(RectTransform* rect, ComponentAction action)
{
    if (Ref<RectTransform>(rect) == nullptr)
        return;
    LayoutComponentList* components = ListPool<Ref<Component>>::Get();
    GetActiveLayoutComponents(rect, srt::ClassOf<ILayoutController>(), components);
    // As in the calculation walk, a rect with no active controller ends the descent for its whole
    // subtree.
    if (components->get_Count() > 0)
    {
        const srt::Class* selfController = srt::ClassOf<ILayoutSelfController>();
        // Self-controllers settle this object's own size first, so a group on the same object
        // divides the final space among its children. Children follow last because their size may
        // be set by that group.
        for (int32_t i = 0; i < components->get_Count(); ++i)
            if (srt::ObjectIsInstanceOf(components->get_Item(i).object(), selfController))
                action(components->get_Item(i).object());
        for (int32_t i = 0; i < components->get_Count(); ++i)
            if (!srt::ObjectIsInstanceOf(components->get_Item(i).object(), selfController))
                action(components->get_Item(i).object());
        const int32_t childCount = rect->get_childCount();
        for (int32_t i = 0; i < childCount; ++i)
            PerformLayoutControl(LayoutAsRect(rect->GetChild(i).object()), action);
    }
    ListPool<Ref<Component>>::Release(components);
}

bool LayoutRebuilder::ValidController(RectTransform* layoutRoot, LayoutComponentList* comps)
{
    if (Ref<RectTransform>(layoutRoot) == nullptr)
        return false;
    GetActiveLayoutComponents(layoutRoot, srt::ClassOf<ILayoutController>(), comps);
    return comps->get_Count() > 0;
}

bool LayoutRebuilder::ValidLayoutGroup(RectTransform* parent, LayoutComponentList* comps)
{
    if (Ref<RectTransform>(parent) == nullptr)
        return false;
    GetActiveLayoutComponents(parent, srt::ClassOf<ILayoutGroup>(), comps);
    return comps->get_Count() > 0;
}

void LayoutRebuilder::MarkLayoutForRebuild(Transform* rect)
{
    MarkLayoutForRebuild(LayoutAsRect(rect));
}

// Finds the root from which a rebuild must start. If A sits in group B, B in group C, and C under
// a plain parent, a change to A marks C, since a new size for A can alter both groups.
void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect)
{
    if (Ref<RectTransform>(rect) == nullptr)
        return;
    LayoutComponentList* comps = ListPool<Ref<Component>>::Get();
    RectTransform* layoutRoot = rect;
    for (;;)
    {
        RectTransform* parent = LayoutAsRect(layoutRoot->get_parent().object());
        // The climb ends at the first parent without an active layout group. Groups above such a
        // gap are not reached, even if they exist.
        if (!ValidLayoutGroup(parent, comps))
            break;
        layoutRoot = parent;
    }
    // If the climb moved, the new root is known to have a group. Otherwise the rect itself must
    // have an active controller; with neither, there is nothing to lay out and no rebuild is
    // queued.
    const bool marks = layoutRoot != rect || ValidController(layoutRoot, comps);
    ListPool<Ref<Component>>::Release(comps);
    if (marks)
        MarkLayoutRootForRebuild(layoutRoot);
}

void LayoutRebuilder::MarkLayoutRootForRebuild(RectTransform* controller)
{
    if (Ref<RectTransform>(controller) == nullptr)
        return;
    kvapi::RunClassConstructor<LayoutRebuilder>();
    LayoutRebuilder* rebuilder = s_Rebuilders->Get();
    // The pool is created without a callback for taking items, and released rebuilders are blank,
    // so the root and hash must be set before the registry compares this one with others.
    rebuilder->Initialize(controller);
    // A rebuilder that was not accepted goes back to the pool at once, since it will not be queued
    // to complete later.
    if (!CanvasUpdateRegistry::TryRegisterForLayoutRebuild(rebuilder))
        s_Rebuilders->Release(rebuilder);
}

// Rebuilds within the call and bypasses the registry. It starts at exactly the given root, without
// climbing to enclosing groups as MarkLayoutForRebuild does.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* layoutRoot)
{
    kvapi::RunClassConstructor<LayoutRebuilder>();
    LayoutRebuilder* rebuilder = s_Rebuilders->Get();
    rebuilder->Initialize(layoutRoot);
    rebuilder->Rebuild(CanvasUpdateStage::Layout);
    s_Rebuilders->Release(rebuilder);
}

// ---- Registration ------------------------------------------------------------------------------

void ILayoutElement::RegisterClass(srt::ClassBuilder<ILayoutElement>& c)
{
    c.abstract_method<void()>("CalculateLayoutInputHorizontal");
    c.abstract_method<void()>("CalculateLayoutInputVertical");
    c.abstract_method<float()>("get_minWidth");
    c.abstract_method<float()>("get_preferredWidth");
    c.abstract_method<float()>("get_flexibleWidth");
    c.abstract_method<float()>("get_minHeight");
    c.abstract_method<float()>("get_preferredHeight");
    c.abstract_method<float()>("get_flexibleHeight");
    c.abstract_method<int32_t()>("get_layoutPriority");
}

void ILayoutController::RegisterClass(srt::ClassBuilder<ILayoutController>& c)
{
    c.abstract_method<void()>("SetLayoutHorizontal");
    c.abstract_method<void()>("SetLayoutVertical");
}

void ILayoutGroup::RegisterClass(srt::ClassBuilder<ILayoutGroup>& c)
{
    // Groups count as controllers, so the control walk finds them with a single query for
    // ILayoutController; the same holds for self-controllers below.
    c.implements<ILayoutController>();
}

void ILayoutSelfController::RegisterClass(srt::ClassBuilder<ILayoutSelfController>& c)
{
    c.implements<ILayoutController>();
}

void ILayoutIgnorer::RegisterClass(srt::ClassBuilder<ILayoutIgnorer>& c)
{
    c.abstract_method<bool()>("get_ignoreLayout");
}

void LayoutElement::RegisterClass(srt::ClassBuilder<LayoutElement>& c)
{
    c.extends<EventSystems::UIBehaviour>().implements<ILayoutElement>().implements<ILayoutIgnorer>();
    c.field<&LayoutElement::m_IgnoreLayout>("m_IgnoreLayout", srt::Private).attribute<SerializeField>();
    c.field<&LayoutElement::m_MinWidth>("m_MinWidth", srt::Private).attribute<SerializeField>();
    c.field<&LayoutElement::m_MinHeight>("m_MinHeight", srt::Private).attribute<SerializeField>();
    c.field<&LayoutElement::m_PreferredWidth>("m_PreferredWidth", srt::Private).attribute<SerializeField>();
    c.field<&LayoutElement::m_PreferredHeight>("m_PreferredHeight", srt::Private).attribute<SerializeField>();
    c.field<&LayoutElement::m_FlexibleWidth>("m_FlexibleWidth", srt::Private).attribute<SerializeField>();
    c.field<&LayoutElement::m_FlexibleHeight>("m_FlexibleHeight", srt::Private).attribute<SerializeField>();
    c.constructor<&LayoutElement::ctor>(srt::Family);
    c.method<&LayoutElement::get_ignoreLayout>("get_ignoreLayout");
    c.method<&LayoutElement::set_ignoreLayout>("set_ignoreLayout");
    c.method<&LayoutElement::get_minWidth>("get_minWidth");
    c.method<&LayoutElement::set_minWidth>("set_minWidth");
    c.method<&LayoutElement::get_minHeight>("get_minHeight");
    c.method<&LayoutElement::set_minHeight>("set_minHeight");
    c.method<&LayoutElement::get_preferredWidth>("get_preferredWidth");
    c.method<&LayoutElement::set_preferredWidth>("set_preferredWidth");
    c.method<&LayoutElement::get_preferredHeight>("get_preferredHeight");
    c.method<&LayoutElement::set_preferredHeight>("set_preferredHeight");
    c.method<&LayoutElement::get_flexibleWidth>("get_flexibleWidth");
    c.method<&LayoutElement::set_flexibleWidth>("set_flexibleWidth");
    c.method<&LayoutElement::get_flexibleHeight>("get_flexibleHeight");
    c.method<&LayoutElement::set_flexibleHeight>("set_flexibleHeight");
    c.method<&LayoutElement::get_layoutPriority>("get_layoutPriority");
    c.method<&LayoutElement::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal");
    c.method<&LayoutElement::CalculateLayoutInputVertical>("CalculateLayoutInputVertical");
    c.virtual_method<&LayoutElement::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&LayoutElement::OnDisable_impl>("OnDisable", srt::Family);
    c.virtual_method<&LayoutElement::OnBeforeTransformParentChanged_impl>("OnBeforeTransformParentChanged",
                                                                          srt::Family);
    c.virtual_method<&LayoutElement::OnTransformParentChanged_impl>("OnTransformParentChanged", srt::Family);
    c.virtual_method<&LayoutElement::OnDidApplyAnimationProperties_impl>("OnDidApplyAnimationProperties", srt::Family);
    c.method<&LayoutElement::SetDirty>("SetDirty", srt::Family);
}

void LayoutUtility::RegisterClass(srt::ClassBuilder<LayoutUtility>& c)
{
    // Abstract and sealed together make a static class on the script side: it can be neither
    // created nor derived from.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&LayoutUtility::GetMinSize>("GetMinSize");
    c.method<&LayoutUtility::GetPreferredSize>("GetPreferredSize");
    c.method<&LayoutUtility::GetFlexibleSize>("GetFlexibleSize");
    c.method<&LayoutUtility::GetMinWidth>("GetMinWidth");
    c.method<&LayoutUtility::GetPreferredWidth>("GetPreferredWidth");
    c.method<&LayoutUtility::GetFlexibleWidth>("GetFlexibleWidth");
    c.method<&LayoutUtility::GetMinHeight>("GetMinHeight");
    c.method<&LayoutUtility::GetPreferredHeight>("GetPreferredHeight");
    c.method<&LayoutUtility::GetFlexibleHeight>("GetFlexibleHeight");
}

void LayoutRebuilder::RegisterClass(srt::ClassBuilder<LayoutRebuilder>& c)
{
    // This interface is what lets the canvas update registry hold a rebuilder and call its Rebuild
    // and LayoutComplete.
    c.implements<ICanvasElement>();
    c.field<&LayoutRebuilder::m_ToRebuild>("m_ToRebuild", srt::Private);
    c.field<&LayoutRebuilder::m_CachedHashFromTransform>("m_CachedHashFromTransform", srt::Private);
    c.static_field<&LayoutRebuilder::s_Rebuilders>("s_Rebuilders", srt::Private);
    c.constructor<&LayoutRebuilder::ctor>();
    // This method and the next are private to scripts but must stay registered, because
    // StaticInitializer looks them up by name.
    c.method<&LayoutRebuilder::ClearRebuilder>("ClearRebuilder", srt::Private);
    c.method<&LayoutRebuilder::ReapplyDrivenProperties>("ReapplyDrivenProperties", srt::Private);
    c.method<&LayoutRebuilder::GetTransform>("GetTransform");
    c.method<&LayoutRebuilder::IsDestroyed>("IsDestroyed");
    c.method<&LayoutRebuilder::Rebuild>("Rebuild");
    c.method<&LayoutRebuilder::LayoutComplete>("LayoutComplete");
    c.method<&LayoutRebuilder::GraphicUpdateComplete>("GraphicUpdateComplete");
    c.virtual_method<&LayoutRebuilder::Equals_impl>("Equals");
    c.virtual_method<&LayoutRebuilder::GetHashCode_impl>("GetHashCode");
    c.virtual_method<&LayoutRebuilder::ToString_impl>("ToString");
    // The cast picks the rect transform overload. The overload taking a plain transform is for C++
    // callers and is not registered.
    c.method<static_cast<void (*)(RectTransform*)>(&LayoutRebuilder::MarkLayoutForRebuild)>("MarkLayoutForRebuild");
    c.method<&LayoutRebuilder::ForceRebuildLayoutImmediate>("ForceRebuildLayoutImmediate");
}
} // namespace KavelEngine::UI

namespace kvui
{
void RegisterLayoutTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine::UI;
    image.add<ILayoutElement>("KavelEngine.UI", "ILayoutElement");
    image.add<ILayoutController>("KavelEngine.UI", "ILayoutController");
    image.add<ILayoutGroup>("KavelEngine.UI", "ILayoutGroup");
    image.add<ILayoutSelfController>("KavelEngine.UI", "ILayoutSelfController");
    image.add<ILayoutIgnorer>("KavelEngine.UI", "ILayoutIgnorer");
    image.add<LayoutElement>("KavelEngine.UI", "LayoutElement");
    image.add<LayoutUtility>("KavelEngine.UI", "LayoutUtility");
    image.add<LayoutRebuilder>("KavelEngine.UI", "LayoutRebuilder");
    // StaticInitializer creates this exact pool type, so its generic instance is registered
    // together with the class.
    image.add_generic<ObjectPool<LayoutRebuilder*>>();
}
} // namespace kvui

/*
 * Collects UI elements in a layout queue and a graphic queue, neither of which takes an element
 * twice, and works both off when the canvases are about to render. PerformUpdate drops null and
 * destroyed entries, rebuilds the layout queue stage by stage, runs the clippers and then rebuilds
 * the graphic queue. A flag per pass marks it as running; while it is set, removals from that
 * queue are refused with a logged error, and so are additions to the graphic queue. Both
 * registries are singletons made on first use.
 */
#include "UIToolkit/Core/CanvasUpdateRegistry.h"

#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Events/ListenerEvent.h"
#include "ScriptAPI/Math/TextFormatter.h"
#include "ScriptAPI/UI/Canvas.h"

namespace KavelEngine::UI
{
namespace
{
// An engine-object element is the context of its message.
KavelEngine::Object* RegistryLogContext(srt::Object* element)
{
    // The type test has to come first: an element may be a plain script object, for which the cast
    // would be invalid. Such an element gives a message without a context.
    return ListenerCallBase::IsEngineObject(element) ? static_cast<KavelEngine::Object*>(element) : nullptr;
}

void RegistryLogError(const char* format, srt::Object* element)
{
    Debug::LogError(kvapi::FormatValues(format, {element}), RegistryLogContext(element));
}

constexpr const char* kRegistryUnregisterRefused =
    "Trying to remove {0} from the rebuild list while a rebuild loop is running. This is not supported.";
} // namespace

// ---- ClipperRegistry ------------------------------------------------------------------------

void ClipperRegistry::ctor()
{
    m_Clippers = kvapi::NewObject<ElementSet>();
    m_Clippers->ctor();
}

ClipperRegistry* ClipperRegistry::get_instance()
{
    if (s_Instance == nullptr)
    {
        auto* instance = kvapi::NewObject<ClipperRegistry>();
        instance->ctor();
        // Published only after the constructor has run, so a failing constructor leaves no
        // half-made registry behind and the next call tries again.
        s_Instance = instance;
    }
    return s_Instance;
}

void ClipperRegistry::RunClippers()
{
    // The count is read at every step, so a clipper registered by another one's PerformClipping
    // still runs in this round.
    for (int32_t i = 0; i < m_Clippers->get_Count(); ++i)
        IClipper::PerformClipping(m_Clippers->get_Item(i));
}

void ClipperRegistry::Register(srt::Object* clipper)
{
    if (clipper == nullptr)
        return;
    // Registering the same clipper again adds no second entry, so it clips once per run and one
    // Unregister is enough.
    get_instance()->m_Clippers->AddUnique(clipper);
}

void ClipperRegistry::Unregister(srt::Object* clipper)
{
    // Goes through get_instance, so an unregister that comes before any register makes an empty
    // registry first.
    get_instance()->m_Clippers->Remove(clipper);
}

// ---- CanvasUpdateRegistry ---------------------------------------------------------------------

void CanvasUpdateRegistry::ctor()
{
    m_LayoutRebuildQueue = kvapi::NewObject<ElementSet>();
    m_LayoutRebuildQueue->ctor();
    m_GraphicRebuildQueue = kvapi::NewObject<ElementSet>();
    m_GraphicRebuildQueue->ctor();
    // Finds the handler by its registered name and its parameter count of 0. The string has to
    // change together with the one in RegisterClass.
    const srt::Method* perform = srt::ClassGetMethodByName(srt::ClassOf<CanvasUpdateRegistry>(), "PerformUpdate", 0);
    Canvas::add_willRenderCanvases(static_cast<Canvas::WillRenderHandler*>(
        srt::DelegateNew(srt::ClassOf<Canvas::WillRenderHandler>(), this, perform)));
}

CanvasUpdateRegistry* CanvasUpdateRegistry::get_instance()
{
    if (s_Instance == nullptr)
    {
        auto* instance = kvapi::NewObject<CanvasUpdateRegistry>();
        s_Instance = instance; // before the subscription, so a failing one does not subscribe twice
        instance->ctor();
    }
    return s_Instance;
}

// Unlike the graphic variant this is allowed while its own pass runs. An element added then takes
// part from the current stage on, but the sort by depth is already over and does not place it.
bool CanvasUpdateRegistry::TryRegisterForLayoutRebuild(srt::Object* element)
{
    return get_instance()->m_LayoutRebuildQueue->AddUnique(srt::Checked(element));
}

void CanvasUpdateRegistry::RegisterForLayoutRebuild(srt::Object* element)
{
    TryRegisterForLayoutRebuild(element);
}

bool CanvasUpdateRegistry::TryRegisterForGraphicRebuild(srt::Object* element)
{
    CanvasUpdateRegistry* self = get_instance();
    // Refused rather than deferred: the element is not queued at all, and false tells the caller
    // so.
    if (self->m_PerformingGraphicUpdate)
    {
        RegistryLogError("Trying to add {0} for graphic rebuild while a graphic rebuild loop is running. This is "
                         "not supported.",
                         element);
        return false;
    }
    return self->m_GraphicRebuildQueue->AddUnique(srt::Checked(element));
}

// Drops the result, so a refusal during the graphic pass shows up only in the log.
void CanvasUpdateRegistry::RegisterForGraphicRebuild(srt::Object* element)
{
    TryRegisterForGraphicRebuild(element);
}

// Each half checks its own flag. During a layout pass the layout removal is refused, while the
// graphic removal still goes through.
void CanvasUpdateRegistry::UnregisterFromRebuild(srt::Object* element)
{
    CanvasUpdateRegistry* self = get_instance();
    self->UnregisterFromLayout(element);
    self->UnregisterFromGraphics(element);
}

// The element is told it left the queue whether or not it was queued.
void CanvasUpdateRegistry::UnregisterFromLayout(srt::Object* element)
{
    // RebuildQueue is walking this queue by index. A swap-removal would move another entry into a
    // place the loop may have passed already, and that element would miss a stage.
    if (m_PerformingLayoutUpdate)
    {
        RegistryLogError(kRegistryUnregisterRefused, element);
        return;
    }
    ICanvasElement::LayoutComplete(srt::Checked(element));
    m_LayoutRebuildQueue->Remove(element);
}

void CanvasUpdateRegistry::UnregisterFromGraphics(srt::Object* element)
{
    if (m_PerformingGraphicUpdate)
    {
        RegistryLogError(kRegistryUnregisterRefused, element);
        return;
    }
    ICanvasElement::GraphicUpdateComplete(srt::Checked(element));
    m_GraphicRebuildQueue->Remove(element);
}

bool CanvasUpdateRegistry::IsRebuildingLayout()
{
    return get_instance()->m_PerformingLayoutUpdate;
}

bool CanvasUpdateRegistry::IsRebuildingGraphics()
{
    return get_instance()->m_PerformingGraphicUpdate;
}

bool CanvasUpdateRegistry::ObjectValidForUpdate(srt::Object* element)
{
    if (element == nullptr)
        return false;
    if (ListenerCallBase::IsEngineObject(element))
        return static_cast<KavelEngine::Object*>(element)->m_NativePtr.value != 0;
    // A plain script object has no native side that could be destroyed, so it counts as valid.
    return true;
}

// The element's own transform is not counted: a root gives 0 and its grandchild gives 2. An
// element without a transform sorts among the roots.
int32_t CanvasUpdateRegistry::ParentCount(srt::Object* element)
{
    Ref<Transform> t = ICanvasElement::GetTransform(element);
    if (t == nullptr)
        return 0;
    int32_t count = 0;
    for (Ref<Transform> parent = t->get_parent(); parent != nullptr; parent = parent->get_parent())
        ++count;
    return count;
}

// Walks down, so the entry a swap-removal moves in was already looked at.
// A destroyed element is told it left the queue.
template <class Complete> void CleanQueueOf(ElementSet* queue, Complete complete)
{
    for (int32_t i = queue->get_Count() - 1; i >= 0; --i)
    {
        srt::Object* item = queue->get_Item(i);
        if (item == nullptr)
        {
            queue->RemoveAt(i);
            continue;
        }
        if (ICanvasElement::IsDestroyed(item))
        {
            // The entry goes before the element is told, so the completion call already sees a
            // queue without it. The local pointer keeps the element at hand for that call.
            queue->RemoveAt(i);
            complete(item);
        }
    }
}

void CanvasUpdateRegistry::CleanInvalidItems()
{
    CleanQueueOf(m_LayoutRebuildQueue, [](srt::Object* item) { ICanvasElement::LayoutComplete(item); });
    CleanQueueOf(m_GraphicRebuildQueue, [](srt::Object* item) { ICanvasElement::GraphicUpdateComplete(item); });
}

// The count is read at every step: an element queued during its stage is
// rebuilt in this stage and the later ones.
void CanvasUpdateRegistry::RebuildQueue(ElementSet* queue, CanvasUpdateStage stage)
{
    for (int32_t k = 0; k < queue->get_Count(); ++k)
    {
        srt::Object* element = queue->get_Item(k);
        // Skipped, not removed: an element destroyed after CleanInvalidItems keeps its place until
        // the queue is cleared at the end of the pass.
        if (!ObjectValidForUpdate(element))
            continue;
        // One failing element must not stop the others. If the script exception left this
        // function, PerformUpdate would end before it clears the queue and resets the flag, and
        // later removals would be refused.
        try
        {
            ICanvasElement::Rebuild(element, stage);
        }
        catch (const srt::ScriptException& e)
        {
            Debug::LogException(static_cast<srt::Exception*>(e.Get()), ICanvasElement::GetTransform(element));
        }
    }
}

void CanvasUpdateRegistry::PerformUpdate()
{
    // Has to come before the sort, which asks every entry for its transform and does not test for
    // null.
    CleanInvalidItems();

    m_PerformingLayoutUpdate = true;
    // A negative difference puts the first element ahead, so 0 ancestors come before 3 and a
    // parent is laid out before its children.
    m_LayoutRebuildQueue->Sort([](srt::Object* a, srt::Object* b) { return ParentCount(a) - ParentCount(b); });
    // The stage loop is the outer one: the whole queue passes BeforeLayout before any element gets
    // Layout.
    for (CanvasUpdateStage stage :
         {CanvasUpdateStage::BeforeLayout, CanvasUpdateStage::Layout, CanvasUpdateStage::AfterLayout})
        RebuildQueue(m_LayoutRebuildQueue, stage);
    // The flag is still set here, so an element that unregisters itself from within LayoutComplete
    // is refused; the Clear below removes it anyway.
    for (int32_t i = 0; i < m_LayoutRebuildQueue->get_Count(); ++i)
        ICanvasElement::LayoutComplete(m_LayoutRebuildQueue->get_Item(i));
    m_LayoutRebuildQueue->Clear();
    m_PerformingLayoutUpdate = false;

    // Neither flag is set at this point, so a clipper may still queue graphics, and they are
    // rebuilt in the pass below. Running after the layout lets clipping work on the new rects.
    ClipperRegistry::get_instance()->RunClippers();

    m_PerformingGraphicUpdate = true;
    // This queue is not sorted by depth; the elements are taken in the order the set holds them.
    for (CanvasUpdateStage stage : {CanvasUpdateStage::BeforeRender, CanvasUpdateStage::LateBeforeRender})
        RebuildQueue(m_GraphicRebuildQueue, stage);
    for (int32_t i = 0; i < m_GraphicRebuildQueue->get_Count(); ++i)
        ICanvasElement::GraphicUpdateComplete(m_GraphicRebuildQueue->get_Item(i));
    m_GraphicRebuildQueue->Clear();
    m_PerformingGraphicUpdate = false;
}

// ---- Registration ------------------------------------------------------------------------------

void ICanvasElement::RegisterClass(srt::ClassBuilder<ICanvasElement>& c)
{
    // An implementing class has to register these names exactly. Graphic, for example, registers
    // its IsDestroyedElement as IsDestroyed.
    c.abstract_method<void(CanvasUpdateStage)>("Rebuild");
    c.abstract_method<Transform*()>("GetTransform");
    c.abstract_method<void()>("LayoutComplete");
    c.abstract_method<void()>("GraphicUpdateComplete");
    c.abstract_method<bool()>("IsDestroyed");
}

void IClipper::RegisterClass(srt::ClassBuilder<IClipper>& c)
{
    c.abstract_method<void()>("PerformClipping");
}

void ClipperRegistry::RegisterClass(srt::ClassBuilder<ClipperRegistry>& c)
{
    c.field<&ClipperRegistry::m_Clippers>("m_Clippers", srt::Family);
    c.static_field<&ClipperRegistry::s_Instance>("s_Instance", srt::Private);
    c.method<&ClipperRegistry::get_instance>("get_instance");
    c.method<&ClipperRegistry::RunClippers>("RunClippers");
    c.method<&ClipperRegistry::Register>("Register");
    c.method<&ClipperRegistry::Unregister>("Unregister");
}

void CanvasUpdateRegistry::RegisterClass(srt::ClassBuilder<CanvasUpdateRegistry>& c)
{
    c.field<&CanvasUpdateRegistry::m_PerformingLayoutUpdate>("m_PerformingLayoutUpdate", srt::Private);
    c.field<&CanvasUpdateRegistry::m_PerformingGraphicUpdate>("m_PerformingGraphicUpdate", srt::Private);
    c.field<&CanvasUpdateRegistry::m_LayoutRebuildQueue>("m_LayoutRebuildQueue", srt::Private);
    c.field<&CanvasUpdateRegistry::m_GraphicRebuildQueue>("m_GraphicRebuildQueue", srt::Private);
    c.static_field<&CanvasUpdateRegistry::s_Instance>("s_Instance", srt::Private);
    c.method<&CanvasUpdateRegistry::get_instance>("get_instance");
    c.method<&CanvasUpdateRegistry::RegisterForLayoutRebuild>("RegisterForLayoutRebuild");
    c.method<&CanvasUpdateRegistry::TryRegisterForLayoutRebuild>("TryRegisterForLayoutRebuild");
    c.method<&CanvasUpdateRegistry::RegisterForGraphicRebuild>("RegisterForGraphicRebuild");
    c.method<&CanvasUpdateRegistry::TryRegisterForGraphicRebuild>("TryRegisterForGraphicRebuild");
    c.method<&CanvasUpdateRegistry::UnregisterFromRebuild>("UnregisterFromRebuild");
    c.method<&CanvasUpdateRegistry::IsRebuildingLayout>("IsRebuildingLayout");
    c.method<&CanvasUpdateRegistry::IsRebuildingGraphics>("IsRebuildingGraphics");
    // Registered although it is private, because the constructor builds the will-render delegate
    // from this entry.
    c.method<&CanvasUpdateRegistry::PerformUpdate>("PerformUpdate", srt::Private);
}
} // namespace KavelEngine::UI

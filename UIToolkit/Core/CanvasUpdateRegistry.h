#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/Transform.h"
#include "UIToolkit/Core/IndexedSet.h"

#include <cstdint>

namespace KavelEngine::UI
{
// The rebuild stages, in the order a run passes them.
enum class CanvasUpdateStage : int32_t
{
    BeforeLayout = 0,
    Layout = 1,
    AfterLayout = 2,
    BeforeRender = 3,
    LateBeforeRender = 4,
};

// Anything the registry can queue for a rebuild.
struct ICanvasElement : srt::Interface
{
    KV_CLASS(ICanvasElement);
    KV_INTERFACE_METHOD(Rebuild, void(CanvasUpdateStage));
    KV_INTERFACE_METHOD(GetTransform, Transform*());
    KV_INTERFACE_METHOD(LayoutComplete, void());
    KV_INTERFACE_METHOD(GraphicUpdateComplete, void());
    KV_INTERFACE_METHOD(IsDestroyed, bool());
};

struct IClipper : srt::Interface
{
    KV_CLASS(IClipper);
    KV_INTERFACE_METHOD(PerformClipping, void());
};

using ElementSet = Collections::IndexedSet<srt::Object*>;

// The clippers that recompute their clipping once per rebuild run.
struct ClipperRegistry : srt::Object
{
    KV_CLASS(ClipperRegistry);
    ElementSet* m_Clippers;

    static inline ClipperRegistry* s_Instance = nullptr;

    void ctor();
    static ClipperRegistry* get_instance();
    void RunClippers();
    static void Register(srt::Object* clipper);
    static void Unregister(srt::Object* clipper);
};

// UI elements wait here for their layout or graphic rebuild, which runs once
// per rendering inside the canvases' will-render event: the layout pass (three
// stages, nearest the root first), the clippers, then the graphic pass.
// Main thread only.
struct CanvasUpdateRegistry : srt::Object
{
    KV_CLASS(CanvasUpdateRegistry);
    bool m_PerformingLayoutUpdate;
    bool m_PerformingGraphicUpdate;
    ElementSet* m_LayoutRebuildQueue;
    ElementSet* m_GraphicRebuildQueue;

    static inline CanvasUpdateRegistry* s_Instance = nullptr;

    // The first call makes the registry and subscribes its run to the
    // canvases' will-render event.
    static CanvasUpdateRegistry* get_instance();
    void ctor();

    static void RegisterForLayoutRebuild(srt::Object* element);
    static bool TryRegisterForLayoutRebuild(srt::Object* element);
    static void RegisterForGraphicRebuild(srt::Object* element);
    static bool TryRegisterForGraphicRebuild(srt::Object* element);
    static void UnregisterFromRebuild(srt::Object* element);
    static bool IsRebuildingLayout();
    static bool IsRebuildingGraphics();

    void UnregisterFromLayout(srt::Object* element);
    void UnregisterFromGraphics(srt::Object* element);
    void CleanInvalidItems();
    void PerformUpdate();

    // Not null and, for an engine object, still alive.
    static bool ObjectValidForUpdate(srt::Object* element);
    // Ancestors of the element's transform; 0 without one.
    static int32_t ParentCount(srt::Object* element);
    static void RebuildQueue(ElementSet* queue, CanvasUpdateStage stage);
};
} // namespace KavelEngine::UI

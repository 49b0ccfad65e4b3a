/*
 * Keeps one ordered set of element instance ids, shared by the layers, and walks it for drawing
 * and for hit tests. Elements only append to a pending list; Render merges that list into the set,
 * resolves the ids to objects, sorts them by local z and draws those whose layer is in the
 * camera's culling mask. HitTest reads the set as the last render left it. InitializeClass has to
 * run first, since it creates the registry and hooks the drawing step into the camera; without a
 * registry nothing is queued, drawn or hit.
 */
#include "Runtime/UI/IMGUI/GUILayer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Misc/MemoryPool.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/UI/IMGUI/GUIElement.h"

#include <algorithm>
#include <memory>
#include <set>

KAVEL_IMPLEMENT_CLASS(GUILayer)

namespace
{
// Set nodes come from the registry's block pool; anything larger than a
// block (never a set node) from the heap.
template <class T> struct GUIElementNodeAllocator
{
    using value_type = T;
    MemoryPool* pool;

    explicit GUIElementNodeAllocator(MemoryPool* p) : pool(p) {}
    // std::set rebinds the allocator to its own node type through this conversion; carrying the
    // pool pointer over keeps the nodes in the registry's pool.
    template <class U> GUIElementNodeAllocator(const GUIElementNodeAllocator<U>& other) : pool(other.pool) {}

    T* allocate(size_t n)
    {
        if (n == 1 && sizeof(T) <= static_cast<size_t>(pool->GetBlockSize()))
            if (void* block = pool->Allocate(sizeof(T)))
                return static_cast<T*>(block);
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n)
    {
        if (n == 1 && sizeof(T) <= static_cast<size_t>(pool->GetBlockSize()))
            pool->Deallocate(p);
        else
            std::allocator<T>().deallocate(p, n);
    }
    template <class U> bool operator==(const GUIElementNodeAllocator<U>& other) const { return pool == other.pool; }
};

constexpr int32_t kGUIElementNodeBlockSize = 64;
constexpr int32_t kGUIElementPoolChunkSize = 0x8000;
// Layer 2 holds what hit tests pass through.
constexpr uint32_t kGUIHitIgnoredLayerBit = 1u << 2;

struct GUIElementRegistry
{
    struct Change
    {
        bool add;
        InstanceID element;
    };
    using ElementSet = std::set<InstanceID, std::less<InstanceID>, GUIElementNodeAllocator<InstanceID>>;

    GUIElementRegistry()
        : pool(false, "mempoolalloc", kGUIElementNodeBlockSize, kGUIElementPoolChunkSize, kMemDefault),
          elements(ElementSet(GUIElementNodeAllocator<InstanceID>(&pool)))
    {
    }

    // Changes apply in the order they were queued, so the last one for an id decides: remove 7,
    // then add 7 leaves 7 registered. Adding an id twice or erasing an absent one changes nothing.
    void ApplyChanges()
    {
        for (const Change& c : pending)
        {
            if (c.add)
                elements.insert(c.element);
            else
                elements.erase(c.element);
        }
        pending.clear();
    }

    MemoryPool pool; // before the set, which gives its nodes back to it
    ElementSet elements;
    std::vector<Change> pending;
};

std::unique_ptr<GUIElementRegistry> g_GUIElementRegistry;

// The set holds ids, not pointers, so an id may no longer resolve to an object; the class check
// has to come before the static cast.
GUIElement* ResolveGUIElement(InstanceID id)
{
    Object* object = Object::IDToPointer(id);
    return object != nullptr && object->IsDerivedFrom(GUIElement::kClassID) ? static_cast<GUIElement*>(object)
                                                                            : nullptr;
}

float GUIElementLocalZ(GUIElement& element)
{
    GameObject* gameObject = element.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

// No bit for an element without a game object: it is neither drawn nor hit.
uint32_t GUIElementLayerBit(GUIElement& element)
{
    GameObject* gameObject = element.GetGameObjectPtr();
    // Masking with 31 keeps the shift within the 32 bits: layer 5 gives 32.
    return gameObject != nullptr ? 1u << (gameObject->GetLayer() & 31u) : 0u;
}

Camera* GUILayerCamera(const GUILayer& layer)
{
    GameObject* gameObject = layer.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Camera*>(gameObject->QueryComponentExactClassID(Camera::kClassID))
                                 : nullptr;
}

// The camera's step after it has rendered: its game object's enabled layer draws.
void RenderCameraGUILayer(Camera& camera)
{
    GameObject* gameObject = camera.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    auto* layer = static_cast<GUILayer*>(gameObject->QueryComponentExactClassID(GUILayer::kClassID));
    if (layer != nullptr && layer->GetEnabled())
        layer->Render();
}
} // namespace

GUILayer::GUILayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void GUILayer::InitializeClass()
{
    g_GUIElementRegistry = std::make_unique<GUIElementRegistry>();
    // The current hooks are read, changed in one field and written back, so that those of other
    // modules survive.
    RenderModuleHooks hooks = GetRenderModuleHooks();
    hooks.renderGUILayer = &RenderCameraGUILayer;
    SetRenderModuleHooks(&hooks);
}

void GUILayer::CleanupClass()
{
    g_GUIElementRegistry.reset();
    RenderModuleHooks hooks = GetRenderModuleHooks();
    // The hook is cleared only while it is still this one; a replacement set by someone else
    // stays.
    if (hooks.renderGUILayer == &RenderCameraGUILayer)
    {
        hooks.renderGUILayer = nullptr;
        SetRenderModuleHooks(&hooks);
    }
}

void QueueGUIElementChange(bool add, InstanceID element)
{
    if (g_GUIElementRegistry != nullptr)
        g_GUIElementRegistry->pending.push_back({add, element});
}

std::vector<InstanceID> GetRegisteredGUIElements()
{
    if (g_GUIElementRegistry == nullptr)
        return {};
    return std::vector<InstanceID>(g_GUIElementRegistry->elements.begin(), g_GUIElementRegistry->elements.end());
}

void GUILayer::Render()
{
    if (g_GUIElementRegistry == nullptr)
        return;
    GUIElementRegistry& registry = *g_GUIElementRegistry;
    // Has to come before the empty test, as the pending changes may be what fills or empties the
    // set.
    registry.ApplyChanges();
    if (registry.elements.empty())
        return;

    dynamic_array<GUIElement*> elements(kMemTempAlloc);
    elements.reserve(registry.elements.size());
    for (InstanceID id : registry.elements)
        if (GUIElement* element = ResolveGUIElement(id))
            elements.push_back(element);
    // Lower z is drawn first and so ends up underneath. Elements of equal z have no fixed order
    // among themselves, because std::sort is not stable.
    std::sort(elements.begin(), elements.end(),
              [](GUIElement* a, GUIElement* b) { return GUIElementLocalZ(*a) < GUIElementLocalZ(*b); });

    Camera* camera = GUILayerCamera(*this);
    GfxDevice* device = GetGfxDevice();
    if (camera == nullptr || device == nullptr)
        return;
    const uint32_t cullingMask = camera->GetCullingMask();
    const Rectf cameraRect = camera->GetPixelRect();

    // Elements draw with sRGB conversion on write switched off; the previous setting is put back
    // afterwards for whatever the device draws next.
    const bool sRGBWrite = device->GetSRGBWrite();
    device->SetSRGBWrite(false);
    for (GUIElement* element : elements)
        if ((GUIElementLayerBit(*element) & cullingMask) != 0)
            element->RenderGUIElement(cameraRect);
    device->SetSRGBWrite(sRGBWrite);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPoint)
{
    Camera* camera = GUILayerCamera(*this);
    if (camera == nullptr || g_GUIElementRegistry == nullptr)
        return nullptr;
    const Vector3f v = camera->ScreenToViewportPoint(Vector3f(screenPoint.x, screenPoint.y, camera->GetNear()));
    // Written as a negated range test so that a NaN coordinate is rejected too. The upper edges
    // are outside, as in the element's own hit test.
    if (!(v.x >= 0.0f && v.x < 1.0f && v.y >= 0.0f && v.y < 1.0f))
        return nullptr;
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return nullptr;
    // The viewport point is scaled by the whole screen, not by the camera's rectangle: (0.5, 0.25)
    // on an 800 x 600 screen becomes (400, 150).
    const Vector2f q(static_cast<float>(screen->GetWidth()) * v.x, static_cast<float>(screen->GetHeight()) * v.y);
    const Rectf cameraRect = camera->GetPixelRect();
    const uint32_t mask = camera->GetCullingMask() & ~kGUIHitIgnoredLayerBit;

    GUIElement* hit = nullptr;
    float hitZ = 0.0f;
    for (InstanceID id : g_GUIElementRegistry->elements)
    {
        GUIElement* element = ResolveGUIElement(id);
        if (element == nullptr || (GUIElementLayerBit(*element) & mask) == 0 || !element->HitTest(q, cameraRect))
            continue;
        const float z = GUIElementLocalZ(*element);
        // The null test lets a first hit with negative z count, which a comparison with the
        // initial 0 would drop. At equal z the element met first, the one with the lower instance
        // id, stays.
        if (hit == nullptr || z > hitZ)
        {
            hit = element;
            hitZ = z;
        }
    }
    return hit;
}

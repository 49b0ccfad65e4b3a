/*
 * Keeps UI canvases in a tree, fits the root ones to the screen or a camera, and starts the
 * rebuild of their batches. A canvas without a parent, or one that overrides sorting, stands in
 * the manager's list; the others stand in their parent's nested list, and hierarchy messages move
 * them between the two. The player loop hooks drive the manager through fitting, camera placement,
 * the script event and the batch update. Properties such as scale, render mode and camera belong
 * to the root, and nested canvases read them by walking up their parents. Changes are recorded as
 * rebuild flags on the canvas.
 */
#include "Runtime/UI/Canvas.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace UI
{
namespace
{
// Lives from InitializeClass to CleanupClass and is null outside that span, which is why its users
// test it.
CanvasManager* g_CanvasManager = nullptr;
// Both functions are set from outside through the setters below; while one is null, its step is
// skipped.
CanvasBatchUpdateFunction g_BatchUpdate = nullptr;
CanvasCameraEmitFunction g_CameraEmit = nullptr;
// By id: a material destroyed meanwhile is made again, never used dangling.
PPtr<Material> g_DefaultMaterial;
PPtr<Material> g_ETC1Material;

// Belongs to the running script runtime: looked up on its start and cleared through the paired
// callback, so it is not used after the runtime is gone.
ScriptingMethodPtr g_SendWillRenderCanvases = nullptr;
bool g_ScriptCacheRegistered = false;

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
// Floors for the scale, by which the fit divides the screen size. A loaded scale is held to the
// higher one, 0.001.
constexpr float kMinimumScaleFactor = 1e-4f;
constexpr float kMinimumLoadedScaleFactor = 0.001f;
constexpr float kMinimumReferencePixelsPerUnit = 1e-4f;
constexpr int32_t kDefaultMaterialHideFlags = 61;
constexpr int32_t kDefaultSortingBucketSize = 120;
constexpr float kDefaultSortingBucketNormalizedSize = 0.1f;
// Awake modes: loaded from disk, instantiated; and those or activation.
constexpr int32_t kFitOnAwakeModes = 0x1 | 0x4;
constexpr int32_t kSortingLayerAwakeModes = 0xd;
constexpr uint32_t kCameraFieldMetaFlags = 0x800;

void BuildCanvasScriptCache()
{
    g_SendWillRenderCanvases =
        FindScriptingMethodOrReport("KavelEngine.dll", "KavelEngine", "Canvas", "SendWillRenderCanvases");
}

void ClearCanvasScriptCache()
{
    g_SendWillRenderCanvases = nullptr;
}

// Null when the canvas has no GameObject, so callers test the result.
Transform* TransformOf(const Canvas& canvas)
{
    GameObject* gameObject = canvas.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

// May be null; the callers then fall back to sorting layer 0.
TagManager* GetTagManagerIfLoaded()
{
    return static_cast<TagManager*>(GetManagerPtrFromContext(ManagerContext::kTagManager));
}

// A missing mapper or shader name falls back to the error shader, so a material is still asked for
// rather than none.
Material* MakeDefaultMaterial(const char* shaderName, const char* materialName)
{
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapper())
        shader = mapper->FindShader(shaderName);
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    Material* material = Material::CreateMaterial(shader, kDefaultMaterialHideFlags);
    if (material != nullptr)
        material->SetName(materialName);
    return material;
}

// Loop hooks: the early fit, the fit after LateUpdate, the camera placement
// and the will-render step.
void CanvasUpdateHook(int32_t)
{
    // Serves two loop slots. Passing false leaves position and rotation in camera mode to the
    // later placement hook.
    if (g_CanvasManager != nullptr)
        g_CanvasManager->UpdateCanvasRectTransforms(false);
}

void CanvasCameraPlacementHook(int32_t)
{
    if (g_CanvasManager != nullptr)
        g_CanvasManager->AlignCanvasesToCameras();
}

void CanvasWillRenderHook(int32_t)
{
    if (g_CanvasManager != nullptr)
        g_CanvasManager->WillRenderCanvases();
}

// The hand over of world-space and camera-mode canvases before rendering,
// and the overlay canvases after a display's cameras.
void CanvasWorldSpaceBatchesHook(int32_t)
{
    EmitWorldCanvases();
}

void CanvasCameraSpaceBatchesHook(int32_t)
{
    EmitCameraCanvases();
}

void CanvasOverlayHook(int32_t display)
{
    DrawOverlayCanvases(display);
}

// A camera rendered on its own has run the placement and will-render steps
// through the loop hooks; the canvases are handed to it here.
void BeforeStandaloneCameraRender(Camera& camera)
{
    if (g_CameraEmit != nullptr)
        g_CameraEmit(camera);
}

void ReleaseAllBatchData()
{
    // Searches by type rather than through the manager's list, which lacks nested canvases. Each
    // one is marked for a full rebuild, so its batches return once a device is there.
    dynamic_array<Object*> canvases(kMemTempAlloc);
    Object::FindObjectsOfType(Canvas::kClassID, canvases);
    for (Object* canvas : canvases)
        static_cast<Canvas*>(canvas)->ReleaseBatchData();
}

bool IsActiveAndEnabledCanvas(const Component* component)
{
    // A canvas being destroyed does not count, so its orphans cannot pick it as their parent
    // again. The component must be a Canvas, since it is cast without a test.
    return component != nullptr && static_cast<const Canvas*>(component)->IsActiveAndEnabled() &&
           !static_cast<const Canvas*>(component)->IsBeingDestroyedInternal();
}
} // namespace

KAVEL_IMPLEMENT_CLASS(Canvas)

CanvasManager* GetCanvasManagerPtr()
{
    return g_CanvasManager;
}

void SetCanvasBatchUpdateFunction(CanvasBatchUpdateFunction function)
{
    g_BatchUpdate = function;
}

void SetCanvasCameraEmitFunction(CanvasCameraEmitFunction function)
{
    g_CameraEmit = function;
}

Canvas::Canvas(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_RenderMode(kWorldSpace), m_RenderDataFlags(0), m_ParentCanvas(nullptr),
      m_NestedOrderIndex(-1.0f), m_ScaleFactor(1.0f), m_ReferencePixelsPerUnit(100.0f), m_PixelPerfect(false),
      m_OverridePixelPerfect(false), m_ReceivesEvents(true), m_PlaneDistance(100.0f), m_SortingLayerID(0),
      m_SortingOrder(0), m_TargetDisplay(0), m_OverrideSorting(false), m_CombinedBoundsMin(0, 0, 0),
      m_CombinedBoundsMax(0, 0, 0), m_CombinedBoundsDirty(true), m_SortingBucketNormalizedSize(0.0f),
      m_SortingLayerValue(0), m_BeingDestroyed(false), m_RenderData(this)
{
    // Stands until RefreshRootMatrix first finds a transform on the root.
    m_RootWorldToLocal.SetIdentity();
}

Canvas::~Canvas()
{
    delete m_IntermediateUsers;
}

IntermediateUsers& Canvas::GetIntermediateUsers()
{
    // Made on first use, so a canvas without intermediate renderers carries none. The canvas owns
    // it and deletes it in its destructor.
    if (m_IntermediateUsers == nullptr)
        m_IntermediateUsers = new IntermediateUsers();
    return *m_IntermediateUsers;
}

void Canvas::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &Canvas::OnTransformChanged, kMessageParamInt);
    GameObject::RegisterMessageHandler(kClassID, kOnCanvasHierarchyChanged, &Canvas::OnCanvasHierarchyChanged,
                                       kMessageParamNone);
    GetGfxDeviceCleanupCallbacks().Register(&ReleaseAllBatchData);
    if (g_CanvasManager == nullptr)
        g_CanvasManager = new CanvasManager();
    // Once per process, before the assemblies load: the method is then found
    // with the other cached handles on every start of the script runtime.
    if (!g_ScriptCacheRegistered)
    {
        RegisterScriptingClassCacheCallbacks(&BuildCanvasScriptCache, &ClearCanvasScriptCache);
        g_ScriptCacheRegistered = true;
        // With the script runtime already up, the method is looked up now instead of at the next
        // start.
        if (GetMonoManagerPtr() != nullptr)
            BuildCanvasScriptCache();
    }
}

// The pointer is set to null right after the delete, so canvases that outlive the manager skip it.
// The script cache callbacks stay registered, and g_ScriptCacheRegistered keeps a second start
// from adding them twice.
void Canvas::CleanupClass()
{
    delete g_CanvasManager;
    g_CanvasManager = nullptr;
    GetGfxDeviceCleanupCallbacks().Unregister(&ReleaseAllBatchData);
    // The materials are objects of their own, destroyed with the others.
    g_DefaultMaterial = PPtr<Material>();
    g_ETC1Material = PPtr<Material>();
}

// The call order is the stored order. Scale factor, reference pixels per unit, parent and nested
// lists are not stored; they are set or found again at run time.
template <class TransferFunction> void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(m_RenderMode);
    TRANSFER_WITH_FLAGS(m_Camera, kCameraFieldMetaFlags);
    TRANSFER(m_PlaneDistance);
    TRANSFER(m_PixelPerfect);
    TRANSFER(m_ReceivesEvents);
    TRANSFER(m_OverrideSorting);
    TRANSFER(m_OverridePixelPerfect);
    TRANSFER(m_SortingBucketNormalizedSize);
    transfer.Align();
    TRANSFER_WITH_FLAGS(m_SortingLayerID, kMetaHideInEditor);
    TRANSFER_WITH_FLAGS(m_SortingOrder, kMetaHideInEditor);
    TRANSFER_WITH_FLAGS(m_TargetDisplay, kMetaHideInEditor);
}

KAVEL_IMPLEMENT_SERIALIZE(Canvas)

void Canvas::ResetToDefaults()
{
    // Resets the stored properties only; the scale factor, the parent and the place in the lists
    // stay as they are.
    Super::ResetToDefaults();
    m_RenderMode = kWorldSpace;
    m_Camera = PPtr<Camera>();
    m_PlaneDistance = 100.0f;
    m_PixelPerfect = false;
    m_ReceivesEvents = true;
    m_OverrideSorting = false;
    m_OverridePixelPerfect = false;
    m_SortingBucketNormalizedSize = 0.0f;
    m_SortingLayerID = 0;
    m_SortingOrder = 0;
    m_TargetDisplay = 0;
}

void Canvas::SetCameraInternal(Camera* camera)
{
    m_Camera = PPtr<Camera>(camera);
}

// --- Lifecycle ------------------------------------------------------------------

void Canvas::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    // Whatever was batched before may not match the fields just loaded.
    SetRenderDataFlags(kRebuildAll);
    // The fit comes before the message, so receivers in the subtree already see the new size.
    if ((awakeMode & kFitOnAwakeModes) != 0 && IsActiveAndEnabled())
    {
        UpdateCanvasRectTransform(true);
        SendToSubtree(kOnRectTransformDimensionsChange);
    }
    // The cached value is derived from the layer id, which loading may have changed.
    if ((awakeMode & kSortingLayerAwakeModes) != 0)
        CacheSortingLayerValue();
}

// Repairs values and list membership after fields were written without their setters, as loading
// does.
void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_ScaleFactor < kMinimumLoadedScaleFactor)
        m_ScaleFactor = kMinimumLoadedScaleFactor;
    if (m_ParentCanvas != nullptr && g_CanvasManager != nullptr)
    {
        // A nested canvas belongs either in its parent's list or, when it overrides sorting, in
        // the manager's. m_OverrideSorting may have changed behind SetOverrideSorting's back, so
        // the canvas is moved to match it.
        std::vector<Canvas*>& nested = m_ParentCanvas->m_NestedCanvases;
        const bool inNested = std::find(nested.begin(), nested.end(), this) != nested.end();
        if (m_OverrideSorting && inNested)
        {
            nested.erase(std::remove(nested.begin(), nested.end(), this), nested.end());
            g_CanvasManager->AddCanvas(this);
        }
        else if (!m_OverrideSorting && !inNested)
        {
            g_CanvasManager->RemoveFromList(this);
            nested.push_back(this);
        }
    }
    // The stored sorting order may be new, and overlay canvases are listed by it.
    if (g_CanvasManager != nullptr && GetRenderMode() == kScreenSpaceOverlay)
        g_CanvasManager->SortCanvases();
    // The fit needs a RectTransform and gives up without one, so a missing one is added.
    if (GameObject* gameObject = GetGameObjectPtr())
        if (gameObject->QueryComponentDerivedFrom(RectTransform::kClassID) == nullptr)
            ::AddComponent(*gameObject, RectTransform::kClassID, nullptr, nullptr);
    SetRenderDataFlags(kRebuildAll);
}

void Canvas::CleanupBeforeDestroy()
{
    // Set first: the parent search run for the orphans below skips canvases with this mark.
    m_BeingDestroyed = true;
    CanvasRenderer::ForgetCanvas(*this);
    m_RenderData.DetachAll();
    m_RenderData.FreeBatchData();
    // The intermediate renderers made from this canvas give up its buffers.
    if (m_IntermediateUsers != nullptr)
    {
        NotifyIntermediateUsers(*m_IntermediateUsers, kIntermediateSourceDeleted);
        m_IntermediateUsers->UnlinkAll();
    }
    // A canvas destroyed while still listed leaves every list, and its nested
    // canvases find their parent anew.
    if (g_CanvasManager != nullptr)
    {
        g_CanvasManager->RemoveCanvas(this);
        // Nested canvases that override sorting are in this list, not in m_NestedCanvases, so
        // their parent pointers are cleared here before they dangle.
        for (Canvas* canvas : g_CanvasManager->m_Canvases)
            if (canvas->m_ParentCanvas == this)
                canvas->m_ParentCanvas = nullptr;
    }
    if (m_ParentCanvas != nullptr)
    {
        std::vector<Canvas*>& nested = m_ParentCanvas->m_NestedCanvases;
        nested.erase(std::remove(nested.begin(), nested.end(), this), nested.end());
        m_ParentCanvas = nullptr;
    }
    // Taken out of the member first, because the calls in the loop change the canvas lists.
    const std::vector<Canvas*> orphans = std::move(m_NestedCanvases);
    m_NestedCanvases.clear();
    for (Canvas* orphan : orphans)
    {
        // Each orphan is listed as a root, then looks for an active canvas further up. The listing
        // must come first: when the search finds none, UpdateParentCanvas sees no change and
        // returns, and the orphan stays a root.
        orphan->m_ParentCanvas = nullptr;
        if (g_CanvasManager != nullptr)
            g_CanvasManager->AddCanvas(orphan);
        orphan->UpdateParentCanvas();
    }
    Super::CleanupBeforeDestroy();
}

// Enters the list as a root first; the message then makes canvases in the subtree look for their
// parents, which moves a nested one to its parent's list. The matrix follows because it depends on
// the root found that way.
void Canvas::RegisterWithManager()
{
    if (g_CanvasManager != nullptr)
        g_CanvasManager->AddCanvas(this);
    SendToSubtree(kOnCanvasHierarchyChanged);
    RefreshRootMatrix();
    SetRenderDataFlags(kRebuildAll);
    // The parent has gained a nested canvas, so its own batches are out of date too.
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->SetRenderDataFlags(kRebuildAll);
}

// Uses the same test as LeavePlace to tell which list holds the canvas.
void Canvas::UnregisterFromManager()
{
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (g_CanvasManager != nullptr)
            g_CanvasManager->RemoveCanvas(this);
    }
    else
    {
        std::vector<Canvas*>& nested = m_ParentCanvas->m_NestedCanvases;
        nested.erase(std::remove(nested.begin(), nested.end(), this), nested.end());
    }
    SendToSubtree(kOnCanvasHierarchyChanged);
    // Cleared after the message: while the subtree reacts, MarkChainBoundsDirty can still walk
    // through this canvas to the ones above it.
    m_ParentCanvas = nullptr;
}

void Canvas::ReleaseBatchData()
{
    m_RenderData.FreeBatchData();
    // With the data gone, only a full rebuild can bring the batches back.
    SetRenderDataFlags(kRebuildAll);
}

void Canvas::SetCombinedBounds(const MinMaxAABB& bounds)
{
    m_CombinedBoundsMin = bounds.m_Min;
    m_CombinedBoundsMax = bounds.m_Max;
    // The bounds count as valid until MarkChainBoundsDirty marks them again.
    m_CombinedBoundsDirty = false;
}

bool Canvas::IsBeingDestroyedInternal() const
{
    return m_BeingDestroyed;
}

// --- Properties -----------------------------------------------------------------

Canvas* Canvas::GetRootCanvas()
{
    // Follows the parent links to the top; a canvas without a parent is its own root.
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return canvas;
}

const Canvas* Canvas::GetRootCanvas() const
{
    return const_cast<Canvas*>(this)->GetRootCanvas();
}

// Finds the nearest canvas, starting with this one, that overrides sorting, or else the root. With
// A above B above C and only B overriding, C sorts by B's values.
const Canvas* Canvas::GetSortingCanvas() const
{
    const Canvas* canvas = this;
    while (!canvas->m_OverrideSorting && canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return canvas;
}

Camera* Canvas::GetWorldCamera() const
{
    // A camera set on a nested canvas is not looked at; the root's counts for the whole tree.
    return GetRootCanvas()->m_Camera.Dereference();
}

RenderMode Canvas::GetRenderMode() const
{
    const Canvas* root = GetRootCanvas();
    // Camera mode without a living camera acts as overlay. The stored mode is kept, so camera mode
    // returns with a camera; code should ask this method rather than m_RenderMode.
    if (root->m_RenderMode == kScreenSpaceCamera && root->m_Camera.Dereference() == nullptr)
        return kScreenSpaceOverlay;
    return static_cast<RenderMode>(root->m_RenderMode);
}

float Canvas::GetScaleFactor() const
{
    return GetRootCanvas()->m_ScaleFactor;
}

void Canvas::SetScaleFactor(float scale)
{
    // std::max would let NaN through, since comparisons with it are false, and the fit divides by
    // the scale.
    if (std::isnan(scale))
        return;
    Canvas* root = GetRootCanvas();
    // Set on the root even when called on a nested canvas. A scale of 0 becomes 0.0001.
    scale = std::max(scale, kMinimumScaleFactor);
    if (scale == root->m_ScaleFactor)
        return;
    root->m_ScaleFactor = scale;
    // Fits first, so that receivers of the message read the new rectangle.
    root->UpdateCanvasRectTransform(true);
    root->SendToSubtree(kOnRectTransformDimensionsChange);
}

float Canvas::GetReferencePixelsPerUnit() const
{
    return GetRootCanvas()->m_ReferencePixelsPerUnit;
}

void Canvas::SetReferencePixelsPerUnit(float pixelsPerUnit)
{
    // NaN never compares equal, so letting it through would re-send the
    // change to the whole tree on every call.
    if (std::isnan(pixelsPerUnit))
        return;
    Canvas* root = GetRootCanvas();
    pixelsPerUnit = std::max(pixelsPerUnit, kMinimumReferencePixelsPerUnit);
    if (pixelsPerUnit == root->m_ReferencePixelsPerUnit)
        return;
    root->m_ReferencePixelsPerUnit = pixelsPerUnit;
    root->SendToSubtree(kOnRectTransformDimensionsChange);
}

bool Canvas::GetPixelPerfect() const
{
    // Walks up like GetSortingCanvas but stops at the pixel-perfect override, so the two settings
    // may come from different canvases.
    const Canvas* canvas = this;
    while (!canvas->m_OverridePixelPerfect && canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return canvas->m_PixelPerfect;
}

int32_t Canvas::GetRenderOrder() const
{
    if (g_CanvasManager == nullptr)
        return 0;
    return g_CanvasManager->GetRenderOrder(this);
}

void Canvas::SetOverrideSorting(bool overrideSorting)
{
    // A root has no parent list to move from, so the call leaves it alone.
    if (m_ParentCanvas == nullptr || overrideSorting == m_OverrideSorting)
        return;
    std::vector<Canvas*>& nested = m_ParentCanvas->m_NestedCanvases;
    // Changed before the move, because AddCanvas places an overlay canvas by GetSortingOrder,
    // which reads this canvas's own order only when the flag is set.
    m_OverrideSorting = overrideSorting;
    if (overrideSorting)
    {
        nested.erase(std::remove(nested.begin(), nested.end(), this), nested.end());
        if (g_CanvasManager != nullptr)
            g_CanvasManager->AddCanvas(this);
    }
    else
    {
        nested.push_back(this);
        if (g_CanvasManager != nullptr)
            g_CanvasManager->RemoveFromList(this);
    }
    SendToSubtree(kOnCanvasHierarchyChanged);
    RefreshRootMatrix();
    SetRenderDataFlags(kRebuildAll);
}

int32_t Canvas::GetSortingOrder() const
{
    return GetSortingCanvas()->m_SortingOrder;
}

void Canvas::SetSortingOrder(int32_t order)
{
    // Without the override the order would not be read, as GetSortingOrder asks an ancestor.
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    // Cut to 16 bits, so orders outside -32768 to 32767 wrap: 40000 becomes -25536.
    m_SortingOrder = static_cast<int16_t>(order);
    // Only overlay canvases are listed by their sorting order, so the other modes need no new
    // sort.
    if (g_CanvasManager != nullptr && GetRenderMode() == kScreenSpaceOverlay)
        g_CanvasManager->SortCanvases();
}

int32_t Canvas::GetSortingLayerID() const
{
    return GetSortingCanvas()->m_SortingLayerID;
}

void Canvas::SetSortingLayerID(int32_t id)
{
    if (GetRenderMode() == kScreenSpaceOverlay || (m_ParentCanvas != nullptr && !m_OverrideSorting))
        return;
    const TagManager* tags = GetTagManagerIfLoaded();
    // An unknown id, or no tag manager to ask, selects layer 0.
    if (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(static_cast<uint32_t>(id)))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    CacheSortingLayerValue();
}

void Canvas::CacheSortingLayerValue()
{
    const TagManager* tags = GetTagManagerIfLoaded();
    // The id names a layer while the value is what the tag manager gives for ordering, so the
    // value must be fetched again when the id changes.
    m_SortingLayerValue = static_cast<int16_t>(
        tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(m_SortingLayerID)) : 0);
}

// Takes a fraction of this rectangle's longer side, with the fraction coming from the root. A
// stored 0 means the default 0.1, so 800x600 gives 80; without a RectTransform the answer is 120.
int32_t Canvas::GetSortingBucketSize() const
{
    const Transform* transform = TransformOf(*this);
    const RectTransform* rect = AsRectTransform(const_cast<Transform*>(transform));
    if (rect == nullptr)
        return kDefaultSortingBucketSize;
    float normalized = GetRootCanvas()->m_SortingBucketNormalizedSize;
    if (normalized == 0.0f)
        normalized = kDefaultSortingBucketNormalizedSize;
    const Vector2f& size = rect->GetSizeDelta();
    // Stored sizes are not checked: a non-finite product must not overflow.
    return SaturatingTruncateToInt32(std::max(size.x, size.y) * normalized);
}

// Multiplies the group alpha between this canvas and its parent with the parent's own inherited
// alpha, up to the root: 0.5 here and 0.5 above give 0.25. When GetGroupAlpha reports a cut, the
// canvases above no longer count.
float Canvas::GetInheritedAlpha() const
{
    Transform* transform = TransformOf(*this);
    const Transform* stop = m_ParentCanvas != nullptr ? TransformOf(*m_ParentCanvas) : nullptr;
    bool cut = false;
    const float alpha = GetGroupAlpha(transform, stop, cut);
    if (cut || m_ParentCanvas == nullptr)
        return alpha;
    return alpha * m_ParentCanvas->GetInheritedAlpha();
}

Material* Canvas::GetDefaultCanvasMaterial()
{
    Material* material = g_DefaultMaterial.Dereference();
    if (material == nullptr)
        g_DefaultMaterial = material = MakeDefaultMaterial("UI/Default", "Default UI Material");
    return material;
}

Material* Canvas::GetETC1SupportedCanvasMaterial()
{
    Material* material = g_ETC1Material.Dereference();
    if (material == nullptr)
        g_ETC1Material = material = MakeDefaultMaterial("UI/DefaultETC1", "ETC1 Supported UI Material");
    return material;
}

// --- Hierarchy --------------------------------------------------------------------

void Canvas::SendToSubtree(const MessageIdentifier& message)
{
    if (Transform* transform = TransformOf(*this))
    {
        MessageData noParameter;
        transform->SendMessageToSubtree(message, noParameter);
    }
}

// The matrix is a copy of the root's, so it must be refreshed when the parent changes or the
// transform moves.
void Canvas::RefreshRootMatrix()
{
    if (Transform* transform = TransformOf(*GetRootCanvas()))
        m_RootWorldToLocal = transform->GetWorldToLocalMatrix();
}

void Canvas::MarkChainBoundsDirty(Canvas* from)
{
    // Goes all the way to the root, so no ancestor keeps bounds worked out before the change. A
    // null start does nothing.
    for (Canvas* canvas = from; canvas != nullptr; canvas = canvas->m_ParentCanvas)
        canvas->m_CombinedBoundsDirty = true;
}

// LeavePlace and EnterPlace choose the list by the same test. Code that flips m_OverrideSorting
// must therefore move the canvas itself, as SetOverrideSorting does, or it would be looked for in
// the wrong list.
void Canvas::LeavePlace(Canvas* parent)
{
    if (parent == nullptr || m_OverrideSorting)
    {
        if (g_CanvasManager != nullptr)
            g_CanvasManager->RemoveFromList(this);
        return;
    }
    std::vector<Canvas*>& nested = parent->m_NestedCanvases;
    nested.erase(std::remove(nested.begin(), nested.end(), this), nested.end());
    // The parent's other content is unchanged, so only its order is rebuilt.
    parent->SetRenderDataFlags(kRebuildOrder);
}

void Canvas::EnterPlace(Canvas* parent)
{
    if (parent == nullptr || m_OverrideSorting)
    {
        if (g_CanvasManager != nullptr)
            g_CanvasManager->AddCanvas(this);
        return;
    }
    // Does not test for duplicates; the canvas must have left its former place first.
    parent->m_NestedCanvases.push_back(this);
    parent->SetRenderDataFlags(kRebuildOrder);
}

// Looks upward for the nearest active, enabled canvas and moves this one into the list that fits
// it. The new parent may be null, which makes the canvas a root.
void Canvas::UpdateParentCanvas()
{
    Canvas* parent = nullptr;
    Transform* transform = TransformOf(*this);
    for (Transform* above = transform != nullptr ? transform->GetParent() : nullptr; above != nullptr;)
    {
        GameObject* gameObject = above->GetGameObjectPtr();
        Component* found = gameObject != nullptr ? gameObject->FindAncestorComponentOfExactClass(kClassID) : nullptr;
        if (found == nullptr)
            break;
        if (IsActiveAndEnabledCanvas(found))
        {
            parent = static_cast<Canvas*>(found);
            break;
        }
        // An inactive canvas is stepped over and the search goes on above it: with A active, B
        // disabled and C lowest, C gets A as parent.
        Transform* foundTransform = static_cast<Canvas*>(found)->GetGameObject().QueryTransform();
        above = foundTransform != nullptr ? foundTransform->GetParent() : nullptr;
    }
    // Messages often arrive without a real change; returning here saves a full rebuild.
    if (parent == m_ParentCanvas)
        return;
    m_CombinedBoundsDirty = true;
    // The old and the new chain both change, as one loses this canvas's area and the other gains
    // it.
    MarkChainBoundsDirty(m_ParentCanvas);
    MarkChainBoundsDirty(parent);
    // The manager may not hold this canvas yet (or no longer): leaving is
    // then nothing, and a listed canvas is never entered twice.
    LeavePlace(m_ParentCanvas);
    m_ParentCanvas = parent;
    EnterPlace(parent);
    RefreshRootMatrix();
    SetRenderDataFlags(kRebuildAll);
}

void Canvas::OnCanvasHierarchyChanged(Object* receiver, int32_t messageID, MessageData& data)
{
    (void)messageID, (void)data;
    Canvas& canvas = *static_cast<Canvas*>(receiver);
    if (g_CanvasManager != nullptr)
        g_CanvasManager->MarkAllOrdersDirty();
    // Inactive canvases hold no place in the tree and look for a parent only when they register
    // again.
    if (canvas.IsActiveAndEnabled())
        canvas.UpdateParentCanvas();
}

void Canvas::OnTransformChanged(Object* receiver, int32_t messageID, MessageData& data)
{
    (void)messageID;
    Canvas& canvas = *static_cast<Canvas*>(receiver);
    if (!canvas.IsActiveAndEnabled())
        return;
    const uint32_t mask = static_cast<uint32_t>(data.GetInt());
    // The parent is settled first, so the sibling-order mark below reaches the new parent and not
    // the old one.
    if ((mask & ChangeParent) != 0)
        canvas.UpdateParentCanvas();
    if ((mask & ChangeSiblingOrder) != 0 && canvas.m_ParentCanvas != nullptr)
        canvas.m_ParentCanvas->SetRenderDataFlags(kRebuildOrder);
    if (Transform* transform = TransformOf(canvas))
        CanvasRenderer::SetPixelPerfectCheckInSubtree(*transform);
    canvas.RefreshRootMatrix();
    canvas.SetRenderDataFlags(kRebuildAll);
}

// --- Fitting --------------------------------------------------------------------

void Canvas::UpdateCanvasRectTransform(bool alignToCamera)
{
    // Only root canvases are fitted; a nested one keeps its own rectangle.
    if (m_ParentCanvas != nullptr)
        return;
    // World space, and a stored mode that names none, drive nothing.
    const RenderMode mode = GetRenderMode();
    if (mode != kScreenSpaceOverlay && mode != kScreenSpaceCamera)
        return;
    RectTransform* rect = AsRectTransform(TransformOf(*this));
    // This canvas is the root here, so its own camera is the one GetRenderMode looked at.
    const Camera* camera = m_Camera.Dereference();
    if (rect == nullptr || (mode == kScreenSpaceCamera && camera == nullptr))
        return;

    // Gathers the bits of the silent setters below, so that listeners get one notification at the
    // end instead of one for each step.
    uint32_t changed = 0;
    if (mode == kScreenSpaceOverlay)
    {
        Vector3f local = rect->GetLocalPosition();
        if (local.z != 0.0f)
        {
            local.z = 0.0f;
            rect->SetLocalPositionWithoutNotification(local);
            changed |= ChangePosition;
        }
    }
    RectTransform::RecordDrivenProperties(this, *rect, -1);
    // With both anchors at one point, the size delta is the full size, and the centre pivot makes
    // half the screen size the centred position.
    rect->SetAnchorMin(Vector2f(0, 0));
    rect->SetAnchorMax(Vector2f(0, 0));
    rect->SetPivot(Vector2f(0.5f, 0.5f));

    float width = 0.0f, height = 0.0f;
    const float scale = m_ScaleFactor;
    Vector3f localScale(scale, scale, 1.0f);
    if (mode == kScreenSpaceOverlay)
    {
        if (const ScreenManager* screen = GetScreenManagerPtr())
        {
            width = static_cast<float>(screen->GetWidth());
            height = static_cast<float>(screen->GetHeight());
        }
    }
    else
    {
        const Rectf pixels = camera->GetPixelRect();
        width = pixels.width;
        height = pixels.height;
        // Height of the view in world units at the plane's distance. An orthographic size of 5
        // gives 10 units; at 1000 pixels that is 0.01 per pixel, and a scale factor of 2 makes the
        // local scale 0.02.
        const float viewHeight = camera->GetOrthographic()
                                     ? 2.0f * camera->GetOrthographicSize()
                                     : 2.0f * m_PlaneDistance * std::tan(camera->GetFov() * 0.5f * kDegreesToRadians);
        // A zero or NaN pixel height cannot be divided by; one unit per pixel stands in.
        float unitsPerPixel = (!std::isnan(height) && height != 0.0f) ? viewHeight / height : 1.0f;
        unitsPerPixel *= scale;
        localScale = Vector3f(unitsPerPixel, unitsPerPixel, unitsPerPixel);
    }

    // The rectangle shrinks as the scale grows, so together they still fill the view: 1920x1080 at
    // scale 2 becomes 960x540.
    const Vector2f size(width / scale, height / scale);
    // Equal values are not set again, so a fit that changes nothing does not set off size changes
    // every frame.
    if (size != rect->GetSizeDelta())
        rect->SetSizeDelta(size);
    if (localScale != rect->GetLocalScale())
    {
        rect->SetLocalScaleWithoutNotification(localScale);
        changed |= ChangeScale;
    }
    if (mode == kScreenSpaceOverlay)
    {
        rect->SetAnchoredPosition(Vector2f(width * 0.5f, height * 0.5f));
        const Quaternionf rotation = rect->GetRotation();
        if (!(rotation == Quaternionf::Identity()))
        {
            rect->SetRotationWithoutNotification(Quaternionf::Identity());
            changed |= ChangeRotation;
        }
    }
    else if (alignToCamera)
    {
        // Joins the pose changes to the other bits, so they share the notification below.
        changed |= AlignToCameraBits();
    }
    if (changed != 0)
        rect->NotifyChanged(changed);
}

// Places the canvas m_PlaneDistance in front of the camera with the camera's rotation. It returns
// the changed bits without notifying; the caller must send them.
uint32_t Canvas::AlignToCameraBits()
{
    const Camera* camera = m_Camera.Dereference();
    Transform* transform = TransformOf(*this);
    if (camera == nullptr || transform == nullptr || camera->GetGameObjectPtr() == nullptr)
        return 0;
    const Transform* cameraTransform = camera->GetGameObject().QueryTransform();
    // With the camera below the canvas, moving the canvas would move the camera too, and each call
    // would push both further away.
    if (cameraTransform == nullptr || cameraTransform->IsChildOf(*transform))
        return 0;
    uint32_t changed = 0;
    const Vector3f target =
        cameraTransform->GetPosition() + cameraTransform->TransformDirection(Vector3f(0, 0, 1)) * m_PlaneDistance;
    // A canvas already in place is left alone; a needless notification would end in a full rebuild
    // through OnTransformChanged.
    if (transform->GetPosition() != target)
    {
        transform->SetPositionWithoutNotification(target);
        changed |= ChangePosition;
    }
    const Quaternionf rotation = cameraTransform->GetRotation();
    if (!(transform->GetRotation() == rotation))
    {
        transform->SetRotationWithoutNotification(rotation);
        changed |= ChangeRotation;
    }
    return changed;
}

void Canvas::AlignToCamera()
{
    if (m_ParentCanvas != nullptr || GetRenderMode() != kScreenSpaceCamera)
        return;
    const uint32_t changed = AlignToCameraBits();
    if (changed != 0)
        TransformOf(*this)->NotifyChanged(changed);
}

// --- CanvasManager --------------------------------------------------------------

CanvasManager::CanvasManager()
{
    // The slots are shared by the whole process, so one manager at a time can hold them. The
    // destructor empties the same slots; a hook added here must be added there too, or it stays
    // set after the manager is gone.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.slots[kLoopHookCanvasUpdate] = &CanvasUpdateHook;
    hooks.slots[kLoopHookCanvasUpdateAfterLateUpdate] = &CanvasUpdateHook;
    hooks.slots[kLoopHookCanvasCameraPlacement] = &CanvasCameraPlacementHook;
    hooks.slots[kLoopHookCanvasWillRender] = &CanvasWillRenderHook;
    hooks.slots[kLoopHookCanvasWorldSpaceBatches] = &CanvasWorldSpaceBatchesHook;
    hooks.slots[kLoopHookCanvasCameraSpaceBatches] = &CanvasCameraSpaceBatchesHook;
    hooks.slots[kLoopHookCanvasOverlay] = &CanvasOverlayHook;
    GlobalCallbacks::Get().beforeStandaloneCameraRender.Register(&BeforeStandaloneCameraRender);
}

CanvasManager::~CanvasManager()
{
    GlobalCallbacks::Get().beforeStandaloneCameraRender.Unregister(&BeforeStandaloneCameraRender);
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    const PlayerLoopHookSlot slots[] = {kLoopHookCanvasUpdate,          kLoopHookCanvasUpdateAfterLateUpdate,
                                        kLoopHookCanvasCameraPlacement, kLoopHookCanvasWillRender,
                                        kLoopHookCanvasWorldSpaceBatches, kLoopHookCanvasCameraSpaceBatches,
                                        kLoopHookCanvasOverlay};
    for (PlayerLoopHookSlot slot : slots)
        hooks.slots[slot] = nullptr;
}

void CanvasManager::AddCanvas(Canvas* canvas)
{
    // A canvas is listed once at most, so callers may add it again without harm.
    if (std::find(m_Canvases.begin(), m_Canvases.end(), canvas) != m_Canvases.end())
        return;
    if (canvas->GetRenderMode() != kScreenSpaceOverlay)
    {
        m_Canvases.push_back(canvas);
        return;
    }
    const int32_t order = canvas->GetSortingOrder();
    // Goes before the first canvas of a higher order and after its equals: adding 5 to 0, 5, 10
    // puts it between 5 and 10.
    auto place = std::find_if(m_Canvases.begin(), m_Canvases.end(),
                              [order](const Canvas* listed) { return listed->GetSortingOrder() > order; });
    m_Canvases.insert(place, canvas);
}

void CanvasManager::RemoveFromList(Canvas* canvas)
{
    m_Canvases.erase(std::remove(m_Canvases.begin(), m_Canvases.end(), canvas), m_Canvases.end());
}

// For a canvas that goes away: its dirty renderers are dropped as well. RemoveFromList keeps them,
// as the canvas then only changes place.
void CanvasManager::RemoveCanvas(Canvas* canvas)
{
    RemoveFromList(canvas);
    m_DirtyRenderers.erase(canvas);
}

void CanvasManager::SortCanvases()
{
    // Groups by render mode, then puts far camera planes before near ones and low overlay orders
    // before high ones. The instance id breaks ties, since std::sort does not keep the order of
    // equal elements.
    std::sort(m_Canvases.begin(), m_Canvases.end(),
              [](const Canvas* a, const Canvas* b)
              {
                  const RenderMode modeA = a->GetRenderMode();
                  const RenderMode modeB = b->GetRenderMode();
                  if (modeA != modeB)
                      return modeA < modeB;
                  if (modeA == kScreenSpaceCamera && a->GetPlaneDistance() != b->GetPlaneDistance())
                      return a->GetPlaneDistance() > b->GetPlaneDistance();
                  if (modeA == kScreenSpaceOverlay && a->GetSortingOrder() != b->GetSortingOrder())
                      return a->GetSortingOrder() < b->GetSortingOrder();
                  return a->GetInstanceID() < b->GetInstanceID();
              });
}

void CanvasManager::MarkRendererDirty(Canvas* canvas, CanvasRenderer* renderer)
{
    const GameObject* gameObject = canvas->GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    // The set keeps each renderer once however often it is marked. It holds plain pointers, so a
    // renderer must be unmarked before it dies.
    m_DirtyRenderers[canvas].insert(renderer);
}

void CanvasManager::UnmarkRendererDirty(Canvas* canvas, CanvasRenderer* renderer)
{
    auto found = m_DirtyRenderers.find(canvas);
    // The emptied set stays in the map, so GetDirtyRenderers can return an empty set as well as
    // null.
    if (found != m_DirtyRenderers.end())
        found->second.erase(renderer);
}

const std::set<CanvasRenderer*>* CanvasManager::GetDirtyRenderers(Canvas* canvas) const
{
    auto found = m_DirtyRenderers.find(canvas);
    return found != m_DirtyRenderers.end() ? &found->second : nullptr;
}

namespace
{
void MarkOrderDirty(Canvas& canvas)
{
    // Covers the nested lists only; nested canvases that override sorting are in the manager's
    // list and get their mark from there.
    canvas.SetRenderDataFlags(Canvas::kRebuildOrder);
    for (Canvas* nested : canvas.GetNestedCanvases())
        MarkOrderDirty(*nested);
}
} // namespace

void CanvasManager::MarkAllOrdersDirty()
{
    for (Canvas* canvas : m_Canvases)
        MarkOrderDirty(*canvas);
}

int32_t CanvasManager::GetRenderOrder(const Canvas* canvas) const
{
    auto found = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    // The position in the list is the render order. A canvas that is not listed, such as an
    // ordinary nested one, gets the list's length: 3 when three are listed.
    return static_cast<int32_t>(found - m_Canvases.begin());
}

void CanvasManager::UpdateCanvasRectTransforms(bool alignToCamera)
{
    // A fit may move canvases in the list (its messages reach scripts).
    const std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* canvas : canvases)
        canvas->UpdateCanvasRectTransform(alignToCamera);
}

void CanvasManager::AlignCanvasesToCameras()
{
    // Works on a copy, because moving a canvas sends messages that can change the list.
    const std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* canvas : canvases)
        if (canvas->GetRenderMode() == kScreenSpaceCamera)
            canvas->AlignToCamera();
}

void CanvasManager::WillRenderCanvases()
{
    // Scripts run first, so the changes they make to the UI go into the batches of the same frame.
    if (GetMonoManagerPtr() != nullptr && g_SendWillRenderCanvases != nullptr)
    {
        ScriptingInvocation invocation(g_SendWillRenderCanvases);
        invocation.Invoke();
    }
    if (g_BatchUpdate == nullptr)
        return;
    // Copied after the script call, so canvases added or removed by scripts are already taken into
    // account.
    const std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* canvas : canvases)
        g_BatchUpdate(*canvas);
}
} // namespace UI

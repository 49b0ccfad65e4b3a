/*
 * Limits UI drawing in two ways: by stencil bits, which follow the shape of a mask's graphic, and
 * by rectangles in canvas space. For stencils, a Mask writes its bit and later restores the buffer
 * through a pop material, while graphics below test the bits with material variants that
 * StencilMaterial shares and counts. For rectangles, a MaskableGraphic joins the set of its
 * nearest active RectMask2D, whose PerformClipping hands out the intersection of the enclosing
 * rectangles. A mask that is enabled or disabled notifies the components below it, which work out
 * their depth or parent again. A material obtained from Add has to be given back through Remove.
 */
#include "UIToolkit/Core/Masks.h"

#include "Platform/ScriptRuntime/Collections.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Platform/Application.h"
#include "UIToolkit/Core/Pools.h"
#include "UIToolkit/UIToolkitRegistration.h"

#include <algorithm>
#include <string>

namespace KavelEngine::UI
{
namespace
{
using ComponentList = srt::List<Ref<Component>>;
using CanvasList = srt::List<Ref<Canvas>>;
using MaskList = srt::List<Ref<Mask>>;
using RectMaskList = srt::List<Ref<RectMask2D>>;

// Uses the engine's own comparison, under which a destroyed object equals null although its
// pointer does not. A plain pointer test would let destroyed objects through.
bool Alive(KavelEngine::Object* o)
{
    return KavelEngine::Object::op_Inequality(o, nullptr);
}

// The rectangle from corner 0 to corner 2.
Rect CornerRect(srt::Array<Vector3>* corners)
{
    // Corners 0 and 2 are diagonal opposites, so they are enough for an upright rectangle: (10,
    // 20) and (110, 70) give x 10, y 20, width 100, height 50. If corner 2 lies left of or below
    // corner 0, the width or height comes out negative.
    const Vector3 a = (*corners)[0];
    const Vector3 c = (*corners)[2];
    return Rect{a.x, a.y, c.x - a.x, c.y - a.y};
}

// Every live component of the mask's object and of its active descendants,
// not on the mask's own object, that is of the given class.
template <class F> void ForEachBelow(Component* mask, const srt::Class* klass, F call)
{
    // The components are gathered before the first call, so the callbacks run over a fixed
    // snapshot. They may rent pooled lists themselves, because this one is not returned until the
    // loop ends.
    ComponentList* components = ListPool<Ref<Component>>::Get();
    mask->GetComponentsInChildren<Component>(false, components);
    Ref<GameObject> own = mask->get_gameObject();
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        Component* c = components->get_Item(i).object();
        // The liveness test stays first, since a callback may have destroyed a component later in
        // the list and get_gameObject must not be asked of it.
        if (!Alive(c) || c->get_gameObject() == own || !srt::ObjectIsInstanceOf(c, klass))
            continue;
        call(c);
    }
    ListPool<Ref<Component>>::Release(components);
}
} // namespace

// ---- StencilMaterial ----

StencilMaterial::EntryList* StencilMaterial::get_entries()
{
    // Created on first use, so Add and Remove work in any order without a separate start-up step.
    if (m_List == nullptr)
    {
        m_List = kvapi::NewObject<EntryList>();
        m_List->ctor();
    }
    return m_List;
}

// Returns a variant of baseMat with the given stencil state, shared by all callers that ask for
// the same settings. Each successful call takes one reference, which the caller gives back with
// Remove. When no variant is needed or possible, baseMat itself comes back; passing that to Remove
// does nothing, as long as it is not a variant from this list.
Material* StencilMaterial::Add(Material* baseMat, int32_t stencilID, StencilOp operation,
                               CompareFunction compareFunction, ColorWriteMask colorWriteMask, int32_t readMask,
                               int32_t writeMask)
{
    // An ID of 0 with full colour writing would change nothing, so no copy is made. With ID 0 and
    // a reduced colour mask a variant is still needed, because colour output differs.
    if ((stencilID <= 0 && colorWriteMask == ColorWriteMask::All) || !Alive(baseMat))
        return baseMat;
    using namespace StencilProperty;
    // All six properties are required. A shader lacking even one cannot be masked properly, so it
    // is left as it is, with a warning that names the first missing property.
    for (const char* property : {kReference, kOperation, kComparison, kReadMask, kWriteMask, kColorMask})
        if (!baseMat->HasProperty(srt::StringNew(property)))
        {
            const std::string text =
                "Material " + srt::StringToUTF8(baseMat->get_name()) + " doesn't have " + property + " property";
            Debug::LogWarning(srt::StringNew(text.c_str()), baseMat);
            return baseMat;
        }
    EntryList* list = get_entries();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        MatEntry* e = list->get_Item(i);
        // The whole set of arguments forms the key. A new setting added to Add must be compared
        // here too, or callers with different needs would share one material.
        if (e->baseMat == Ref<Material>(baseMat) && e->stencilId == stencilID && e->operation == operation &&
            e->compareFunction == compareFunction && e->readMask == readMask && e->writeMask == writeMask &&
            e->colorMask == colorWriteMask)
        {
            ++e->count;
            return e->customMat.object();
        }
    }

    auto* entry = kvapi::NewObject<MatEntry>();
    entry->ctor();
    // The first reference belongs to the caller of this Add.
    entry->count = 1;
    entry->baseMat = baseMat;
    // Settings go onto a copy, because baseMat may be used by unmasked graphics as well.
    auto* copy = kvapi::NewObject<Material>();
    copy->ctor(baseMat);
    entry->customMat = copy;
    // The copy is a runtime helper owned by this list, so it is hidden and kept out of saved data.
    copy->set_hideFlags(HideFlags::HideAndDontSave);
    entry->stencilId = stencilID;
    entry->operation = operation;
    entry->compareFunction = compareFunction;
    entry->readMask = readMask;
    entry->writeMask = writeMask;
    entry->colorMask = colorWriteMask;
    // Clipping by alpha matters when the draw changes the stencil buffer: transparent pixels must
    // not leave a mark. Replace with write mask 7 turns it on; Keep with write mask 0, as masked
    // graphics use, leaves it off.
    entry->useAlphaClip = operation != StencilOp::Keep && writeMask > 0;

    const std::string name =
        "Stencil Id:" + std::to_string(stencilID) + ", Op:" + std::to_string(static_cast<int32_t>(operation)) +
        ", Comp:" + std::to_string(static_cast<int32_t>(compareFunction)) + ", WriteMask:" + std::to_string(writeMask) +
        ", ReadMask:" + std::to_string(readMask) +
        ", ColorMask:" + std::to_string(static_cast<int32_t>(colorWriteMask)) +
        ", AlphaClip:" + (entry->useAlphaClip ? "True" : "False") + " (" + srt::StringToUTF8(baseMat->get_name()) + ")";
    copy->set_name(srt::StringNew(name.c_str()));
    copy->SetInt(srt::StringNew(kReference), stencilID);
    copy->SetInt(srt::StringNew(kOperation), static_cast<int32_t>(operation));
    copy->SetInt(srt::StringNew(kComparison), static_cast<int32_t>(compareFunction));
    copy->SetInt(srt::StringNew(kReadMask), readMask);
    copy->SetInt(srt::StringNew(kWriteMask), writeMask);
    copy->SetInt(srt::StringNew(kColorMask), static_cast<int32_t>(colorWriteMask));
    // Unlike the six properties checked above, this one is optional, so a shader without it still
    // gets its variant.
    if (copy->HasProperty(srt::StringNew(kAlphaClip)))
        copy->SetInt(srt::StringNew(kAlphaClip), entry->useAlphaClip ? 1 : 0);
    // The keyword is set either way because the copy starts from the base material and may have
    // inherited the opposite state.
    if (entry->useAlphaClip)
        copy->EnableKeyword(srt::StringNew(kAlphaClipKeyword));
    else
        copy->DisableKeyword(srt::StringNew(kAlphaClipKeyword));
    list->Add(entry);
    return copy;
}

// Gives back one reference taken by Add. Null, destroyed and unlisted materials are ignored, so
// callers can pass a field that was never filled.
void StencilMaterial::Remove(Material* customMat)
{
    if (!Alive(customMat))
        return;
    EntryList* list = get_entries();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        MatEntry* e = list->get_Item(i);
        if (e->customMat != Ref<Material>(customMat))
            continue;
        // The variant dies with its last user. With a count of 2 the first call leaves 1 and keeps
        // the material; the second reaches 0, destroys it and drops the entry.
        if (--e->count == 0)
        {
            // The editor destroys at once, since deferred destruction is meant for a running game.
            if (Application::get_isEditor())
                KavelEngine::Object::DestroyImmediate(e->customMat.object());
            else
                KavelEngine::Object::Destroy(e->customMat.object());
            e->baseMat = nullptr;
            list->RemoveAt(i);
        }
        // A variant has one entry, so the search ends here. Leaving at once also means the index
        // is not used again after RemoveAt shifted the list.
        return;
    }
}

// ---- MaskUtilities ----

void MaskUtilities::NotifyStencilStateChanged(Component* mask)
{
    // The calls mostly set flags: a MaskableGraphic marks its depth stale and its material dirty,
    // and counts the masks again when the material is next rebuilt.
    ForEachBelow(mask, srt::ClassOf<IMaskable>(), [](Component* c) { IMaskable::RecalculateMasking(c); });
}

void MaskUtilities::Notify2DMaskStateChanged(Component* mask)
{
    // Here the work is done during the call: a MaskableGraphic looks for its rect mask again and
    // moves itself between the clip target sets.
    ForEachBelow(mask, srt::ClassOf<IClippable>(), [](Component* c) { IClippable::RecalculateClipping(c); });
}

// Returns the transform at which stencil counting stops: the nearest canvas that overrides
// sorting, or the outermost canvas if none does. Null comes back when there is no canvas above
// start.
Transform* MaskUtilities::FindRootSortOverrideCanvas(Transform* start)
{
    CanvasList* canvases = ListPool<Ref<Canvas>>::Get();
    start->GetComponentsInParent<Canvas>(false, canvases);
    Canvas* found = nullptr;
    for (int32_t i = 0; i < canvases->get_Count(); ++i)
    {
        // Assigned before the test on purpose. If the loop runs out without a break, found holds
        // the last, outermost canvas, which is the fallback. For inner, middle (overriding) and
        // outer it stops at middle; with no override it ends on outer.
        found = canvases->get_Item(i).object();
        if (Alive(found) && found->get_overrideSorting())
            break;
    }
    ListPool<Ref<Canvas>>::Release(canvases);
    return found != nullptr ? found->get_transform().object() : nullptr;
}

// Counts the ancestors of transform, up to and including stopAfter, that hold a working mask. The
// object itself is not counted, so a Mask can ask for its own depth and get the number of masks
// around it. With a null stopAfter the walk goes on to the top of the hierarchy.
int32_t MaskUtilities::GetStencilDepth(Transform* transform, Transform* stopAfter)
{
    int32_t depth = 0;
    // The object is itself the boundary, so masks above it belong to another canvas and must not
    // count.
    if (Ref<Transform>(transform) == Ref<Transform>(stopAfter))
        return depth;
    Ref<Transform> t = transform->get_parent();
    MaskList* masks = ListPool<Ref<Mask>>::Get();
    while (t != nullptr)
    {
        t->GetComponents<Mask>(masks);
        for (int32_t i = 0; i < masks->get_Count(); ++i)
        {
            Mask* mask = masks->get_Item(i).object();
            // MaskEnabled comes before get_graphic because it confirms that a graphic exists. The
            // graphic must also be active, for a mask whose graphic does not draw writes no
            // stencil bits.
            if (Alive(mask) && mask->MaskEnabled() && mask->get_graphic()->IsActive())
            {
                ++depth;
                // One object adds at most one level, however many masks it carries. With masks on
                // the parent and on the stopAfter canvas, and none between, the depth is 2.
                break;
            }
        }
        // Tested after counting, so that a mask on the boundary object itself is included.
        if (t == Ref<Transform>(stopAfter))
            break;
        t = t->get_parent();
    }
    ListPool<Ref<Mask>>::Release(masks);
    return depth;
}

// True when child is father or lies anywhere below it. The argument order matters: the callers
// pass the canvas as father and the mask as child, asking whether the mask is inside the canvas. A
// null or destroyed argument gives false.
bool MaskUtilities::IsDescendantOrSelf(Transform* father, Transform* child)
{
    if (!Alive(father) || !Alive(child))
        return false;
    if (father == child)
        return true;
    for (Ref<Transform> t = child->get_parent(); t != nullptr; t = t->get_parent())
        if (t.object() == father)
            return true;
    return false;
}

// Finds the nearest active rect mask above a clippable, or null. The argument is cast to Graphic
// without a check, so a clippable of another type must not be passed.
RectMask2D* MaskUtilities::GetRectMaskForClippable(srt::Object* clippable)
{
    auto* graphic = static_cast<Graphic*>(clippable);
    RectMaskList* masks = ListPool<Ref<RectMask2D>>::Get();
    CanvasList* canvases = ListPool<Ref<Canvas>>::Get();
    RectMask2D* result = nullptr;
    graphic->get_rectTransform()->GetComponentsInParent<RectMask2D>(false, masks);
    Ref<GameObject> own = graphic->get_gameObject();
    for (int32_t i = 0; i < masks->get_Count(); ++i)
    {
        RectMask2D* candidate = masks->get_Item(i).object();
        // A mask does not clip the graphic on its own object, so the search passes over it and
        // goes on outward; inactive masks are passed over too.
        if (!Alive(candidate) || candidate->get_gameObject() == own || !candidate->IsActive())
            continue;
        result = candidate;
        graphic->get_rectTransform()->GetComponentsInParent<Canvas>(false, canvases);
        for (int32_t k = canvases->get_Count() - 1; k >= 0; --k)
        {
            Canvas* canvas = canvases->get_Item(k).object();
            // An overriding canvas is harmless if the mask is inside it. If it lies between mask
            // and graphic, the graphic sorts apart from the mask and is not clipped. Canvas over
            // mask over graphic keeps the mask; mask over canvas over graphic gives null.
            if (Alive(canvas) && canvas->get_overrideSorting() &&
                !IsDescendantOrSelf(canvas->get_transform().object(), candidate->get_transform().object()))
            {
                result = nullptr;
                break;
            }
        }
        // The first usable mask decides. If a canvas cut it off, masks further out are above that
        // canvas too and would be cut off as well.
        break;
    }
    ListPool<Ref<RectMask2D>>::Release(masks);
    ListPool<Ref<Canvas>>::Release(canvases);
    return result;
}

// Fills masks with the active rect masks whose areas must be intersected for clipper, the
// clipper's own included. Earlier contents are dropped, so the caller can reuse one list.
void MaskUtilities::GetRectMasksForClip(RectMask2D* clipper, srt::List<Ref<RectMask2D>>* masks)
{
    masks->Clear();
    CanvasList* canvases = ListPool<Ref<Canvas>>::Get();
    RectMaskList* found = ListPool<Ref<RectMask2D>>::Get();
    clipper->get_transform()->GetComponentsInParent<RectMask2D>(false, found);
    clipper->get_transform()->GetComponentsInParent<Canvas>(false, canvases);
    // The search lists the nearest mask first, so walking backwards stores the outermost one
    // first.
    for (int32_t i = found->get_Count() - 1; i >= 0; --i)
    {
        RectMask2D* mask = found->get_Item(i).object();
        if (!Alive(mask) || !mask->IsActive())
            continue;
        bool separated = false;
        for (int32_t k = canvases->get_Count() - 1; k >= 0; --k)
        {
            Canvas* canvas = canvases->get_Item(k).object();
            // The same separation rule as in GetRectMaskForClippable, but applied to each mask
            // alone: an outer mask may be cut off while the inner ones still count.
            if (Alive(canvas) && canvas->get_overrideSorting() &&
                !IsDescendantOrSelf(canvas->get_transform().object(), mask->get_transform().object()))
            {
                separated = true;
                break;
            }
        }
        if (!separated)
            masks->Add(mask);
    }
    ListPool<Ref<RectMask2D>>::Release(found);
    ListPool<Ref<Canvas>>::Release(canvases);
}

// ---- MaskableGraphic ----

void MaskableGraphic::ctor()
{
    Graphic::ctor();
    // Starts stale, so the first material request counts the masks instead of relying on an unset
    // depth.
    m_ShouldRecalculateStencil = true;
    m_Maskable = true;
    m_OnCullStateChanged = kvapi::NewObject<CullStateChangedEvent>();
    m_OnCullStateChanged->ctor();
    // Sized for the four corners that GetWorldCorners writes, and reused so that culling allocates
    // nothing per call.
    m_Corners = srt::Array<Vector3>::New(4);
}

void MaskableGraphic::set_maskable(bool value)
{
    // Setting the same value again must not cost a material rebuild.
    if (value == m_Maskable)
        return;
    m_Maskable = value;
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
}

// Returns baseMaterial outside any mask, otherwise a variant that draws only where all enclosing
// masks have written their bits. The reference to that variant is held in m_MaskMaterial until it
// is replaced or the graphic is disabled.
Material* MaskableGraphic::GetModifiedMaterial(Material* baseMaterial)
{
    if (m_ShouldRecalculateStencil)
    {
        Transform* own = get_transform().object();
        // A graphic that is not maskable takes depth 0 and so ignores the masks above it.
        m_StencilValue =
            m_Maskable ? MaskUtilities::GetStencilDepth(own, MaskUtilities::FindRootSortOverrideCanvas(own)) : 0;
        m_ShouldRecalculateStencil = false;
    }
    if (m_StencilValue <= 0)
        return baseMaterial;
    // A mask on this object supplies the stencil material itself.
    if (Ref<Mask>(GetComponent<Mask>()) != nullptr)
        return baseMaterial;
    // One bit for each enclosing mask: depth 3 gives (1 << 3) - 1 = 7, binary 111. Used as
    // reference and read mask with Equal, it demands all three bits; write mask 0 leaves the
    // stencil buffer untouched.
    const int32_t v = (1 << m_StencilValue) - 1;
    Material* masked =
        StencilMaterial::Add(baseMaterial, v, StencilOp::Keep, CompareFunction::Equal, ColorWriteMask::All, v, 0);
    // The old variant is released after the new one is taken. If both are the same material, the
    // count goes from 1 to 2 and back to 1; the other way round it would reach 0 and destroy a
    // material that is still wanted.
    StencilMaterial::Remove(m_MaskMaterial.object());
    m_MaskMaterial = masked;
    return masked;
}

void MaskableGraphic::RecalculateMasking()
{
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
}

void MaskableGraphic::Cull(Rect clipRect, bool validRect)
{
    if (!get_canvasRenderer()->get_hasMoved())
        return;
    // An invalid clip rectangle means the masks leave no visible area, so the graphic is hidden
    // altogether. Otherwise it is hidden when its own rectangle misses the clip area; both are
    // measured in canvas space.
    const bool cull = !validRect || !clipRect.Overlaps(get_canvasRect(), true);
    UpdateCull(cull);
}

void MaskableGraphic::UpdateCull(bool cull)
{
    CanvasRenderer* renderer = get_canvasRenderer();
    // Read before set_cull overwrites it, since listeners are to hear of changes and not of
    // repeated equal values.
    const bool was = renderer->get_cull();
    renderer->set_cull(cull);
    if (was != cull)
    {
        m_OnCullStateChanged->Invoke(cull);
        SetVerticesDirty();
    }
}

void MaskableGraphic::SetClipRect(Rect clipRect, bool validRect)
{
    // Without a valid rectangle clipping is switched off, not set to an empty area. Hiding the
    // graphic in that case is the job of Cull.
    if (validRect)
        get_canvasRenderer()->EnableRectClipping(clipRect);
    else
        get_canvasRenderer()->DisableRectClipping();
}

Rect MaskableGraphic::get_canvasRect()
{
    // The corners are first written in world space and then converted in place to the space of the
    // root canvas, which makes them comparable with the rectangles of RectMask2D. Without a canvas
    // they stay in world space.
    get_rectTransform()->GetWorldCorners(m_Corners);
    if (Ref<Canvas> canvas = get_canvas())
    {
        Ref<Canvas> root = canvas->get_rootCanvas();
        Ref<Transform> rootTransform = root != nullptr ? root->get_transform() : nullptr;
        if (rootTransform != nullptr)
            for (int32_t i = 0; i < 4; ++i)
                (*m_Corners)[i] = rootTransform->InverseTransformPoint((*m_Corners)[i]);
    }
    return CornerRect(m_Corners);
}

void MaskableGraphic::UpdateClipParent()
{
    // A graphic that is inactive or not maskable gets no parent, so this one method handles
    // joining, changing and leaving.
    RectMask2D* newParent = m_Maskable && IsActive() ? MaskUtilities::GetRectMaskForClippable(this) : nullptr;
    // When the new parent is null, the first comparison already holds and newParent is not
    // dereferenced.
    if (m_ParentMask != nullptr && (Ref<RectMask2D>(newParent) != m_ParentMask || !newParent->IsActive()))
    {
        m_ParentMask->RemoveClippable(this);
        // The old mask may have left the graphic culled and will no longer visit it, so the
        // culling is lifted here.
        UpdateCull(false);
    }
    // Also runs when the parent is unchanged. The target set stores the graphic once, but the mask
    // is told to hand out its rectangle again.
    if (Alive(newParent) && newParent->IsActive())
        newParent->AddClippable(this);
    m_ParentMask = newParent;
}

void MaskableGraphic::OnEnable_impl()
{
    // The base runs first, so the graphic is set up before its masks are looked up.
    Graphic::OnEnable_impl();
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    SetMaterialDirty();
    // GetStencilDepth counts a mask only while its graphic is active. Enabling the graphic on a
    // mask's object therefore changes the depth of what lies below.
    if (Ref<Mask>(GetComponent<Mask>()) != nullptr)
        MaskUtilities::NotifyStencilStateChanged(this);
}

void MaskableGraphic::OnDisable_impl()
{
    Graphic::OnDisable_impl();
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
    // Once IsActive reports false no parent is found, and the graphic leaves its rect mask's
    // target set.
    UpdateClipParent();
    // The reference is returned and the field cleared, so a second disable cannot release the
    // variant twice.
    StencilMaterial::Remove(m_MaskMaterial.object());
    m_MaskMaterial = nullptr;
    if (Ref<Mask>(GetComponent<Mask>()) != nullptr)
        MaskUtilities::NotifyStencilStateChanged(this);
}

void MaskableGraphic::OnTransformParentChanged_impl()
{
    Graphic::OnTransformParentChanged_impl();
    if (!get_isActiveAndEnabled())
        return;
    // A new parent can mean other masks of both kinds, so depth and clip parent are both worked
    // out again. A disabled graphic skips this because OnEnable does the same work.
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    SetMaterialDirty();
}

void MaskableGraphic::OnCanvasHierarchyChanged_impl()
{
    Graphic::OnCanvasHierarchyChanged_impl();
    if (!get_isActiveAndEnabled())
        return;
    // A canvas above may have begun or ceased to override sorting, which moves the boundary for
    // stencil depth and for rect masks alike.
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    SetMaterialDirty();
}

// ---- Mask ----

void Mask::ctor()
{
    m_ShowMaskGraphic = true;
}

RectTransform* Mask::get_rectTransform()
{
    // Looked up once and then kept.
    if (m_RectTransform == nullptr)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform.object();
}

Graphic* Mask::get_graphic()
{
    // A destroyed graphic stays cached (and counts as none); only a missing one is looked up again.
    if (m_Graphic.object() == nullptr)
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic.object();
}

void Mask::set_showMaskGraphic(bool value)
{
    if (m_ShowMaskGraphic == value)
        return;
    m_ShowMaskGraphic = value;
    // The flag selects the colour mask when GetModifiedMaterial next runs, so the graphic's
    // material must be requested again for the change to show.
    if (Ref<Graphic> g = get_graphic())
        g->SetMaterialDirty();
}

bool Mask::MaskEnabled_impl()
{
    // Without a graphic there is no shape to write into the stencil buffer, so an active mask
    // alone is not enough.
    return IsActive() && Ref<Graphic>(get_graphic()) != nullptr;
}

bool Mask::IsRaycastLocationValid(Vector2 sp, Camera* eventCamera)
{
    // A disabled mask filters nothing, so each point passes.
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), sp, eventCamera);
}

// Gives the mask's graphic a material that writes the mask's bit, and gives its renderer a pop
// material that restores the buffer after the children are drawn. Both variants are kept in fields
// so that they can be released later.
Material* Mask::GetModifiedMaterial(Material* baseMaterial)
{
    // Also guarantees that get_graphic returns something usable for the renderer further down.
    if (!MaskEnabled())
        return baseMaterial;
    Transform* own = get_transform().object();
    const int32_t depth = MaskUtilities::GetStencilDepth(own, MaskUtilities::FindRootSortOverrideCanvas(own));
    // Each level needs a stencil bit of its own, so beyond the limit the mask draws as an ordinary
    // graphic.
    if (depth >= kMaxDepth)
    {
        Debug::LogError(srt::StringNew("Attempting to use a stencil mask with depth > 8"), get_gameObject().object());
        return baseMaterial;
    }
    // With None the shape still reaches the stencil buffer while its colour stays invisible.
    const ColorWriteMask colorMask = m_ShowMaskGraphic ? ColorWriteMask::All : ColorWriteMask::None;
    CanvasRenderer* renderer = get_graphic()->get_canvasRenderer();
    Material* mask = nullptr;
    Material* unmask = nullptr;
    if (depth == 0)
    {
        // The outermost mask has nothing to test against, so it always writes 1. Graphics directly
        // below it compare with (1 << 1) - 1 = 1. The pop material sets the same pixels back to
        // zero.
        mask = StencilMaterial::Add(baseMaterial, 1, StencilOp::Replace, CompareFunction::Always, colorMask);
        StencilMaterial::Remove(m_MaskMaterial.object());
        m_MaskMaterial = mask;
        unmask = StencilMaterial::Add(baseMaterial, 1, StencilOp::Zero, CompareFunction::Always, ColorWriteMask::None);
    }
    else
    {
        // An inner mask may mark only pixels that passed the outer ones. At depth 2, bit is 4:
        // pixels whose lower bits equal 3 (read mask 3) are set to 7 (write mask 7), which is what
        // graphics at depth 3 test for.
        const int32_t bit = 1 << depth;
        mask = StencilMaterial::Add(baseMaterial, bit | (bit - 1), StencilOp::Replace, CompareFunction::Equal,
                                    colorMask, bit - 1, bit | (bit - 1));
        renderer->set_hasPopInstruction(true);
        // Taken first and released second, as in MaskableGraphic, so that an unchanged variant
        // survives the swap.
        StencilMaterial::Remove(m_MaskMaterial.object());
        m_MaskMaterial = mask;
        // The reverse step: at depth 2, pixels whose lower bits are 3 go from 7 back to 3. This
        // clears the mask's own bit and leaves the outer levels intact for whatever is drawn next.
        unmask = StencilMaterial::Add(baseMaterial, bit - 1, StencilOp::Replace, CompareFunction::Equal,
                                      ColorWriteMask::None, bit - 1, bit | (bit - 1));
    }
    StencilMaterial::Remove(m_UnmaskMaterial.object());
    m_UnmaskMaterial = unmask;
    // The count comes first, giving the renderer a slot 0 for the material.
    renderer->set_popMaterialCount(1);
    renderer->SetPopMaterial(unmask, 0);
    return mask;
}

void Mask::OnEnable_impl()
{
    if (Ref<Graphic> g = get_graphic())
    {
        // The outermost case in GetModifiedMaterial does not set this flag itself and depends on
        // it being set here.
        g->get_canvasRenderer()->set_hasPopInstruction(true);
        g->SetMaterialDirty();
    }
    // Runs whether or not there is a graphic, so components below always recount their masks.
    MaskUtilities::NotifyStencilStateChanged(this);
}

void Mask::OnDisable_impl()
{
    if (Ref<Graphic> g = get_graphic())
    {
        // Requests a new material for the graphic, which then gets its plain one, since
        // MaskEnabled no longer holds.
        g->SetMaterialDirty();
        g->get_canvasRenderer()->set_hasPopInstruction(false);
        g->get_canvasRenderer()->set_popMaterialCount(0);
    }
    // Both variants are returned and both fields cleared, which matches the two Add calls in
    // GetModifiedMaterial.
    StencilMaterial::Remove(m_MaskMaterial.object());
    m_MaskMaterial = nullptr;
    StencilMaterial::Remove(m_UnmaskMaterial.object());
    m_UnmaskMaterial = nullptr;
    MaskUtilities::NotifyStencilStateChanged(this);
}

// ---- RectangularVertexClipper and Clipping ----

void RectangularVertexClipper::ctor()
{
    m_WorldCorners = srt::Array<Vector3>::New(4);
    m_CanvasCorners = srt::Array<Vector3>::New(4);
}

Rect RectangularVertexClipper::GetCanvasRect(RectTransform* t, Canvas* c)
{
    // Without a canvas there is no space to measure in. The empty rectangle makes
    // FindCullAndClipWorldRect report an invalid result.
    if (!Alive(c))
        return Rect{0, 0, 0, 0};
    t->GetWorldCorners(m_WorldCorners);
    Ref<Transform> canvasTransform = c->get_transform();
    // World corners and canvas corners have their own arrays, both reused between calls.
    for (int32_t i = 0; i < 4; ++i)
        (*m_CanvasCorners)[i] = canvasTransform->InverseTransformPoint((*m_WorldCorners)[i]);
    return CornerRect(m_CanvasCorners);
}

// Intersects two rectangles. For (0, 0, 100, 50) and (60, 10, 100, 100), left is 60, right 100,
// bottom 10 and top 50, giving (60, 10, 40, 40). Rectangles that merely touch give one with zero
// width or height; separate ones give all zeros.
Rect Clipping::OverlapRect(Rect a, Rect b)
{
    const float left = std::max(a.x, b.x);
    const float right = std::min(a.x + a.width, b.x + b.width);
    const float bottom = std::max(a.y, b.y);
    const float top = std::min(a.y + a.height, b.y + b.height);
    if (right >= left && top >= bottom)
        return Rect{left, bottom, right - left, top - bottom};
    return Rect{0, 0, 0, 0};
}

// Intersects the canvas rectangles of all the given masks. validRect is false, and the result all
// zeros, when the list is empty or no area remains.
Rect Clipping::FindCullAndClipWorldRect(srt::List<Ref<RectMask2D>>* rectMaskParents, bool& validRect)
{
    if (rectMaskParents->get_Count() == 0)
    {
        validRect = false;
        return Rect{0, 0, 0, 0};
    }
    Rect current = rectMaskParents->get_Item(0)->get_canvasRect();
    // Starting again at item 0 intersects it with itself, which keeps a normal rectangle and turns
    // one of negative size into zeros. An intersection that has become zero cannot grow again:
    // left is at least 0 and right at most 0, so the width stays 0.
    for (int32_t i = 0; i < rectMaskParents->get_Count(); ++i)
        current = OverlapRect(current, rectMaskParents->get_Item(i)->get_canvasRect());
    if (current.width <= 0.0f || current.height <= 0.0f)
    {
        validRect = false;
        return Rect{0, 0, 0, 0};
    }
    validRect = true;
    return current;
}

// ---- RectMask2D ----

void RectMask2D::ctor()
{
    m_VertexClipper = kvapi::NewObject<RectangularVertexClipper>();
    m_VertexClipper->ctor();
    // A set, so that a target added repeatedly is clipped and culled once per pass.
    m_ClipTargets = kvapi::NewObject<srt::HashSet<srt::Object*>>();
    m_ClippingMasks = kvapi::NewObject<RectMaskList>();
    m_ClippingMasks->ctor();
}

RectTransform* RectMask2D::get_rectTransform()
{
    if (m_RectTransform == nullptr)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform.object();
}

Rect RectMask2D::get_canvasRect()
{
    CanvasList* canvases = ListPool<Ref<Canvas>>::Get();
    get_gameObject()->GetComponentsInParent<Canvas>(false, canvases);
    // The parent search ends with the outermost canvas. Using it for each mask puts all rectangles
    // in one space, so they can be intersected.
    Canvas* outermost = canvases->get_Count() > 0 ? canvases->get_Item(canvases->get_Count() - 1).object() : nullptr;
    ListPool<Ref<Canvas>>::Release(canvases);
    return m_VertexClipper->GetCanvasRect(get_rectTransform(), outermost);
}

bool RectMask2D::IsRaycastLocationValid(Vector2 sp, Camera* eventCamera)
{
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), sp, eventCamera);
}

// Works out the clip area and passes it to the targets. The list of masks is cached, but the
// rectangle is computed on each call because any of those masks may have moved or been resized.
void RectMask2D::PerformClipping()
{
    if (m_ShouldRecalculateClipRects)
    {
        MaskUtilities::GetRectMasksForClip(this, m_ClippingMasks);
        m_ShouldRecalculateClipRects = false;
    }
    bool validRect = true;
    const Rect clipRect = Clipping::FindCullAndClipWorldRect(m_ClippingMasks, validRect);
    const Rect& last = m_LastClipRectCanvasSpace;
    // Validity needs no comparison of its own. An invalid result is all zeros and a valid one has
    // positive width and height, so a switch between them shows up as a changed rectangle.
    const bool changed =
        clipRect.x != last.x || clipRect.y != last.y || clipRect.width != last.width || clipRect.height != last.height;
    // The force flag covers an unchanged rectangle whose set of targets has changed: a newly added
    // target has not received it yet.
    if (changed || m_ForceClip)
    {
        for (srt::Object* target : *m_ClipTargets)
            IClippable::SetClipRect(target, clipRect, validRect);
        m_LastClipRectCanvasSpace = clipRect;
        m_LastValidClipRect = validRect;
        m_ForceClip = false;
    }
    // Runs on each pass, even if the rectangle is the same, because a target can move in or out of
    // it by itself.
    for (srt::Object* target : *m_ClipTargets)
        IClippable::Cull(target, m_LastClipRectCanvasSpace, m_LastValidClipRect);
}

void RectMask2D::AddClippable(srt::Object* clippable)
{
    if (clippable == nullptr)
        return;
    // Joining usually follows a change in the hierarchy, so the list of enclosing masks is
    // collected again on the next pass.
    m_ShouldRecalculateClipRects = true;
    m_ClipTargets->Add(clippable);
    m_ForceClip = true;
}

void RectMask2D::RemoveClippable(srt::Object* clippable)
{
    if (clippable == nullptr)
        return;
    m_ShouldRecalculateClipRects = true;
    // Clipping is lifted at once, because the target leaves the set and later passes will not
    // reach it.
    IClippable::SetClipRect(clippable, Rect{0, 0, 0, 0}, false);
    m_ClipTargets->Remove(clippable);
    m_ForceClip = true;
}

void RectMask2D::OnEnable_impl()
{
    // Set before registering, so the first clipping pass collects the masks afresh.
    m_ShouldRecalculateClipRects = true;
    ClipperRegistry::Register(this);
    // Clippables below search again for their nearest mask and add themselves through
    // AddClippable.
    MaskUtilities::Notify2DMaskStateChanged(this);
}

void RectMask2D::OnDisable_impl()
{
    // Cleared before the notification. The clippables then look for another mask and detach from
    // this one, which removes their clip rectangles through RemoveClippable.
    m_ClipTargets->Clear();
    m_ClippingMasks->Clear();
    ClipperRegistry::Unregister(this);
    MaskUtilities::Notify2DMaskStateChanged(this);
}

// ---- Registration ----

void IMaskable::RegisterClass(srt::ClassBuilder<IMaskable>& c)
{
    c.abstract_method<void()>("RecalculateMasking");
}

void IClippable::RegisterClass(srt::ClassBuilder<IClippable>& c)
{
    c.abstract_method<Ref<GameObject>()>("get_gameObject");
    c.abstract_method<void()>("RecalculateClipping");
    c.abstract_method<RectTransform*()>("get_rectTransform");
    c.abstract_method<void(Rect, bool)>("Cull");
    c.abstract_method<void(Rect, bool)>("SetClipRect");
}

void CullStateChangedEvent::RegisterClass(srt::ClassBuilder<CullStateChangedEvent>& c)
{
    c.extends<ListenerEvent<bool>>();
    c.flags(srt::TypeSerializable);
    c.constructor<&CullStateChangedEvent::ctor>();
}

void MaskableGraphic::RegisterClass(srt::ClassBuilder<MaskableGraphic>& c)
{
    // Script code reaches the masking, clipping and material calls through these interfaces, so
    // the names registered below have to match the interface methods.
    c.extends<Graphic>().implements<IMaterialModifier>().implements<IMaskable>().implements<IClippable>();
    // An abstract type is not created on its own; the Family constructor is there for derived
    // types.
    c.flags(srt::TypeAbstract);
    c.field<&MaskableGraphic::m_ShouldRecalculateStencil>("m_ShouldRecalculateStencil",
                                                          srt::Family | srt::NotSerialized);
    c.field<&MaskableGraphic::m_MaskMaterial>("m_MaskMaterial", srt::Family | srt::NotSerialized);
    c.field<&MaskableGraphic::m_ParentMask>("m_ParentMask", srt::Private | srt::NotSerialized);
    // Of the fields here, this one and m_OnCullStateChanged are serialized. The rest are marked
    // NotSerialized, since they are derived at run time.
    c.field<&MaskableGraphic::m_Maskable>("m_Maskable", srt::Private).attribute<SerializeField>();
    c.field<&MaskableGraphic::m_OnCullStateChanged>("m_OnCullStateChanged", srt::Private).attribute<SerializeField>();
    c.field<&MaskableGraphic::m_StencilValue>("m_StencilValue", srt::Family | srt::NotSerialized);
    c.field<&MaskableGraphic::m_Corners>("m_Corners", srt::Private | srt::NotSerialized);
    c.constructor<&MaskableGraphic::ctor>(srt::Family);
    c.method<&MaskableGraphic::get_maskable>("get_maskable");
    c.method<&MaskableGraphic::set_maskable>("set_maskable");
    c.method<&MaskableGraphic::get_onCullStateChanged>("get_onCullStateChanged");
    c.method<&MaskableGraphic::set_onCullStateChanged>("set_onCullStateChanged");
    c.method<&MaskableGraphic::GetModifiedMaterial>("GetModifiedMaterial");
    c.method<&MaskableGraphic::RecalculateMasking>("RecalculateMasking");
    // The C++ name differs because get_gameObject is already inherited; the registered name is the
    // one IClippable asks for.
    c.method<&MaskableGraphic::GetGameObject>("get_gameObject");
    c.method<&MaskableGraphic::RecalculateClipping>("RecalculateClipping");
    c.method<&MaskableGraphic::Cull>("Cull");
    c.method<&MaskableGraphic::SetClipRect>("SetClipRect");
    c.method<&MaskableGraphic::get_canvasRect>("get_canvasRect", srt::Private);
    c.method<&MaskableGraphic::UpdateClipParent>("UpdateClipParent", srt::Private);
    c.method<&MaskableGraphic::UpdateCull>("UpdateCull", srt::Private);
    c.virtual_method<&MaskableGraphic::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&MaskableGraphic::OnDisable_impl>("OnDisable", srt::Family);
    c.virtual_method<&MaskableGraphic::OnTransformParentChanged_impl>("OnTransformParentChanged", srt::Family);
    c.virtual_method<&MaskableGraphic::OnCanvasHierarchyChanged_impl>("OnCanvasHierarchyChanged", srt::Family);
}

void StencilMaterial::MatEntry::RegisterClass(srt::ClassBuilder<MatEntry>& c)
{
    c.field<&MatEntry::baseMat>("baseMat");
    c.field<&MatEntry::customMat>("customMat");
    c.field<&MatEntry::count>("count");
    c.field<&MatEntry::stencilId>("stencilId");
    c.field<&MatEntry::operation>("operation");
    c.field<&MatEntry::compareFunction>("compareFunction");
    c.field<&MatEntry::readMask>("readMask");
    c.field<&MatEntry::writeMask>("writeMask");
    c.field<&MatEntry::useAlphaClip>("useAlphaClip");
    c.field<&MatEntry::colorMask>("colorMask");
    c.constructor<&MatEntry::ctor>();
}

void StencilMaterial::RegisterClass(srt::ClassBuilder<StencilMaterial>& c)
{
    using Add7 = Material* (*)(Material*, int32_t, StencilOp, CompareFunction, ColorWriteMask, int32_t, int32_t);
    using Add5 = Material* (*)(Material*, int32_t, StencilOp, CompareFunction, ColorWriteMask);
    // Abstract and sealed together describe a static class: it can be neither created nor derived
    // from.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.static_field<&StencilMaterial::m_List>("m_List", srt::Private);
    // Add is overloaded, so the cast to a function pointer type picks the form being registered.
    c.method<static_cast<Add7>(&StencilMaterial::Add)>("Add");
    c.method<static_cast<Add5>(&StencilMaterial::Add)>("Add");
    c.method<&StencilMaterial::Remove>("Remove");
}

void MaskUtilities::RegisterClass(srt::ClassBuilder<MaskUtilities>& c)
{
    c.method<&MaskUtilities::NotifyStencilStateChanged>("NotifyStencilStateChanged");
    c.method<&MaskUtilities::Notify2DMaskStateChanged>("Notify2DMaskStateChanged");
    c.method<&MaskUtilities::FindRootSortOverrideCanvas>("FindRootSortOverrideCanvas");
    c.method<&MaskUtilities::GetStencilDepth>("GetStencilDepth");
    c.method<&MaskUtilities::IsDescendantOrSelf>("IsDescendantOrSelf");
    c.method<&MaskUtilities::GetRectMaskForClippable>("GetRectMaskForClippable");
    c.method<&MaskUtilities::GetRectMasksForClip>("GetRectMasksForClip");
}

void Mask::RegisterClass(srt::ClassBuilder<Mask>& c)
{
    c.extends<EventSystems::UIBehaviour>().implements<ICanvasRaycastFilter>().implements<IMaterialModifier>();
    c.attribute<ComponentMenuPathAttribute>(kvapi::AttributeFactory<ComponentMenuPathAttribute>("UI/Mask"));
    c.attribute<RequiredComponentAttribute>(
        kvapi::AttributeFactory<RequiredComponentAttribute>(srt::ClassOf<RectTransform>()));
    c.field<&Mask::m_RectTransform>("m_RectTransform", srt::Private | srt::NotSerialized);
    // The extra attribute lets data stored under the name m_ShowGraphic load into this field, so
    // removing it would lose that setting.
    c.field<&Mask::m_ShowMaskGraphic>("m_ShowMaskGraphic", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("m_ShowGraphic"));
    c.field<&Mask::m_Graphic>("m_Graphic", srt::Private | srt::NotSerialized);
    c.field<&Mask::m_MaskMaterial>("m_MaskMaterial", srt::Private | srt::NotSerialized);
    c.field<&Mask::m_UnmaskMaterial>("m_UnmaskMaterial", srt::Private | srt::NotSerialized);
    c.constructor<&Mask::ctor>(srt::Family);
    c.method<&Mask::get_rectTransform>("get_rectTransform");
    c.method<&Mask::get_graphic>("get_graphic");
    c.method<&Mask::get_showMaskGraphic>("get_showMaskGraphic");
    c.method<&Mask::set_showMaskGraphic>("set_showMaskGraphic");
    c.virtual_method<&Mask::MaskEnabled_impl>("MaskEnabled");
    c.method<&Mask::IsRaycastLocationValid>("IsRaycastLocationValid");
    c.method<&Mask::GetModifiedMaterial>("GetModifiedMaterial");
    c.virtual_method<&Mask::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&Mask::OnDisable_impl>("OnDisable", srt::Family);
}

void RectangularVertexClipper::RegisterClass(srt::ClassBuilder<RectangularVertexClipper>& c)
{
    c.field<&RectangularVertexClipper::m_WorldCorners>("m_WorldCorners", srt::Private);
    c.field<&RectangularVertexClipper::m_CanvasCorners>("m_CanvasCorners", srt::Private);
    c.constructor<&RectangularVertexClipper::ctor>();
    c.method<&RectangularVertexClipper::GetCanvasRect>("GetCanvasRect");
}

void Clipping::RegisterClass(srt::ClassBuilder<Clipping>& c)
{
    c.method<&Clipping::FindCullAndClipWorldRect>("FindCullAndClipWorldRect");
    c.method<&Clipping::OverlapRect>("OverlapRect", srt::Private | srt::MethodStatic);
}

void RectMask2D::RegisterClass(srt::ClassBuilder<RectMask2D>& c)
{
    c.extends<EventSystems::UIBehaviour>().implements<IClipper>().implements<ICanvasRaycastFilter>();
    c.attribute<ComponentMenuPathAttribute>(kvapi::AttributeFactory<ComponentMenuPathAttribute>("UI/Rect Mask 2D"));
    c.attribute<RequiredComponentAttribute>(
        kvapi::AttributeFactory<RequiredComponentAttribute>(srt::ClassOf<RectTransform>()));
    c.field<&RectMask2D::m_VertexClipper>("m_VertexClipper", srt::Private | srt::NotSerialized);
    c.field<&RectMask2D::m_RectTransform>("m_RectTransform", srt::Private | srt::NotSerialized);
    c.field<&RectMask2D::m_ClipTargets>("m_ClipTargets", srt::Private | srt::NotSerialized);
    c.field<&RectMask2D::m_ShouldRecalculateClipRects>("m_ShouldRecalculateClipRects",
                                                       srt::Private | srt::NotSerialized);
    // The registered name differs from the C++ one: lookups by name must use m_Clippers.
    c.field<&RectMask2D::m_ClippingMasks>("m_Clippers", srt::Private | srt::NotSerialized);
    c.field<&RectMask2D::m_LastClipRectCanvasSpace>("m_LastClipRectCanvasSpace", srt::Private | srt::NotSerialized);
    c.field<&RectMask2D::m_LastValidClipRect>("m_LastValidClipRect", srt::Private | srt::NotSerialized);
    c.field<&RectMask2D::m_ForceClip>("m_ForceClip", srt::Private | srt::NotSerialized);
    c.constructor<&RectMask2D::ctor>(srt::Family);
    c.method<&RectMask2D::get_canvasRect>("get_canvasRect");
    c.method<&RectMask2D::get_rectTransform>("get_rectTransform");
    c.method<&RectMask2D::IsRaycastLocationValid>("IsRaycastLocationValid");
    c.method<&RectMask2D::PerformClipping>("PerformClipping");
    c.method<&RectMask2D::AddClippable>("AddClippable");
    c.method<&RectMask2D::RemoveClippable>("RemoveClippable");
    c.virtual_method<&RectMask2D::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&RectMask2D::OnDisable_impl>("OnDisable", srt::Family);
    c.virtual_method<&RectMask2D::OnTransformParentChanged_impl>("OnTransformParentChanged", srt::Family);
    c.virtual_method<&RectMask2D::OnCanvasHierarchyChanged_impl>("OnCanvasHierarchyChanged", srt::Family);
}
} // namespace KavelEngine::UI

namespace kvui
{
void RegisterMaskTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    using namespace KavelEngine::UI;
    image.add<IMaskable>("KavelEngine.UI", "IMaskable");
    image.add<IClippable>("KavelEngine.UI", "IClippable");
    image.add<CullStateChangedEvent>("KavelEngine.UI", "CullStateChangedEvent");
    image.add<MaskableGraphic>("KavelEngine.UI", "MaskableGraphic");
    // This enum and the next two register the values that the masking code passes to
    // StencilMaterial::Add.
    image.add_enum<StencilOp>("KavelEngine.Rendering", "StencilOp",
                              [](srt::EnumBuilder<StencilOp>& e)
                              {
                                  e.value("Keep", StencilOp::Keep);
                                  e.value("Zero", StencilOp::Zero);
                                  e.value("Replace", StencilOp::Replace);
                              });
    image.add_enum<CompareFunction>("KavelEngine.Rendering", "CompareFunction",
                                    [](srt::EnumBuilder<CompareFunction>& e)
                                    {
                                        e.value("Equal", CompareFunction::Equal);
                                        e.value("Always", CompareFunction::Always);
                                    });
    image.add_enum<ColorWriteMask>("KavelEngine.Rendering", "ColorWriteMask",
                                   [](srt::EnumBuilder<ColorWriteMask>& e)
                                   {
                                       e.value("None", ColorWriteMask::None);
                                       e.value("All", ColorWriteMask::All);
                                   });
    image.add<StencilMaterial>("KavelEngine.UI", "StencilMaterial");
    // A nested type is added after the type that contains it.
    image.add_nested<StencilMaterial, StencilMaterial::MatEntry>("MatEntry");
    image.add_generic<StencilMaterial::EntryList>();
    image.add<MaskUtilities>("KavelEngine.UI", "MaskUtilities");
    image.add<Mask>("KavelEngine.UI", "Mask");
    image.add<RectangularVertexClipper>("KavelEngine.UI", "RectangularVertexClipper");
    image.add<Clipping>("KavelEngine.UI", "Clipping");
    image.add<RectMask2D>("KavelEngine.UI", "RectMask2D");
    // Each generic type is registered per element type. A new kind of pooled list needs its List,
    // ListPool and ObjectPool entries, as Mask and RectMask2D have here.
    image.add_generic<srt::HashSet<srt::Object*>>();
    image.add_generic<srt::List<Ref<Mask>>>();
    image.add_generic<ListPool<Ref<Mask>>>();
    image.add_generic<ObjectPool<srt::List<Ref<Mask>>*>>();
    image.add_generic<srt::List<Ref<RectMask2D>>>();
    image.add_generic<ListPool<Ref<RectMask2D>>>();
    image.add_generic<ObjectPool<srt::List<Ref<RectMask2D>>*>>();
}
} // namespace kvui

/*
 * Drives a UI marker, an icon with a text label, that grows over, shrinks from, flies to or
 * follows a target transform. Awake caches the components and the canvas camera, and Start reads
 * the reference resolution that turns fractional sizes into canvas units. GrowIn, ShrinkOut,
 * MoveTo and FollowTarget each pass a coroutine to Restart, which keeps one running at a time,
 * since they write the same position. The routines share sizeFraction as the full size and offset
 * as the shift from the target, so a finished move changes where a later shrink or follow places
 * the marker.
 */
#include "Game/Ui/FocusHighlight.h"

#include "Game/Core/SceneNames.h"
#include "Game/Tiles/Item.h"
#include "Game/Ui/OverlayCanvas.h"
#include "Game/Ui/ScaleBounce.h"
#include "Game/Util/NamedCalls.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"
#include "UIToolkit/Layout/Fitters.h"

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::Mathf;
using KavelEngine::Transform;
using KavelEngine::Vector2;
using KavelEngine::Vector3;

namespace
{
constexpr int32_t kLifespanLoot = 2;
// The amount's format: a plain whole number.
constexpr char kAmountFormat[] = "0";

// Grow, shrink and move take both their start and their progress from this clock, so a difference
// of two readings is the time elapsed.
float FocusNow()
{
    return KavelEngine::Time::get_time();
}
} // namespace

void FocusHighlight::ctor()
{
    // A share of the canvas reference resolution, not pixels; the offset below is added to the
    // target's position before any conversion to the canvas.
    sizeFraction = Vector2{0.08f, 0.08f};
    startHidden = true;
    offset = Vector2{0.0f, 0.25f};
}

KavelEngine::Sprite* FocusHighlight::GetSprite()
{
    return iconImage->get_sprite();
}
void FocusHighlight::SetSprite(KavelEngine::Sprite* value)
{
    iconImage->set_sprite(value);
}
KavelEngine::Color FocusHighlight::GetIconColor()
{
    return iconImage->get_color();
}
void FocusHighlight::SetIconColor(KavelEngine::Color value)
{
    iconImage->set_color(value);
}
srt::String* FocusHighlight::GetText()
{
    return label->get_text();
}
void FocusHighlight::SetText(srt::String* value)
{
    label->set_text(value);
}
KavelEngine::Color FocusHighlight::GetTextColor()
{
    return label->get_color();
}
void FocusHighlight::SetTextColor(KavelEngine::Color value)
{
    label->set_color(value);
}
bool FocusHighlight::IsOutlineEnabled()
{
    return labelOutline->get_enabled();
}
void FocusHighlight::SetOutlineEnabled(bool value)
{
    labelOutline->set_enabled(value);
}

void FocusHighlight::SetSize(float width, float height)
{
    // Kept as well as applied: GrowRoutine reads sizeFraction each frame, so a new size also
    // becomes the goal of a growth under way.
    sizeFraction = Vector2{width, height};
    ApplySize(width, height);
}

void FocusHighlight::Awake()
{
    Ref<Transform> own = get_transform();
    // The class is checked before the cast; a plain Transform leaves rectTransform null, and
    // ApplySize has nothing to size.
    rectTransform = own != nullptr && srt::ClassIsSubclassOf(own.object()->klass, srt::ClassOf<KavelEngine::RectTransform>())
                        ? static_cast<KavelEngine::RectTransform*>(own.object())
                        : nullptr;
    // No camera draws an overlay canvas.
    uiCamera = OnOverlayCanvas(*this) ? nullptr : KavelEngine::Camera::get_main();
    bounce = GetComponent<ScaleBounce>();
    iconImage = GetComponent<KavelEngine::UI::Image>();
    label = GetComponentInChildren<KavelEngine::UI::Text>();
    // The outline is looked up by type name on the label's own object, so it can only be found
    // once there is a label.
    if (label != nullptr)
        labelOutline = static_cast<KavelEngine::Behaviour*>(ComponentByName(label.object(), names::kOutlineType));
}

// A marker that was hidden resumes following.
void FocusHighlight::OnEnable()
{
    // followTarget is set even when FollowTarget is called on an inactive marker, whose routine
    // Restart does not start; the following then begins here. The other moves leave followTarget
    // alone, so enabling the marker again returns to the last followed target.
    if (followTarget != nullptr)
        (void)FollowTarget(followTarget.object());
}

void FocusHighlight::Start()
{
    Ref<Transform> root = get_transform()->get_root();
    // The scaler is taken from the root of the hierarchy, so the marker must already sit under a
    // root that carries a CanvasScaler.
    referenceResolution = root->GetComponent<KavelEngine::UI::CanvasScaler>()->get_referenceResolution();
    // Hidden means a size of zero, not an inactive object: the marker can still run coroutines,
    // and GrowIn brings it up to sizeFraction.
    if (startHidden)
        ApplySize(0.0f, 0.0f);
    else
        ApplySize(sizeFraction.x, sizeFraction.y);
}

// Loot shows its amount; the years of life in brown without the outline,
// every other kind in white with it.
void FocusHighlight::ShowItem(Item* item)
{
    Item* shown = srt::Checked(item);
    SetSprite(shown->GetSprite());
    // Only Loot has an amount. Other items return early and leave the label's colour and outline
    // as the last loot set them.
    if (!srt::ClassIsSubclassOf(shown->klass, srt::ClassOf<Loot>()))
    {
        SetText(srt::StringNew(""));
        return;
    }
    auto* loot = static_cast<Loot*>(shown);
    SetText(srt::NumberToString(loot->amount, srt::StringNew(kAmountFormat)));
    if (loot->id == kLifespanLoot)
    {
        SetTextColor(KavelEngine::Color{115.0f / 255.0f, 46.0f / 255.0f, 13.0f / 255.0f, 1.0f});
        SetOutlineEnabled(false);
    }
    else
    {
        // Both branches set colour and outline, so a marker reused after the brown kind gets its
        // white, outlined look back.
        SetTextColor(KavelEngine::Color{1.0f, 1.0f, 1.0f, 1.0f});
        SetOutlineEnabled(true);
    }
}

// Sets the drawn size without touching sizeFraction, which is how the routines animate. With a
// reference of 1920 by 1080, 0.08 by 0.08 gives 153.6 by 86.4. It relies on referenceResolution,
// which Start fills in.
void FocusHighlight::ApplySize(float width, float height)
{
    rectTransform->set_sizeDelta(Vector2{width * referenceResolution.x, height * referenceResolution.y});
}

// Returns null when the marker is inactive in the hierarchy: the old routine is stopped but the
// new one is not started. A routine that ends by itself does not clear moveRoutine, so a non-null
// handle does not prove that one is running.
KavelEngine::Coroutine* FocusHighlight::Restart(srt::Enumerator routine)
{
    if (moveRoutine != nullptr)
        StopCoroutine(moveRoutine);
    moveRoutine = nullptr;
    if (get_gameObject()->get_activeInHierarchy())
        moveRoutine = StartCoroutine(static_cast<srt::Object*>(routine));
    return moveRoutine;
}

KavelEngine::Coroutine* FocusHighlight::GrowIn(Transform* target)
{
    return Restart(GrowRoutine(target));
}
KavelEngine::Coroutine* FocusHighlight::ShrinkOut(Transform* target)
{
    return Restart(ShrinkRoutine(target));
}
KavelEngine::Coroutine* FocusHighlight::FollowTarget(Transform* target)
{
    // Stored before Restart so that OnEnable can pick the target up if the marker is inactive now.
    followTarget = target;
    return Restart(FollowRoutine(target));
}
KavelEngine::Coroutine* FocusHighlight::MoveTo(Transform* target, float dx, float dy)
{
    return Restart(MoveRoutine(target, dx, dy));
}

// Goes through screen space: the main camera projects the world point, then the canvas camera
// turns it back into a world point, using the depth the projection left in z.
Vector3 FocusHighlight::WorldToCanvas(Vector3 point)
{
    const Vector3 screen = KavelEngine::Camera::get_main()->WorldToScreenPoint(point);
    // Without a camera of its own the canvas is an overlay, laid out in
    // screen pixels.
    if (uiCamera == nullptr)
        return Vector3{screen.x, screen.y, 0.0f};
    return uiCamera->ScreenToWorldPoint(screen);
}

void FocusHighlight::PlaceFor(Transform* target, Vector3 point)
{
    Ref<Transform> own = get_transform();
    own->set_position(point);
    // Differing layers are taken to mean that target and marker are drawn in different spaces, so
    // the point needs converting. On the same layer the point is used as it is.
    if (target->get_gameObject()->get_layer() != get_gameObject()->get_layer())
        own->set_position(WorldToCanvas(own->get_position()));
}

srt::Enumerator FocusHighlight::GrowRoutine(Transform* target)
{
    const float start = FocusNow();
    Vector2 size{0.0f, 0.0f};
    for (;;)
    {
        // The loop ends on the size reached, not on time. A sizeFraction of zero ends it at once,
        // before the marker is placed.
        if (Vector2::op_Equality(size, sizeFraction))
            break;
        // t reaches 1 after 1 / kTimeScale seconds. With the constructor's values, t = 0.5 puts
        // the marker 0.125 above the target at a size of 0.04 by 0.04.
        const float t = (FocusNow() - start) * kTimeScale;
        const Vector2 shift = Vector2::Lerp(Vector2{0.0f, 0.0f}, offset, t);
        // Read anew each frame, so the marker keeps to a target that moves while it grows.
        const Vector3 at = Ref<Transform>(target)->get_position();
        PlaceFor(target, Vector3{at.x + shift.x, at.y + shift.y, at.z});
        size = Vector2::Lerp(Vector2{0.0f, 0.0f}, sizeFraction, t);
        ApplySize(size.x, size.y);
        co_yield nullptr;
    }
}

srt::Enumerator FocusHighlight::ShrinkRoutine(Transform* target)
{
    const float start = FocusNow();
    // Copied once, so a SetSize during the shrink does not alter its course. sizeFraction itself
    // stays, and a later GrowIn returns to full size.
    const Vector2 startSize = sizeFraction;
    Vector2 size = startSize;
    for (;;)
    {
        if (Vector2::op_Equality(size, Vector2{0.0f, 0.0f}))
            break;
        const float t = (FocusNow() - start) * kTimeScale;
        // The growth in reverse: from the full offset back onto the target. With an offset of
        // 0.25, t = 0.25 leaves a shift of 0.1875.
        const Vector2 shift = Vector2::Lerp(offset, Vector2{0.0f, 0.0f}, t);
        const Vector3 at = Ref<Transform>(target)->get_position();
        PlaceFor(target, Vector3{at.x + shift.x, at.y + shift.y, at.z});
        size = Vector2::Lerp(startSize, Vector2{0.0f, 0.0f}, t);
        ApplySize(size.x, size.y);
        co_yield nullptr;
    }
}

// The offset reached is kept, so a shrink at the same target starts there.
srt::Enumerator FocusHighlight::MoveRoutine(Transform* target, float dx, float dy)
{
    const float start = FocusNow();
    // The marker's own transform, taken once: the flight runs every frame.
    const Ref<Transform> own = get_transform();
    const Vector3 from = own->get_position();
    bool first = true;
    bool timeUp = false;
    for (;;)
    {
        // The destination is worked out anew each frame while the start point stays fixed, so the
        // flight bends towards a moving target and still ends on time.
        const Vector3 at = Ref<Transform>(target)->get_position();
        Vector3 destination{at.x + dx, at.y + dy, 0.0f};
        if (target->get_gameObject()->get_layer() != get_gameObject()->get_layer())
            destination = WorldToCanvas(destination);
        // The first pass only measures the distance: a marker already in place finishes without
        // moving or waiting a frame.
        if (!first)
        {
            const float t = (FocusNow() - start) * kTimeScale;
            own->set_position(Vector3{Mathf::SmoothStep(from.x, destination.x, t),
                                      Mathf::SmoothStep(from.y, destination.y, t), 0.0f});
            timeUp = t >= 1.0f;
        }
        first = false;
        const Vector3 here = own->get_position();
        const float dxLeft = here.x - destination.x;
        const float dyLeft = here.y - destination.y;
        // A place the marker cannot hold exactly (or no place at all, as
        // under a canvas of no size) ends the move on time.
        if (dxLeft * dxLeft + dyLeft * dyLeft <= 0.001f || timeUp)
            break;
        co_yield nullptr;
    }
    offset = Vector2{dx, dy};
}

// A destroyed target ends the following.
srt::Enumerator FocusHighlight::FollowRoutine(Transform* target)
{
    while (Ref<Transform>(target) != nullptr)
    {
        const Vector3 at = target->get_position();
        Vector3 point{at.x + offset.x, at.y + offset.y, 0.0f};
        if (target->get_gameObject()->get_layer() != get_gameObject()->get_layer())
            point = WorldToCanvas(point);
        get_transform()->set_position(Vector3{point.x, point.y, 0.0f});
        co_yield nullptr;
    }
}

void FocusHighlight::RegisterClass(srt::ClassBuilder<FocusHighlight>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&FocusHighlight::sizeFraction>("sizeFraction");
    c.field<&FocusHighlight::startHidden>("startHidden");
    c.field<&FocusHighlight::offset>("offset");
    c.field<&FocusHighlight::rectTransform>("rectTransform", srt::Private);
    c.field<&FocusHighlight::referenceResolution>("referenceResolution", srt::Private);
    c.field<&FocusHighlight::iconImage>("iconImage", srt::Private);
    c.field<&FocusHighlight::label>("label", srt::Private);
    c.field<&FocusHighlight::labelOutline>("labelOutline", srt::Private);
    c.field<&FocusHighlight::moveRoutine>("moveRoutine", srt::Private);
    c.field<&FocusHighlight::followTarget>("followTarget", srt::Private);
    c.field<&FocusHighlight::uiCamera>("uiCamera", srt::Private);
    c.field<&FocusHighlight::bounce>("bounce", srt::Private);
    c.constructor<&FocusHighlight::ctor>();
    c.method<&FocusHighlight::GetSprite>("GetSprite");
    c.method<&FocusHighlight::SetSprite>("SetSprite");
    c.method<&FocusHighlight::GetIconColor>("GetIconColor");
    c.method<&FocusHighlight::SetIconColor>("SetIconColor");
    c.method<&FocusHighlight::GetText>("GetText");
    c.method<&FocusHighlight::SetText>("SetText");
    c.method<&FocusHighlight::GetTextColor>("GetTextColor");
    c.method<&FocusHighlight::SetTextColor>("SetTextColor");
    c.method<&FocusHighlight::IsOutlineEnabled>("IsOutlineEnabled");
    c.method<&FocusHighlight::SetOutlineEnabled>("SetOutlineEnabled");
    c.method<&FocusHighlight::GetUiCamera>("GetUiCamera");
    c.method<&FocusHighlight::SetUiCamera>("SetUiCamera");
    c.method<&FocusHighlight::GetBounce>("GetBounce");
    c.method<&FocusHighlight::SetBounce>("SetBounce");
    c.method<&FocusHighlight::GetSize>("GetSize");
    c.method<&FocusHighlight::SetSize>("SetSize");
    c.method<&FocusHighlight::Awake>("Awake", srt::Private);
    c.method<&FocusHighlight::OnEnable>("OnEnable", srt::Private);
    c.method<&FocusHighlight::Start>("Start", srt::Private);
    c.method<&FocusHighlight::ShowItem>("ShowItem");
    c.method<&FocusHighlight::ApplySize>("ApplySize");
    c.method<&FocusHighlight::GrowIn>("GrowIn");
    c.method<&FocusHighlight::ShrinkOut>("ShrinkOut");
    c.method<&FocusHighlight::FollowTarget>("FollowTarget");
    c.method<&FocusHighlight::MoveTo>("MoveTo");
    c.method<&FocusHighlight::WorldToCanvas>("WorldToCanvas");
    c.method<&FocusHighlight::GrowRoutine>("GrowRoutine", srt::Private);
    c.method<&FocusHighlight::ShrinkRoutine>("ShrinkRoutine", srt::Private);
    c.method<&FocusHighlight::FollowRoutine>("FollowRoutine", srt::Private);
    c.method<&FocusHighlight::MoveRoutine>("MoveRoutine", srt::Private);
}
} // namespace kvgame

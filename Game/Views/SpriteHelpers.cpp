/*
 * Two components that keep a sprite renderer in step with a changing value. HeightSorter turns the
 * local height into a sorting order, redone when the height or base order changes.
 * SpriteFrameSwitcher shows the frame numbered by frameIndex, but holds a change back while an
 * animator on its object or a parent is in transition. Both look up their renderer in Awake and
 * remember the last value handled, so an unchanged frame costs little. The registration functions
 * at the end expose both to the scripting runtime.
 */
#include "Game/Views/SpriteHelpers.h"

#include "Game/Core/SceneNames.h"
#include "Game/Util/NamedCalls.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Transform.h"

#include <cmath>
#include <limits>

namespace kvgame
{
using KavelEngine::Ref;

namespace
{
// The animator is a component found by its type name: its members are
// resolved by scripting name when called, and one that finds nothing raises
// as a declared wrapper would.
template <class F> F* SwitcherAnimatorCall(const char* scriptingName)
{
    F* function = srt::ResolveInternalCall<F>(scriptingName);
    if (function == nullptr)
        kvapi::RaiseMissingBinding(scriptingName);
    return function;
}
} // namespace

void HeightSorter::ctor()
{
    lastY = std::numeric_limits<float>::quiet_NaN();
}

void HeightSorter::Awake()
{
    cachedTransform = get_transform().object();
    spriteRenderer = static_cast<KavelEngine::SpriteRenderer*>(GetComponent<KavelEngine::SpriteRenderer>().object());
}

// NaN differs from every height, so the first update always applies.
void HeightSorter::Update()
{
    const float y = srt::Checked(cachedTransform)->get_localPosition().y;
    if (y == lastY)
        return;
    lastY = y;
    Apply();
}

void HeightSorter::Apply()
{
    if (Ref<KavelEngine::SpriteRenderer>(spriteRenderer) == nullptr)
        return;
    // Truncated toward zero; a height too far for an int32 is no height a map has.
    const int32_t term = std::isnan(lastY) ? 0 : static_cast<int32_t>(lastY * -1000.0f);
    // Lower objects get higher orders and draw in front. With base 100, offset 5 and height 1.25
    // the result is 100 - 5 - 1250 = -1155; at height -2 the term is +2000. Before the first
    // update lastY is NaN and the term is 0.
    spriteRenderer->set_sortingOrder(baseOrder - orderOffset + term);
}

void HeightSorter::SetBaseOrder(int32_t value)
{
    baseOrder = value;
    // Applied here because Update skips an object whose height has not changed.
    Apply();
}

void SpriteFrameSwitcher::Awake()
{
    spriteRenderer = static_cast<KavelEngine::SpriteRenderer*>(GetComponent<KavelEngine::SpriteRenderer>().object());
    // Starting equal means LateUpdate leaves the renderer's present sprite alone until frameIndex
    // first changes.
    shownIndex = frameIndex;
    animator = nullptr;
    // Climbs from this object toward the root and stops at the nearest animator; with none found,
    // no change is ever held back.
    for (Ref<KavelEngine::Transform> at = get_transform(); at != nullptr && animator == nullptr; at = at->get_parent())
        animator = ComponentByName(at.object(), names::kAnimatorType);
}

void SpriteFrameSwitcher::Show(int32_t index)
{
    if (Ref<KavelEngine::SpriteRenderer>(spriteRenderer) == nullptr || frames == nullptr)
        return;
    // A missing renderer or frame array is passed over quietly, but an index outside the array
    // raises.
    if (index < 0 || index >= frames->Length())
        srt::RaiseIndexOutOfRange();
    spriteRenderer->set_sprite(frames->data()[index]);
}

void SpriteFrameSwitcher::ShowCurrent()
{
    // Sets the sprite again for an unchanged index, which LateUpdate would not do, for instance
    // after frames has been replaced.
    Show(shownIndex);
}

void SpriteFrameSwitcher::LateUpdate()
{
    // A change made during a transition stays pending because shownIndex keeps its old value. If
    // frameIndex goes from 2 to 5 and back to 2 before the transition ends, nothing is switched.
    if (shownIndex == frameIndex || IsAnimatorInTransition())
        return;
    // Recorded before Show, so an index that raises does so once and not again on every frame.
    shownIndex = frameIndex;
    Show(frameIndex);
}

bool SpriteFrameSwitcher::IsAnimatorInTransition()
{
    if (Ref<KavelEngine::Component>(animator) == nullptr)
        return false;
    auto* layerCount =
        SwitcherAnimatorCall<int32_t(ScriptingObject*)>("KavelEngine.Animator::get_layerCount()");
    auto* inTransition =
        SwitcherAnimatorCall<bool(ScriptingObject*, int32_t)>("KavelEngine.Animator::IsInTransition(System.Int32)");
    const int32_t layers = layerCount(kvapi::ToBinding(animator));
    // One layer in transition is enough to hold the frame back.
    for (int32_t layer = 0; layer < layers; ++layer)
        if (inTransition(kvapi::ToBinding(animator), layer))
            return true;
    return false;
}

void HeightSorter::RegisterClass(srt::ClassBuilder<HeightSorter>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&HeightSorter::cachedTransform>("cachedTransform", srt::Private);
    c.field<&HeightSorter::spriteRenderer>("spriteRenderer", srt::Private);
    c.field<&HeightSorter::baseOrder>("baseOrder");
    c.field<&HeightSorter::lastY>("lastY", srt::Private);
    c.field<&HeightSorter::orderOffset>("orderOffset");
    c.constructor<&HeightSorter::ctor>();
    c.method<&HeightSorter::Awake>("Awake", srt::Private);
    c.method<&HeightSorter::Update>("Update", srt::Private);
    c.method<&HeightSorter::Apply>("Apply");
    c.method<&HeightSorter::GetBaseOrder>("GetBaseOrder");
    c.method<&HeightSorter::SetBaseOrder>("SetBaseOrder");
    c.method<&HeightSorter::GetOrderOffset>("GetOrderOffset");
    c.method<&HeightSorter::SetOrderOffset>("SetOrderOffset");
}

// Show is not registered; ShowCurrent and LateUpdate call it from within the class.
void SpriteFrameSwitcher::RegisterClass(srt::ClassBuilder<SpriteFrameSwitcher>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&SpriteFrameSwitcher::frameIndex>("frameIndex");
    c.field<&SpriteFrameSwitcher::frames>("frames");
    c.field<&SpriteFrameSwitcher::spriteRenderer>("spriteRenderer", srt::Private);
    c.field<&SpriteFrameSwitcher::animator>("animator", srt::Private);
    c.field<&SpriteFrameSwitcher::shownIndex>("shownIndex", srt::Private);
    c.method<&SpriteFrameSwitcher::Awake>("Awake", srt::Private);
    c.method<&SpriteFrameSwitcher::ShowCurrent>("ShowCurrent");
    c.method<&SpriteFrameSwitcher::LateUpdate>("LateUpdate", srt::Private);
    c.method<&SpriteFrameSwitcher::IsAnimatorInTransition>("IsAnimatorInTransition");
}

void RegisterSpriteHelpers(srt::ImageBuilder& image)
{
    image.add<HeightSorter>("", "HeightSorter");
    image.add<SpriteFrameSwitcher>("", "SpriteFrameSwitcher");
}
} // namespace kvgame

/*
 * Runs colour and float tweens as coroutines and describes the core UI types to the script
 * runtime. Both TweenCoroutine overloads pass their tween to one template, which moves it forward
 * by the frame time until its duration is used up and then sets the end value. The RegisterClass
 * functions list the fields and methods of the tween types, and RegisterCoreTypes adds these and
 * the registry types to the image, along with the generic forms built on them.
 */
#include "ScriptAPI/Diagnostics/Debug.h"
#include "UIToolkit/Core/CanvasUpdateRegistry.h"
#include "UIToolkit/Core/IndexedSet.h"
#include "UIToolkit/Core/Tweens.h"
#include "UIToolkit/UIToolkitRegistration.h"

namespace kvui
{
void LogTweenWithoutHost()
{
    KavelEngine::Debug::LogWarning(
        srt::StringNew("The tween runner has no coroutine host: call Init with a live behaviour first."));
}
} // namespace kvui

namespace KavelEngine::UI::CoroutineTween
{
namespace
{
// The tween is taken by value on purpose: the coroutine goes on after its caller has returned, and
// a reference would dangle after the first yield.
template <class T> srt::Enumerator RunTweenSteps(T tweenInfo)
{
    // Checked once, before the first step. Without a valid target the coroutine ends without
    // setting any value, not even the end value.
    if (!tweenInfo.ValidTarget())
        co_return;
    float elapsedTime = 0.0f;
    // A duration of 0 or less skips the loop, so the division below never sees a zero, and the end
    // value is set at once.
    while (elapsedTime < tweenInfo.get_duration())
    {
        // The choice of clock is read at every step. Unscaled time keeps a tween running while the
        // game's time scale is 0.
        elapsedTime += tweenInfo.get_ignoreTimeScale() ? Time::get_unscaledDeltaTime() : Time::get_deltaTime();
        // The clamp catches the last frame, which usually overshoots. With a duration of 0.5 and
        // frames of 0.2 the elapsed times 0.2, 0.4 and 0.6 give 0.4, 0.8 and 1.
        tweenInfo.TweenValue(Mathf::Clamp01(elapsedTime / tweenInfo.get_duration()));
        co_yield nullptr;
    }
    // Needed for the durations that skip the loop. After a normal run the last step has already
    // reached 1, so the end value is set a second time, one step later.
    tweenInfo.TweenValue(1.0f);
}
} // namespace

// The template is local to this source; these two overloads open it to other code for the two
// tween types.
srt::Enumerator TweenCoroutine(ColorTween tweenInfo)
{
    return RunTweenSteps(tweenInfo);
}

srt::Enumerator TweenCoroutine(FloatTween tweenInfo)
{
    return RunTweenSteps(tweenInfo);
}

void ColorTweenCallback::RegisterClass(srt::ClassBuilder<ColorTweenCallback>& c)
{
    c.extends<ListenerEvent<Color>>();
    c.flags(srt::TypeSerializable);
    c.constructor<&ColorTweenCallback::ctor>();
}

void FloatTweenCallback::RegisterClass(srt::ClassBuilder<FloatTweenCallback>& c)
{
    c.extends<ListenerEvent<float>>();
    c.flags(srt::TypeSerializable);
    c.constructor<&FloatTweenCallback::ctor>();
}

void ColorTween::RegisterClass(srt::ClassBuilder<ColorTween>& c)
{
    // Private holds for the script side. Native code writes these fields directly, as
    // Graphic::CrossFadeColor_impl does when it sets up a fade.
    c.field<&ColorTween::m_Target>("m_Target", srt::Private);
    c.field<&ColorTween::m_StartColor>("m_StartColor", srt::Private);
    c.field<&ColorTween::m_TargetColor>("m_TargetColor", srt::Private);
    c.field<&ColorTween::m_TweenMode>("m_TweenMode", srt::Private);
    c.field<&ColorTween::m_Duration>("m_Duration", srt::Private);
    c.field<&ColorTween::m_IgnoreTimeScale>("m_IgnoreTimeScale", srt::Private);
    c.method<&ColorTween::get_startColor>("get_startColor");
    c.method<&ColorTween::set_startColor>("set_startColor");
    c.method<&ColorTween::get_targetColor>("get_targetColor");
    c.method<&ColorTween::set_targetColor>("set_targetColor");
    c.method<&ColorTween::get_tweenMode>("get_tweenMode");
    c.method<&ColorTween::set_tweenMode>("set_tweenMode");
    c.method<&ColorTween::get_duration>("get_duration");
    c.method<&ColorTween::set_duration>("set_duration");
    c.method<&ColorTween::get_ignoreTimeScale>("get_ignoreTimeScale");
    c.method<&ColorTween::set_ignoreTimeScale>("set_ignoreTimeScale");
    c.method<&ColorTween::TweenValue>("TweenValue");
    c.method<&ColorTween::AddOnChangedCallback>("AddOnChangedCallback");
    c.method<&ColorTween::ValidTarget>("ValidTarget");
}

void FloatTween::RegisterClass(srt::ClassBuilder<FloatTween>& c)
{
    c.field<&FloatTween::m_Target>("m_Target", srt::Private);
    c.field<&FloatTween::m_StartValue>("m_StartValue", srt::Private);
    c.field<&FloatTween::m_TargetValue>("m_TargetValue", srt::Private);
    c.field<&FloatTween::m_Duration>("m_Duration", srt::Private);
    c.field<&FloatTween::m_IgnoreTimeScale>("m_IgnoreTimeScale", srt::Private);
    c.method<&FloatTween::get_startValue>("get_startValue");
    c.method<&FloatTween::set_startValue>("set_startValue");
    c.method<&FloatTween::get_targetValue>("get_targetValue");
    c.method<&FloatTween::set_targetValue>("set_targetValue");
    c.method<&FloatTween::get_duration>("get_duration");
    c.method<&FloatTween::set_duration>("set_duration");
    c.method<&FloatTween::get_ignoreTimeScale>("get_ignoreTimeScale");
    c.method<&FloatTween::set_ignoreTimeScale>("set_ignoreTimeScale");
    c.method<&FloatTween::TweenValue>("TweenValue");
    c.method<&FloatTween::AddOnChangedCallback>("AddOnChangedCallback");
    c.method<&FloatTween::ValidTarget>("ValidTarget");
}
} // namespace KavelEngine::UI::CoroutineTween

namespace kvui
{
void RegisterCoreTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine::UI;
    using namespace KavelEngine::UI::CoroutineTween;
    // The suffix `1 and the last argument both state one type parameter. These lines name the open
    // generic types; their closed forms follow further down through add_generic.
    image.add_generic_definition("KavelEngine.UI.Collections", "IndexedSet`1", 1);
    image.add_generic_definition("KavelEngine.UI.CoroutineTween", "TweenRunner`1", 1);
    // Scripts see the names given as strings, so a new stage has to be added here as well as in
    // the enum.
    image.add_enum<CanvasUpdateStage>("KavelEngine.UI", "CanvasUpdateStage",
                                      [](srt::EnumBuilder<CanvasUpdateStage>& e)
                                      {
                                          e.value("BeforeLayout", CanvasUpdateStage::BeforeLayout);
                                          e.value("Layout", CanvasUpdateStage::Layout);
                                          e.value("AfterLayout", CanvasUpdateStage::AfterLayout);
                                          e.value("BeforeRender", CanvasUpdateStage::BeforeRender);
                                          e.value("LateBeforeRender", CanvasUpdateStage::LateBeforeRender);
                                      });
    image.add<ICanvasElement>("KavelEngine.UI", "ICanvasElement");
    image.add<IClipper>("KavelEngine.UI", "IClipper");
    image.add<ClipperRegistry>("KavelEngine.UI", "ClipperRegistry");
    image.add<CanvasUpdateRegistry>("KavelEngine.UI", "CanvasUpdateRegistry");
    // ElementSet is the closed IndexedSet over plain objects that both registries use for their
    // entries.
    image.add_generic<ElementSet>();
    srt::RegisterDictionary<srt::Object*, int32_t>(image);
    image.add_enum<ColorTweenMode>("KavelEngine.UI.CoroutineTween", "ColorTweenMode",
                                   [](srt::EnumBuilder<ColorTweenMode>& e)
                                   {
                                       e.value("All", ColorTweenMode::All);
                                       e.value("RGB", ColorTweenMode::RGB);
                                       e.value("Alpha", ColorTweenMode::Alpha);
                                   });
    image.add<ColorTweenCallback>("KavelEngine.UI.CoroutineTween", "ColorTweenCallback");
    image.add<FloatTweenCallback>("KavelEngine.UI.CoroutineTween", "FloatTweenCallback");
    image.add<ColorTween>("KavelEngine.UI.CoroutineTween", "ColorTween");
    image.add<FloatTween>("KavelEngine.UI.CoroutineTween", "FloatTween");
    // One closed runner for each tween type that has a TweenCoroutine overload.
    image.add_generic<TweenRunner<ColorTween>>();
    image.add_generic<TweenRunner<FloatTween>>();
}
} // namespace kvui

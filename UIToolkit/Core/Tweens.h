#pragma once

#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Events/ListenerEvent.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Platform/Time.h"

#include <cstdint>

namespace kvui
{
const srt::Class* UIGenericDefinition(const char* name);
// The warning of a tween started without a live host.
void LogTweenWithoutHost();
} // namespace kvui

// Colour and value fades, played as coroutines of a host behaviour.
namespace KavelEngine::UI::CoroutineTween
{
enum class ColorTweenMode : int32_t
{
    All = 0,
    RGB = 1,
    Alpha = 2,
};

struct ColorTweenCallback : ListenerEvent<Color>
{
    KV_CLASS(ColorTweenCallback);
    void ctor() { ListenerEvent<Color>::ctor(); }
};

struct FloatTweenCallback : ListenerEvent<float>
{
    KV_CLASS(FloatTweenCallback);
    void ctor() { ListenerEvent<float>::ctor(); }
};

struct ColorTween
{
    KV_CLASS(ColorTween);
    ColorTweenCallback* m_Target;
    Color m_StartColor;
    Color m_TargetColor;
    ColorTweenMode m_TweenMode;
    float m_Duration;
    bool m_IgnoreTimeScale;

    Color get_startColor() const { return m_StartColor; }
    void set_startColor(Color value) { m_StartColor = value; }
    Color get_targetColor() const { return m_TargetColor; }
    void set_targetColor(Color value) { m_TargetColor = value; }
    ColorTweenMode get_tweenMode() const { return m_TweenMode; }
    void set_tweenMode(ColorTweenMode value) { m_TweenMode = value; }
    float get_duration() const { return m_Duration; }
    void set_duration(float value) { m_Duration = value; }
    bool get_ignoreTimeScale() const { return m_IgnoreTimeScale; }
    void set_ignoreTimeScale(bool value) { m_IgnoreTimeScale = value; }

    void TweenValue(float floatPercentage)
    {
        if (!ValidTarget())
            return;
        Color c = Color::Lerp(m_StartColor, m_TargetColor, floatPercentage);
        if (m_TweenMode == ColorTweenMode::Alpha)
        {
            c.r = m_StartColor.r;
            c.g = m_StartColor.g;
            c.b = m_StartColor.b;
        }
        else if (m_TweenMode == ColorTweenMode::RGB)
            c.a = m_StartColor.a;
        m_Target->Invoke(c);
    }
    void AddOnChangedCallback(EventAction<Color>* callback)
    {
        if (m_Target == nullptr)
        {
            m_Target = kvapi::NewObject<ColorTweenCallback>();
            m_Target->ctor();
        }
        m_Target->AddListener(callback);
    }
    bool ValidTarget() const { return m_Target != nullptr; }
};

struct FloatTween
{
    KV_CLASS(FloatTween);
    FloatTweenCallback* m_Target;
    float m_StartValue;
    float m_TargetValue;
    float m_Duration;
    bool m_IgnoreTimeScale;

    float get_startValue() const { return m_StartValue; }
    void set_startValue(float value) { m_StartValue = value; }
    float get_targetValue() const { return m_TargetValue; }
    void set_targetValue(float value) { m_TargetValue = value; }
    float get_duration() const { return m_Duration; }
    void set_duration(float value) { m_Duration = value; }
    bool get_ignoreTimeScale() const { return m_IgnoreTimeScale; }
    void set_ignoreTimeScale(bool value) { m_IgnoreTimeScale = value; }

    void TweenValue(float floatPercentage)
    {
        if (!ValidTarget())
            return;
        m_Target->Invoke(Mathf::Lerp(m_StartValue, m_TargetValue, floatPercentage));
    }
    void AddOnChangedCallback(EventAction<float>* callback)
    {
        if (m_Target == nullptr)
        {
            m_Target = kvapi::NewObject<FloatTweenCallback>();
            m_Target->ctor();
        }
        m_Target->AddListener(callback);
    }
    bool ValidTarget() const { return m_Target != nullptr; }
};

// The coroutine of one tween over a copy of its record. Out of line: one
// compiler's function checks cannot place an inline coroutine's parts.
srt::Enumerator TweenCoroutine(ColorTween tweenInfo);
srt::Enumerator TweenCoroutine(FloatTween tweenInfo);

// Plays one tween at a time on its host behaviour.
template <class T> struct TweenRunner : srt::Object
{
    KV_CLASS(TweenRunner);
    Ref<MonoBehaviour> m_CoroutineContainer;
    srt::Object* m_Tween; // the running enumerator

    void ctor() {}

    // The first step comes in the frame the coroutine starts; the end value
    // once more after the last step.
    static srt::Enumerator Start(T tweenInfo) { return TweenCoroutine(tweenInfo); }

    void Init(MonoBehaviour* coroutineContainer) { m_CoroutineContainer = coroutineContainer; }

    void StartTween(T info)
    {
        if (m_CoroutineContainer == nullptr)
        {
            kvui::LogTweenWithoutHost();
            return;
        }
        StopTween();
        if (!m_CoroutineContainer->get_gameObject()->get_activeInHierarchy())
        {
            info.TweenValue(1.0f);
            return;
        }
        m_Tween = Start(info).object();
        m_CoroutineContainer->StartCoroutine(m_Tween);
    }

    void StopTween()
    {
        if (m_Tween == nullptr)
            return;
        m_CoroutineContainer->StopCoroutine(m_Tween);
        m_Tween = nullptr;
    }
};

template <class T> void TweenRunner<T>::RegisterClass(srt::ClassBuilder<TweenRunner<T>>& c)
{
    srt::SetGenericInstance(c.Get(), kvui::UIGenericDefinition("TweenRunner`1"), {srt::ClassOf<T>()});
    c.template field<&TweenRunner::m_CoroutineContainer>("m_CoroutineContainer", srt::Private);
    c.template field<&TweenRunner::m_Tween>("m_Tween", srt::Private);
    c.template constructor<&TweenRunner::ctor>();
    c.template method<&TweenRunner::Init>("Init");
    c.template method<&TweenRunner::StartTween>("StartTween");
    c.template method<&TweenRunner::StopTween>("StopTween");
}
} // namespace KavelEngine::UI::CoroutineTween

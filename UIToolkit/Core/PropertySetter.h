#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>
#include <type_traits>

namespace kvui
{
// A reference's own equality; false when it is null.
inline bool ReferenceEquals(srt::Object* current, srt::Object* value)
{
    return current != nullptr && current->Equals(value);
}
template <class T> srt::Object* AsObject(T value)
{
    if constexpr (requires { value.object(); })
        return value.object();
    else
        return static_cast<srt::Object*>(value);
}
// The value type's own equality, both values boxed (enumerations by value).
template <class T> bool BoxedEquals(const T& current, const T& value)
{
    return srt::Box(current)->Equals(srt::Box(value));
}
} // namespace kvui

namespace KavelEngine::UI
{
// The record a selectable's colour transition uses.
struct ColorTransitionBlock
{
    KV_CLASS(ColorTransitionBlock);
    Color m_NormalColor;
    Color m_HighlightedColor;
    Color m_PressedColor;
    Color m_DisabledColor;
    float m_ColorMultiplier;
    float m_FadeDuration;

    // Colours by the colour equality operator, the floats exactly.
    bool Equals(const ColorTransitionBlock& other) const
    {
        return Color::op_Equality(m_NormalColor, other.m_NormalColor) &&
               Color::op_Equality(m_HighlightedColor, other.m_HighlightedColor) &&
               Color::op_Equality(m_PressedColor, other.m_PressedColor) &&
               Color::op_Equality(m_DisabledColor, other.m_DisabledColor) &&
               m_ColorMultiplier == other.m_ColorMultiplier && m_FadeDuration == other.m_FadeDuration;
    }

    Color get_normalColor() const { return m_NormalColor; }
    void set_normalColor(Color value) { m_NormalColor = value; }
    Color get_highlightedColor() const { return m_HighlightedColor; }
    void set_highlightedColor(Color value) { m_HighlightedColor = value; }
    Color get_pressedColor() const { return m_PressedColor; }
    void set_pressedColor(Color value) { m_PressedColor = value; }
    Color get_disabledColor() const { return m_DisabledColor; }
    void set_disabledColor(Color value) { m_DisabledColor = value; }
    float get_colorMultiplier() const { return m_ColorMultiplier; }
    void set_colorMultiplier(float value) { m_ColorMultiplier = value; }
    float get_fadeDuration() const { return m_FadeDuration; }
    void set_fadeDuration(float value) { m_FadeDuration = value; }

    static ColorTransitionBlock get_defaultColorBlock()
    {
        constexpr float k = 1.0f / 255.0f;
        return ColorTransitionBlock{Color{1.0f, 1.0f, 1.0f, 1.0f},
                                    Color{245 * k, 245 * k, 245 * k, 1.0f},
                                    Color{200 * k, 200 * k, 200 * k, 1.0f},
                                    Color{200 * k, 200 * k, 200 * k, 128 * k},
                                    1.0f,
                                    0.1f};
    }
    friend bool operator==(const ColorTransitionBlock& a, const ColorTransitionBlock& b) { return a.Equals(b); }
    friend bool operator!=(const ColorTransitionBlock& a, const ColorTransitionBlock& b) { return !a.Equals(b); }
};

// The navigation modes; the automatic search tests bit 1 for left and right
// and bit 2 for up and down.
enum class NavigationMode : int32_t
{
    None = 0,
    Horizontal = 1,
    Vertical = 2,
    Automatic = 3,
    Explicit = 4,
};

// How a selectable finds its neighbours.
struct NavigationRecord
{
    KV_CLASS(NavigationRecord);
    int32_t m_Mode;
    Ref<Object> m_SelectOnUp;
    Ref<Object> m_SelectOnDown;
    Ref<Object> m_SelectOnLeft;
    Ref<Object> m_SelectOnRight;

    bool Equals(const NavigationRecord& other) const
    {
        return m_Mode == other.m_Mode && m_SelectOnUp == other.m_SelectOnUp && m_SelectOnDown == other.m_SelectOnDown &&
               m_SelectOnLeft == other.m_SelectOnLeft && m_SelectOnRight == other.m_SelectOnRight;
    }

    using Mode = NavigationMode;
    NavigationMode get_mode() const { return static_cast<NavigationMode>(m_Mode); }
    void set_mode(NavigationMode value) { m_Mode = static_cast<int32_t>(value); }
    // The links hold selectables; the controls read them through their own type.
    Object* get_selectOnUp() const { return m_SelectOnUp.object(); }
    void set_selectOnUp(Object* value) { m_SelectOnUp = value; }
    Object* get_selectOnDown() const { return m_SelectOnDown.object(); }
    void set_selectOnDown(Object* value) { m_SelectOnDown = value; }
    Object* get_selectOnLeft() const { return m_SelectOnLeft.object(); }
    void set_selectOnLeft(Object* value) { m_SelectOnLeft = value; }
    Object* get_selectOnRight() const { return m_SelectOnRight.object(); }
    void set_selectOnRight(Object* value) { m_SelectOnRight = value; }

    static NavigationRecord get_defaultNavigation()
    {
        NavigationRecord n{};
        n.m_Mode = static_cast<int32_t>(NavigationMode::Automatic);
        return n;
    }
    friend bool operator==(const NavigationRecord& a, const NavigationRecord& b) { return a.Equals(b); }
    friend bool operator!=(const NavigationRecord& a, const NavigationRecord& b) { return !a.Equals(b); }
};

// The sprites of a selectable's sprite-swap transition.
struct SpriteStateRecord
{
    KV_CLASS(SpriteStateRecord);
    Ref<Object> m_HighlightedSprite;
    Ref<Object> m_PressedSprite;
    Ref<Object> m_DisabledSprite;

    bool Equals(const SpriteStateRecord& other) const
    {
        return m_HighlightedSprite == other.m_HighlightedSprite && m_PressedSprite == other.m_PressedSprite &&
               m_DisabledSprite == other.m_DisabledSprite;
    }

    Object* get_highlightedSprite() const { return m_HighlightedSprite.object(); }
    void set_highlightedSprite(Object* value) { m_HighlightedSprite = value; }
    Object* get_pressedSprite() const { return m_PressedSprite.object(); }
    void set_pressedSprite(Object* value) { m_PressedSprite = value; }
    Object* get_disabledSprite() const { return m_DisabledSprite.object(); }
    void set_disabledSprite(Object* value) { m_DisabledSprite = value; }
    friend bool operator==(const SpriteStateRecord& a, const SpriteStateRecord& b) { return a.Equals(b); }
    friend bool operator!=(const SpriteStateRecord& a, const SpriteStateRecord& b) { return !a.Equals(b); }
};

// Field setters that report whether the value changed.
struct PropertySetter : srt::Object
{
    KV_CLASS(PropertySetter);

    template <class T> static bool SetClass(T& currentValue, T newValue)
    {
        srt::Object* current = kvui::AsObject(currentValue);
        srt::Object* value = kvui::AsObject(newValue);
        if ((current == nullptr && value == nullptr) || kvui::ReferenceEquals(current, value))
            return false;
        currentValue = newValue;
        return true;
    }
    template <class T> static bool SetStruct(T& currentValue, T newValue)
    {
        if (kvui::BoxedEquals(currentValue, newValue))
            return false;
        currentValue = newValue;
        return true;
    }
    // Stored unless all four components are exactly equal.
    static bool SetColor(Color& currentValue, Color newValue)
    {
        if (currentValue.r == newValue.r && currentValue.g == newValue.g && currentValue.b == newValue.b &&
            currentValue.a == newValue.a)
            return false;
        currentValue = newValue;
        return true;
    }
    template <class T> static bool SetEquatableStruct(T& currentValue, T newValue)
    {
        if (currentValue.Equals(newValue))
            return false;
        currentValue = newValue;
        return true;
    }
};

struct ComponentAccess : srt::Object
{
    KV_CLASS(ComponentAccess);

    // The live component of T on the game object, else a new one.
    template <class T> static Ref<T> GetOrAddComponent(GameObject* gameObject)
    {
        Ref<T> component = srt::Checked(gameObject)->GetComponent<T>();
        if (component != nullptr)
            return component;
        return gameObject->AddComponent<T>();
    }
};

// The names the controls use for these records.
using Navigation = NavigationRecord;
using ColorBlock = ColorTransitionBlock;
using SpriteState = SpriteStateRecord;
using SetPropertyUtility = PropertySetter;
} // namespace KavelEngine::UI

// These records hold object references: native code never takes them by value.
template <> struct srt::MarshalRefusal<KavelEngine::UI::NavigationRecord>
{
    static constexpr const char* kType = "Navigation";
    static constexpr const char* kField = "m_SelectOnUp";
};
template <> struct srt::MarshalRefusal<KavelEngine::UI::SpriteStateRecord>
{
    static constexpr const char* kType = "SpriteState";
    static constexpr const char* kField = "m_HighlightedSprite";
};

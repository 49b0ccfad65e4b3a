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
    template <class T> static bool SetEquatableStruct(T& currentValue, T newValue)
    {
        if (currentValue.Equals(newValue))
            return false;
        currentValue = newValue;
        return true;
    }
};

// The base of layout components.
struct LayoutContainer : MonoBehaviour
{
    KV_CLASS(LayoutContainer);

    bool IsActive() { return get_isActiveAndEnabled(); }
    void SetDirty();

    template <class T> void SetProperty(T& currentValue, T newValue)
    {
        if constexpr (std::is_pointer_v<T> || requires { newValue.object(); })
        {
            srt::Object* current = kvui::AsObject(currentValue);
            srt::Object* value = kvui::AsObject(newValue);
            if ((current == nullptr && value == nullptr) || kvui::ReferenceEquals(current, value))
                return;
        }
        else if (kvui::BoxedEquals(currentValue, newValue))
            return;
        currentValue = newValue;
        SetDirty();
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
} // namespace KavelEngine::UI

#pragma once

// Views bound to one property of a watchable model object: each change
// notification with the view's property name shows the new value, bounces
// the view and briefly flashes a target.
#include "Game/Views/PropertyChanged.h"
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Math/Color.h"

#include <cstdint>
#include <type_traits>

namespace KavelEngine
{
struct GameObject;
struct Transform;
} // namespace KavelEngine

namespace kvgame
{
struct ScaleBounce;
struct SpriteFlasher;

// The genders a character publishes through its notifications.
enum class Gender : int32_t
{
    Male = 0,
    Female = 1,
};

// A model object that bound views can watch.
struct IPropertyChangedSource : srt::Interface
{
    KV_CLASS(IPropertyChangedSource);
    KV_INTERFACE_METHOD(AddPropertyChangedHandler, void(PropertyChangedHandler*));
    KV_INTERFACE_METHOD(RemovePropertyChangedHandler, void(PropertyChangedHandler*));
};

struct BoundView : KavelEngine::MonoBehaviour
{
    KV_CLASS(BoundView);
    srt::Object* source; // an IPropertyChangedSource
    srt::String* propertyName;
    KavelEngine::Ref<ScaleBounce> bounce;
    KavelEngine::Ref<SpriteFlasher> flasher;
    KavelEngine::Ref<KavelEngine::Component> flashTarget;
    KavelEngine::Color flashColour;

    void ctor() { flashColour = KavelEngine::Color{1.0f, 0.0f, 0.0f, 1.0f}; }
    void Awake();
    srt::Object* GetSource() { return source; }
    void SetSource(srt::Object* newSource);
    static void BindAllInChildren(KavelEngine::Transform* root, srt::Object* newSource);
    void OnPropertyChanged_impl(srt::String*, srt::Object*) {}
    KV_VIRTUAL(void, OnPropertyChanged, (srt::String * name, srt::Object* value), (name, value));
    // Told of every new source, also of one that sends no notifications.
    void OnSourceSet_impl(srt::Object*) {}
    KV_VIRTUAL(void, OnSourceSet, (srt::Object * newSource), (newSource));

protected:
    // Whether the notification is this view's; logs a value of another type.
    bool Accepts(srt::String* name, srt::Object* value, const srt::Class* valueClass);
    // The bounce and the flash that follow every shown update.
    void AfterUpdate();

private:
    PropertyChangedHandler* NewHandler();
};

// The generic view of a value of T: 32-bit whole numbers, the gender, or
// any reference type.
template <class T> struct BoundViewOf : BoundView
{
    KV_CLASS(BoundViewOf);
    void UpdateView_impl(T) {}
    KV_VIRTUAL(void, UpdateView, (T value), (value));
    void OnPropertyChanged_impl(srt::String* name, srt::Object* value)
    {
        if (!Accepts(name, value, srt::ClassOf<std::remove_pointer_t<T>>()))
            return;
        if constexpr (srt::kIsManagedReference<T>)
            UpdateView(static_cast<T>(value));
        else
            UpdateView(value != nullptr ? srt::Unbox<T>(value) : T{});
        AfterUpdate();
    }
};

// Keeps exactly one object of an array active.
struct ObjectSwitcher : KavelEngine::MonoBehaviour
{
    KV_CLASS(ObjectSwitcher);
    srt::Array<KavelEngine::GameObject*>* objects;
    int32_t index;

    void Start();
    void Show(int32_t i);
    void Next();
    void Previous();
};

void RegisterBoundViews(srt::ImageBuilder& image);
} // namespace kvgame

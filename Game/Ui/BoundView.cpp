/*
 * Ties views to model objects: a view subscribes to its source, filters the notifications down to
 * its own property, shows the value and then plays its effects. SetSource keeps that subscription
 * in step with the source field. A notification enters through OnPropertyChanged and passes
 * Accepts before UpdateView and AfterUpdate run. ObjectSwitcher stands apart from this and steps
 * through an array, activating the object at its index. The registration code at the end publishes
 * names that are looked up again at run time, so those strings must match.
 */
#include "Game/Ui/BoundView.h"

#include "Game/Ui/ScaleBounce.h"
#include "Game/Ui/SpriteFlasher.h"
#include "Game/Tiles/Item.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Events/EventAction.h"

namespace kvgame
{
using KavelEngine::Ref;
// Fills in only what is still unset, so a bounce or flasher assigned beforehand wins over the one
// found on this object.
void BoundView::Awake()
{
    if (bounce == nullptr)
        bounce = GetComponent<ScaleBounce>();
    if (flasher == nullptr)
        flasher = GetComponent<SpriteFlasher>();
}

// Handlers compare by target and method, so a fresh one removes the old.
PropertyChangedHandler* BoundView::NewHandler()
{
    // The method is found by its name and its parameter count of 2, so a change to
    // OnPropertyChanged's name or parameters must be made here and in RegisterClass together.
    return static_cast<PropertyChangedHandler*>(srt::DelegateNew(
        srt::ClassOf<PropertyChangedHandler>(), this,
        srt::ClassGetMethodByName(srt::ClassOf<BoundView>(), "OnPropertyChanged", 2, srt::kLookupInstanceOnly)));
}

void BoundView::SetSource(srt::Object* newSource)
{
    // Setting the same source again neither subscribes a second time nor calls OnSourceSet.
    if (newSource == source)
        return;
    // Only a notifying source is subscribed to; the view hears of any other
    // through OnSourceSet.
    const auto notifies = [](srt::Object* o)
    { return o != nullptr && srt::ClassIsSubclassOf(o->klass, srt::ClassOf<IPropertyChangedSource>()); };
    // The old source has to be released while the field still holds it. After the assignment
    // below, the view could no longer reach it to unsubscribe.
    if (notifies(source))
        IPropertyChangedSource::RemovePropertyChangedHandler(source, NewHandler());
    source = newSource;
    if (notifies(newSource))
        IPropertyChangedSource::AddPropertyChangedHandler(newSource, NewHandler());
    // The field already holds the new source, so an override can use GetSource. Null arrives here
    // as well, which gives a view the chance to clear itself.
    OnSourceSet(newSource);
}

// Gives the views found under root one common source. A null source is ignored here, so unbinding
// takes SetSource(nullptr) on the views themselves.
void BoundView::BindAllInChildren(KavelEngine::Transform* root, srt::Object* newSource)
{
    if (Ref<KavelEngine::Transform>(root) == nullptr || newSource == nullptr)
        return;
    srt::Array<Ref<BoundView>>* views = root->GetComponentsInChildren<BoundView>(false);
    for (intptr_t i = 0; views != nullptr && i < views->Length(); ++i)
        if (Ref<BoundView> view = (*views)[i])
            view->SetSource(newSource);
}

bool BoundView::Accepts(srt::String* name, srt::Object* value, const srt::Class* valueClass)
{
    // A view without a propertyName matches nothing and drops notifications silently; only a value
    // of the wrong type is logged.
    if (name == nullptr || propertyName == nullptr || !srt::EqualStrings(name, propertyName, false))
        return false;
    // Null passes whatever type is expected. BoundViewOf then hands UpdateView a null reference
    // or, for a value type, T{}: 0 for int32_t and Gender::Male for Gender.
    if (value == nullptr || srt::ClassIsSubclassOf(value->klass, valueClass))
        return true;
    const std::string text = "A bound view got a value of type " + value->klass->nameSpace +
                             (value->klass->nameSpace.empty() ? "" : ".") + value->klass->name +
                             " where it shows " + valueClass->nameSpace + (valueClass->nameSpace.empty() ? "" : ".") +
                             valueClass->name;
    KavelEngine::Debug::LogError(srt::StringNew(text.c_str()));
    return false;
}

// A target still flashing from the last update gets no new flash.
void BoundView::AfterUpdate()
{
    if (bounce != nullptr)
        (void)bounce->Play();
    // The flash runs as a coroutine of this view, not of the target, so this view must be active
    // and enabled. Its own bounce above does not depend on that.
    if (!get_isActiveAndEnabled() || flashTarget == nullptr)
        return;
    Ref<SpriteFlasher> targetFlasher = flashTarget->GetComponent<SpriteFlasher>();
    if (targetFlasher == nullptr || targetFlasher->IsFlashing())
        return;
    // The target bounces only along with a new flash; while one is running, both are skipped.
    if (Ref<ScaleBounce> targetBounce = flashTarget->GetComponent<ScaleBounce>())
        (void)targetBounce->Play();
    (void)StartCoroutine(targetFlasher->ColorTransition(0.28f, flashColour, KavelEngine::Color{1.0f, 1.0f, 1.0f, 1.0f},
                                                        -1.0f));
}

void ObjectSwitcher::Start()
{
    index = 0;
    Show(0);
}

// Activates slot i and deactivates the other filled slots. An i outside the array, such as -1,
// matches no slot and so leaves them all inactive. The index field is not changed here; the
// callers in this class set it first.
void ObjectSwitcher::Show(int32_t i)
{
    for (intptr_t k = 0; objects != nullptr && k < objects->Length(); ++k)
        if (Ref<KavelEngine::GameObject> object = (*objects)[k])
            object->SetActive(k == i);
}

void ObjectSwitcher::Next()
{
    const int32_t length = objects != nullptr ? static_cast<int32_t>(objects->Length()) : 0;
    // Wraps at the end: with 3 objects, index 2 becomes 3 and then 0. With no objects it also ends
    // at 0, and Show has nothing to do.
    ++index;
    if (index >= length)
        index = 0;
    Show(index);
}

void ObjectSwitcher::Previous()
{
    const int32_t length = objects != nullptr ? static_cast<int32_t>(objects->Length()) : 0;
    // Wraps at the start: with 3 objects, index 0 becomes 2. With no objects it becomes -1, which
    // Show tolerates and the following Next turns back into 0.
    if (index <= 0)
        index = length - 1;
    else
        --index;
    Show(index);
}

void IPropertyChangedSource::RegisterClass(srt::ClassBuilder<IPropertyChangedSource>& c)
{
    c.abstract_method<void(PropertyChangedHandler*)>("AddPropertyChangedHandler");
    c.abstract_method<void(PropertyChangedHandler*)>("RemovePropertyChangedHandler");
}

void BoundView::RegisterClass(srt::ClassBuilder<BoundView>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&BoundView::source>("source", srt::Private);
    c.field<&BoundView::propertyName>("propertyName");
    c.field<&BoundView::bounce>("bounce");
    c.field<&BoundView::flasher>("flasher");
    c.field<&BoundView::flashTarget>("flashTarget");
    c.field<&BoundView::flashColour>("flashColour");
    c.constructor<&BoundView::ctor>();
    c.method<&BoundView::Awake>("Awake", srt::Private);
    c.method<&BoundView::GetSource>("GetSource");
    c.method<&BoundView::SetSource>("SetSource");
    c.method<&BoundView::BindAllInChildren>("BindAllInChildren");
    c.virtual_method<&BoundView::OnPropertyChanged_impl>("OnPropertyChanged");
    c.virtual_method<&BoundView::OnSourceSet_impl>("OnSourceSet");
}

template <class T> void BoundViewOf<T>::RegisterClass(srt::ClassBuilder<BoundViewOf<T>>& c)
{
    // Links this instance to the open generic class, found by the exact name that
    // RegisterBoundViews adds. The pointer is stripped from T, so Item* registers with the class
    // of Item as its argument.
    srt::SetGenericInstance(c.Get(), srt::ClassFromName(srt::ImageOpen(srt::kGameImageName), "", "BoundView`1"),
                            {srt::ClassOf<std::remove_pointer_t<T>>()});
    c.template extends<BoundView>();
    c.template virtual_method<&BoundViewOf::UpdateView_impl>("UpdateView");
    c.template virtual_method<&BoundViewOf::OnPropertyChanged_impl>("OnPropertyChanged");
}

void ObjectSwitcher::RegisterClass(srt::ClassBuilder<ObjectSwitcher>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&ObjectSwitcher::objects>("objects");
    c.field<&ObjectSwitcher::index>("index", srt::Private);
    c.method<&ObjectSwitcher::Start>("Start", srt::Private);
    c.method<&ObjectSwitcher::Show>("Show");
    c.method<&ObjectSwitcher::Next>("Next");
    c.method<&ObjectSwitcher::Previous>("Previous");
}

void RegisterBoundViews(srt::ImageBuilder& image)
{
    image.add_enum<Gender>("", "Gender",
                           [](srt::EnumBuilder<Gender>& e)
                           {
                               e.value("Male", Gender::Male);
                               e.value("Female", Gender::Female);
                           });
    image.add<IPropertyChangedSource>("", "IPropertyChangedSource");
    image.add<BoundView>("", "BoundView");
    // The definition is added ahead of its instances, since their RegisterClass looks it up by
    // this name.
    image.add_generic_definition("", "BoundView`1", 1);
    image.add_generic<BoundViewOf<int32_t>>();
    image.add_generic<BoundViewOf<Gender>>();
    image.add_generic<BoundViewOf<srt::Object*>>();
    image.add<ObjectSwitcher>("", "ObjectSwitcher");
}
// The item view's base, registered with the views after the items.
template struct BoundViewOf<Item*>;
} // namespace kvgame

/*
 * Shows the translation of a component's terms on a target, which here is a child object replaced
 * by a prefab of the translated name. Awake and OnEnable lead to OnLocalize, which finds the
 * target through the handler list, settles the final terms, translates them, lets a callback
 * change the result, and applies the right-to-left fix and the modifiers before the target is
 * changed. The translations of the running pass lie in static fields shared by all components, so
 * they belong to one pass at a time. The object lookups also serve translations that name an
 * asset.
 */
#include "Game/Localization/LocalizedComponent.h"

#include "Game/Localization/LocalizationAssetCache.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Localization/LocalizationNames.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Platform/Application.h"

namespace kvgame
{
namespace
{
using KavelEngine::Ref;
using srt::String;
namespace names = kvlocalization;

bool ComponentTextIsEmpty(String* s)
{
    return s == nullptr || s->length == 0;
}
// A null object is of no class. The null test has to come first because the second half reads the
// object's class.
bool ComponentIsA(KavelEngine::Object* object, const srt::Class* klass)
{
    return Ref<KavelEngine::Object>(object) != nullptr && srt::ClassIsSubclassOf(object->klass, klass);
}
// The object must not be null; callers test it beforehand.
bool ComponentNamed(KavelEngine::Object* object, String* name)
{
    return srt::EqualStrings(object->get_name(), name, false);
}
} // namespace

// ---- LocalizedCallback ------------------------------------------------------------------------

void LocalizedCallback::ctor()
{
    target = nullptr;
    methodName = srt::StringNew("");
}

// Messages reach game code only while the game plays.
void LocalizedCallback::Execute(srt::Object* argument)
{
    if (Ref<KavelEngine::MonoBehaviour>(target) == nullptr || !KavelEngine::Application::get_isPlaying())
        return;
    // A target object without a method of this name is no error, so an unused callback does no
    // harm.
    target->get_gameObject()->SendMessage(methodName, argument, KavelEngine::SendMessageOptions::DontRequireReceiver);
}

// ---- LocalizedComponent -----------------------------------------------------------------------

void LocalizedComponent::ctor()
{
    MonoBehaviour::ctor();
    primaryTerm = srt::StringNew("");
    secondaryTerm = srt::StringNew("");
    finalTerm = srt::StringNew("");
    finalSecondaryTerm = srt::StringNew("");
    primaryModifier = TermModifier::None;
    secondaryModifier = TermModifier::None;
    localizeOnAwake = true;
    // OnLocalize leaves before its comparison when the current language is empty, so this start
    // value never matches and the first pass is not taken for one already done.
    lastLocalizedLanguage = srt::StringNew("");
    target = nullptr;
    boundKind = LocalizedTargetKind::None;
    maxRightToLeftLineLength = 0;
    alignForRightToLeft = true;
    translatedObjects = kvapi::NewArray<Ref<KavelEngine::Object>>(0);
    callback = kvapi::NewObject<LocalizedCallback>();
    callback->ctor();
    prefabInstance = nullptr;
    alignmentNotSaved = true;
    // Empty means that the built-in step has not been added yet; RegisterTargetKinds tests just
    // that.
    findTargetHandlers = kvapi::NewObject<srt::List<FindTargetHandler*>>();
    findTargetHandlers->ctor();
}

// The target is looked for even when localizeOnAwake is off, so that boundKind is settled for
// later calls.
void LocalizedComponent::Awake()
{
    RegisterTargetKinds();
    FindTarget();
    if (localizeOnAwake)
        OnLocalize(false);
}

void LocalizedComponent::OnEnable()
{
    // Right after a pass made in Awake this one stops at the language check, unless the language
    // has changed in between.
    OnLocalize(false);
}

// Without force, a disabled or inactive component, or one already done for the current language,
// is skipped. Force lifts these checks only; a missing language, target, term or translation still
// ends the pass.
void LocalizedComponent::OnLocalize(bool force)
{
    if (!force && (!get_enabled() || get_gameObject() == nullptr || !get_gameObject()->get_activeInHierarchy()))
        return;
    String* language = LocalizationCore::GetCurrentLanguage();
    if (ComponentTextIsEmpty(language))
        return;
    if (!force && srt::EqualStrings(language, lastLocalizedLanguage, false))
        return;
    // Noted before the work below, so a pass that ends early is not tried again for the same
    // language unless forced.
    lastLocalizedLanguage = language;
    if (boundKind == LocalizedTargetKind::None && !FindTarget())
        return;
    // One empty final term is enough for both to be settled again. Terms set on the component win
    // there, so only the unset ones can come out differently.
    if (ComponentTextIsEmpty(finalTerm) || ComponentTextIsEmpty(finalSecondaryTerm))
        GetFinalTerms(&finalTerm, &finalSecondaryTerm);
    if (ComponentTextIsEmpty(finalTerm) && ComponentTextIsEmpty(finalSecondaryTerm))
        return;
    // Published before the callback runs, so its receiver can read the terms and replace either
    // translation. The steps after the callback must therefore use the static fields and not
    // earlier copies of them.
    s_CallbackTerm = finalTerm;
    s_CallbackSecondaryTerm = finalSecondaryTerm;
    s_MainTranslation = LocalizationCore::GetTermTranslation(finalTerm);
    s_SecondaryTranslation = LocalizationCore::GetTermTranslation(finalSecondaryTerm);
    // One translation is enough to go on; with neither, the target keeps what it shows and the
    // callback is not called.
    if (ComponentTextIsEmpty(s_MainTranslation) && ComponentTextIsEmpty(s_SecondaryTranslation))
        return;
    // Set only from here to the end of the pass, so the callback's receiver can tell which
    // component is being localized.
    s_CurrentComponent = this;
    callback->Execute(this);
    // The bound kind decides through its two flags which texts are fixed. A prefab child clears
    // both, since its translation is an object name and must reach the lookup unchanged by the
    // fixer. Only the main text is given a line length.
    if (LocalizationCore::s_IsRightToLeft && !ignoreRightToLeft)
    {
        if (mainRightToLeft && !ComponentTextIsEmpty(s_MainTranslation))
            s_MainTranslation = LocalizationCore::ApplyRtlFix(s_MainTranslation, maxRightToLeftLineLength);
        if (secondaryRightToLeft && !ComponentTextIsEmpty(s_SecondaryTranslation))
            s_SecondaryTranslation = LocalizationCore::ApplyRtlFix(s_SecondaryTranslation);
    }
    // Applied after the callback and the fixer, so a text put in by the callback gets the modifier
    // too.
    s_MainTranslation = ApplyModifier(s_MainTranslation, primaryModifier);
    s_SecondaryTranslation = ApplyModifier(s_SecondaryTranslation, secondaryModifier);
    ApplyTranslations(s_MainTranslation, s_SecondaryTranslation);
    s_CurrentComponent = nullptr;
}

// Of the kinds' steps only the prefab child's exists: the UI, GUI, text
// mesh and audio kinds come with their script classes, in front of it.
void LocalizedComponent::RegisterTargetKinds()
{
    // A list with entries counts as done, so Awake and FindTarget can both call this without
    // adding the step twice.
    if (findTargetHandlers->get_Count() != 0)
        return;
    // Found by the text under which RegisterClass lists the method, so a rename has to be made in
    // both places.
    const srt::Method* step = srt::ClassGetMethodByName(srt::ClassOf<LocalizedComponent>(), "FindPrefabChildTarget", 0,
                                                        srt::kLookupInstanceOnly);
    // The delegate is bound to this component, so the step works on its fields when FindTarget
    // invokes it.
    AddFindTargetHandler(
        static_cast<FindTargetHandler*>(srt::DelegateNew(srt::ClassOf<FindTargetHandler>(), this, step)));
}

// All handlers run, even after one has bound a target, so each has to respect a kind bound by
// another, as FindPrefabChildTarget does. The result is read from boundKind and is therefore also
// true for a target bound on an earlier call.
bool LocalizedComponent::FindTarget()
{
    RegisterTargetKinds();
    for (int32_t i = 0; i < findTargetHandlers->get_Count(); ++i)
        findTargetHandlers->get_Item(i)->Invoke();
    return boundKind != LocalizedTargetKind::None;
}

void LocalizedComponent::AddFindTargetHandler(FindTargetHandler* handler)
{
    // FindTarget invokes the entries without a test, so a null handler must not get into the list.
    if (handler != nullptr)
        findTargetHandlers->Add(handler);
}

void LocalizedComponent::RemoveFindTargetHandler(FindTargetHandler* handler)
{
    // When this removes the last handler, the next FindTarget sees an empty list and adds the
    // built-in step again.
    findTargetHandlers->Remove(handler);
}

void FindTargetHandler::Invoke()
{
    KavelEngine::EventAction<>::InvokeAll(this);
}

// A set target is taken when it is a game object; otherwise the first child
// becomes both the target and the instance the next translation replaces.
void LocalizedComponent::FindPrefabChildTarget()
{
    Ref<KavelEngine::GameObject> found{};
    if (Ref<KavelEngine::Object>(target) != nullptr)
    {
        // A target of another class leaves found null, and the step ends without binding. On this
        // path prefabInstance is not touched, so a game object set as the target is not by itself
        // marked for replacement.
        if (ComponentIsA(target, srt::ClassOf<KavelEngine::GameObject>()))
            found = static_cast<KavelEngine::GameObject*>(target);
    }
    else
    {
        Ref<KavelEngine::Transform> self = get_transform();
        if (self != nullptr && self->get_childCount() > 0)
        {
            found = self->GetChild(0)->get_gameObject();
            target = found.object();
            prefabInstance = found.object();
        }
    }
    // Another kind's binding is left alone, whereas a prefab child may be bound again, which only
    // sets the same values.
    if (found == nullptr || (boundKind != LocalizedTargetKind::None && boundKind != LocalizedTargetKind::PrefabChild))
        return;
    boundKind = LocalizedTargetKind::PrefabChild;
    usesSecondaryTerm = false;
    mainRightToLeft = false;
    secondaryRightToLeft = false;
}

// Reads the terms a target itself offers: for a prefab child the object's name is the primary
// term. Both results are always set, to an empty text when there is nothing to offer, so callers
// need not prepare them.
void LocalizedComponent::ReadTerms(String** primary, String** secondary)
{
    *primary = srt::StringNew("");
    *secondary = srt::StringNew("");
    if (boundKind == LocalizedTargetKind::PrefabChild && Ref<KavelEngine::Object>(target) != nullptr)
        *primary = target->get_name();
}

// A term set on the component wins over the one read from the target. With primaryTerm "UI/Sign"
// and a child named "Board" the result is "UI/Sign"; with primaryTerm empty it is "Board".
void LocalizedComponent::GetFinalTerms(String** primary, String** secondary)
{
    if (boundKind == LocalizedTargetKind::None)
        FindTarget();
    *primary = srt::StringNew("");
    *secondary = srt::StringNew("");
    // With both terms set the target has nothing to add and is not read.
    if (Ref<KavelEngine::Object>(target) != nullptr &&
        (ComponentTextIsEmpty(primaryTerm) || ComponentTextIsEmpty(secondaryTerm)))
        ReadTerms(primary, secondary);
    if (!ComponentTextIsEmpty(primaryTerm))
        *primary = primaryTerm;
    if (!ComponentTextIsEmpty(secondaryTerm))
        *secondary = secondaryTerm;
}

// An empty argument leaves that term as it is, so this method cannot clear a term.
void LocalizedComponent::SetTerm(String* primary, String* secondary)
{
    if (!ComponentTextIsEmpty(primary))
    {
        // Both copies change together: the final one is used by the pass below, and the set one
        // gives the same term when GetFinalTerms runs again.
        primaryTerm = primary;
        finalTerm = primary;
    }
    if (!ComponentTextIsEmpty(secondary))
    {
        secondaryTerm = secondary;
        finalSecondaryTerm = secondary;
    }
    // Forced because the language is usually unchanged, and the pass would otherwise stop at the
    // language check.
    OnLocalize(true);
}

// Does not look for a target: while none is bound, or when the bound one offers no text, the
// answer is the primary term set on the component.
String* LocalizedComponent::GetMainTargetsText()
{
    String* primary = nullptr;
    String* secondary = nullptr;
    if (boundKind == LocalizedTargetKind::None)
        return primaryTerm;
    ReadTerms(&primary, &secondary);
    return ComponentTextIsEmpty(primary) ? primaryTerm : primary;
}

void LocalizedComponent::AddTranslatedObject(KavelEngine::Object* object)
{
    // The helper returns the array to use from now on, so its result has to be stored back.
    translatedObjects = WithObjectAdded(translatedObjects, object);
}

// The component's own objects are tested first, and the shared cache is asked only when they do
// not hold the object.
bool LocalizedComponent::HasTranslatedObject(KavelEngine::Object* object)
{
    return HoldsObject(translatedObjects, object) || LocalizationAssetCache::GetInstance()->HasAsset(object);
}

// Searches the component's own objects, then the language sources, then the asset cache, so an
// object listed on the component overrides a shared one of the same name. Returns null for an
// empty name.
KavelEngine::Object* LocalizedComponent::GetTranslatedObject(const srt::Class* klass, String* name)
{
    if (ComponentTextIsEmpty(name))
        return nullptr;
    const int32_t n = translatedObjects == nullptr ? 0 : translatedObjects->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        KavelEngine::Object* own = translatedObjects->data()[i].object();
        // The class test also rejects empty slots of the array, which the name test could not
        // take.
        if (ComponentIsA(own, klass) && ComponentNamed(own, name))
            return own;
    }
    Ref<KavelEngine::Object> inSource = LocalizationCore::FindAsset(name);
    // A source's asset of another class does not end the search; the cache is still asked for one
    // of the right class.
    if (ComponentIsA(inSource.object(), klass))
        return inSource.object();
    return LocalizationAssetCache::GetInstance()->GetAsset(klass, name);
}

// Tries the whole name first and then only the part after the last separator: in "Signs/Exit" that
// is at 5, so "Exit" is looked up next. A name ending with the separator leaves an empty rest, for
// which the lookup returns null.
KavelEngine::Object* LocalizedComponent::FindTranslatedObjectByName(const srt::Class* klass, String* name)
{
    if (ComponentTextIsEmpty(name))
        return nullptr;
    if (KavelEngine::Object* found = GetTranslatedObject(klass, name))
        return found;
    const int32_t at = srt::Str(name)->LastIndexOfAny(LocCharSet(names::kCategorySeparators));
    return at < 0 ? nullptr : GetTranslatedObject(klass, srt::Str(name)->Substring(at + 1));
}

// An object named in brackets at the start of the main translation is preferred to the secondary
// translation. The main text loses its bracket part in any case, even when no object of that name
// is found.
KavelEngine::Object* LocalizedComponent::GetSecondaryTranslatedObject(const srt::Class* klass, String** main,
                                                                      String* secondary)
{
    const SplitText split = SplitTranslation(*main);
    *main = split.text;
    KavelEngine::Object* found = FindTranslatedObjectByName(klass, split.objectName);
    return found != nullptr ? found : FindTranslatedObjectByName(klass, secondary);
}

// "[Bold]Hello" has its closing bracket at 5 and splits into the text "Hello" and the object name
// "Bold". Without an opening bracket at the start, or without a closing one, the whole translation
// is the text and the object name is empty. The translation must not be null, as its length is
// read at once.
SplitText LocalizedComponent::SplitTranslation(String* translation)
{
    srt::StringOps* s = srt::Str(translation);
    if (s->length > 1 && s->chars()[0] == u'[')
    {
        const int32_t close = s->IndexOf(u']', 1);
        // For "[]Hello" the bracket is found at 1, so the object name is empty and the text is
        // still "Hello".
        if (close > 0)
            return SplitText{s->Substring(close + 1), s->Substring(1, close - 1)};
    }
    return SplitText{translation, srt::StringNew("")};
}

// An empty or null text comes back as it is, so the cases below can count on at least one
// character. The invariant forms make the result independent of the device's culture settings.
String* LocalizedComponent::ApplyModifier(String* text, TermModifier modifier)
{
    if (ComponentTextIsEmpty(text))
        return text;
    switch (modifier)
    {
    case TermModifier::Upper:
        return srt::Str(text)->ToUpperInvariant();
    case TermModifier::Lower:
        return srt::Str(text)->ToLowerInvariant();
    case TermModifier::UpperFirst:
    {
        // The whole text is lowered before its first character is raised: "hELLO World" becomes
        // "Hello world".
        srt::StringOps* lower = srt::Str(srt::Str(text)->ToLowerInvariant());
        return srt::StringOps::Concat(srt::Str(lower->Substring(0, 1))->ToUpperInvariant(), lower->Substring(1));
    }
    case TermModifier::Title:
        return srt::ToTitleCaseInvariant(text);
    default:
        return text;
    }
}

void LocalizedComponent::SetLanguage(String* language)
{
    // Changes the language of the whole localization, not just of this component.
    LocalizationCore::SetCurrentLanguage(language);
}

void LocalizedComponent::ApplyTranslations(String* main, String*)
{
    // Other kinds get no effect from this method. The secondary translation is not used, as a
    // prefab child is chosen by one name only.
    if (boundKind == LocalizedTargetKind::PrefabChild)
        ApplyPrefabChild(main);
}

// The new child takes the old one's place, pose and scale; without a prefab
// of that name the old child goes.
void LocalizedComponent::ApplyPrefabChild(String* main)
{
    // Kept aside because prefabInstance is overwritten with the copy before the old child is
    // destroyed.
    Ref<KavelEngine::GameObject> old = prefabInstance;
    // A child that already bears the translated name stays, and no copy is made.
    if (old != nullptr && ComponentNamed(old.object(), main))
        return;
    // The lookup is given the game object class, which is what the cast relies on. The name has to
    // match as a whole, since the shorter form after a separator is not tried here.
    auto* prefab =
        static_cast<KavelEngine::GameObject*>(GetTranslatedObject(srt::ClassOf<KavelEngine::GameObject>(), main));
    if (prefab != nullptr)
    {
        Ref<KavelEngine::GameObject> copy =
            kvapi::GenericCast<KavelEngine::GameObject>(KavelEngine::Object::Instantiate(prefab));
        if (copy != nullptr)
        {
            // Without an old child the copy takes the prefab's own pose.
            Ref<KavelEngine::Transform> pose = (old != nullptr ? old.object() : prefab)->get_transform();
            const KavelEngine::Vector3 scale = pose->get_localScale();
            const KavelEngine::Quaternion rotation = pose->get_localRotation();
            const KavelEngine::Vector3 position = pose->get_localPosition();
            // Both fields follow the copy: the next pass replaces prefabInstance, and ReadTerms
            // takes the name from target.
            prefabInstance = copy.object();
            target = copy.object();
            Ref<KavelEngine::Transform> placed = copy->get_transform();
            // The parent comes first because the three values below are local, that is, relative
            // to it.
            placed->set_parent(get_transform().object());
            placed->set_localScale(scale);
            placed->set_localRotation(rotation);
            placed->set_localPosition(position);
        }
    }
    // Last, because the pose is read from the old child above. It goes even when no copy could be
    // made.
    if (old != nullptr)
        KavelEngine::Object::Destroy(old.object());
}

// ---- Registration ------------------------------------------------------------------------------

void FindTargetHandler::RegisterClass(srt::ClassBuilder<FindTargetHandler>& c)
{
    // RegisterTargetKinds casts the result of DelegateNew to this type, so the class has to be a
    // delegate class.
    c.extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    c.method<&FindTargetHandler::Invoke>("Invoke");
}

void LocalizedCallback::RegisterClass(srt::ClassBuilder<LocalizedCallback>& c)
{
    c.field<&LocalizedCallback::target>("target");
    c.field<&LocalizedCallback::methodName>("methodName");
    c.constructor<&LocalizedCallback::ctor>();
    c.method<&LocalizedCallback::Execute>("Execute");
}

void SplitText::RegisterClass(srt::ClassBuilder<SplitText>& c)
{
    c.field<&SplitText::text>("text");
    c.field<&SplitText::objectName>("objectName");
}

// The designer's settings are set in the scene data; the rest is state.
void LocalizedComponent::RegisterClass(srt::ClassBuilder<LocalizedComponent>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // Fields marked Private are worked out by the component; the others can be set from outside.
    c.field<&LocalizedComponent::primaryTerm>("primaryTerm");
    c.field<&LocalizedComponent::secondaryTerm>("secondaryTerm");
    c.field<&LocalizedComponent::finalTerm>("finalTerm", srt::Private);
    c.field<&LocalizedComponent::finalSecondaryTerm>("finalSecondaryTerm", srt::Private);
    c.field<&LocalizedComponent::primaryModifier>("primaryModifier");
    c.field<&LocalizedComponent::secondaryModifier>("secondaryModifier");
    c.field<&LocalizedComponent::localizeOnAwake>("localizeOnAwake");
    c.field<&LocalizedComponent::lastLocalizedLanguage>("lastLocalizedLanguage", srt::Private);
    c.field<&LocalizedComponent::target>("target");
    c.field<&LocalizedComponent::boundKind>("boundKind", srt::Private);
    c.field<&LocalizedComponent::usesSecondaryTerm>("usesSecondaryTerm", srt::Private);
    c.field<&LocalizedComponent::mainRightToLeft>("mainRightToLeft", srt::Private);
    c.field<&LocalizedComponent::secondaryRightToLeft>("secondaryRightToLeft", srt::Private);
    c.field<&LocalizedComponent::ignoreRightToLeft>("ignoreRightToLeft");
    c.field<&LocalizedComponent::maxRightToLeftLineLength>("maxRightToLeftLineLength");
    c.field<&LocalizedComponent::alignForRightToLeft>("alignForRightToLeft");
    c.field<&LocalizedComponent::translatedObjects>("translatedObjects");
    c.field<&LocalizedComponent::callback>("callback");
    c.field<&LocalizedComponent::prefabInstance>("prefabInstance", srt::Private);
    c.field<&LocalizedComponent::alignmentNotSaved>("alignmentNotSaved", srt::Private);
    c.field<&LocalizedComponent::findTargetHandlers>("findTargetHandlers", srt::Private);
    // The shared values of the running pass are registered without their s_ prefix, so a
    // callback's receiver knows them by these names.
    c.static_field<&LocalizedComponent::s_MainTranslation>("mainTranslation");
    c.static_field<&LocalizedComponent::s_SecondaryTranslation>("secondaryTranslation");
    c.static_field<&LocalizedComponent::s_CallbackTerm>("callbackTerm");
    c.static_field<&LocalizedComponent::s_CallbackSecondaryTerm>("callbackSecondaryTerm");
    c.static_field<&LocalizedComponent::s_CurrentComponent>("currentComponent");
    c.constructor<&LocalizedComponent::ctor>();
    // Private because the engine calls Awake and OnEnable itself, by name; game code asks for a
    // pass through OnLocalize.
    c.method<&LocalizedComponent::Awake>("Awake", srt::Private);
    c.method<&LocalizedComponent::OnEnable>("OnEnable", srt::Private);
    c.method<&LocalizedComponent::OnLocalize>("OnLocalize");
    c.method<&LocalizedComponent::FindTarget>("FindTarget");
    c.method<&LocalizedComponent::FindPrefabChildTarget>("FindPrefabChildTarget", srt::Private);
    c.method<&LocalizedComponent::AddFindTargetHandler>("AddFindTargetHandler");
    c.method<&LocalizedComponent::RemoveFindTargetHandler>("RemoveFindTargetHandler");
    c.method<&LocalizedComponent::RegisterTargetKinds>("RegisterTargetKinds");
    // The cast names the form with two texts exactly, which keeps the address unambiguous beside
    // any overload.
    c.method<static_cast<void (LocalizedComponent::*)(String*, String*)>(&LocalizedComponent::SetTerm)>("SetTerm");
    c.method<&LocalizedComponent::GetTerm>("GetTerm");
    c.method<&LocalizedComponent::GetSecondaryTerm>("GetSecondaryTerm");
    c.method<&LocalizedComponent::GetMainTargetsText>("GetMainTargetsText");
    c.method<&LocalizedComponent::AddTranslatedObject>("AddTranslatedObject");
    c.method<&LocalizedComponent::HasTranslatedObject>("HasTranslatedObject");
    c.method<&LocalizedComponent::SplitTranslation>("SplitTranslation");
    c.method<&LocalizedComponent::SetLanguage>("SetLanguage");
}

void RegisterLocalizedComponentTypes(srt::ImageBuilder& image)
{
    image.add_enum<TermModifier>("", "TermModifier",
                                 [](srt::EnumBuilder<TermModifier>& e)
                                 {
                                     // The texts are the names that scripts see, so they have to
                                     // stay in step with the enum's own values.
                                     e.value("None", TermModifier::None);
                                     e.value("Upper", TermModifier::Upper);
                                     e.value("Lower", TermModifier::Lower);
                                     e.value("UpperFirst", TermModifier::UpperFirst);
                                     e.value("Title", TermModifier::Title);
                                 });
    image.add_enum<LocalizedTargetKind>("", "LocalizedTargetKind",
                                        [](srt::EnumBuilder<LocalizedTargetKind>& e)
                                        {
                                            e.value("None", LocalizedTargetKind::None);
                                            e.value("UiText", LocalizedTargetKind::UiText);
                                            e.value("UiImage", LocalizedTargetKind::UiImage);
                                            e.value("UiRawImage", LocalizedTargetKind::UiRawImage);
                                            e.value("GuiText", LocalizedTargetKind::GuiText);
                                            e.value("TextMesh", LocalizedTargetKind::TextMesh);
                                            e.value("AudioSource", LocalizedTargetKind::AudioSource);
                                            e.value("GuiTexture", LocalizedTargetKind::GuiTexture);
                                            e.value("PrefabChild", LocalizedTargetKind::PrefabChild);
                                        });
    image.add<FindTargetHandler>("", "FindTargetHandler");
    image.add<LocalizedCallback>("", "LocalizedCallback");
    image.add<SplitText>("", "SplitText");
    image.add<LocalizedComponent>("", "LocalizedComponent");
    // The constructor creates a list of this element type, and such a list is a class of its own,
    // added separately from the handler class.
    image.add_generic<srt::List<FindTargetHandler*>>();
}
} // namespace kvgame

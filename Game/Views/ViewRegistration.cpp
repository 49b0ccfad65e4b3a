/*
 * Describes the view classes to the script runtime. The RegisterClass functions fill a
 * ClassBuilder with a type's base, fields, constructor and methods, pairing a C++ member pointer
 * with the name the runtime knows it by. RegisterViewTypes then adds the types to an image and
 * calls sibling functions that add further groups of views. The compiler checks the member
 * pointers but not the strings, so renaming a C++ member leaves its script name unchanged, and a
 * misspelt string still builds. No view is created or run here.
 */
#include "Game/Views/ViewRegistration.h"

#include "Game/Util/HandlerRegistration.h"
#include "Game/Util/XmlDocument.h"
#include "Game/Views/HudIcons.h"
#include "Game/Views/LifespanViews.h"
#include "Game/Views/MapCursor.h"
#include "Game/Views/NameGenerator.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Views/PropertyChanged.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/Views/SpriteGroup.h"
#include "Game/Views/SpriteHelpers.h"
#include "Game/Views/ItemView.h"
#include "Game/Views/TextValueView.h"
#include "Game/Views/TileWidgets.h"
#include "Game/Views/ToastPanel.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

namespace kvgame
{
// Handler types have no fields or methods listed by hand. The shared helper describes them from
// the type alone, so the handlers in this file are registered in the same way.
void PropertyChangedHandler::RegisterClass(srt::ClassBuilder<PropertyChangedHandler>& c)
{
    RegisterHandlerClass(c);
}
void SpriteRendererAction::RegisterClass(srt::ClassBuilder<SpriteRendererAction>& c)
{
    RegisterHandlerClass(c);
}

// The static fields drop their s_ prefix in the registered name, so s_White is known as "white".
// Code that looks a field up by name has to use the registered spelling, not the C++ one.
void GizmoMarker::RegisterClass(srt::ClassBuilder<GizmoMarker>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.static_field<&GizmoMarker::s_White>("white", srt::Private);
    c.static_field<&GizmoMarker::s_Marked>("marked", srt::Private);
    c.field<&GizmoMarker::radius>("radius");
    c.field<&GizmoMarker::color>("color");
    c.constructor<&GizmoMarker::ctor>();
    // The Private flag describes the method's visibility on the script side; the method is still
    // registered, and its name must stay exactly as written to be found by name.
    c.method<&GizmoMarker::OnDrawGizmos>("OnDrawGizmos", srt::Private);
    c.method<&GizmoMarker::OnDrawGizmosSelected>("OnDrawGizmosSelected", srt::Private);
}

// The renderers are collected; the colour and base order are set in the scene.
void SpriteGroup::RegisterClass(srt::ClassBuilder<SpriteGroup>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // The two renderer fields are marked Private while color and sortingOrder carry no flag. This
    // keeps what is collected at run time apart from what the scene supplies, and a new field has
    // to be put on the right side of that line.
    c.field<&SpriteGroup::renderers>("renderers", srt::Private);
    c.field<&SpriteGroup::firstRenderer>("firstRenderer", srt::Private);
    c.field<&SpriteGroup::color>("color");
    c.field<&SpriteGroup::sortingOrder>("sortingOrder");
    c.constructor<&SpriteGroup::ctor>();
    c.method<&SpriteGroup::GetFirstRenderer>("GetFirstRenderer");
    c.method<&SpriteGroup::ForEachRenderer>("ForEachRenderer");
    // Accessors are registered as plain methods under their full Get and Set names, not as
    // properties, so a lookup by name needs "GetAlpha" rather than "Alpha".
    c.method<&SpriteGroup::GetColor>("GetColor");
    c.method<&SpriteGroup::SetColor>("SetColor");
    c.method<&SpriteGroup::GetAlpha>("GetAlpha");
    c.method<&SpriteGroup::SetAlpha>("SetAlpha");
    c.method<&SpriteGroup::GetSharedMaterial>("GetSharedMaterial");
    c.method<&SpriteGroup::SetSharedMaterial>("SetSharedMaterial");
    c.method<&SpriteGroup::GetSortingLayerID>("GetSortingLayerID");
    c.method<&SpriteGroup::SetSortingLayerID>("SetSortingLayerID");
    c.method<&SpriteGroup::GetSortingLayerName>("GetSortingLayerName");
    c.method<&SpriteGroup::SetSortingLayerName>("SetSortingLayerName");
    c.method<&SpriteGroup::GetSortingOrder>("GetSortingOrder");
    c.method<&SpriteGroup::SetSortingOrder>("SetSortingOrder");
    c.method<&SpriteGroup::CollectRenderers>("CollectRenderers");
    c.method<&SpriteGroup::Refresh>("Refresh", srt::Private);
    c.method<&SpriteGroup::Awake>("Awake", srt::Private);
}

// The clips are set in the scene; the source is found at wake-up.
void SoundPlayer::RegisterClass(srt::ClassBuilder<SoundPlayer>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // The static instance is what lets other classes play sounds without holding a player:
    // KeyGateTile, for example, calls SoundPlayer::PlayClip with no object. Static methods are
    // registered through the same method call as instance ones.
    c.static_field<&SoundPlayer::s_Instance>("instance", srt::Private);
    c.field<&SoundPlayer::audioSource>("audioSource", srt::Private);
    c.field<&SoundPlayer::clips>("clips");
    c.method<&SoundPlayer::Awake>("Awake", srt::Private);
    c.method<&SoundPlayer::PlayClip>("PlayClip");
    c.method<&SoundPlayer::GetVolume>("GetVolume");
    c.method<&SoundPlayer::SetVolume>("SetVolume");
    c.method<&SoundPlayer::PlayClip7To9>("PlayClip7To9");
    c.method<&SoundPlayer::PlayClip10Or11>("PlayClip10Or11");
    c.method<&SoundPlayer::PlayClip18Or19>("PlayClip18Or19");
    c.method<&SoundPlayer::PlayLootSound>("PlayLootSound");
    c.method<&SoundPlayer::PlayKindSound>("PlayKindSound");
    c.method<&SoundPlayer::PlayClickSound>("PlayClickSound");
    c.method<&SoundPlayer::PlayToggleSound>("PlayToggleSound");
}

void NameGenerator::RegisterClass(srt::ClassBuilder<NameGenerator>& c)
{
    // Abstract and sealed together are how .NET metadata marks a static class: it can be neither
    // instantiated nor derived from. That is why there is no base and no constructor here, and why
    // the fields are all static.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.static_field<&NameGenerator::s_Document>("document", srt::Private);
    c.static_field<&NameGenerator::s_Root>("root", srt::Private);
    c.static_field<&NameGenerator::s_List1>("list1", srt::Private);
    c.static_field<&NameGenerator::s_List2>("list2", srt::Private);
    c.static_field<&NameGenerator::s_List3>("list3", srt::Private);
    c.static_field<&NameGenerator::s_List4>("list4", srt::Private);
    c.static_field<&NameGenerator::s_List5>("list5", srt::Private);
    c.method<&NameGenerator::Load>("Load");
    c.method<&NameGenerator::Generate>("Generate");
    c.method<&NameGenerator::Reset>("Reset");
}

// The duration is set in the scene.
void MusicFadeIn::RegisterClass(srt::ClassBuilder<MusicFadeIn>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&MusicFadeIn::duration>("duration");
    c.constructor<&MusicFadeIn::ctor>();
    // Start and Fade are both Private, so the duration is the one registered member of this class
    // that is open to other types, apart from its constructor.
    c.method<&MusicFadeIn::Start>("Start", srt::Private);
    c.method<&MusicFadeIn::Fade>("Fade", srt::Private);
}

void VisibilityChangedHandler::RegisterClass(srt::ClassBuilder<VisibilityChangedHandler>& c)
{
    RegisterHandlerClass(c);
}

// The side and the start state are set in the scene.
void PanelAnimator::RegisterClass(srt::ClassBuilder<PanelAnimator>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&PanelAnimator::side>("side");
    c.field<&PanelAnimator::startVisible>("startVisible");
    c.field<&PanelAnimator::slideInOnStart>("slideInOnStart");
    // From here to visible the fields hold the panel's own running state and are Private, unlike
    // the three settings above them. Making one of them open would let a stored scene value
    // compete with the one worked out at run time.
    c.field<&PanelAnimator::shownPosition>("shownPosition", srt::Private);
    c.field<&PanelAnimator::hiddenPosition>("hiddenPosition", srt::Private);
    c.field<&PanelAnimator::slide>("slide", srt::Private);
    c.field<&PanelAnimator::rectTransform>("rectTransform", srt::Private);
    c.field<&PanelAnimator::visible>("visible", srt::Private);
    // This field holds the subscribed handlers. It is Private, so other types subscribe through
    // the Add and Remove methods registered below and cannot replace the whole list by assignment.
    c.field<&PanelAnimator::VisibilityChanged>("VisibilityChanged", srt::Private);
    c.constructor<&PanelAnimator::ctor>();
    c.method<&PanelAnimator::Start>("Start", srt::Private);
    c.method<&PanelAnimator::IsVisible>("IsVisible");
    c.method<&PanelAnimator::SetVisible>("SetVisible");
    c.method<&PanelAnimator::SetVisibleAnimated>("SetVisibleAnimated");
    c.method<&PanelAnimator::Toggle>("Toggle");
    c.method<&PanelAnimator::AddVisibilityChangedHandler>("AddVisibilityChangedHandler");
    c.method<&PanelAnimator::RemoveVisibilityChangedHandler>("RemoveVisibilityChangedHandler");
    c.method<&PanelAnimator::Slide>("Slide", srt::Private);
}

// A plain data object: it names no component base and registers no methods, so a toast can be made
// and queued without a scene object of its own.
void ToastInfo::RegisterClass(srt::ClassBuilder<ToastInfo>& c)
{
    c.field<&ToastInfo::title>("title");
    c.field<&ToastInfo::text>("text");
    c.field<&ToastInfo::icon>("icon");
    c.field<&ToastInfo::caption>("caption");
    c.field<&ToastInfo::highlight>("highlight");
}

// The banner's parts are found at wake-up; the two colours are set in the scene.
void ToastPanel::RegisterClass(srt::ClassBuilder<ToastPanel>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&ToastPanel::displaySeconds>("displaySeconds");
    c.field<&ToastPanel::queue>("queue", srt::Private);
    c.field<&ToastPanel::runningRoutine>("runningRoutine", srt::Private);
    // The five part fields from here to highlightImage run parallel to the five fields of
    // ToastInfo: title, text, icon, caption and highlight. A change to one set usually calls for a
    // look at the other.
    c.field<&ToastPanel::titleLabel>("titleLabel", srt::Private);
    c.field<&ToastPanel::textLabel>("textLabel", srt::Private);
    c.field<&ToastPanel::iconImage>("iconImage", srt::Private);
    c.field<&ToastPanel::captionLabel>("captionLabel", srt::Private);
    c.field<&ToastPanel::highlightImage>("highlightImage", srt::Private);
    c.field<&ToastPanel::background>("background", srt::Private);
    c.field<&ToastPanel::normalColor>("normalColor", srt::Private);
    c.field<&ToastPanel::highlightColor>("highlightColor");
    c.field<&ToastPanel::animator>("animator", srt::Private);
    c.constructor<&ToastPanel::ctor>();
    c.method<&ToastPanel::GetAnimator>("GetAnimator");
    c.method<&ToastPanel::SetAnimator>("SetAnimator");
    c.method<&ToastPanel::MakeToast>("MakeToast");
    c.method<&ToastPanel::Show>("Show");
    c.method<&ToastPanel::Enqueue>("Enqueue");
    c.method<&ToastPanel::ShowNext>("ShowNext");
    // Takes the same event that PanelAnimator offers through AddVisibilityChangedHandler. Keep the
    // registered name in step with any code that binds the handler by name.
    c.method<&ToastPanel::OnPanelVisibilityChanged>("OnPanelVisibilityChanged", srt::Private);
    c.method<&ToastPanel::Awake>("Awake", srt::Private);
    c.method<&ToastPanel::ShowRoutine>("ShowRoutine", srt::Private);
}

// A view type described above becomes part of the image through its add line here; writing a
// RegisterClass without adding the type leaves it out. The handler types come before the views
// that use them, as VisibilityChangedHandler does before PanelAnimator, and new types are best
// added in that order.
void RegisterViewTypes(srt::ImageBuilder& image)
{
    image.add<VisibilityChangedHandler>("", "VisibilityChangedHandler");
    image.add<PanelAnimator>("", "PanelAnimator");
    RegisterXmlTypes(image);
    image.add<NameGenerator>("", "NameGenerator");
    image.add<MusicFadeIn>("", "MusicFadeIn");
    image.add<PropertyChangedHandler>("", "PropertyChangedHandler");
    image.add<GizmoMarker>("", "GizmoMarker");
    image.add<SpriteRendererAction>("", "SpriteRendererAction");
    image.add<SpriteGroup>("", "SpriteGroup");
    image.add<SoundPlayer>("", "SoundPlayer");
    image.add<ToastInfo>("", "ToastInfo");
    // The queue is a generic type, so it goes in through add_generic and takes no name strings. It
    // stands between the toast entry and the panel, which has a queue field.
    image.add_generic<ToastQueue>();
    image.add<ToastPanel>("", "ToastPanel");
    // The remaining groups keep their descriptions with their own code, so a new type in one of
    // them is added in that group's function and not here.
    RegisterHudIcons(image);
    RegisterTileWidgets(image);
    RegisterMapCursor(image);
    RegisterSpriteHelpers(image);
    RegisterTextValueView(image);
    RegisterItemView(image);
    RegisterLifespanViews(image);
}
} // namespace kvgame

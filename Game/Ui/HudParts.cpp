/*
 * Fills the build menu with options for the kinds that the site under the player allows, and
 * carries out the choice when one is picked. BuildMenu::OnEnable clears the old options, makes new
 * ones from the prefab and subscribes one shared delegate to each. BuildOption::Choose checks the
 * generation, then the gold, then builds, pays and raises Chosen, which leads back to
 * BuildMenu::OnOptionChosen to hide the panel and raise Built. Both classes look up their widgets
 * in Awake, and later methods work on those stored pointers.
 */
#include "Game/Ui/HudParts.h"

#include "Game/Ui/FocusHighlight.h"
#include "Game/Ui/ScaleBounce.h"
#include "Game/Ui/ScrollbarStepper.h"
#include "Game/Ui/SpriteFlasher.h"

#include "Game/Characters/Character.h"
#include "Game/Tiles/Item.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Views/PanelAnimator.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Events/EventAction.h"

#include "Game/Core/DebugOptions.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Tiles/EconomyTiles.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/Ui/TooltipSource.h"
#include "Game/Util/NamedCalls.h"
#include "Game/Views/MapCursor.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/Views/ToastPanel.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include <string>

namespace kvgame
{
using KavelEngine::Ref;
namespace
{
template <class T> bool BuildAlive(T* object)
{
    return Ref<T>(object) != nullptr;
}
srt::String* BuildNumber(int32_t value)
{
    return srt::StringNew(std::to_string(value).c_str());
}
void BuildShowText(KavelEngine::UI::Text* text, int32_t value)
{
    if (BuildAlive(text))
        text->set_text(BuildNumber(value));
}
void BuildBounce(ScaleBounce* bounce)
{
    if (BuildAlive(bounce))
        (void)bounce->Play();
}
srt::String* BuildTerm(const char* term)
{
    return TermLookup::Get(srt::StringNew(term));
}
// Shows a refusal as a toast made of the translated title, the finished text, the tag's sprite and
// the tag's current label. Without a controller or toast panel the notice is dropped and the
// caller still refuses.
void BuildNotice(const char* titleTerm, srt::String* text, KavelEngine::Sprite* icon, KavelEngine::UI::Text* label)
{
    MainGameController* game = MainGameController::GetInstance();
    ToastPanel* toasts = BuildAlive(game) ? game->GetToastPanel() : nullptr;
    if (BuildAlive(toasts))
        toasts->Show(BuildTerm(titleTerm), text, icon, BuildAlive(label) ? label->get_text() : nullptr, false);
}
// A named child's object with the sprite of its image, its first text and its bounce.
void BuildFindTag(KavelEngine::Component* owner, const char* name, KavelEngine::GameObject*& tag,
                  KavelEngine::Sprite*& sprite, KavelEngine::UI::Text*& text, ScaleBounce*& bounce)
{
    Ref<KavelEngine::Transform> child = ChildByName(owner, name);
    tag = srt::Checked(child.object())->get_gameObject().object();
    // Without an image, sprite keeps the value the caller passed in, while text and bounce below
    // are overwritten even with null.
    if (Ref<KavelEngine::UI::Image> image = child->GetComponent<KavelEngine::UI::Image>())
        sprite = image->get_sprite();
    text = child->GetComponentInChildren<KavelEngine::UI::Text>(true).object();
    bounce = child->GetComponent<ScaleBounce>().object();
}
} // namespace

void BuildOptionHandler::Invoke(BuildOption* option)
{
    KavelEngine::EventAction<BuildOption*>::InvokeAll(this, option);
}

void BuildMenu::AddBuiltHandler(PanelEventHandler* handler)
{
    CombineHandler(Built, handler);
}
void BuildMenu::RemoveBuiltHandler(PanelEventHandler* handler)
{
    RemoveHandler(Built, handler);
}

// The container is checked at once because OnEnable cannot clear or parent options without it.
// Panel and title may stay null, and their uses test for that.
void BuildMenu::Awake()
{
    container = srt::Checked(get_transform()->Find(srt::StringNew(names::kBuildOptions)).object());
    panel = static_cast<PanelAnimator*>(GetComponent<PanelAnimator>().object());
    title = get_transform()->GetComponentInChildren<KavelEngine::UI::Text>(true).object();
}

// Rebuilds the option list from the site under the player whenever the menu is enabled. Clearing
// comes first, so a player who stands on no site gets an empty menu and not the options of the
// last one.
void BuildMenu::OnEnable()
{
    // Runs from the last child to the first, so a removal cannot shift the indexes still to be
    // visited: three children are taken as 2, 1, 0.
    for (int32_t i = srt::Checked(container)->get_childCount() - 1; i >= 0; --i)
        KavelEngine::Object::Destroy(container->GetChild(i)->get_gameObject().object());
    // Each lookup depends on the one before and passes null along, so the single test of site
    // covers no controller, no player, no tile and a tile without a BuildSite.
    MainGameController* game = MainGameController::GetInstance();
    Character* player = BuildAlive(game) ? game->GetPlayerCharacter() : nullptr;
    MapTile* tile = BuildAlive(player) ? player->GetTile() : nullptr;
    BuildSite* site = BuildAlive(tile) ? tile->GetComponent<BuildSite>().object() : nullptr;
    if (!BuildAlive(site))
        return;
    if (BuildAlive(title))
        title->set_text(BuildTerm(site->GetKind() == BuildOption::kEmptyPlot ? kEmptyPlotTitleTerm : kBuiltPlotTitleTerm));
    srt::Array<int32_t>* kinds = site->GetBuildableKinds();
    // The delegate is made on the first showing and reused after that. OnOptionChosen is found by
    // its registered name and its one parameter, so a change to either has to be matched here and
    // in RegisterClass.
    if (chosenHandler == nullptr)
        chosenHandler = static_cast<BuildOptionHandler*>(srt::DelegateNew(
            srt::ClassOf<BuildOptionHandler>(), this,
            srt::ClassGetMethodByName(srt::ClassOf<BuildMenu>(), "OnOptionChosen", 1, srt::kLookupInstanceOnly)));
    for (int32_t i = 0; kinds != nullptr && i < kinds->Length(); ++i)
    {
        auto* made = static_cast<KavelEngine::GameObject*>(
            KavelEngine::Object::Instantiate(srt::Checked(optionPrefab)).object());
        auto* option = srt::Checked(static_cast<BuildOption*>(made->GetComponent<BuildOption>().object()));
        // Setup fills the widgets that BuildOption::Awake looked up and skips those that are null,
        // so it shows nothing on an option whose lookups have not run.
        option->Setup((*kinds)[i]);
        option->get_transform()->SetParent(container, false);
        option->AddChosenHandler(chosenHandler);
    }
}

// Reached through Chosen once an option has finished building. The panel is hidden in either case,
// but Built is raised only for a real building: demolishing, kind 8, closes the menu without it.
void BuildMenu::OnOptionChosen(BuildOption* option)
{
    if (BuildAlive(panel))
        panel->SetVisible(false);
    if (srt::Checked(option)->GetKind() != BuildOption::kEmptyPlot && Built != nullptr)
        Built->Invoke();
}

// Picks an option by its position in the container, with the same checks as Choose itself. An
// index out of range or a child without a BuildOption is ignored.
void BuildMenu::ChooseOption(int32_t index)
{
    if (!BuildAlive(container) || index < 0 || index >= container->get_childCount())
        return;
    if (Ref<BuildOption> option = container->GetChild(index)->GetComponent<BuildOption>())
        option->Choose();
}

void BuildOption::Awake()
{
    icon = srt::Checked(ChildComponentByName<KavelEngine::UI::Image>(this, names::kBuildOptionIcon).object());
    BuildFindTag(this, names::kBuildOptionGeneration, generationTag, generationTagSprite, generationTagText,
                 generationTagBounce);
    BuildFindTag(this, names::kBuildOptionCost, costTag, costTagSprite, costTagText, costTagBounce);
    tooltip = GetComponent<TooltipSource>().object();
}

// Reads the picture, price and generation for the kind from TilePrefabCache. GetSettingValue
// supplies the price and GetSettingFlag the required generation, which is used as a number here
// and not as a yes or no.
void BuildOption::Setup(int32_t value)
{
    kind = value;
    if (BuildAlive(icon))
        icon->set_sprite(kind == kEmptyPlot ? demolishSprite : TilePrefabCache::GetSprite(kind));
    SetCost(TilePrefabCache::GetSettingValue(kind));
    SetRequiredGeneration(TilePrefabCache::GetSettingFlag(kind));
    if (!DebugOptions::IsMobile() && BuildAlive(tooltip))
        tooltip->SetText(srt::StringOps::Concat(
            srt::StringOps::Concat(TilePrefabCache::GetName(kind), srt::StringNew(kTooltipSeparator)),
            TilePrefabCache::GetDescription(kind)));
}

void BuildOption::SetCost(int32_t value)
{
    cost = value;
    BuildShowText(costTagText, value);
}

// Shows one tag and hides the other: the generation while the option is locked, the price once it
// is open. The value is stored first because IsLocked compares against it. The tags follow the
// generation at the time of this call, while Choose tests the lock afresh.
void BuildOption::SetRequiredGeneration(int32_t value)
{
    requiredGeneration = value;
    BuildShowText(generationTagText, value);
    const bool locked = IsLocked();
    if (BuildAlive(generationTag))
        generationTag->SetActive(locked);
    if (BuildAlive(costTag))
        costTag->SetActive(!locked);
}

// Reaching the required generation is enough: with 3 required, generation 2 is locked and 3 is
// open. Without a controller the option counts as unlocked.
bool BuildOption::IsLocked()
{
    MainGameController* game = MainGameController::GetInstance();
    return BuildAlive(game) && game->GetGeneration() < requiredGeneration;
}

// Either refuses with a toast and a bounce of the tag that explains why, or builds. Chosen is
// raised last, so its handlers run when the gold is paid and the new tile is on the map.
void BuildOption::Choose()
{
    if (IsLocked())
    {
        BuildBounce(generationTagBounce);
        auto* args = kvapi::NewArray<srt::Object*>(1);
        args->data()[0] = BuildNumber(requiredGeneration);
        BuildNotice(kLockedTitleTerm, srt::StringOps::Format(BuildTerm(kLockedTextTerm), args), generationTagSprite,
                    generationTagText);
        return;
    }
    BuildBounce(costTagBounce);
    MainGameController* game = srt::Checked(MainGameController::GetInstance());
    Character* player = srt::Checked(game->GetPlayerCharacter());
    // Exact change is enough: at a cost of 50, 50 gold builds and leaves 0, while 49 is refused.
    if (player->GetGold() < cost)
    {
        // The translated text relies on this order: the gold in hand comes first, the price
        // second.
        auto* args = kvapi::NewArray<srt::Object*>(2);
        args->data()[0] = BuildNumber(player->GetGold());
        args->data()[1] = BuildNumber(cost);
        BuildNotice(kPoorTitleTerm, srt::StringOps::Format(BuildTerm(kPoorTextTerm), args), costTagSprite,
                    costTagText);
        return;
    }
    // Demolishing has two sounds: clip 5 here, then clip 4 once the new tile is placed.
    if (kind == kEmptyPlot)
        SoundPlayer::PlayClip(5, 1.0f, 1.0f);
    // The cache stands a plain tile in for a missing prefab; a kind without
    // one builds nothing and costs nothing.
    MapTile* built = TilePrefabCache::GetPrefab(kind) != nullptr ? TilePrefabCache::CreateTile(kind) : nullptr;
    // This test has to stay ahead of the payment, or a tile that was not made would still cost
    // gold.
    if (!BuildAlive(built))
        return;
    player->SetGold(player->GetGold() - cost);
    // The new tile takes the grid position of the tile the player stands on, so that tile is read
    // before PlaceTile runs.
    MapTile* plot = srt::Checked(player->GetTile());
    srt::Checked(plot->GetWorldMap())->PlaceTile(built, plot->GetGridPosition(), true);
    built->PlayBounce();
    if (MapCursor* cursor = game->GetMapCursor(); BuildAlive(cursor))
        cursor->SelectTile(built);
    SoundPlayer::PlayClip(4, 1.0f, 1.0f);
    if (Chosen != nullptr)
        Chosen->Invoke(this);
}

void BuildOption::AddChosenHandler(BuildOptionHandler* handler)
{
    CombineHandler(Chosen, handler);
}
void BuildOption::RemoveChosenHandler(BuildOptionHandler* handler)
{
    RemoveHandler(Chosen, handler);
}

void BuildOptionHandler::RegisterClass(srt::ClassBuilder<BuildOptionHandler>& c)
{
    RegisterHandlerClass(c);
}
void BuildMenu::RegisterClass(srt::ClassBuilder<BuildMenu>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // Set in the scene, so it is stored though private.
    c.field<&BuildMenu::optionPrefab>("optionPrefab", srt::Private).attribute<KavelEngine::SerializeField>();
    c.field<&BuildMenu::container>("container", srt::Private | srt::NotSerialized);
    c.field<&BuildMenu::title>("title", srt::Private | srt::NotSerialized);
    c.field<&BuildMenu::Built>("Built", srt::Private);
    c.field<&BuildMenu::panel>("panel", srt::Private | srt::NotSerialized);
    c.field<&BuildMenu::chosenHandler>("chosenHandler", srt::Private | srt::NotSerialized);
    c.method<&BuildMenu::AddBuiltHandler>("AddBuiltHandler");
    c.method<&BuildMenu::RemoveBuiltHandler>("RemoveBuiltHandler");
    c.method<&BuildMenu::GetPanel>("GetPanel");
    c.method<&BuildMenu::SetPanel>("SetPanel");
    c.method<&BuildMenu::Awake>("Awake", srt::Private);
    c.method<&BuildMenu::OnEnable>("OnEnable", srt::Private);
    c.method<&BuildMenu::OnOptionChosen>("OnOptionChosen");
    c.method<&BuildMenu::ChooseOption>("ChooseOption");
}
void BuildOption::RegisterClass(srt::ClassBuilder<BuildOption>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&BuildOption::demolishSprite>("demolishSprite");
    c.field<&BuildOption::icon>("icon", srt::Private | srt::NotSerialized);
    c.field<&BuildOption::generationTag>("generationTag", srt::Private | srt::NotSerialized);
    c.field<&BuildOption::generationTagSprite>("generationTagSprite", srt::Private | srt::NotSerialized);
    c.field<&BuildOption::generationTagText>("generationTagText", srt::Private | srt::NotSerialized);
    c.field<&BuildOption::generationTagBounce>("generationTagBounce", srt::Private | srt::NotSerialized);
    c.field<&BuildOption::costTag>("costTag", srt::Private | srt::NotSerialized);
    c.field<&BuildOption::costTagSprite>("costTagSprite", srt::Private | srt::NotSerialized);
    c.field<&BuildOption::costTagText>("costTagText", srt::Private | srt::NotSerialized);
    c.field<&BuildOption::costTagBounce>("costTagBounce", srt::Private | srt::NotSerialized);
    c.field<&BuildOption::tooltip>("tooltip", srt::Private | srt::NotSerialized);
    c.field<&BuildOption::kind>("kind", srt::Private | srt::NotSerialized);
    c.field<&BuildOption::requiredGeneration>("requiredGeneration", srt::Private | srt::NotSerialized);
    c.field<&BuildOption::cost>("cost", srt::Private | srt::NotSerialized);
    c.field<&BuildOption::Chosen>("Chosen", srt::Private);
    c.constructor<&BuildOption::ctor>();
    c.method<&BuildOption::Awake>("Awake", srt::Private);
    c.method<&BuildOption::Setup>("Setup");
    c.method<&BuildOption::GetKind>("GetKind");
    c.method<&BuildOption::GetCost>("GetCost");
    c.method<&BuildOption::GetRequiredGeneration>("GetRequiredGeneration");
    c.method<&BuildOption::SetCost>("SetCost");
    c.method<&BuildOption::SetRequiredGeneration>("SetRequiredGeneration");
    c.method<&BuildOption::IsLocked>("IsLocked");
    c.method<&BuildOption::Choose>("Choose");
    c.method<&BuildOption::AddChosenHandler>("AddChosenHandler");
    c.method<&BuildOption::RemoveChosenHandler>("RemoveChosenHandler");
}

// BuildMenu works with the option and handler classes added here, although the menu itself is
// added by RegisterHudParts, so a complete registration needs both functions.
void RegisterBuildViews(srt::ImageBuilder& image)
{
    image.add<BuildOptionHandler>("", "BuildOptionHandler");
    image.add<BuildOption>("", "BuildOption");
    image.add<TooltipSource>("", "TooltipSource");
    RegisterTooltip(image);
}

// The order counts: a class is added after the classes it extends, so a new entry belongs below
// its base.
void RegisterHudParts(srt::ImageBuilder& image)
{
    RegisterBoundViews(image);
    image.add<ScaleBounce>("", "ScaleBounce");
    image.add<ScreenFader>("", "ScreenFader");
    image.add<SpriteFlasher>("", "SpriteFlasher");
    image.add<ScoreRankView>("", "ScoreRankView");
    image.add<FocusHighlight>("", "FocusHighlight");
    image.add<ScrollbarStepper>("", "ScrollbarStepper");
    image.add_generic<OriginalColors>();
    image.add<BuildMenu>("", "BuildMenu");
}
} // namespace kvgame

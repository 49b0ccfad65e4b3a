/*
 * Runs a gallery of places that unlock by generation, spread over two pages. Toggle picks a page,
 * which switches roots and tabs and then clicks that page's default entry if there is one. An
 * entry with a place reads its requirement from the place's prefab, compares it with the current
 * generation and shows either the place or a locked picture; an entry without a place blanks
 * itself. The panel and its entries share static default entries: an entry's Awake fills the one
 * for page 0, and the panel clicks it. Separately, AnnounceUnlocks queues toasts for places whose
 * requirement equals the current generation.
 */
#include "Game/Marriage/GenerationGallery.h"

#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/Views/ToastPanel.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

namespace kvgame
{
using KavelEngine::Color;
using KavelEngine::Ref;
using KavelEngine::Vector3;
using KavelEngine::UI::Image;
using KavelEngine::UI::Text;
namespace
{
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1.0f};

// Also false for an object the engine has destroyed while a pointer to it remains, as happens to
// the static default entries when their scene goes.
template <class T> bool GalleryAlive(T* object)
{
    return Ref<T>(object) != nullptr;
}
// Without a game controller the generation counts as 1, so places requiring 1 or less are open and
// the others locked.
int32_t CurrentGeneration()
{
    MainGameController* game = MainGameController::GetInstance();
    return GalleryAlive(game) ? game->GetGeneration() : 1;
}
srt::String* GalleryTerm(const char* key)
{
    return TermLookup::Get(srt::StringNew(key));
}
// The chosen tab is white at full size; the other is grey and shrunk to 0.95 in width and height.
void SetTab(KavelEngine::GameObject* tab, bool chosen)
{
    if (!GalleryAlive(tab))
        return;
    if (Ref<Image> image = tab->GetComponent<Image>())
        image->set_color(chosen ? kWhite : kGrey);
    const float s = chosen ? 1.0f : 0.95f;
    tab->get_transform()->set_localScale(Vector3{s, s, 1.0f});
}
void GallerySetActive(KavelEngine::GameObject* object, bool active)
{
    if (GalleryAlive(object))
        object->SetActive(active);
}
// Clip 30 and the default button's click, as if it had been tapped.
void ClickDefault(KavelEngine::Component* entry)
{
    // The cast is unchecked, so whatever is stored as a default entry must be a Button.
    // GalleryEntry::Awake keeps to this.
    auto* button = static_cast<KavelEngine::UI::Button*>(entry);
    if (!GalleryAlive(button))
        return;
    SoundPlayer::PlayClip(30, 1.0f, 1.0f);
    if (button->get_onClick() != nullptr)
        button->get_onClick()->Invoke();
}
// The page's entries on active objects only.
srt::Array<Ref<GalleryEntry>>* ActiveEntries(KavelEngine::GameObject* root)
{
    // Entries on inactive objects are left out, so a page's root has to be active before its
    // entries are asked for.
    return GalleryAlive(root) ? root->GetComponentsInChildren<GalleryEntry>(false) : nullptr;
}
// Reads the component on the prefab itself; no copy is placed in the scene.
MapTile* PlaceTile(KavelEngine::GameObject* prefab)
{
    return GalleryAlive(prefab) ? prefab->GetComponent<MapTile>().object() : nullptr;
}
srt::String* PlaceName(KavelEngine::GameObject* prefab)
{
    MapTile* tile = PlaceTile(prefab);
    return GalleryAlive(tile) ? tile->GetName() : srt::StringNew("");
}
} // namespace

// ---- The panel ----------------------------------------------------------------------------------

void GenerationGallery::Awake()
{
    animator = GetComponent<PanelAnimator>().object();
    page = 0;
    if (GalleryAlive(tab0))
        if (Ref<Image> image = tab0->GetComponent<Image>())
            image->set_color(kWhite);
    if (GalleryAlive(tab1))
        if (Ref<Image> image = tab1->GetComponent<Image>())
            image->set_color(kGrey);
    if (Ref<KavelEngine::GameObject> label = KavelEngine::GameObject::Find(srt::StringNew(names::kGalleryPageLabel)))
        pageLabel = label->GetComponent<Text>().object();
}

void GenerationGallery::Toggle(int32_t value)
{
    // Flips the present visibility, so a call on a visible panel hides it. The page is set up
    // either way.
    if (GalleryAlive(animator))
        (void)animator->SetVisibleAnimated(!animator->IsVisible(), true);
    get_gameObject()->SetActive(true);
    page = value;
    // Any value other than 0 or 1 is stored in page but switches neither roots nor tabs.
    if (value == 0)
        ShowPage0();
    else if (value == 1)
        ShowPage1();
}

void GenerationGallery::ShowPage0()
{
    page = 0;
    // Has to come before ActiveEntries below, which would find nothing under an inactive root.
    GallerySetActive(page0Root, true);
    GallerySetActive(page1Root, false);
    SetTab(tab0, true);
    SetTab(tab1, false);
    if (auto* label = static_cast<Text*>(pageLabel); GalleryAlive(label))
        label->set_text(srt::StringOps::Format(GalleryTerm(names::kGalleryPageTerm), srt::Box(int32_t{22}),
                                               srt::Box(int32_t{22})));
    srt::Array<Ref<GalleryEntry>>* entries = ActiveEntries(page0Root);
    for (int32_t i = 0; entries != nullptr && i < entries->Length(); ++i)
        if (GalleryEntry* entry = entries->data()[i].object(); GalleryAlive(entry))
            entry->Refresh();
    // Comes after the refresh because ShowDetails copies its picture from the entry's icon, which
    // must be up to date when a click leads there.
    ClickDefault(defaultEntry0);
}

void GenerationGallery::ShowPage1()
{
    page = 1;
    GallerySetActive(page1Root, true);
    GallerySetActive(page0Root, false);
    SetTab(tab1, true);
    SetTab(tab0, false);
    ClickDefault(defaultEntry1);
}

void GenerationGallery::Close()
{
    get_gameObject()->SetActive(false);
    page = 0;
}

void GenerationGallery::AnnounceUnlocks()
{
    const int32_t generation = CurrentGeneration();
    // Both bounds are included; outside them nothing is announced.
    if (generation < kAnnouncedFrom || generation > kAnnouncedUpTo)
        return;
    MainGameController* game = MainGameController::GetInstance();
    ToastPanel* toasts = GalleryAlive(game) ? game->GetToastPanel() : nullptr;
    srt::Array<Ref<GalleryEntry>>* entries = ActiveEntries(page0Root);
    for (int32_t i = 0; entries != nullptr && i < entries->Length(); ++i)
    {
        GalleryEntry* entry = entries->data()[i].object();
        // Equality, not "at least": if the current generation is 4 and within the bounds, a place
        // requiring 4 is announced, while one requiring 3 is passed over because it was already
        // open.
        if (!GalleryAlive(entry) || !GalleryAlive(entry->placePrefab) || entry->GetRequiredGeneration() != generation)
            continue;
        // The name serves twice, as the toast's first text and as the value filled into the
        // unlocked message.
        srt::String* name = PlaceName(entry->placePrefab);
        if (GalleryAlive(toasts))
            toasts->Enqueue(ToastPanel::MakeToast(name, srt::StringOps::Format(GalleryTerm(names::kGalleryUnlockedTerm), name),
                                                  entry->GetSprite(), srt::StringNew(""), false));
    }
}

// ---- The entries --------------------------------------------------------------------------------

int32_t GalleryEntry::GetRequiredGeneration()
{
    // The requirement is null until Awake has found it, and stays null for an entry without a
    // place. Refresh and ShowDetails therefore test the pointer themselves and do not read this 0
    // as "open from the start".
    return GalleryAlive(requirement) ? requirement->flag : 0;
}

void GalleryEntry::Awake()
{
    Ref<KavelEngine::UI::Button> button = GetComponent<KavelEngine::UI::Button>();
    // A default of an earlier scene has been destroyed with it and counts as none.
    if (isDefault && !GalleryAlive(GenerationGallery::defaultEntry0) && button != nullptr)
        GenerationGallery::defaultEntry0 = button.object();
    srt::Array<Ref<Image>>* images = GetComponentsInChildren<Image>();
    // The icon is the second image found. With fewer than two images there is none, and later
    // steps skip it.
    icon = images != nullptr && images->Length() > 1 ? images->data()[1].object() : nullptr;
    generationLabel = GetComponentInChildren<Text>().object();
    // The details widgets are found by fixed names, not below the entry, so all entries write to
    // the same ones and the last entry shown overwrites the others.
    auto found = [](const char* name) -> KavelEngine::GameObject* {
        return KavelEngine::GameObject::Find(srt::StringNew(name)).object();
    };
    if (KavelEngine::GameObject* o = found(names::kGalleryDetailsTitle); GalleryAlive(o))
        detailsTitle = o->GetComponent<Text>().object();
    if (KavelEngine::GameObject* o = found(names::kGalleryDetailsText); GalleryAlive(o))
        detailsText = o->GetComponent<Text>().object();
    if (KavelEngine::GameObject* o = found(names::kGalleryDetailsCaption); GalleryAlive(o))
        detailsCaption = o->GetComponent<Text>().object();
    if (KavelEngine::GameObject* o = found(names::kGalleryDetailsPicture); GalleryAlive(o))
        detailsPicture = o->GetComponent<Image>().object();
    if (GalleryAlive(placePrefab))
    {
        // Must be set before Refresh, which returns at once without a requirement.
        requirement = placePrefab->GetComponent<TileSettings>().object();
        Refresh();
        return;
    }
    // From here on the entry has no place. Its object stays active, but the button takes no
    // clicks, its own image turns fully transparent, and icon and label are switched off.
    if (button != nullptr)
    {
        button->set_interactable(false);
        button->set_enabled(false);
    }
    if (Ref<Image> own = GetComponent<Image>())
        own->set_color(Color{0.0f, 0.0f, 0.0f, 0.0f});
    if (GalleryAlive(icon))
        icon->set_enabled(false);
    if (GalleryAlive(generationLabel))
        generationLabel->set_enabled(false);
}

// Null both for an entry without a place and for a prefab without a sprite renderer, so callers
// must accept a null sprite.
KavelEngine::Sprite* GalleryEntry::GetSprite()
{
    if (!GalleryAlive(placePrefab))
        return nullptr;
    Ref<KavelEngine::SpriteRenderer> renderer = placePrefab->GetComponent<KavelEngine::SpriteRenderer>();
    return renderer != nullptr ? renderer->get_sprite().object() : nullptr;
}

void GalleryEntry::Refresh()
{
    if (!GalleryAlive(requirement))
        return;
    const int32_t required = requirement->flag;
    // Reaching the requirement is enough: in generation 3 a place requiring 3 shows its sprite and
    // hides the label, while one requiring 4 shows lockedSprite and the label "4".
    if (CurrentGeneration() >= required)
    {
        if (GalleryAlive(icon))
            icon->set_sprite(GetSprite());
        if (GalleryAlive(generationLabel))
            generationLabel->set_enabled(false);
        return;
    }
    if (GalleryAlive(icon))
        icon->set_sprite(lockedSprite);
    if (GalleryAlive(generationLabel))
    {
        // An earlier Refresh may have switched the label off, so it is enabled again here.
        generationLabel->set_enabled(true);
        generationLabel->set_text(srt::NumberToString(required));
    }
}

void GalleryEntry::OnClick()
{
    if (GalleryAlive(placePrefab))
        ShowDetails();
}

void GalleryEntry::ShowDetails()
{
    if (!GalleryAlive(requirement))
        return;
    const int32_t required = requirement->flag;
    srt::String* name = PlaceName(placePrefab);
    // A locked place still shows its name, but its description, value and kind are withheld. The
    // return keeps the unlocked texts below from overwriting these.
    if (CurrentGeneration() < required)
    {
        if (GalleryAlive(detailsTitle))
            detailsTitle->set_text(srt::StringOps::Concat(name, srt::StringNew(names::kGalleryTitleOpen),
                                                          GalleryTerm(names::kGalleryLockedTerm),
                                                          srt::StringNew(names::kGalleryTitleClose)));
        if (GalleryAlive(detailsText))
            detailsText->set_text(srt::StringOps::Format(GalleryTerm(names::kGalleryLockedTextTerm), srt::Box(required)));
        if (GalleryAlive(detailsPicture))
            detailsPicture->set_sprite(lockedSprite);
        if (GalleryAlive(detailsCaption))
            detailsCaption->set_text(srt::StringNew(names::kGalleryLockedCaption));
        return;
    }
    if (GalleryAlive(detailsTitle))
    {
        // Joined in index order: name, opening, value, middle, rank term, closing. The value comes
        // from the same settings as the required generation.
        auto* parts = srt::Array<srt::String*>::New(6);
        parts->data()[0] = name;
        parts->data()[1] = srt::StringNew(names::kGalleryTitleOpen);
        parts->data()[2] = srt::NumberToString(requirement->value);
        parts->data()[3] = srt::StringNew(names::kGalleryTitleMiddle);
        parts->data()[4] = GalleryTerm(names::kGalleryRankTerm);
        parts->data()[5] = srt::StringNew(names::kGalleryTitleClose);
        detailsTitle->set_text(srt::StringOps::Concat(parts));
    }
    MapTile* tile = PlaceTile(placePrefab);
    if (GalleryAlive(detailsText))
        detailsText->set_text(GalleryAlive(tile) ? tile->GetDescription() : srt::StringNew(""));
    // Copies whatever the entry's icon shows now, not the prefab's sprite. After the generation
    // changes the entry needs a Refresh first, or a newly opened place would still give
    // lockedSprite.
    if (GalleryAlive(detailsPicture) && GalleryAlive(icon))
        detailsPicture->set_sprite(icon->get_sprite());
    // The caption is the place's tile kind.
    if (GalleryAlive(detailsCaption))
        detailsCaption->set_text(srt::NumberToString(GalleryAlive(tile) ? tile->kind : 0));
}

// ---- Registration -------------------------------------------------------------------------------

void GalleryEntry::RegisterClass(srt::ClassBuilder<GalleryEntry>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // placePrefab, isDefault and lockedSprite are read but not assigned by the entry's methods, so
    // their values must come from outside. The fields marked NotSerialized are looked up anew by
    // Awake.
    c.field<&GalleryEntry::placePrefab>("placePrefab");
    c.field<&GalleryEntry::requirement>("requirement", srt::Private | srt::NotSerialized);
    c.field<&GalleryEntry::icon>("icon", srt::Private | srt::NotSerialized);
    c.field<&GalleryEntry::generationLabel>("generationLabel", srt::Private | srt::NotSerialized);
    c.field<&GalleryEntry::detailsTitle>("detailsTitle", srt::Private | srt::NotSerialized);
    c.field<&GalleryEntry::detailsText>("detailsText", srt::Private | srt::NotSerialized);
    c.field<&GalleryEntry::detailsCaption>("detailsCaption", srt::Private | srt::NotSerialized);
    c.field<&GalleryEntry::detailsPicture>("detailsPicture", srt::Private | srt::NotSerialized);
    c.field<&GalleryEntry::isDefault>("isDefault");
    c.field<&GalleryEntry::lockedSprite>("lockedSprite");
    c.method<&GalleryEntry::Awake>("Awake", srt::Private);
    c.method<&GalleryEntry::Refresh>("Refresh");
    c.method<&GalleryEntry::GetSprite>("GetSprite");
    c.method<&GalleryEntry::OnClick>("OnClick");
    c.method<&GalleryEntry::ShowDetails>("ShowDetails");
}

void RegisterGallery(srt::ImageBuilder& image)
{
    image.add<GalleryEntry>("", "GalleryEntry");
}
} // namespace kvgame

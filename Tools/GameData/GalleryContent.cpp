// The generation gallery on the HUD: page 0 with the places the family
// unlocks generation by generation (twenty place prefabs with their unlock
// settings and two empty slots), page 1 with one entry per town type, the
// two tabs, the page label, the details areas of both pages and the close
// button; and the pause menu's button that opens it.
#include "Game/Core/SceneNames.h"
#include "Tools/GameData/GameData.h"
#include "Tools/GameData/UIContent.h"

#include <array>
#include <string>
#include <vector>

namespace gamedata
{
namespace names = kvgame::names;
namespace
{
// A place of page 0: its tile kind, the rank its details show and the
// generation from which it is unlocked. The build menu's kinds carry their
// cost and generation already, so theirs are left as they are (a rank of 0
// here).
struct GalleryPlace
{
    int kind, rank, generation;
};
constexpr GalleryPlace kGalleryPlaces[] = {
    {15, 0, 1}, {3, 0, 1},  {14, 1, 1}, {2, 1, 1},  {34, 0, 2}, {32, 0, 2},  {58, 2, 2},
    {1, 2, 3},  {11, 0, 3}, {51, 0, 3}, {48, 3, 4}, {47, 3, 4}, {27, 4, 5},  {4, 4, 5},
    {50, 5, 6}, {37, 5, 6}, {10, 6, 7}, {31, 7, 8}, {9, 8, 9},  {22, 9, 10},
};
constexpr int kEmptySlots = 2;
constexpr int kColumns = 6;
constexpr std::array<float, 4> kWhite = {1, 1, 1, 1};

class GalleryBuilder
{
public:
    explicit GalleryBuilder(ContentScene& scene) : m_Scene(scene) {}

    // A UI element of the HUD at `position` (from its parent's centre) with this size.
    int Add(const std::string& name, int parent, std::array<float, 2> position, std::array<float, 2> size,
            std::vector<ContentBehaviour> behaviours, bool active = true)
    {
        const int index = AddRectObject(m_Scene, name, parent, position, size, std::move(behaviours));
        m_Scene.objects[static_cast<size_t>(index)].layer = kUiLayerNumber;
        m_Scene.objects[static_cast<size_t>(index)].active = active;
        return index;
    }
    int Fill(const std::string& name, int parent, std::vector<ContentBehaviour> behaviours, bool active = true)
    {
        const int index = Add(name, parent, {0, 0}, {0, 0}, std::move(behaviours), active);
        m_Scene.objects[static_cast<size_t>(index)].rectTransform->anchorMin = {0, 0};
        m_Scene.objects[static_cast<size_t>(index)].rectTransform->anchorMax = {1, 1};
        m_Scene.objects[static_cast<size_t>(index)].canvasRenderer = false;
        return index;
    }
    int Label(const std::string& name, int parent, std::array<float, 2> position, std::array<float, 2> size,
              const std::string& text, int fontSize = 22, int alignment = 4, const std::array<float, 4>& color = kWhite)
    {
        return Add(name, parent, position, size, {UIText(text, fontSize, color, alignment, false)});
    }
    // A button of its own picture calling `calls`, with its caption over it.
    int Button(const std::string& name, int parent, std::array<float, 2> position, std::array<float, 2> size,
               std::vector<UIListener> calls, const std::string& caption)
    {
        return ButtonOf(name, parent, position, size, std::move(calls), caption, {0.25f, 0.3f, 0.45f, 1}, kWhite);
    }
    // A tab: the gallery tints its picture white when chosen and grey
    // otherwise, so its caption is dark.
    int Tab(const std::string& name, int parent, std::array<float, 2> position, UIListener call,
            const std::string& caption)
    {
        return ButtonOf(name, parent, position, {200, 56}, {std::move(call)}, caption, kWhite, {0.1f, 0.1f, 0.15f, 1});
    }

private:
    int ButtonOf(const std::string& name, int parent, std::array<float, 2> position, std::array<float, 2> size,
                 std::vector<UIListener> calls, const std::string& caption, const std::array<float, 4>& picture,
                 const std::array<float, 4>& text)
    {
        UISelectable selectable;
        selectable.targetGraphic = name;
        const int button =
            Add(name, parent, position, size, {UIImage(picture), UIButton(selectable, std::move(calls))});
        Label(name + " Caption", button, {0, 0}, size, caption, 22, 4, text);
        return button;
    }

    ContentScene& m_Scene;
};

UIListener GalleryCall(const std::string& target, const std::string& targetClass, const std::string& method,
                       int argument = -1)
{
    UIListener call;
    call.target = target;
    call.targetClass = targetClass;
    call.method = method;
    if (argument >= 0)
    {
        call.argument = UIListener::kInt;
        call.number = argument;
    }
    return call;
}

std::array<float, 2> GridPoint(int i)
{
    return {-530.0f + 100.0f * static_cast<float>(i % kColumns), 170.0f - 110.0f * static_cast<float>(i / kColumns)};
}

// An entry button of `className` with its own picture, the picture it shows
// above that and, for a place, the generation label under it.
int AddEntry(GalleryBuilder& gallery, const std::string& name, int page, int i, ContentBehaviour entry,
             bool generationLabel)
{
    UISelectable selectable;
    selectable.targetGraphic = name;
    const std::string className = entry.className;
    const int button = gallery.Add(name, page, GridPoint(i), {90, 90},
                                   {UIImage({0.2f, 0.2f, 0.3f, 1}),
                                    UIButton(selectable, {GalleryCall(name, className, "OnClick")}), std::move(entry)});
    gallery.Add(name + " Picture", button, {0, 8}, {64, 64}, {UIImage(kWhite, {}, false)});
    if (generationLabel)
        gallery.Label(name + " Generation", button, {0, -32}, {90, 26}, "", 20);
    return button;
}

int IndexOfChild(const ContentScene& scene, const std::string& name, const std::string& parentName)
{
    for (size_t i = 0; i < scene.objects.size(); ++i)
    {
        const ContentObject& o = scene.objects[i];
        if (o.name == name && o.parent >= 0 && scene.objects[static_cast<size_t>(o.parent)].name == parentName)
            return static_cast<int>(i);
    }
    return -1;
}

int IndexOf(const ContentScene& scene, const std::string& name)
{
    for (size_t i = 0; i < scene.objects.size(); ++i)
        if (scene.objects[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// The unlock settings of the places that carry none yet.
void AddPlaceSettings(GameContent& content)
{
    for (const GalleryPlace& place : kGalleryPlaces)
    {
        if (place.rank == 0)
            continue;
        const std::string path = names::kTileKindPrefabPrefix + std::to_string(place.kind);
        for (ContentPrefab& prefab : content.prefabs)
            if (prefab.resourcePath == path && !prefab.objects.empty())
                prefab.objects[0].behaviours.push_back(
                    {"TileSettings", {Int("value", place.rank), Int("flag", place.generation)}});
    }
}
} // namespace

void AddGalleryContent(GameContent& content, ContentScene& scene)
{
    AddPlaceSettings(content);
    const int hud = IndexOf(scene, names::kHud);
    if (hud < 0)
        return;
    GalleryBuilder gallery(scene);
    const std::string panelName = names::kGalleryObject;
    // Hidden below the screen until toggled; the controller finds it by type.
    const int panel =
        gallery.Add(panelName, hud, {0, 0}, {1200, 660},
                    {UIImage({0.08f, 0.08f, 0.12f, 0.95f}),
                     {"GenerationGallery",
                      {ObjectReference("page0Root", "GameObject", names::kGalleryPages[0]),
                       ObjectReference("page1Root", "GameObject", names::kGalleryPages[1]),
                       ObjectReference("tab0", "GameObject", names::kGalleryTabs[0]),
                       ObjectReference("tab1", "GameObject", names::kGalleryTabs[1])}},
                     {"PanelAnimator", {Int("side", 3), Bool("startVisible", false), Bool("slideInOnStart", false)}}});
    gallery.Tab(names::kGalleryTabs[0], panel, {-480, 290}, GalleryCall(panelName, "GenerationGallery", "ShowPage0"),
                "Places");
    gallery.Tab(names::kGalleryTabs[1], panel, {-270, 290}, GalleryCall(panelName, "GenerationGallery", "ShowPage1"),
                "Towns");
    gallery.Button(names::kGalleryClose, panel, {520, 290}, {120, 56},
                   {GalleryCall(panelName, "PanelAnimator", "Toggle")}, "Close");
    gallery.Label(names::kGalleryPageLabel, panel, {100, 290}, {400, 56}, "", 24);

    // Page 0: the places, then the two empty slots; the details on the right.
    const int page0 = gallery.Fill(names::kGalleryPages[0], panel, {});
    int i = 0;
    for (const GalleryPlace& place : kGalleryPlaces)
    {
        const std::string prefab = names::kTileKindPrefabPrefix + std::to_string(place.kind);
        AddEntry(gallery, names::kGalleryEntryPrefix + std::to_string(i), page0, i,
                 {"GalleryEntry",
                  {Reference("placePrefab", "GameObject", {prefab}, false), Bool("isDefault", i == 0),
                   Reference("lockedSprite", "Sprite", {names::kBadgeSprite}, false)}},
                 true);
        ++i;
    }
    for (int e = 0; e < kEmptySlots; ++e, ++i)
        AddEntry(gallery, names::kGalleryEntryPrefix + std::to_string(i), page0, i,
                 {"GalleryEntry",
                  {Reference("placePrefab", "GameObject", {}, false), Bool("isDefault", false),
                   Reference("lockedSprite", "Sprite", {names::kBadgeSprite}, false)}},
                 true);
    gallery.Add(names::kGalleryDetailsPicture, page0, {310, 150}, {160, 160}, {UIImage(kWhite, {}, false)});
    gallery.Label(names::kGalleryDetailsTitle, page0, {310, 30}, {520, 50}, "", 26);
    gallery.Label(names::kGalleryDetailsText, page0, {310, -70}, {520, 130}, "", 20);
    gallery.Label(names::kGalleryDetailsCaption, page0, {310, -170}, {520, 40}, "", 20);

    // Page 1: a town type per entry, the first the page's default; the
    // details with the goods panel in type mode and the four tile kinds.
    const int page1 = gallery.Fill(names::kGalleryPages[1], panel, {}, false);
    std::vector<std::string> kindImages;
    for (int k = 0; k < 4; ++k)
        kindImages.push_back(names::kTownKindImagePrefix + std::to_string(k));
    for (size_t t = 0; t < TownTypeNames().size(); ++t)
        AddEntry(gallery, names::kTownTypeEntryPrefix + std::to_string(t), page1, static_cast<int>(t),
                 {"TownTypeEntry",
                  {Reference("townType", "TownType", {"TownTypes/" + TownTypeNames()[t]}, false),
                   Reference("caption", "Component", {}, false), Reference("tileKindImages", "Image", kindImages, true),
                   Bool("registerShared", t == 0)}},
                 false);
    gallery.Add(names::kTownDetailsPicture, page1, {200, 170}, {140, 140}, {UIImage(kWhite, {}, false)});
    gallery.Label(names::kTownDetailsName, page1, {430, 190}, {300, 50}, "", 26);
    gallery.Label(names::kTownDetailsDescription, page1, {310, 50}, {520, 100}, "", 20);
    const int goods = gallery.Add(names::kTownDetailsGoods, page1, {310, -80}, {520, 100},
                                  {{"TownGoodsPanel", {Bool("typeMode", true)}}});
    scene.objects[static_cast<size_t>(goods)].canvasRenderer = false;
    // The HUD is drawn over the screen in pixels, where the dialogs canvas's
    // tooltip box cannot follow: the gallery's goods show no tips.
    AddGoodsPanelParts(scene, goods, false);
    for (int k = 0; k < 4; ++k)
    {
        const int slot =
            gallery.Add(names::kTownKindSlotPrefix + std::to_string(k), page1,
                        {160.0f + 100.0f * static_cast<float>(k), -200}, {80, 80}, {UIImage({0.2f, 0.2f, 0.3f, 1})});
        gallery.Add(kindImages[static_cast<size_t>(k)], slot, {0, 0}, {64, 64}, {UIImage(kWhite, {}, false)});
    }

    // The pause menu's way to the gallery, above its resume button: the
    // menu closes and the gallery opens on its first page.
    const int pauseButtons = IndexOfChild(scene, names::kPauseButtons, names::kPauseMenu);
    if (pauseButtons >= 0)
    {
        const int button = gallery.Button(names::kGalleryButton, pauseButtons, {0, 60}, {300, 80},
                                          {GalleryCall(names::kPauseMenu, "PauseMenu", "Close"),
                                           GalleryCall(panelName, "GenerationGallery", "Toggle", 0)},
                                          "Gallery");
        scene.objects[static_cast<size_t>(button)].rectTransform->anchorMin = {0.5f, 1};
        scene.objects[static_cast<size_t>(button)].rectTransform->anchorMax = {0.5f, 1};
    }
    for (const char* name : {names::kGalleryObject, names::kGalleryPageLabel, names::kGalleryDetailsTitle,
                             names::kGalleryDetailsText, names::kGalleryDetailsCaption, names::kGalleryDetailsPicture})
        content.lookups.push_back({Lookup::kSceneObject, scene.path, name});
}
} // namespace gamedata

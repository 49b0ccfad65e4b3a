// The tutorial world: its manager with the start marker and the scenery
// object, and two hand-made maps whose tiles, opponent and chapters lie in
// the scene below them; with the checks the chapters rely on.
#include "Game/Core/SceneNames.h"
#include "Tools/GameData/GameData.h"
#include "Tools/GameData/UIContent.h"

#include <set>
#include <string>
#include <vector>

namespace gamedata
{
namespace names = kvgame::names;
namespace
{
// The tutorial world stands where the main world stands, inside the map
// camera's bounds; only one of the two is active at a time. The first map's
// centre lies within the bounds, so the camera can follow the player there.
constexpr float kWorldX = 6.0f;
constexpr float kWorldY = 10.0f;
constexpr char kManagerClass[] = "TutorialMapManager";
constexpr int kCountedKind = 15;
constexpr char kMapClass[] = "TutorialMap";
constexpr char kMarkerName[] = "Start Marker";
constexpr char kSceneryName[] = "Tutorial Scenery";
constexpr char kPointerName[] = "Tutorial Pointer";
constexpr char kGoalPanelName[] = "Tutorial Goal Panel";
// The type every home takes (its tile asks for it by this name).
constexpr char kHomeType[] = "Home";
// The tile classes the chapters look for: locations and towns.
constexpr char kRewardClass[] = "TutorialRewardLocation";
// The tutorial's reward places are of a kind of their own, with its prefab.
constexpr int kRewardKind = 76;
// What the place chapter two builds costs: the 100 gold its reward places pay.
constexpr int kBuiltPlacePrice = 200;
constexpr char kBuildingPlace[] = "Tutorial Gold";
// The piece chapter two teaches to wear lies on a place of its own, which
// owns it; the piece leaves that place's link once it is delivered to a
// town of the link's kind (the main world's plain town).
constexpr char kItemPlaceClass[] = "ItemLinkTile";
constexpr int kItemPlaceKind = 62;
constexpr int kTaughtEquipment = 25;
constexpr int kItemLinkValue = 52;
const std::set<std::string> kLocationClasses = {"LocationTile", "RewardLocation", kRewardClass, "SecretLocation",
                                                "TreasureLocation", "TownTile", "HomeTile"};
const std::set<std::string> kTownClasses = {"TownTile", "HomeTile"};
const std::set<std::string> kCharacterClasses = {"Character", "GrowingCharacter"};

ContentObject At(const std::string& name, int parent, float x, float y, const std::string& sprite = {})
{
    ContentObject o;
    o.name = name;
    o.parent = parent;
    o.position = {x, y, 0.0f};
    o.sprite = sprite;
    return o;
}

// A cell's position relative to its map's object (positions are local to
// the parent).
std::array<float, 2> CellPosition(int x, int y)
{
    return {static_cast<float>(x - names::kMapSize / 2), static_cast<float>(y - names::kMapSize / 2)};
}

ContentBehaviour MapBehaviour()
{
    return {kMapClass,
            {Int("townCount", 0), Bool("hasTilePair", false), Int("width", names::kMapSize),
             Int("height", names::kMapSize), Int("spawnLimit", 0),
             Reference("musicClip", "AudioClip", {MapMusicPiece(0)}, false)}};
}

ContentBehaviour LocationPictures()
{
    const auto pictures = [](const char* name, std::vector<std::string> sprites)
    { return Reference(name, "Sprite", std::move(sprites), true); };
    return {"LocationSprites",
            {pictures("lockedSprites", {names::kTileSpriteNames[3]}),
             pictures("unlockedSprites", {names::kTileSpriteNames[5]}), pictures("halloweenLockedSprites", {}),
             pictures("halloweenUnlockedSprites", {}), pictures("christmasLockedSprites", {}),
             pictures("christmasUnlockedSprites", {})}};
}

// A placed tile of a class and kind on a map's cell.
struct PlacedTile
{
    const char* name;
    const char* className;
    int kind;
    int x, y;
};

ContentObject TileObject(int map, const PlacedTile& t)
{
    const auto [x, y] = CellPosition(t.x, t.y);
    ContentObject o = At(t.name, map, x, y, names::kTileSpriteNames[0]);
    ContentBehaviour tile = TileBehaviour(t.className, t.kind, "Kind" + std::to_string(t.kind));
    const std::string className = t.className;
    if (kTownClasses.count(className) != 0)
    {
        tile.fields[1] = Bool("isEnterable", true);
        tile.fields.push_back(Reference("markerPrefab", "GameObject", {names::kTownMarkerPrefabPath}, false));
        if (className == "HomeTile")
            tile.fields.push_back(Int("residentCount", 1));
    }
    if (kLocationClasses.count(className) != 0 && kTownClasses.count(className) == 0)
        tile.fields.push_back(Int("requiredPower", 0));
    // The item place owns its piece and shows it on a pickup of its own;
    // its pictures show it locked until the piece is taken.
    if (className == kItemPlaceClass)
    {
        tile.fields.push_back(Int("itemId", kTaughtEquipment));
        tile.fields.push_back(Int("linkValue", kItemLinkValue));
    }
    o.behaviours.push_back(tile);
    if (className == "GateTile" || className == kItemPlaceClass ||
        (kLocationClasses.count(className) != 0 && kTownClasses.count(className) == 0))
        o.behaviours.push_back(LocationPictures());
    if (kTownClasses.count(className) != 0)
        o.behaviours.push_back({"YearCountdown", {Int("years", 3), Reference("item", "Item", {}, false)}});
    if (t.kind == 8)
        o.behaviours.push_back({"BuildSite", {{"int[]", "buildableKinds", 0, {15, 3}}}});
    // A kind the towns count, so a neighbouring town has a resident.
    if (t.kind == kCountedKind)
        o.behaviours.push_back(
            {"TileInfluence", {Int("weight", 1000), Int("rank", 1), Int("group", 0), Int("variant", 0)}});
    return o;
}

void AddTile(ContentScene& game, int map, const PlacedTile& t)
{
    game.objects.push_back(TileObject(map, t));
}

// A map's own objects: the map, its chapter and its tiles.
int AddMap(ContentScene& game, int world, int index, ContentBehaviour chapter, const std::vector<PlacedTile>& tiles)
{
    const float mapX = static_cast<float>(index) * names::kMapSpacing;
    const int map = static_cast<int>(game.objects.size());
    ContentObject o = At("Tutorial Map " + std::to_string(index), world, mapX, 0.0f);
    o.behaviours.push_back(MapBehaviour());
    // The map's start enables its chapter, after the world has been laid out.
    chapter.enabled = false;
    o.behaviours.push_back(chapter);
    if (chapter.className == "TutorialChapterTwo")
        o.behaviours.push_back({"RevealCutscene", {}});
    game.objects.push_back(o);
    for (const PlacedTile& t : tiles)
        AddTile(game, map, t);
    return map;
}

// The chapters' message, hint and mobile terms.
std::vector<std::string> TutorialTerms()
{
    std::vector<std::string> terms = {"Tutorial/HintTitle", "Tutorial/CompleteTitle", "Tutorial/CompleteText",
                                      "Tutorial/RevealTitle", "Tutorial/RevealText"};
    const auto message = [&terms](const std::string& chapter, const std::string& m)
    {
        terms.push_back("Tutorial/" + chapter + "/" + m + "Title");
        terms.push_back("Tutorial/" + chapter + "/" + m + "Text");
    };
    for (const char* m : {"M0", "M1", "M2", "M3", "M6", "M8", "M9", "M9Mobile", "M10", "M11", "M13", "M18", "M20"})
        message("One", m);
    for (const char* h : {"H1", "H2", "H2Mobile", "H3", "H4", "H5", "H6", "H7"})
        terms.push_back(std::string("Tutorial/One/") + h);
    for (const char* m : {"M1", "M4a", "M4b", "M6", "M8a", "M8b", "M9", "M11", "M13"})
        message("Two", m);
    for (const char* extra : {"Tutorial/Two/M4aTextA", "Tutorial/Two/M4aTextB", "Tutorial/Two/M6TextMobile",
                              "Tutorial/Two/H1", "Tutorial/Two/H2", "Tutorial/Two/H2Mobile", "Tutorial/Two/H3",
                              "Tutorial/Two/H3Mobile"})
        terms.push_back(extra);
    return terms;
}

bool HasBehaviour(const ContentObject& o, const std::set<std::string>& classes, std::string* found = nullptr)
{
    for (const ContentBehaviour& b : o.behaviours)
        if (classes.count(b.className) != 0)
        {
            if (found != nullptr)
                *found = b.className;
            return true;
        }
    return false;
}
} // namespace

// The reward place's kind prefab: what the tutorial maps place, made alone.
std::vector<std::string> AddTutorialPrefabs(GameContent& content)
{
    ContentObject reward = TileObject(-1, {"Tile Kind 76", kRewardClass, kRewardKind, 0, 0});
    reward.position = {0.0f, 0.0f, 0.0f};
    // Chapter two builds one on its reward place: its price is that place's
    // gold, and no generation holds it back.
    reward.behaviours.push_back({"TileSettings", {Int("value", kBuiltPlacePrice), Int("flag", 0)}});
    const std::string path = names::kTileKindPrefabPrefix + std::to_string(kRewardKind);
    content.prefabs.push_back({path, {reward}});
    content.lookups.push_back({Lookup::kResource, "", path});
    std::vector<std::string> terms = {"Tiles/Kind" + std::to_string(kRewardKind),
                                      "Tiles/Kind" + std::to_string(kRewardKind) + "Text"};
    // The home's own type: a plain town's pictures, reward and shown kinds
    // under its own name.
    for (const ContentAsset& asset : content.assets)
    {
        if (asset.behaviour.className != "TownType" || asset.name.empty() || asset.name[0] != 'P')
            continue;
        ContentAsset home = asset;
        home.name = kHomeType;
        home.resourcePath = std::string("TownTypes/") + kHomeType;
        for (FieldValue& f : home.behaviour.fields)
        {
            if (f.name == "nameTerm")
                f.text = std::string("TownType/") + kHomeType;
            else if (f.name == "descriptionTerm")
                f.text = std::string("TownType/") + kHomeType + "Text";
        }
        content.assets.push_back(home);
        content.lookups.push_back({Lookup::kResource, "", home.resourcePath});
        terms.push_back(std::string("TownType/") + kHomeType);
        terms.push_back(std::string("TownType/") + kHomeType + "Text");
        break;
    }
    return terms;
}

std::vector<std::string> AddTutorialContent(ContentScene& game)
{

    const int world = static_cast<int>(game.objects.size());
    ContentObject root = At(names::kTutorialWorld, -1, kWorldX, kWorldY);
    root.behaviours.push_back(
        {kManagerClass, {Reference("worldObject", "GameObject", {kSceneryName}, false)}});
    game.objects.push_back(root);
    // The marker stands on cell (1, 5) of the first map, which sits at the world's origin.
    const auto [startX, startY] = CellPosition(1, 5);
    game.objects.push_back(At(kMarkerName, world, startX, startY));
    game.objects.push_back(At(kSceneryName, world, 0.0f, 0.0f));
    // The pointer the chapters copy, a picture of the HUD once the player's
    // reset attaches the copy to the loot presenter; the copy is shown and
    // hidden by them. On the HUD's layer, it passes the position of a target
    // on the map's layer through the cameras and keeps a HUD target's as it is.
    ContentObject pointer = At(kPointerName, world, 0.0f, 0.0f);
    pointer.layer = kUiLayerNumber;
    pointer.rectTransform = tools::RectTransformSource{};
    pointer.canvasRenderer = true;
    pointer.behaviours.push_back(UIImage({1, 1, 1, 1}, names::kMarkerSprite, false));
    pointer.behaviours.push_back({"FocusHighlight",
                                  {{"Vector2f", "sizeFraction", 0, {0.1, 0.1}}, Bool("startHidden", true),
                                   {"Vector2f", "offset", 0, {0, 0}}}});
    pointer.active = false;
    game.objects.push_back(pointer);
    // The goal panel slides in at the top of the HUD while the player saves
    // up gold; without a HUD it stays under the world.
    int hud = world;
    for (size_t i = 0; i < game.objects.size(); ++i)
        if (game.objects[i].name == names::kHud)
            hud = static_cast<int>(i);
    ContentObject goal = At(kGoalPanelName, hud, 0.0f, 0.0f);
    tools::RectTransformSource goalRect;
    goalRect.anchorMin = goalRect.anchorMax = goalRect.pivot = {0.5f, 1.0f};
    goalRect.anchoredPosition = {0, -16};
    goalRect.sizeDelta = {360, 56};
    goal.rectTransform = goalRect;
    goal.canvasRenderer = true;
    goal.behaviours.push_back({"PanelAnimator", {Int("side", 1), Bool("startVisible", false), Bool("slideInOnStart", false)}});
    goal.behaviours.push_back(UIImage({0, 0, 0, 0.5f}, {}, false));
    const int goalIndex = static_cast<int>(game.objects.size());
    game.objects.push_back(goal);
    ContentObject goalText = At(kGoalPanelName + std::string(" Text"), goalIndex, 0.0f, 0.0f);
    tools::RectTransformSource textRect;
    textRect.anchorMin = {0, 0};
    textRect.anchorMax = {1, 1};
    textRect.sizeDelta = {0, 0};
    goalText.rectTransform = textRect;
    goalText.canvasRenderer = true;
    goalText.behaviours.push_back(UIText("Save up 1,000 gold", 24, {1, 1, 1, 1}, 4, false));
    game.objects.push_back(goalText);

    // Chapter one's path runs right from the start along the map's inner
    // cells (the outer ring is its border): the reward on the third step,
    // the opponent two cells on and the town two cells after the fight,
    // where the visit takes the gold its countdown put down; the town's
    // counted neighbour gives it a resident. The way on to the second map
    // is the gate below the path, so that no step of the chapter awaits it
    // (a fight can leave the player beside the path).
    ContentBehaviour one{"TutorialChapterOne", {Reference("highlightPrefab", "FocusHighlight", {kPointerName}, false)}};
    const int first = AddMap(game, world, 0, one,
                             {{"Tutorial Town", "TownTile", 52, 8, 5},
                              {"Tutorial Field", "MapTile", kCountedKind, 8, 6},
                              {"Tutorial Reward", kRewardClass, kRewardKind, 4, 5},
                              {"Tutorial Gate Out", "GateTile", 7, 8, 3}});
    const auto [opponentX, opponentY] = CellPosition(6, 5);
    const int opponentBase = static_cast<int>(game.objects.size());
    for (ContentObject part : CharacterObjects("GrowingCharacter", "Tutorial Opponent"))
    {
        if (part.parent >= 0)
            part.parent += opponentBase;
        else
        {
            part.parent = first;
            // The plain mover plans no step of its own, and a growing
            // character's life outlasts the chapter: the opponent waits on
            // its cell for the chapter's fight.
            part.position = {opponentX, opponentY, 0.0f};
        }
        game.objects.push_back(part);
    }

    // Chapter two: the home with the counted neighbour that gives it its
    // resident, the gate in, the build site, the reward places and the
    // hidden place the cutscene uncovers.
    ContentBehaviour two{"TutorialChapterTwo",
                         {Reference("highlightPrefab", "FocusHighlight", {kPointerName}, false),
                          Reference("goalPanel", "PanelAnimator", {kGoalPanelName}, false),
                          Reference("equipmentIcon", "Sprite", {PieceSprite(kTaughtEquipment)}, false)}};
    const int second = AddMap(game, world, 1, two,
                 {{"Home", "HomeTile", 13, 6, 2},
                  {"Home Field", "MapTile", kCountedKind, 7, 2},
                  {"Tutorial Gate In", "GateTile", 7, 1, 5},
                  {"Tutorial Plot", "MapTile", 8, 3, 6},
                  {kBuildingPlace, kRewardClass, kRewardKind, 4, 3},
                  {"Tutorial Item Place", kItemPlaceClass, kItemPlaceKind, 5, 3},
                  {"Tutorial Hidden Place", "SecretLocation", 44, 7, 7}});
    // The chapter keeps the player on the place it arrives at while it
    // teaches building, so the reward place is the build site: a place of
    // its own kind can be built on it.
    for (size_t i = static_cast<size_t>(second); i < game.objects.size(); ++i)
        if (game.objects[i].name == kBuildingPlace)
            game.objects[i].behaviours.push_back({"BuildSite", {{"int[]", "buildableKinds", 0, {kRewardKind}}}});
    return TutorialTerms();
}

namespace
{
// Whether a behaviour of the scene is the dialog of an id (its "id" field).
bool HoldsDialog(const ContentScene& scene, int id)
{
    for (const ContentObject& o : scene.objects)
        for (const ContentBehaviour& b : o.behaviours)
            for (const FieldValue& f : b.fields)
                if (f.type == "int" && f.name == "id" && static_cast<int>(f.value) == id)
                    return true;
    return false;
}

// The first child of the object at index, or -1.
int FirstChild(const ContentScene& scene, int index)
{
    for (size_t i = 0; i < scene.objects.size(); ++i)
        if (scene.objects[i].parent == index)
            return static_cast<int>(i);
    return -1;
}
int ChildNamed(const ContentScene& scene, int index, const std::string& name)
{
    for (size_t i = 0; i < scene.objects.size(); ++i)
        if (scene.objects[i].parent == index && scene.objects[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Whether a tile of the map at index is an item place that owns the piece
// chapter two teaches.
bool OwnsTaughtPiece(const ContentScene& scene, int map)
{
    for (const ContentObject& o : scene.objects)
        if (o.parent == map)
            for (const ContentBehaviour& b : o.behaviours)
                if (b.className == kItemPlaceClass)
                    for (const FieldValue& f : b.fields)
                        if (f.name == "itemId" && static_cast<int>(f.value) == kTaughtEquipment)
                            return true;
    return false;
}

// Whether the scene's map cursor holds the button chapter two teaches: the
// first child of its named child carries a button.
bool HoldsHudButton(const ContentScene& scene)
{
    for (size_t c = 0; c < scene.objects.size(); ++c)
    {
        if (!HasBehaviour(scene.objects[c], {"MapCursor"}))
            continue;
        const int holder = ChildNamed(scene, static_cast<int>(c), names::kMapCursorIcons);
        const int button = holder >= 0 ? FirstChild(scene, holder) : -1;
        return button >= 0 && HasBehaviour(scene.objects[static_cast<size_t>(button)], {"Button"});
    }
    return false;
}
} // namespace

// What the chapters rely on: each tutorial map's first placed location is a
// town, the first map holds a character who is not the player, the scene
// holds the dialogs the chapters take (1, the town's, and 2, the fight's),
// its map cursor holds the HUD button chapter two teaches, the second map's
// reward places are build sites and one of its places owns the piece chapter
// two teaches, and a home has the town type it takes.
std::string CheckTutorialContent(const GameContent& content)
{
    bool homeType = false;
    for (const ContentAsset& asset : content.assets)
        homeType = homeType || (asset.behaviour.className == "TownType" &&
                                asset.resourcePath == std::string("TownTypes/") + kHomeType);
    for (const ContentScene& scene : content.scenes)
        for (const ContentObject& o : scene.objects)
            if (!homeType && HasBehaviour(o, {"HomeTile"}))
                return "home \"" + o.name + "\" takes the town type \"" + kHomeType +
                       "\", which the content does not hold";
    for (const ContentScene& scene : content.scenes)
        for (size_t m = 0; m < scene.objects.size(); ++m)
        {
            const ContentObject& map = scene.objects[m];
            if (!HasBehaviour(map, {kMapClass}) || map.parent < 0 ||
                !HasBehaviour(scene.objects[static_cast<size_t>(map.parent)], {kManagerClass}))
                continue;
            bool locationSeen = false;
            bool opponent = false;
            const bool first = map.name.back() == '0';
            for (const ContentObject& o : scene.objects)
            {
                if (o.parent != static_cast<int>(m))
                    continue;
                std::string className;
                if (!locationSeen && HasBehaviour(o, kLocationClasses, &className))
                {
                    locationSeen = true;
                    if (kTownClasses.count(className) == 0)
                        return "the first location of tutorial map \"" + map.name + "\" is \"" + o.name +
                               "\", no town: its chapter takes its first location for the town";
                }
                opponent = opponent || HasBehaviour(o, kCharacterClasses);
            }
            if (!locationSeen)
                return "tutorial map \"" + map.name + "\" has no location: its chapter needs a town";
            // Chapter two waits for the player on a reward place and keeps
            // the player there while it teaches building: the map needs
            // one, and each must be a build site.
            bool rewardPlace = false;
            for (const ContentObject& o : scene.objects)
                if (!first && o.parent == static_cast<int>(m) && HasBehaviour(o, {kRewardClass}))
                {
                    rewardPlace = true;
                    if (!HasBehaviour(o, {"BuildSite"}))
                        return "the reward place \"" + o.name + "\" of tutorial map \"" + map.name +
                               "\" is no build site: chapter two builds where the player arrives";
                }
            if (!first && !rewardPlace)
                return "tutorial map \"" + map.name +
                       "\" has no reward place: chapter two's first step waits for the player there";
            // Chapter two waits for the player to wear the piece its item
            // place owns.
            if (!first && !OwnsTaughtPiece(scene, static_cast<int>(m)))
                return "tutorial map \"" + map.name + "\" has no place of class " + kItemPlaceClass +
                       " that owns equipment " + std::to_string(kTaughtEquipment) +
                       ": chapter two waits for the player to wear it";
            if (first && !opponent)
                return "tutorial map \"" + map.name + "\" has no character besides the player to fight";
            for (const int dialog : {1, 2})
                if (!HoldsDialog(scene, dialog))
                    return "the scene of tutorial map \"" + map.name + "\" has no dialog " + std::to_string(dialog) +
                           ": its chapter takes the town's and the fight's dialogs";
            if (!HoldsHudButton(scene))
                return std::string("the map cursor of tutorial map \"") + map.name + "\" has no button under \"" +
                       names::kMapCursorIcons + "\": chapter two teaches its first child";
        }
    return {};
}
} // namespace gamedata

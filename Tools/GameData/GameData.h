#pragma once

#include "Tools/AnimationData/StateMachineData.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/DataFolder/UIObjects.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The game's synthetic content: a description of its scenes, sprites and
// prefabs made from fixed seeds, the checks that refuse content the game
// cannot use, and the Data folder written from it.
namespace gamedata
{
// A script field as the behaviour's class declares it: "float", "int",
// "char" (a UTF-16 code unit) or "bool"; "int[]", whose values are `parts`; the records "Vector2f" (x, y) and "ColorRGBA" (r, g, b, a), whose
// members are `parts`; "string", whose text is `text`; "string[]", whose
// items are `texts`; or a reference to an
// object of `refClass`, "PPtr" (none, or the one name in `refs`) or a list
// of them, "PPtr[]". Sprites and clips are referred to by their names, the
// built-in font ("Font") by its name "Arial.ttf", a sprite's texture
// ("Texture") by the sprite's name, an image effect's shader ("Shader") by
// the name of its folder among the game's effect shaders; a
// game object ("GameObject") or a component of the same scene or prefab by
// its object's name, the component being the object's one of `refClass`
// (its transform for "Transform", else the engine component or the first
// behaviour of that class); a prefab or script asset of the resources by its
// resource path (a prefab's root game object for "GameObject" or "Object",
// else the root's component of `refClass`; an asset for any class), where
// no object beside the field bears that name; a
// reference to anything else stays empty. A
// record of the class `refClass` ("record") holds its fields in `members`,
// in the record class's declaration order; a list of such records
// ("record[]") holds them, each a "record", in `members` (an empty list
// describes no element fields: readers need none).
struct FieldValue
{
    std::string type;
    std::string name;
    double value = 0.0;
    std::vector<double> parts = {};
    std::string text = {};
    std::string refClass = {};
    std::vector<std::string> refs = {};
    std::vector<FieldValue> members = {};
    std::vector<std::string> texts = {}; // the items of a "string[]"
};
// The table of a language source: its languages (name, code) and its terms,
// each with one text per language.
struct ContentLanguageTable
{
    bool keepAcrossScenes = true;
    std::vector<std::pair<std::string, std::string>> languages;
    std::vector<std::pair<std::string, std::vector<std::string>>> terms;
};
struct ContentBehaviour
{
    std::string className;
    std::vector<FieldValue> fields; // in the class's declaration order
    // A LanguageSource's fields (its table); fields stays empty.
    std::optional<ContentLanguageTable> languageTable = {};
    // The script's namespace and assembly: the game's own scripts by
    // default; the UI toolkit's in tools::kUIToolkitAssembly.
    std::string nameSpace = {};
    std::string assembly = srt::kGameImageName;
    // A disabled behaviour wakes with its object but gets no OnEnable
    // until the game enables it.
    bool enabled = true;
    // The script classes it derives from that references name it by (the
    // tool does not know the game's class tree).
    std::vector<std::string> bases = {};

    bool Is(const std::string& refClass) const;
};
// A game object with its transform, and a camera, a sprite renderer and
// behaviours when asked for; parent is an index into the same list.
struct ContentObject
{
    std::string name;
    int parent = -1;
    std::array<float, 3> position{};
    bool camera = false;
    uint16_t tag = 0; // the game object's tag number
    float cameraSize = 5.0f;
    std::string sprite; // the sprite renderer's sprite; empty for none
    bool emptyRenderer = false; // a sprite renderer without a sprite, which the game fills
    bool audioSource = false; // an audio source that plays nothing on its own
    bool audioLoop = false;   // the audio source repeats its clip
    // The audio source is heard alike wherever it is: no distance, pan or
    // pitch shift. A source on a UI object is always flat: the UI moves
    // with the camera.
    bool audioFlat = false;
    bool particleSystem = false; // a particle system of the engine's default settings
    bool particleRenderer = false; // the particle system's renderer, drawing with the sprite material
    std::string animator;        // an animator playing the controller of this name; empty for none
    uint32_t layer = 0;         // the game object's layer number
    // 2D physics: a box collider and a rigid body (their game object is the writer's).
    std::optional<tools::BoxCollider2DSource> boxCollider2D = {};
    std::optional<tools::Rigidbody2DSource> rigidbody2D = {};
    bool active = true;       // the game object's own active flag
    std::vector<ContentBehaviour> behaviours;
    // A UI element: the transform is a rect transform laid out as given (its
    // ids, children and father are the writer's; z is position[2]).
    std::optional<tools::RectTransformSource> rectTransform = {};
    // A canvas (its game object is the writer's); a camera-mode canvas's
    // camera is the one on the object named canvasCamera.
    std::optional<tools::CanvasSource> canvas = {};
    std::string canvasCamera = {};
    bool canvasRenderer = false;
    std::optional<tools::CanvasGroupSource> canvasGroup = {};
};
struct ContentScene
{
    std::string path;
    std::vector<ContentObject> objects;
};
// An asset hierarchy in the resources file; its root is found under the path.
struct ContentPrefab
{
    std::string resourcePath;
    std::vector<ContentObject> objects;
};
// A script asset in the resources file: a data object of a script class,
// with no game object, named `name` and found under its path.
struct ContentAsset
{
    std::string name;
    std::string resourcePath;
    ContentBehaviour behaviour;
};
// A generated 16 x 16 sprite. Its id is its place in its catalogue, stored
// by the game as one byte.
struct ContentSprite
{
    std::string name;
    std::string catalogue;
    std::string resourcePath; // empty when only scenes use it
    std::array<uint8_t, 4> fill{};
    uint32_t pattern = 0; // shown in 2-bit cells across the middle
};
// A name the game looks up: an object of a scene, a resource path, or an
// object of a prefab.
struct Lookup
{
    enum Kind
    {
        kSceneObject,
        kResource,
        kPrefabObject,
    };
    Kind kind = kSceneObject;
    std::string where; // the scene's or the prefab's path
    std::string name;
};
// A text asset in the resources file, loaded by its resource path.
struct ContentText
{
    std::string name;
    std::string resourcePath;
    std::string text;
};
// A generated sound in the resources file: a sine tone.
struct ContentClip
{
    std::string name;
    double hertz = 440.0;
    double seconds = 0.2;
};
// An animator controller in the resources file: its states' clip indices
// name its clips, their behaviour indices its state behaviours (script data
// objects without a game object). The writer fills the machine's clip and
// behaviour references.
struct ContentController
{
    std::string name;
    tools::animation::ControllerSource machine;
    std::vector<tools::animation::TransformClipSource> clips;
    std::vector<ContentBehaviour> behaviours;
};
struct GameContent
{
    bool debugBuild = false;
    std::vector<ContentScene> scenes; // in build order
    std::vector<ContentSprite> sprites;
    std::vector<ContentPrefab> prefabs;
    std::vector<Lookup> lookups;
    std::vector<ContentText> texts;
    std::vector<ContentAsset> assets;
    std::vector<ContentClip> clips;
    std::vector<ContentController> controllers;
};

inline constexpr int kSpriteSize = 16;
// The built-in "UI" layer: the layer of the HUD's objects and of what is placed on it.
inline constexpr uint32_t kUiLayerNumber = 5;
// The texts of a term key: English, a readable phrase of its key ("Menu/StartGame"
// gives "Start game"); German, "de:" and the key; Arabic, three to six letters of
// the right-to-left fixer's table chosen by a hash of the key (UTF-8).
std::string EnglishTermText(const std::string& key);
std::string GermanTermText(const std::string& key);
std::string ArabicTermText(const std::string& key);
// The languages of the game's sources: English, German and Arabic.
std::vector<std::pair<std::string, std::string>> GameLanguages();
// The name lists: an XML document whose root holds the five list elements,
// each with 24 names of two or three syllables drawn from a fixed table with
// a fixed seed.
std::string NameListsXml();
// Empty when the text is XML with all five list elements under its root,
// each holding at least one name; else what is wrong.
std::string CheckNameLists(const std::string& xml);
// The sound player's clips: clip n a sine of 200 + 20 n Hz for 0.2 s, 49 of them.
std::vector<ContentClip> SoundPlayerClips();
inline constexpr int kSoundClipRate = 22050;
// The animators' controllers: the characters' (an idle state whose state
// behaviour starts it at a random point, and the parameters the characters
// set) and the title logo's (its looping state).
inline constexpr char kCharacterController[] = "Character";
inline constexpr char kLogoController[] = "Logo";
void AddAnimatorContent(GameContent& content);
// Refuses an animator naming no controller, and a controller state naming a
// clip or behaviour it lacks; empty when fine.
std::string CheckAnimatorContent(const GameContent& content);
// The content of a build: the menu scene at index 0, the game scene at 1.
GameContent MakeGameContent(bool debugBuild);
// Script fields of the content, by type.
FieldValue Int(const std::string& name, double value);
FieldValue Float(const std::string& name, double value);
FieldValue Bool(const std::string& name, bool value);
FieldValue Text(const std::string& name, const std::string& text);
// A reference (or a list of them, `list`) to objects of `refClass` by name.
FieldValue Reference(const std::string& name, const std::string& refClass, std::vector<std::string> refs, bool list);
// A tile class's behaviour with the tile base's fields, its texts under "Tiles/<term>".
ContentBehaviour TileBehaviour(const std::string& className, int kind, const std::string& term);
// Sprites of a catalogue, each with its resource path (empty: scenes only),
// coloured from `random`.
void AddSprites(GameContent& content, uint32_t& random, const std::string& catalogue,
                const std::vector<std::pair<std::string, std::string>>& spritesAndPaths);
// The generated world's content: tile prefabs of every kind the map recipes
// place or a town counts, the town types and the map types' prefabs; the
// term keys they name.
std::vector<std::string> AddWorldContent(GameContent& content, uint32_t& random);
// The prefabs of the tiles that change with the years and the countdown
// dwelling's town type; the term keys they name.
std::vector<std::string> AddYearTileContent(GameContent& content);
// The normal game's world: its layout and its nine maps, each of a
// generated layout with its town skin, frame, fog and ground container.
void AddMainWorld(ContentScene& game);
// What the main world's maps use from the resources: the skins' sprites,
// the fog cell and the gate's effect, and the three layouts as prefabs.
// Their sprites come after every other sprite.
void AddWorldMapContent(GameContent& content, uint32_t& random);
// The skins' water sprites, made after every other sprite.
void AddSkinWaterSprites(GameContent& content, uint32_t& random);
// The tile kinds' own prefabs (the ground, the border, the edge gates and the
// kinds no map recipe places), the class and parts a placed kind's prefab
// `o` takes when it is a special place, and the pictures both name (made
// after every other sprite).
std::vector<ContentPrefab> TileKindPrefabs();
void AddPlaceTileParts(int kind, ContentObject& o);
void AddPlaceSprites(GameContent& content, uint32_t& random);
// The dialogs object is a canvas drawn through the main camera, in front of
// the map and on the stage's sorting layer, so the characters a panel
// borrows (the stage layer and sorting layer, at higher orders) stand on it;
// its scaler works from a reference of 1280 x 720.
inline constexpr float kDialogPlaneDistance = 5.0f;
inline constexpr int32_t kStageSortingLayerID = 1;
inline constexpr float kDialogReferenceWidth = 1280.0f;
inline constexpr float kDialogReferenceHeight = 720.0f;
void MakeDialogCanvas(ContentObject& dialogs);
// The fight's count widget row, as a prefab of the resources.
inline constexpr char kCountWidgetObject[] = "Count Row";
inline constexpr char kCountWidgetPrefabPath[] = "UI/CountRow";
void AddEncounterPrefabs(GameContent& content);
// The fight panel under the scene's dialogs object (an index into its objects).
inline constexpr char kFightPanelObject[] = "Fight Panel";
// The fight panel's hit clips, "Hit 0" to "Hit 4", which the fight indexes.
inline constexpr char kHitClipPrefix[] = "Hit ";
inline constexpr int kHitClipCount = 5;
void AddEncounterContent(GameContent& content, ContentScene& scene, int dialogs);
// A UI object with a rect of `size` at `position` in its parent (in its
// canvas's units) and these behaviours (a canvas renderer with them);
// returns its index.
int AddRectObject(ContentScene& scene, const std::string& name, int parent, std::array<float, 2> position,
                  std::array<float, 2> size, std::vector<ContentBehaviour> behaviours = {});
// A stage's badge at `position` in its parent: an icon with a bounce and a
// number beside it, sized from the dialogs canvas's reference resolution.
void AddStageBadge(ContentScene& scene, const std::string& name, int parent, std::array<float, 2> position);
inline constexpr char kMarketScreenObject[] = "Market Screen";
// The market screen under the dialogs object; returns the terms it shows.
std::vector<std::string> AddMarketContent(ContentScene& scene, int dialogs);
// The title scene's UI: canvas, event system, title menu with its panel
// groups, slot entries, settings menu and message box; the canvas under the
// object at menuRoot.
void AddMenuContent(ContentScene& menu, int menuRoot);
// The image effects on both scenes' main cameras with their shaders and
// images, and the menu's background particles with their renderer.
void AddCameraEffectsContent(GameContent& content);
// The noise filter's grain and scratch images, as sprites of their own.
void AddCameraEffectSprites(GameContent& content);
// The tutorial world of two hand-made maps with its chapters; the term keys
// it uses.
std::vector<std::string> AddTutorialContent(ContentScene& game);
// The tile prefab of the tutorial's reward places; the terms it names.
std::vector<std::string> AddTutorialPrefabs(GameContent& content);
std::string CheckTutorialContent(const GameContent& content);
// The marriage screen (dialog 1) under the dialogs object, with its wedding clips.
void AddMarriageContent(GameContent& content, ContentScene& scene, int dialogs);
std::vector<std::string> MarriageTermKeys();
// The goods panel's parts under `panel`: the reward badge with its line and
// the four goods images, each with its tooltip when `withTips` (the tooltip
// box lies on the dialogs canvas and places itself in its camera's world).
void AddGoodsPanelParts(ContentScene& scene, int panel, bool withTips);
// The generation gallery on the game scene's HUD, with the unlock settings
// of its places on their tile prefabs (after the world's prefabs are made).
void AddGalleryContent(GameContent& content, ContentScene& scene);
// The map cursor's occupant icon and the loot presenter's icon, as prefabs.
void AddHudIconPrefabs(GameContent& content);
// The world UI root: a world-space canvas over the maps through the main
// camera, with its loot presenter.
void AddWorldUiRoot(ContentScene& game);
// The quest log on the HUD canvas (after the HUD in the scene), with its
// page and entry prefabs.
void AddQuestLogContent(GameContent& content, ContentScene& game);
// The terms the quest log's page titles look up: the main world's map names.
std::vector<std::string> QuestLogTermKeys(const ContentScene& game);
// The game scene's HUD: its canvas root with the parts found by name and
// type, the event system, and the HUD's sprites.
void AddHudContent(GameContent& content, ContentScene& game);
// The HUD's build menu under the HUD canvas and its option prefab; returns
// the menu's terms.
std::vector<std::string> AddBuildMenuContent(GameContent& content, ContentScene& game);
// The controller's music pieces, on its looping source; after the
// controller's object is in the scene.
void AddMusicContent(GameContent& content, ContentScene& game);
// The piece a map of that look plays while the player is on it (a clip
// AddMusicContent writes).
std::string MapMusicPiece(int skin);
// The picture of a piece of equipment of an id.
std::string PieceSprite(int id);
// The HUD's rank emblems and message icons; each sprite's pattern is its
// place among all sprites, so they come after every other sprite.
void AddHudSprites(GameContent& content);
// The terms the HUD's parts look up: the message box's OK and the lifespan
// bar's generation text.
std::vector<std::string> HudTermKeys();
// A character prefab: the root with the character of `className`, its
// lifespan and mover, the body, and the flip root with the sprite group, the
// looks and the 28 part renderers in part order.
std::vector<ContentObject> CharacterObjects(const std::string& className, const std::string& rootName);
// The characters' looks: the sprite set with its per-part catalogues and the
// appearance library's prefabs.
void AddLooksContent(GameContent& content);
// Refuses a sprite set whose part holds more sprites than an id numbers, or
// that lists a sprite twice; empty when fine.
std::string CheckLooksContent(const GameContent& content);
// The names of the town types, each loaded from "TownTypes/<name>".
const std::vector<std::string>& TownTypeNames();
// Refuses a map asking for more than four towns or more cells than it has
// free, a missing town type or tile kind of the generation, a world layout
// with more than three maps without a role, fewer than two besides its
// start and final maps or more maps than world cells, and a town skin with
// a sprite in two border arrays; empty when fine.
std::string CheckWorldContent(const GameContent& content);
// Empty when the content can be written; else what is wrong, naming the
// offending sprite, catalogue, object or name.
std::string CheckGameContent(const GameContent& content);
// A sprite's pixels, RGBA32 rows from the bottom: a one-pixel black border
// round the fill, and across rows 6-9 seven cells of two columns showing the
// pattern's 2-bit digits, lowest first, as grey levels 0, 85, 170 and 255.
std::vector<uint8_t> SpritePixels(const ContentSprite& sprite);
// Where sprite references point: the file holding the sprites and each one's id.
struct SpriteLinks
{
    int32_t fileID = 0;
    std::map<std::string, int64_t> ids;
    std::map<std::string, int64_t> clipIDs; // audio clips, in the same file
    // The objects of the behaviour's own file: object name, then class (as
    // FieldValue::refClass names it), to local id.
    std::map<std::string, std::map<std::string, int64_t>> objectIDs = {};
    // The file of the default resources, where the built-in font lies (0: none).
    int32_t defaultResourcesFileID = 0;
    // Each sprite's texture, by the sprite's name, in the sprites' file.
    std::map<std::string, int64_t> textureIDs = {};
    // The effect shaders, by their folder's name, in the sprites' file.
    std::map<std::string, int64_t> shaderIDs = {};
    // The prefabs' roots and the script assets, in the sprites' file: resource
    // path, then class (as FieldValue::refClass names it), to local id.
    std::map<std::string, std::map<std::string, int64_t>> resourceIDs = {};
};
// The class of a resourceIDs entry that any reference's class finds.
inline constexpr char kAnyClass[] = "*";
// The behaviour object the content writes for a behaviour (the tests compare its
// layout with the runtime's); `name` names a script asset.
tools::BuiltObject BehaviourObject(const ContentBehaviour& behaviour, int64_t gameObjectID, int64_t scriptLocalID,
                                   const SpriteLinks& sprites = {}, std::string_view name = {});
// The item prototypes of the "Items" resources folder: a loot of each kind
// 1-6, a piece of each equipment id, a pack of each pack type 1-4.
std::vector<ContentAsset> ItemAssets();
// A scene for the rigid-body grid mover (not in the game's build): a square
// of kGridMoverCells cells at whole coordinates from (0, 0), each a game
// object with a box collider of one cell, the outer ring on the layer
// kGridMoverWallLayer; and kGridMoverObject in the middle cell, a
// RigidbodyGridMover on a kinematic body with a smaller box, blocked by that
// layer.
inline constexpr char kGridMoverScenePath[] = "Assets/Scenes/GridMover.scene";
inline constexpr int kGridMoverCells = 5;
inline constexpr int kGridMoverWallLayer = 8;
inline constexpr char kGridMoverObject[] = "Mover";
inline constexpr float kGridMoverMoveTime = 0.1f;
ContentScene GridMoverScene();
std::string GridMoverCellName(int x, int y);
// The folder holding the game's image-effect shaders, one folder each.
std::string EffectShaderSourceFolder();
// Every file of the Data folder; empty with the message on failure.
std::vector<tools::DataFile> BuildGameDataFolder(const GameContent& content, std::string& error);
// Checks and writes the folder (created when missing).
bool WriteGameDataFolder(const std::string& folder, const GameContent& content, std::string& error);
} // namespace gamedata

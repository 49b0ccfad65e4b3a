#pragma once

// Every literal by which the game's code and its data meet: scene paths,
// object and child names, resource paths, sprite names, preference keys and
// texts. The game and the data tool both include this header, so a scene
// and the code that looks into it cannot disagree. Plain constants only: the
// data tool includes it without the game's library.
namespace kvgame::names
{
// Scenes, in build order: the menu at index 0, the game at index 1.
inline constexpr char kMenuScenePath[] = "Assets/Scenes/Menu.scene";
inline constexpr char kGameScenePath[] = "Assets/Scenes/Game.scene";
inline constexpr int kMenuSceneIndex = 0;
inline constexpr int kGameSceneIndex = 1;

// Objects of both scenes.
inline constexpr char kMainCamera[] = "Main Camera";
// The engine's tag number of the main camera, which the game scene's camera carries.
inline constexpr int kMainCameraTag = 5;

// Objects of the menu scene.
inline constexpr char kMenuRoot[] = "Menu";
inline constexpr char kMenuTitle[] = "Title";
inline constexpr char kMenuBadge[] = "Badge";

// Objects of the game scene.
inline constexpr char kGameController[] = "Game Controller";
inline constexpr char kWorld[] = "World";
inline constexpr char kHud[] = "Hud";
inline constexpr char kDialogs[] = "Dialogs";
// The HUD's parts the controller finds by name: beside the HUD root, and
// the round panel as the HUD root's child.
inline constexpr char kSecondaryUi[] = "World Ui";
// The world UI root's prefabs: its loot presenter's icon and each town's
// marker with its candidate count.
inline constexpr char kWorldLootIconPrefabPath[] = "Prefabs/WorldLootIcon";
inline constexpr char kTownMarkerPrefabPath[] = "Prefabs/TownMarker";
inline constexpr char kTownMarkerObject[] = "Town Marker";
inline constexpr char kTownMarkerCount[] = "Count";
inline constexpr char kActionBar[] = "Action Bar";
inline constexpr char kScorePanel[] = "Score Panel";
inline constexpr char kEnterButton[] = "Enter Button";
inline constexpr char kInventoryPanel[] = "Inventory";
// The inventory's scrollbar, with its stepper, and the scrollbar's handle.
inline constexpr char kInventoryScrollbar[] = "Inventory Scrollbar";
inline constexpr char kInventoryHandle[] = "Inventory Handle";
inline constexpr char kPauseMenu[] = "Pause Menu";
// The pause menu's child that holds its buttons.
inline constexpr char kPauseButtons[] = "Buttons";
inline constexpr char kRoundPanel[] = "Round Panel";
// The notice at the player's age of 150: its title and text terms.
inline constexpr char kAgeNoticeTitleTerm[] = "Notice/AgeTitle";
inline constexpr char kAgeNoticeTextTerm[] = "Notice/AgeText";
inline constexpr int kAgeNoticeAge = 150;
// The HUD root's children the controller finds by their class.
inline constexpr char kHudCursor[] = "Cursor";
inline constexpr char kHudFader[] = "Fader";
inline constexpr char kHudLoot[] = "Loot";
// The two worlds: nine maps of a normal game, two of the tutorial, each map
// "Map <n>" under its world, 11 units apart.
inline constexpr char kMainWorld[] = "Main World";
inline constexpr char kTutorialWorld[] = "Tutorial World";
inline constexpr int kMainWorldMaps = 9;
inline constexpr int kTutorialWorldMaps = 2;
inline constexpr int kMapSize = 10;
// The roles of the generated world's maps, by object name: the start map,
// the fixed level-1 maps and the final map.
inline constexpr char kStartMapName[] = "Start Map";
inline constexpr char kFixedMapName[] = "Home Map";
inline constexpr char kFinalMapName[] = "Final Map";
inline constexpr float kMapSpacing = 11.0f;

// Objects of the menu scene that live on into the game.
inline constexpr char kDebugOptions[] = "Debug Options";

// Resources, as Resources.Load names them.
inline constexpr char kTileSpritesPath[] = "Sprites/Tiles";
inline constexpr char kMarkerSpritePath[] = "Sprites/Marker";
inline constexpr char kTilePrefabPath[] = "Prefabs/Tile";
inline constexpr char kCharacterPrefabPath[] = "Prefabs/Character";
inline constexpr char kGroundCellPrefabPath[] = "Prefabs/GroundCell";
inline constexpr char kHalloweenGroundPath[] = "Sprites/GroundHalloween";
inline constexpr char kChristmasGroundPath[] = "Sprites/GroundChristmas";

// Sprites: the catalogue of tiles, numbered by their order (an id written
// as one byte), and the single sprites.
inline constexpr const char* kTileSpriteNames[] = {"tile_grass",  "tile_water", "tile_sand",  "tile_stone",
                                                   "tile_forest", "tile_road",  "tile_field", "tile_hill"};
inline constexpr char kMarkerSprite[] = "marker";
inline constexpr char kTitleSprite[] = "title";
inline constexpr char kBadgeSprite[] = "badge";
inline constexpr char kGroundSprite[] = "ground";
inline constexpr char kHalloweenGroundSprite[] = "ground_halloween";
inline constexpr char kChristmasGroundSprite[] = "ground_christmas";

// Children of the prefabs.
inline constexpr char kTileObject[] = "Tile";
inline constexpr char kCharacterObject[] = "Character";
inline constexpr char kCharacterBody[] = "Body";
inline constexpr char kGroundCellObject[] = "GroundCell";
// The child of every map that holds its ground cells.
inline constexpr char kGroundContainer[] = "Ground";
// The fog-cell prefab and the two children every cell holds.
inline constexpr char kFogCellPrefabPath[] = "Prefabs/FogCell";
inline constexpr char kFogCover[] = "Cover";
inline constexpr char kFogEdges[] = "Edges";
inline constexpr char kFogCellObject[] = "FogCell";
inline constexpr char kFogCoverSprite[] = "fog_cover";
inline constexpr const char* kFogEdgeSprites[] = {"fog_edge_left", "fog_edge_up", "fog_edge_right", "fog_edge_down"};
// A map's children that hold its frame and its fog.
inline constexpr char kBorderName[] = "Border";
inline constexpr char kFogName[] = "Fog";
// The map border's four sides (direction order) and its corner container.
inline constexpr const char* kBorderSides[] = {"Left", "Up", "Right", "Down"};
inline constexpr char kBorderCorners[] = "Corners";
// The world's particles child: the fog cloud over its maps.
inline constexpr char kWorldParticles[] = "Particles";
// The world's backdrop child, and the texture it wears at Christmas.
inline constexpr char kWorldBackdrop[] = "Backdrop";
// Term keys of the game's texts (TermLookup::Get), "<category>/<key>".
inline constexpr const char* kTermKeys[] = {
    "Menu/Title",   "Menu/Play",     "Menu/Continue", "Menu/Settings",   "Menu/Quit",
    "Hud/Year",     "Hud/Gold",      "Hud/Lifespan",  "Hud/Generation",  "Dialog/Marriage",
    "Dialog/Fight", "Dialog/Market", "Dialog/Close",  "Dialog/GameOver",
};
// The menu scene's own language source, which says four of the terms its way.
inline constexpr char kMenuLanguageSource[] = "Menu Languages";
inline constexpr const char* kMenuTermOverrides[] = {"Menu/Title", "Menu/Play", "Menu/Settings", "Menu/Quit"};
// Player preferences of the settings: booleans stored as 0 and 1.
inline constexpr char kPrefParticlesOn[] = "settings.particles";
inline constexpr char kPrefEffectsOn[] = "settings.effects";
inline constexpr char kPrefFilter[] = "settings.filter";
inline constexpr char kPrefHolidaysOff[] = "settings.holidaysOff";
inline constexpr char kPrefZoom[] = "settings.zoom";
inline constexpr char kPrefMusicVolume[] = "settings.musicVolume";
inline constexpr char kPrefSoundVolume[] = "settings.soundVolume";

// The name lists: a text asset of XML whose root holds five list elements,
// each with one child per name. Lists 1 to 5, in the order they are looked up.
inline constexpr char kNameListsPath[] = "Text/Names";
inline constexpr const char* kNameListElements[] = {"list1", "list2", "list3", "list4", "list5"};
inline constexpr int kNamesPerList = 24;
// What a category without a list gives.
inline constexpr char kNoListName[] = "";
// The scene object whose camera gives the screen edges panels slide to.
inline constexpr char kPanelCamera[] = "UI Camera";
// The sound player of the menu scene, which lives on into the game, and its
// clips by number ("clip 0" to "clip 48").
inline constexpr char kSoundPlayer[] = "Sound Player";
inline constexpr char kSoundClipPrefix[] = "clip ";
inline constexpr int kSoundClipCount = 49;
// The game scene's music source.
inline constexpr char kMusicSource[] = "Music";
// The controller's music pieces, "music 0" to "music 4".
inline constexpr char kMusicClipPrefix[] = "music ";
inline constexpr int kMusicClipCount = 5;
// The maps' own pieces, one per map look ("map music 0" to "map music 2").
inline constexpr char kMapMusicPrefix[] = "map music ";
inline constexpr int kMapMusicCount = 3;
// The map's view: the UI layer presses over which never reach the map, the
// input names of the camera's keys, and the name the music change runs under
// so that the next change can stop it.
inline constexpr char kUiLayer[] = "UI";
inline constexpr char kFocusKey[] = "f";
inline constexpr char kRefreshKey[] = "r";
inline constexpr char kPanLeftKey[] = "left";
inline constexpr char kPanRightKey[] = "right";
inline constexpr char kPanUpKey[] = "up";
inline constexpr char kPanDownKey[] = "down";
inline constexpr char kMusicChangeRoutine[] = "ChangeMusic";
// The score panel's parts under its transform: the rank emblem, the score,
// the best-score group with its value, the news badge and the widget score
// loot flies to.
inline constexpr char kScoreRankImage[] = "Rank";
inline constexpr char kScoreValue[] = "Score";
inline constexpr char kBestGroup[] = "Best";
inline constexpr char kBestValue[] = "Best/Value";
inline constexpr char kScoreBadge[] = "Badge";
inline constexpr char kScoreLootTarget[] = "Target";
// The behaviours of the HUD that the game reaches by their type names.
inline constexpr char kScaleBounceType[] = "ScaleBounce";
inline constexpr char kFaderType[] = "SpriteFlasher";
inline constexpr char kIconSetType[] = "IconSet";
inline constexpr char kInputFieldType[] = "InputField";
// The HUD message box's name field.
inline constexpr char kMessageNameField[] = "Name Field";
inline constexpr char kOutlineType[] = "Outline";
// The toast banner's children: title, body text, icon (with the caption in
// its own children) and the highlight picture.
inline constexpr char kToastTitle[] = "Headline";
inline constexpr char kToastText[] = "Text";
inline constexpr char kToastIcon[] = "Icon";
inline constexpr char kToastHighlight[] = "Highlight";
// The message box's children: the backdrop and the panel on the dialog
// object; the title, message, icon and button row on the panel.
inline constexpr char kMessageBackdrop[] = "Backdrop";
inline constexpr char kMessagePanel[] = "Panel";
inline constexpr char kMessageTitle[] = "Heading";
inline constexpr char kMessageText[] = "Message";
inline constexpr char kMessageIcon[] = "Icon";
inline constexpr char kMessageButtons[] = "Buttons";
// The game scene's message box under the HUD, its buttons named by this
// prefix and their number, and the event system that sends the HUD touches.
inline constexpr char kMessageBoxObject[] = "Message Box";
inline constexpr char kMessageButtonPrefix[] = "Message Button ";
inline constexpr char kEventSystemObject[] = "Event System";
// The pause menu's game-service controls and their three groups.
inline constexpr char kServiceButtons[] = "Service Buttons";
inline constexpr char kServiceSignInGroup[] = "Service Sign In";
inline constexpr char kServiceControlsGroup[] = "Service Controls";
inline constexpr char kServiceSignedInGroup[] = "Service Signed In";
inline constexpr char kTermOk[] = "Dialog/Ok";
// The lifespan bar's separators and the generation term (argument 0 the
// generation number).
inline constexpr char kLifespanSeparator[] = " / ";
inline constexpr char kLifespanGenerationSeparator[] = " - ";
inline constexpr char kTermGeneration[] = "Hud/GenerationNumber";
// Characters: the confirm button of the input settings, child and type names,
// the animator's parameters, the property names bound views listen to, and
// the rank title terms (A, B, C1, C2, D, E, F, G).
inline constexpr char kConfirmButton[] = "Submit";
inline constexpr char kPlayerPrefabPath[] = "Prefabs/Player";
inline constexpr char kPlayerObject[] = "Player";
inline constexpr char kArrowsObject[] = "Arrows";
inline constexpr char kArrowPrefix[] = "Arrow ";
inline constexpr char kCharacterPartPrefix[] = "Part ";
inline constexpr int kCharacterPartCount = 28;
inline constexpr char kFlipRoot[] = "Flip";
// Character looks: the sprite set and the prefabs of the appearance library
// (the plain character's is the character prefab), the stage-up effect, the
// kind and gender names that begin the sprites' names, and the fixed texts
// of their names.
inline constexpr char kAppearanceSpriteSetPath[] = "Looks/SpriteSet";
inline constexpr char kKindCharacterPrefabPath[] = "Looks/KindCharacter";
inline constexpr char kPoweredCharacterPrefabPath[] = "Looks/PoweredCharacter";
inline constexpr char kFixedCharacterPrefabPath[] = "Looks/FixedCharacter";
inline constexpr char kKindSevenPrefabPath[] = "Looks/KindSevenCharacter";
inline constexpr char kStageEffectPath[] = "Effects/StageUp";
// The character panel's indicators of the first two equipment slots and of
// either.
inline constexpr const char* kSlotIndicatorNames[] = {"Slot Indicator 0", "Slot Indicator 1"};
inline constexpr char kEquipmentIndicatorName[] = "Equipment Indicator";
inline constexpr const char* kCharacterKindNames[] = {"human", "goblin",   "elf",    "ghost", "troll", "dwarf",
                                                      "orc",   "wraith",   "beast",  "villager", "spirit", "hero"};
inline constexpr int kCharacterKindCount = 12;
inline constexpr const char* kGenderNames[] = {"boy", "girl"};
inline constexpr char kLookHeadText[] = "head_";
inline constexpr char kLookBodyText[] = "body_";
inline constexpr char kLookYoungText[] = "young_";
inline constexpr char kLookExtraText[] = "extra_";
inline constexpr char kLookChildText[] = "child_";
inline constexpr char kLookOldText[] = "old_";
inline constexpr char kLookSeparator[] = "_";
inline constexpr char kAnimatorType[] = "Animator";
inline constexpr char kWalkingParameter[] = "walking";
inline constexpr char kTriggerA[] = "act";
inline constexpr char kTriggerB[] = "hit";
inline constexpr char kTriggerC[] = "finish";
inline constexpr char kRelocateAnimation[] = "relocate";
inline constexpr char kNameProperty[] = "Name";
inline constexpr char kScoreProperty[] = "Score";
inline constexpr char kGoldProperty[] = "Gold";
inline constexpr char kPowerProperty[] = "Power";
inline constexpr char kAttackProperty[] = "Attack";
inline constexpr char kDefenseProperty[] = "Defense";
inline constexpr char kGenderProperty[] = "Gender";
inline constexpr char kLifespanProperty[] = "Lifespan";
inline constexpr char kYearsLeftProperty[] = "YearsLeft";
inline constexpr const char* kSlotProperties[] = {"Slot0", "Slot1", "Slot2", "Slot3"};
inline constexpr const char* kRankTitleTerms[] = {"Ranks/Wanderer", "Ranks/Squire", "Ranks/Knight", "Ranks/Dame",
                                                  "Ranks/Baron",    "Ranks/Count",  "Ranks/Duke",   "Ranks/Nobody"};
// The player's stages and its item question; the special places' own texts.
inline constexpr const char* kStageTerms[] = {"Stages/Youth", "Stages/Prime", "Stages/Peak", "Stages/Mature",
                                              "Stages/Elder"};
inline constexpr char kLevelUpSuffixTerm[] = "Stages/ReachedSuffix";
inline constexpr char kLevelUpTextTerm[] = "Stages/ReachedText";
inline constexpr char kReplaceQuestionTerm[] = "Items/ReplaceQuestion";
inline constexpr char kReplaceCancelTerm[] = "Items/KeepBoth";
inline constexpr char kLairNamePatternTerm[] = "Tiles/LairNamePattern";
inline constexpr char kDeliveryTitleTerm[] = "Tiles/DeliveryTitle";
inline constexpr char kDeliveryDefaultTerm[] = "Tiles/DeliveryText";
inline constexpr char kYearTakerNameTerm[] = "Characters/YearTaker";
inline constexpr const char* kPlaceTermKeys[] = {
    kStageTerms[0],     kStageTerms[1],       kStageTerms[2],       kStageTerms[3],       kStageTerms[4],
    kLevelUpSuffixTerm, kLevelUpTextTerm,     kReplaceQuestionTerm, kReplaceCancelTerm,   kLairNamePatternTerm,
    kDeliveryTitleTerm, kDeliveryDefaultTerm, kYearTakerNameTerm};
// Items: the prototypes' resources folder, the pickup prefab and the effect a
// revealed quest tile shows; the loot and pack prototypes' asset names.
inline constexpr char kItemsFolder[] = "Items";
inline constexpr char kPickupPrefabPath[] = "Prefabs/ItemPickup";
// The map cursor's icon of a character on the shown tile, by its object's name.
inline constexpr char kOccupantIconObject[] = "Occupant Icon";
inline constexpr char kPickupObject[] = "Item Pickup";
inline constexpr char kQuestRevealEffectPath[] = "Effects/QuestReveal";
// The effect a gate shows once when it is first activated.
inline constexpr char kGateEffectPath[] = "Effects/GateOpen";
inline constexpr char kGateEffectObject[] = "Gate Open";
inline constexpr char kGateEffectSprite[] = "gate_open";
inline constexpr char kQuestRevealEffectObject[] = "Quest Reveal";
inline constexpr const char* kLootKindNames[] = {"Score", "Years", "Power", "Fourth", "Gold", "Sixth"};
// The tiles' terms of a generated name's pattern and of the default category.
inline constexpr char kTileNamePatternTerm[] = "Tiles/NamedPattern";
inline constexpr char kTileCategoryTerm[] = "Tiles/Category";
// A tile kind's prefab: this prefix and the kind's number.
// The monsters lairs keep on a map at most.
inline constexpr int kMapSpawnLimit = 6;
inline constexpr char kTileKindPrefabPrefix[] = "Tiles/Kind";
// The player's goals.
// Quests: one asset per type code 1-18 under its path, of its code's class
// (index = code; 0 is no quest).
inline constexpr const char* kQuestAssetPaths[] = {
    "",               "Quests/Quest01", "Quests/Quest02", "Quests/Quest03", "Quests/Quest04",
    "Quests/Quest05", "Quests/Quest06", "Quests/Quest07", "Quests/Quest08", "Quests/Quest09",
    "Quests/Quest10", "Quests/Quest11", "Quests/Quest12", "Quests/Quest13", "Quests/Quest14",
    "Quests/Quest15", "Quests/Quest16", "Quests/Quest17", "Quests/Quest18"};
inline constexpr const char* kQuestClassNames[] = {
    "",                     "DeliverQuest",         "BuildQuest",           "BuildQuest",
    "BuildQuest",           "UnlockLocationsQuest", "UnlockLocationsQuest", "UnlockLocationsQuest",
    "Quest",                "DeliverQuest",         "ReachMapQuest",        "Quest",
    "UnlockLocationsQuest", "UnlockLocationsQuest", "KillAllBossesQuest",   "KillQuest",
    "UnlockLocationsQuest", "VisitMapsQuest",       "Quest"};
// The title term of the world's checklist of maps (code 17), whose checks
// count towards the explorer's achievement.
inline constexpr char kMapChecklistTitleTerm[] = "Quests/Q17Title";
// The quest log of the game scene, its children, its page and entry prefabs
// (a page's first three children are its columns) and its terms.
inline constexpr char kQuestLogObject[] = "QuestLog";
inline constexpr char kQuestLogPages[] = "Pages";
inline constexpr char kQuestLogButtons[] = "Buttons";
inline constexpr char kQuestLogHeader[] = "Quest Log Header";
inline constexpr char kQuestLogDescription[] = "Quest Description";
inline constexpr char kQuestLogPagePrefabPath[] = "Prefabs/QuestLogPage";
inline constexpr char kOccupantIconPrefabPath[] = "Prefabs/OccupantIcon";
inline constexpr char kLootIconPrefabPath[] = "Prefabs/LootIcon";
inline constexpr char kQuestLogEntryPrefabPath[] = "Prefabs/QuestLogEntry";
inline constexpr char kQuestLogPageObject[] = "Quest Page";
inline constexpr const char* kQuestLogColumns[] = {"Column 1", "Column 2", "Column 3"};
inline constexpr char kQuestLogEntryObject[] = "Quest Entry";
inline constexpr char kQuestEntryIcon[] = "Quest Icon";
inline constexpr char kQuestEntryTitle[] = "Quest Title";
inline constexpr char kQuestEntryReward[] = "Reward";
inline constexpr char kQuestEntrySelection[] = "Selection";
inline constexpr char kQuestEntryCompleted[] = "Completed";
inline constexpr char kQuestEntryNews[] = "News";
inline constexpr char kQuestLogPageSuffixTerm[] = "Quests/PageSuffix";
inline constexpr char kQuestLogGeneralPageTerm[] = "Quests/GeneralPage";
inline constexpr char kQuestLogNotStartedTerm[] = "Quests/NotStarted";
inline constexpr char kQuestLogDoneTerm[] = "Quests/Done";
// The titles of the quest-started and quest-completed notifications.
inline constexpr char kQuestStartedTerm[] = "Quests/Started";
inline constexpr char kQuestCompletedTerm[] = "Quests/Completed";
// Hints 1-19: a title and a text term each (index = hint - 1), and the
// effect the focus sequence plays on the place it shows.
inline constexpr const char* kHintTitleTerms[] = {
    "Hints/Hint01Title", "Hints/Hint02Title", "Hints/Hint03Title", "Hints/Hint04Title", "Hints/Hint05Title",
    "Hints/Hint06Title", "Hints/Hint07Title", "Hints/Hint08Title", "Hints/Hint09Title", "Hints/Hint10Title",
    "Hints/Hint11Title", "Hints/Hint12Title", "Hints/Hint13Title", "Hints/Hint14Title", "Hints/Hint15Title",
    "Hints/Hint16Title", "Hints/Hint17Title", "Hints/Hint18Title", "Hints/Hint19Title"};
inline constexpr const char* kHintTextTerms[] = {
    "Hints/Hint01Text", "Hints/Hint02Text", "Hints/Hint03Text", "Hints/Hint04Text", "Hints/Hint05Text",
    "Hints/Hint06Text", "Hints/Hint07Text", "Hints/Hint08Text", "Hints/Hint09Text", "Hints/Hint10Text",
    "Hints/Hint11Text", "Hints/Hint12Text", "Hints/Hint13Text", "Hints/Hint14Text", "Hints/Hint15Text",
    "Hints/Hint16Text", "Hints/Hint17Text", "Hints/Hint18Text", "Hints/Hint19Text"};
inline constexpr char kFocusEffectPath[] = "Effects/Focus";
inline constexpr char kFocusEffectObject[] = "Focus";
// Achievements: the tracker of the menu scene, the game service's
// identifiers by achievement type 0-14, its leaderboard and its address.
inline constexpr char kAchievementTrackerObject[] = "Achievements";
inline constexpr const char* kAchievementIds[] = {
    "vorlane.score_2000",     "vorlane.score_5000",     "vorlane.score_10000",    "vorlane.score_20000",
    "vorlane.score_30000",    "vorlane.special_place",  "vorlane.hunter",         "vorlane.hunter_far",
    "vorlane.visited_six",    "vorlane.gold_20000",     "vorlane.generations_5",  "vorlane.generations_10",
    "vorlane.generations_20", "vorlane.generations_30", "vorlane.generations_50"};
inline constexpr char kLeaderboardId[] = "vorlane.best_score";
inline constexpr char kGameServiceAddress[] = "https://vorlane.example.org/service";
// The page where players rate the game.
inline constexpr char kRatingPageAddress[] = "https://vorlane.example.org/rate";
// The HUD's map panels: the pickup panel's companion, the tile icon's
// picture, the tile info panel's parts, the map cursor's parts and the
// scene objects it finds.
inline constexpr char kPickupCompanion[] = "Pickup Companion";
inline constexpr char kItemButtonImage[] = "Picture";
inline constexpr char kTileIconImage[] = "Frame/Picture";
inline constexpr char kTileInfoImage[] = "Frame/Picture";
inline constexpr char kTileInfoName[] = "Name";
inline constexpr char kTileInfoDescription[] = "Description";
inline constexpr char kLifespanBarType[] = "LifespanBar";
inline constexpr char kLifespanLabelType[] = "LifespanLabel";
inline constexpr char kCharacterPanelType[] = "CharacterPanel";
inline constexpr char kMapCursorPanels[] = "Panels";
inline constexpr char kMapCursorIcons[] = "Icons";
inline constexpr char kMapCursorMarker[] = "Cursor Marker";
inline constexpr char kCharacterSideBounce[] = "Character Side";
inline constexpr char kTileSideBounce[] = "Tile Side";
// The map cursor's icons of the player and the tile, and its two info panels.
inline constexpr char kPlayerIconObject[] = "Player Icon";
inline constexpr char kTileIconObject[] = "Tile Icon";
inline constexpr char kCharacterInfoObject[] = "Character Info";
inline constexpr char kTileInfoObject[] = "Tile Info";
// The title scene: its menu's looked-up children, the slot views' type, the
// logo's animator state, its terms and the two addresses it opens.
inline constexpr char kSaveSlotViewType[] = "SaveSlotButton";
inline constexpr char kTitleHiddenChild[] = "Back Button";
inline constexpr char kTitleWelcomeLabel[] = "Panel/Welcome";
inline constexpr char kPage3HiddenChild[] = "Detail";
inline constexpr char kLogoState[] = "Logo";
inline constexpr char kTitleWelcomeTerm[] = "Title/Welcome";
inline constexpr char kTitleSlotsTerm[] = "Title/Slots";
inline constexpr char kTitlePage3Term[] = "Title/Page3";
inline constexpr char kTitlePage4Term[] = "Title/Page4";
inline constexpr char kTitlePage5Term[] = "Title/Page5";
inline constexpr char kTitlePage8Term[] = "Title/Page8";
inline constexpr char kTitleLoadingTerm[] = "Title/Loading";
inline constexpr char kLoadFailedTitleTerm[] = "Title/LoadFailedTitle";
inline constexpr char kLoadFailedTextTerm[] = "Title/LoadFailedText";
inline constexpr char kLoadFailedSupportTerm[] = "Title/Support";
inline constexpr char kTermCancel[] = "Dialog/Cancel";
inline constexpr char kUnlockNoticeTitleTerm[] = "Title/UnlockTitle";
inline constexpr char kUnlockNoticeATerm[] = "Title/UnlockA";
inline constexpr char kUnlockNoticeBTerm[] = "Title/UnlockB";
inline constexpr char kHalloweenTitleTerm[] = "Title/HalloweenTitle";
inline constexpr char kHalloweenTextTerm[] = "Title/HalloweenText";
inline constexpr char kChristmasTitleTerm[] = "Title/ChristmasTitle";
inline constexpr char kChristmasTextTerm[] = "Title/ChristmasText";
inline constexpr char kHomePageAddress[] = "https://vorlane.example.org";
inline constexpr char kSupportAddress[] = "https://vorlane.example.org/support";
// The slot menu's and the result card's texts, by their term keys.
inline constexpr char kEmptySlotTerm[] = "Slots/Empty";
inline constexpr char kNewGameTerm[] = "Slots/NewGame";
inline constexpr char kContinueTerm[] = "Slots/Continue";
inline constexpr char kDeadTerm[] = "Slots/Dead";
inline constexpr char kGenerationTerm[] = "Slots/Generation";
inline constexpr char kNewGameTitleTerm[] = "Slots/NewGameTitle";
inline constexpr char kNewGameTextTerm[] = "Slots/NewGameText";
inline constexpr char kNewGameCancelTerm[] = "Slots/Cancel";
inline constexpr char kNewGamePlayTerm[] = "Slots/Play";
inline constexpr char kNewGameTutorialTerm[] = "Slots/Tutorial";
inline constexpr char kDeleteTitleTerm[] = "Slots/DeleteTitle";
inline constexpr char kDeleteTextTerm[] = "Slots/DeleteText";
inline constexpr char kDeleteNoTerm[] = "Slots/Keep";
inline constexpr char kDeleteYesTerm[] = "Slots/Delete";
inline constexpr char kShareTextTerm[] = "Result/ShareText";
// Every term the title scene shows, for its language table.
inline constexpr const char* kTitleSceneTerms[] = {
    kEmptySlotTerm,       kNewGameTerm,         kContinueTerm,         kDeadTerm,
    kGenerationTerm,      kNewGameTitleTerm,    kNewGameTextTerm,      kNewGameCancelTerm,
    kNewGamePlayTerm,     kNewGameTutorialTerm, kDeleteTitleTerm,      kDeleteTextTerm,
    kDeleteNoTerm,        kDeleteYesTerm,       kShareTextTerm,        kTitleWelcomeTerm,
    kTitleSlotsTerm,      kTitlePage3Term,      kTitlePage4Term,       kTitlePage5Term,
    kTitlePage8Term,      kTitleLoadingTerm,    kLoadFailedTitleTerm,  kLoadFailedTextTerm,
    kLoadFailedSupportTerm, kTermCancel,        kUnlockNoticeTitleTerm, kUnlockNoticeATerm,
    kUnlockNoticeBTerm,   kHalloweenTitleTerm,  kHalloweenTextTerm,    kChristmasTitleTerm,
    kChristmasTextTerm};
// The title scene's objects: its canvas and event system, the menu, the
// controls a player (or a run's rule) presses: the play control, the slot
// entries "Slot 0" to "Slot 2" with their delete controls ("<entry> Delete"),
// and the message box's buttons "Box Button 0" to "Box Button 2" (the
// new-game box starts on button 1).
inline constexpr char kMenuCanvas[] = "Menu Canvas";
inline constexpr char kMenuEventSystem[] = "Menu Events";
inline constexpr char kTitleMenuObject[] = "Title Menu";
inline constexpr char kPlayButton[] = "Play Button";
inline constexpr char kSettingsButton[] = "Settings Button";
inline constexpr char kNavigationBack[] = "Navigation Back";
inline constexpr char kSlotEntryPrefix[] = "Slot ";
inline constexpr int kSlotEntryCount = 3;
inline constexpr char kSlotDeleteSuffix[] = " Delete";
inline constexpr int kMessageButtonCount = 3;
inline constexpr int kNewGameStartButton = 1;
// The title scene's toast banner, and the result card on its game-over page
// with its seven statistic labels ("Result Stat 0" to "Result Stat 6").
inline constexpr char kToastPanelObject[] = "Toast";
inline constexpr char kResultCardObject[] = "Result Card";
inline constexpr char kResultStatPrefix[] = "Result Stat ";
inline constexpr int kResultStatCount = 7;
inline constexpr char kResultShareButton[] = "Result Share";
// A market stall's children: the good's and the price's pictures (each with
// its amount text below it), the highlight and the label.
inline constexpr char kStallGood[] = "Good";
inline constexpr char kStallPrice[] = "Price";
inline constexpr char kStallAmount[] = "Amount";
inline constexpr char kStallHighlight[] = "Highlight";
inline constexpr char kStallLabel[] = "Label";
// The highlight the guide tile plays on its goal.
inline constexpr char kGuideGoalHighlight[] = "GoalFound";
// The build menu's option container and an option's three children: the
// icon, the generation tag and the cost tag.
inline constexpr char kBuildOptions[] = "Options";
inline constexpr char kBuildOptionIcon[] = "Icon";
inline constexpr char kBuildOptionGeneration[] = "Generation";
inline constexpr char kBuildOptionCost[] = "Cost";
// The HUD's build menu and the prefab of one of its options.
inline constexpr char kBuildMenu[] = "Build Menu";
inline constexpr char kBuildOptionPrefabPath[] = "Prefabs/BuildOption";
// The chest on the chest panel's stage.
inline constexpr char kChestPanelChest[] = "Chest";
// The prize board: the child holding its three counter labels, the labels,
// the second object greyed at the end, the counters' separators and terms.
inline constexpr char kPrizeLabels[] = "PrizeLabels";
inline constexpr char kPrizePicksLabel[] = "Picks";
inline constexpr char kPrizeValuablesLabel[] = "Valuables";
inline constexpr char kPrizeEquipmentLabel[] = "EquipmentFound";
inline constexpr char kPrizeBoardTitle[] = "PrizeTitle";
inline constexpr char kPrizeAutoPick[] = "AutoPick";
inline constexpr char kPrizeCountSeparator[] = " ";
inline constexpr char kPrizeOfSeparator[] = "/";
inline constexpr char kPrizePicksTerm[] = "Marriage/PicksLeft";
inline constexpr char kPrizeValuablesTerm[] = "Marriage/Valuables";
inline constexpr char kPrizeEquipmentTerm[] = "Marriage/Equipment";
inline constexpr char kPrizeHeirloomLog[] = "Prize board: an heirloom takes the town's prize.";
inline constexpr char kPrizeCountWarning[] = "Prize board: the number of cards differs from the number of prizes.";
// The candidate panel: its title child, the wedding-score group and the path
// from it to the score text, and the headline's literal pieces.
inline constexpr char kCandidateTitle[] = "Candidate Title";
inline constexpr char kCandidateScoreGroup[] = "WeddingScore";
inline constexpr char kCandidateScorePath[] = "Badge/Frame/Value";
inline constexpr char kCandidateHeadSeparator[] = "\n";
inline constexpr char kCandidateCommonMark[] = "- ";
inline constexpr char kCandidateNobleMark[] = "+ ";
inline constexpr char kCandidateTitleOpen[] = "";
inline constexpr char kCandidateTitleClose[] = "";
// The goods panel: the reward child with the item view and its line, the
// goods child holding the four goods images, the reward terms, the tooltip
// pieces and the goods' term keys ("Items/" before the enumerator name).
inline constexpr char kGoodsReward[] = "Reward";
inline constexpr char kGoodsRewardView[] = "RewardItem";
inline constexpr char kGoodsRewardText[] = "RewardText";
inline constexpr char kGoodsImages[] = "Goods";
inline constexpr char kGoodsRewardPatternTerm[] = "Towns/RewardEvery";
inline constexpr char kGoodsNoRewardTerm[] = "Towns/NoReward";
inline constexpr char kGoodsTipOpening[] = "";
inline constexpr char kGoodsTipSeparator[] = "\n";
inline constexpr char kGoodsTermPrefix[] = "Items/";
inline constexpr char kGoodsDescriptionSuffix[] = "Text";
// The town-type details area of the gallery's second page.
inline constexpr char kTownDetailsPicture[] = "TownDetailsPicture";
inline constexpr char kTownDetailsName[] = "TownDetailsName";
inline constexpr char kTownDetailsGoods[] = "TownDetailsGoods";
inline constexpr char kTownDetailsDescription[] = "TownDetailsDescription";
// The generation gallery: its page label, the shared details area of page 0,
// the terms and literals of the page label, the details and the unlock toasts.
inline constexpr char kGalleryPageLabel[] = "GalleryPageLabel";
inline constexpr char kGalleryDetailsTitle[] = "GalleryDetailsTitle";
inline constexpr char kGalleryDetailsText[] = "GalleryDetailsText";
inline constexpr char kGalleryDetailsCaption[] = "GalleryDetailsCaption";
inline constexpr char kGalleryDetailsPicture[] = "GalleryDetailsPicture";
inline constexpr char kGalleryPageTerm[] = "Gallery/PageLabel";
inline constexpr char kGalleryLockedTerm[] = "Gallery/Locked";
inline constexpr char kGalleryLockedTextTerm[] = "Gallery/LockedText";
inline constexpr char kGalleryRankTerm[] = "Gallery/Rank";
inline constexpr char kGalleryUnlockedTerm[] = "Gallery/Unlocked";
inline constexpr char kGalleryTitleOpen[] = " (";
inline constexpr char kGalleryTitleMiddle[] = " ";
inline constexpr char kGalleryTitleClose[] = ")";
inline constexpr char kGalleryLockedCaption[] = "?";
// The gallery's objects on the HUD: the panel, its two pages and tabs, the
// close button, the page entries, the town type details' four tile-kind
// slots, and the pause menu's button that opens it.
inline constexpr char kGalleryObject[] = "Generation Gallery";
inline constexpr char kGalleryPages[2][15] = {"Gallery Page 0", "Gallery Page 1"};
inline constexpr char kGalleryTabs[2][14] = {"Gallery Tab 0", "Gallery Tab 1"};
inline constexpr char kGalleryClose[] = "Gallery Close";
inline constexpr char kGalleryEntryPrefix[] = "Gallery Entry ";
inline constexpr char kTownTypeEntryPrefix[] = "Town Type Entry ";
inline constexpr char kTownKindSlotPrefix[] = "Town Kind Slot ";
inline constexpr char kTownKindImagePrefix[] = "Town Kind Image ";
inline constexpr char kGalleryButton[] = "Gallery Button";
// The marriage screen: the layout rectangles under its content root, the
// slots' markers and frames, the scene decoration, the badges and their
// captions, the town picture, the info line, the wedding panel and the
// prize board; the title's pieces and the texts of the sequences.
inline constexpr char kMarriageStand[] = "Stand";
inline constexpr char kMarriageSlots[3][6] = {"Slot0", "Slot1", "Slot2"};
inline constexpr char kMarriageSlotMarker[] = "Marker";
inline constexpr char kMarriageSlotFrame[] = "Frame";
inline constexpr char kMarriageSlotAbsent[] = "Absent";
inline constexpr char kMarriageSceneGroup[] = "SceneGroup";
inline constexpr char kMarriageCurtain[] = "Curtain";
inline constexpr char kMarriageTitle[] = "Town Title";
inline constexpr char kMarriagePriceCaption[] = "PriceCaption";
inline constexpr char kMarriageOwnCaption[] = "OwnCaption";
inline constexpr char kMarriagePriceBadge[] = "PriceBadge";
inline constexpr char kMarriageOwnBadge[] = "OwnBadge";
inline constexpr char kMarriageYears[] = "Years";
inline constexpr char kMarriagePicture[] = "TownPicture";
inline constexpr char kMarriageInfo[] = "Info";
inline constexpr char kMarriageWeddingPanel[] = "WeddingPanel";
inline constexpr char kMarriagePrizeBoard[] = "PrizeBoard";
inline constexpr char kMarriageTitleSeparator[] = " - ";
inline constexpr char kMarriageLevelTerm[] = "Marriage/Level";
inline constexpr char kMarriageLevelSeparator[] = " ";
inline constexpr char kMarriageTitleClose[] = "";
inline constexpr char kMarriageScorePattern[] = "{0:N0} ";
inline constexpr char kMarriageScoreTerm[] = "Marriage/Score";
inline constexpr char kMarriageServiceTitleTerm[] = "Marriage/ServiceTitle";
inline constexpr char kMarriageServiceTextTerm[] = "Marriage/ServiceText";
inline constexpr char kMarriageServiceButtonTerms[3][24] = {"Marriage/ServiceYes", "Marriage/ServiceLater",
                                                            "Marriage/ServiceNever"};
inline constexpr char kMarriageNameTitleTerm[] = "Marriage/NameTitle";
inline constexpr char kMarriageNameButtonTerm[] = "Marriage/NameOk";
inline constexpr char kMarriageNewGenerationTerm[] = "Marriage/NewGeneration";
inline constexpr char kMarriagePracticeOrdinalTerm[] = "Marriage/PracticeGeneration";
inline constexpr char kMarriageGenerationTerm[] = "Marriage/Generation";
inline constexpr char kMarriageNoticeTitleTerm[] = "Marriage/NoticeTitle";
inline constexpr char kMarriageNoticeTextTerm[] = "Marriage/NoticeText";
inline constexpr char kMarriageRewardTitleTerm[] = "Marriage/RewardTitle";
inline constexpr char kMarriageRewardTextTerm[] = "Marriage/RewardText";
// Ordinals: generation 0, 11, 12 and 13 have their own texts; the others
// take the suffix of their last digit (1, 2, 3, any other).
inline constexpr char kOrdinalZero[] = "0th";
inline constexpr char kOrdinalEleven[] = "11th";
inline constexpr char kOrdinalTwelve[] = "12th";
inline constexpr char kOrdinalThirteen[] = "13th";
inline constexpr char kOrdinalSuffixes[4][3] = {"st", "nd", "rd", "th"};
// Preferences of the generation change: the game-service prompt (0 never
// again) and the one-time notice (0 once shown).
inline constexpr char kServicePromptPref[] = "ServicePrompt";
inline constexpr char kGenerationNoticePref[] = "GenerationNotice";
inline constexpr char kMarriageHeirloomLog[] = "Marriage: heirlooms pay their bonuses.";
inline constexpr char kMarriageHeirloomsGivenLog[] = "Marriage: heirlooms paid.";
inline constexpr char kMarriageRewardLog[] = "Marriage: the generation reward is paid.";
// The marriage screen's objects under the dialogs, and its five wedding
// clips (tones by score band).
inline constexpr char kMarriagePanelObject[] = "Marriage Panel";
inline constexpr char kCandidatePanelObject[] = "Candidate Panel";
inline constexpr char kGoodsPanelObject[] = "Goods Panel";
inline constexpr char kPrizeCardPrefix[] = "Prize Card ";
inline constexpr char kWeddingClipPrefix[] = "Wedding ";
// The scene's one tooltip box.
inline constexpr char kTooltipObject[] = "Tooltip Box";
} // namespace kvgame::names

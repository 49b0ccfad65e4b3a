#include "Classes/PlayerMain.h"
#include "Classes/ShellOptions.h"
#include "Game/Autopilot/Autopilot.h"
#include "Game/Autopilot/GameStateDump.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/Views/SpriteGroup.h"
#include "Game/Autopilot/Tests/GamePlaySupport.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/Equipment.h"
#include "Game/Items/ItemIds.h"
#include "Game/Items/Lifespan.h"
#include "Game/Items/ItemPickup.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/GameSettings.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Util/FloatMotion.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/Ui/CountWidget.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/FightPanel.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Views/NameGenerator.h"
#include "Game/Tiles/EconomyTiles.h"
#include "Game/Tiles/SpecialLocations.h"
#include "Game/World/KeyGateTile.h"
#include "Game/World/LairTile.h"
#include "Game/World/PlaceTiles.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldLayout.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/System/Device.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Core/Transform.h"
#include "Runtime/Assets/LoadOperations.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Assets/SceneManagement.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/ObjectTypeTree.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/Transform.h"
#include "TestSupport/FreshProcess.h"
#include "Runtime/Audio/AudioSource.h"
#include "ScriptAPI/Audio/Audio.h"
#include "Tools/GameData/GameData.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace names = kvgame::names;

// The top-level fields of a layout as "type name" lines.
std::vector<std::string> StoredFields(const TypeTree& tree)
{
    std::vector<std::string> fields;
    for (TypeTreeIterator f = tree.Root().Children(); f; f = f.Next())
        fields.push_back(std::string(f.Type()) + " " + f.Name());
    return fields;
}

std::vector<std::string> WrittenFields(const tools::TypeNode& root)
{
    std::vector<std::string> fields;
    for (const tools::TypeNode& f : root.children)
        fields.push_back(f.type + " " + f.name);
    return fields;
}

// Every script component of a scene loads with all its fields: the
// runtime's layout of its class is the tool's, field for field, and the
// values are the tool's.
void ExpectBehavioursAsWritten(const gamedata::ContentScene& scene)
{
    for (const gamedata::ContentObject& o : scene.objects)
    {
        if (o.behaviours.empty())
            continue;
        SCOPED_TRACE(o.name);
        // Objects of one name (a label's "Title" in two panels) are told apart
        // by their first script's class.
        const gamedata::ContentBehaviour& wanted = o.behaviours[0];
        MonoBehaviour* behaviour = nullptr;
        dynamic_array<Object*> objects;
        Object::FindObjectsOfType(GameObject::kClassID, objects);
        for (Object* candidate : objects)
        {
            auto* object = static_cast<GameObject*>(candidate);
            auto* script = o.name == object->GetName() ? static_cast<MonoBehaviour*>(
                                                             object->QueryComponentExactClassID(MonoBehaviour::kClassID))
                                                       : nullptr;
            if (script != nullptr && script->GetInstance() != nullptr &&
                wanted.className == ScriptingClassGetName(script->GetScriptClass()))
                behaviour = script;
        }
        ASSERT_NE(behaviour, nullptr);
        EXPECT_STREQ(ScriptingClassGetName(behaviour->GetScriptClass()), wanted.className.c_str());
        TypeTree tree;
        GenerateTypeTree(*behaviour, tree);
        EXPECT_EQ(StoredFields(tree), WrittenFields(gamedata::BehaviourObject(wanted, 1, 2).tree));
        if (wanted.className == "FloatMotion")
        {
            const auto* motion = reinterpret_cast<const kvgame::FloatMotion*>(behaviour->GetInstance());
            const float values[] = {motion->speed, motion->increment, motion->limit};
            ASSERT_EQ(wanted.fields.size(), std::size(values));
            for (size_t i = 0; i < wanted.fields.size(); ++i)
                EXPECT_EQ(values[i], static_cast<float>(wanted.fields[i].value)) << wanted.fields[i].name;
        }
    }
}

// The prefabs' script components load as the tool wrote them: each in its
// place, of its class, with the runtime's layout of that class; the
// character prefabs have all their parts.
void ExpectPrefabsAsWritten(const gamedata::GameContent& content)
{
    for (const gamedata::ContentPrefab& prefab : content.prefabs)
    {
        const bool character =
            prefab.resourcePath == names::kCharacterPrefabPath || prefab.resourcePath == names::kPlayerPrefabPath;
        SCOPED_TRACE(prefab.resourcePath);
        auto* root = static_cast<GameObject*>(LoadResource(prefab.resourcePath, GameObject::kClassID));
        ASSERT_NE(root, nullptr);
        int32_t parts = 0;
        for (const gamedata::ContentObject& o : prefab.objects)
        {
            GameObject* object = FindInHierarchy(*root, o.name);
            ASSERT_NE(object, nullptr) << o.name;
            parts += o.name.rfind(names::kCharacterPartPrefix, 0) == 0;
            std::vector<MonoBehaviour*> behaviours;
            for (int32_t i = 0; i < object->GetComponentCount(); ++i)
                if (object->GetComponentClassIDAtIndex(i) == MonoBehaviour::kClassID)
                    behaviours.push_back(static_cast<MonoBehaviour*>(object->GetComponentPtrAtIndex(i)));
            ASSERT_EQ(behaviours.size(), o.behaviours.size()) << o.name;
            for (size_t b = 0; b < behaviours.size(); ++b)
            {
                EXPECT_STREQ(ScriptingClassGetName(behaviours[b]->GetScriptClass()),
                             o.behaviours[b].className.c_str());
                TypeTree tree;
                GenerateTypeTree(*behaviours[b], tree);
                EXPECT_EQ(StoredFields(tree), WrittenFields(gamedata::BehaviourObject(o.behaviours[b], 1, 2).tree))
                    << o.behaviours[b].className;
            }
        }
        if (character)
            EXPECT_EQ(parts, names::kCharacterPartCount);
    }
}

// The player process's run with a rule that ends it from frame 5 on (the
// first frames may pass before the engine starts); its
// standard output goes to a file. Exits 4 should the run return.
[[noreturn]] void PlayAutopilotRunToItsEnd(const std::string& bundle, const std::string& sandbox,
                                           const std::string& output)
{
    if (std::freopen(output.c_str(), "w", stdout) == nullptr)
        std::_Exit(3);
    static int64_t shotFrame = -1;
    kvauto::AddAutopilotRule({"end",
                              [](const kvauto::AutopilotFrame& f) { return shotFrame > 0 && f.frame >= shotFrame + 3; },
                              [](kvauto::AutopilotFrame& f)
                              {
                                  f.host.Print("autopilot: the run ends at frame " + std::to_string(f.frame));
                                  f.host.EndRun(1);
                              }});
    kvauto::AddAutopilotRule({"shot", [](const kvauto::AutopilotFrame& f) { return shotFrame < 0 && f.frame >= 5; },
                              [](kvauto::AutopilotFrame& f)
                              {
                                  shotFrame = f.frame;
                                  f.host.RequestScreenshot("autopilot.png");
                              }});
    const char* argv[] = {"kavel-player",
                          "-kavel-bundle",
                          bundle.c_str(),
                          "-kavel-sandbox",
                          sandbox.c_str(),
                          "-kavel-frames",
                          "30",
                          "-kavel-autopilot",
                          "1",
                          nullptr};
    KavelPlayerMain(9, const_cast<char**>(argv));
    std::_Exit(4);
}

// Every resource the game loads resolves through the resources container:
// sprites as sprites, prefabs as asset hierarchies with their objects.
void ExpectResourcesResolve(const gamedata::GameContent& content)
{
    for (const gamedata::ContentSprite& s : content.sprites)
    {
        if (s.resourcePath.empty())
            continue;
        Object* sprite = LoadResource(s.resourcePath, 213);
        ASSERT_NE(sprite, nullptr) << s.resourcePath;
        EXPECT_EQ(std::string(sprite->GetName()), s.name);
    }
    for (const gamedata::ContentPrefab& prefab : content.prefabs)
    {
        auto* root = static_cast<GameObject*>(LoadResource(prefab.resourcePath, GameObject::kClassID));
        ASSERT_NE(root, nullptr) << prefab.resourcePath;
        EXPECT_EQ(std::string(root->GetName()), prefab.objects[0].name);
        std::vector<std::string> children;
        const Transform& transform = *root->QueryTransform();
        for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
            children.push_back(transform.GetChild(i).GetGameObject().GetName());
        std::vector<std::string> expected;
        for (const gamedata::ContentObject& o : prefab.objects)
            if (o.parent == 0)
                expected.push_back(o.name);
        EXPECT_EQ(children, expected) << prefab.resourcePath;
    }
    EXPECT_EQ(LoadResource("Sprites/Tiles/none", 213), nullptr);
    EXPECT_EQ(LoadAllResources(names::kTileSpritesPath, 213).size(), std::size(names::kTileSpriteNames));
}

// The content with either only the tile prefabs or all but them. The world
// generation of the game scene loads the tile prefabs and keeps them; what a
// scene loads and does not keep is unloaded with it, so the tile prefabs are
// looked at in the game scene and the rest in the menu scene.
gamedata::GameContent WithTilePrefabs(const gamedata::GameContent& content, bool tiles)
{
    gamedata::GameContent part = content;
    part.prefabs.clear();
    for (const gamedata::ContentPrefab& prefab : content.prefabs)
        if ((prefab.resourcePath.rfind(names::kTileKindPrefabPrefix, 0) == 0) == tiles)
            part.prefabs.push_back(prefab);
    return part;
}

// The menu's own language source says its four terms, the global source
// loaded by name every other term, in the language chosen at start-up.
void ExpectTermsOfTheMenu()
{
    const std::string language = srt::StringToUTF8(kvgame::LocalizationCore::GetCurrentLanguage());
    const auto languages = gamedata::GameLanguages();
    size_t column = 0;
    while (column < languages.size() && languages[column].first != language)
        ++column;
    ASSERT_LT(column, languages.size()) << language;
    const auto textOf = [column](const std::string& key, bool menu)
    {
        const std::string texts[] = {gamedata::EnglishTermText(key) + (menu ? "!" : ""),
                                     menu ? "de:menu:" + key : gamedata::GermanTermText(key),
                                     gamedata::ArabicTermText(menu ? "menu:" + key : key)};
        return texts[column];
    };
    const auto lookup = [](const std::string& key)
    { return srt::StringToUTF8(kvgame::TermLookup::Get(srt::StringNew(key.c_str()))); };
    for (const char* key : names::kTermKeys)
    {
        const bool overridden =
            std::find_if(std::begin(names::kMenuTermOverrides), std::end(names::kMenuTermOverrides),
                         [key](const char* o) { return std::string(o) == key; }) != std::end(names::kMenuTermOverrides);
        EXPECT_EQ(lookup(key), textOf(key, overridden)) << key;
    }
    EXPECT_EQ(lookup("Menu/NoSuchTerm"), "");
}

// No error or assertion was logged but the start-up's expected "Unable to
// find" reports and, since a new game generates its maps, the quest log's:
// the tool writes the log without its page prefab (it refers to sprites
// only), so every generated quest shown in the log reports the missing page.
void ExpectNoErrorButTheStartUpReports(const LogCapture& log)
{
    for (const LogCapture::Line& line : log.lines())
        if ((line.kind == kConsoleError || line.kind == kConsoleAssert) && line.text.rfind("Unable to find ", 0) != 0 &&
            line.text.rfind("No quest log page could be made", 0) != 0)
            ADD_FAILURE() << line.text;
}

void ExpectObjectsPresent(const gamedata::ContentScene& scene)
{
    for (const gamedata::ContentObject& o : scene.objects)
        EXPECT_NE(FindLiveGameObject(o.name), nullptr) << o.name << " of " << scene.path;
}
} // namespace

// With loads finished before frames, a scene load started between two
// frames, as the title menu starts it (left to the loading thread), is over
// by the next frame: a play's frames, and with them the game's clock, do
// not depend on the loading thread's pace.
TEST_F(GamePlay, AnAsyncSceneLoadIsOverByThePlaysNextFrame)
{
    ExpectInFreshProcess(
        [this]
        {
            m_LoadsBeforeFrames = true;
            StartGame();
            if (::testing::Test::HasFatalFailure())
                return;
            Step();
            ASSERT_EQ(ActiveBuildIndex(), names::kMenuSceneIndex);
            LoadSceneOperation* load = LoadSceneForScripts("", names::kGameSceneIndex, false, false);
            ASSERT_NE(load, nullptr);
            Step();
            EXPECT_EQ(ActiveBuildIndex(), names::kGameSceneIndex);
            load->Release();
            Finish();
        },
        [this] { TearDown(); });
}

// The tool's folder in the player: the menu scene first, then the game
// scene through the scene manager, each object and script field as
// written, and no error but the start-up's expected reports.
TEST_F(GamePlay, TheGameDataLoadsTheMenuThenTheGameSceneAsWritten)
{
    ExpectInFreshProcess(
        [this]
        {
            LogCapture log;
            StartGame();
            if (::testing::Test::HasFatalFailure())
                return;
            const gamedata::GameContent content = gamedata::MakeGameContent(false);
            EXPECT_EQ(ActiveBuildIndex(), names::kMenuSceneIndex);
            ExpectObjectsPresent(content.scenes[0]);
            ExpectBehavioursAsWritten(content.scenes[0]);
            const gamedata::GameContent menuPart = WithTilePrefabs(content, false);
            ExpectResourcesResolve(menuPart);
            ExpectPrefabsAsWritten(menuPart);
            ExpectTermsOfTheMenu();
            Step();

            LoadSceneOperation* load = LoadSceneForScripts("", names::kGameSceneIndex, false, true);
            ASSERT_NE(load, nullptr);
            StepUntil([] { return ActiveBuildIndex() == names::kGameSceneIndex; }, 60, "the game scene");
            load->Release();
            EXPECT_EQ(FindLiveGameObject(names::kMenuTitle), nullptr);
            // The player's character took a generated name at its set-up,
            // which the towns' people may share: it is found through the
            // controller instead of by name.
            gamedata::ContentScene game = content.scenes[1];
            game.objects.erase(std::remove_if(game.objects.begin(), game.objects.end(),
                                              [](const gamedata::ContentObject& o)
                                              { return o.name == names::kPlayerObject; }),
                               game.objects.end());
            if (kvgame::MainGameController* started = kvgame::MainGameController::GetInstance())
            {
                kvgame::Character* player = started->GetPlayerCharacter();
                ASSERT_NE(player, nullptr);
                EXPECT_TRUE(srt::ClassIsSubclassOf(player->klass, srt::ClassOf<kvgame::PlayerCharacter>()));
                EXPECT_EQ(srt::StringToUTF8(player->get_gameObject()->get_name()), srt::StringToUTF8(player->GetName()));
            }
            ExpectObjectsPresent(game);
            ExpectBehavioursAsWritten(game);
            ExpectPrefabsAsWritten(WithTilePrefabs(content, true));
            Step();
            // The game scene woke and started its controller, which found
            // its worlds and dialogs; the menu's options came along.
            kvgame::MainGameController* controller = kvgame::MainGameController::GetInstance();
            ASSERT_NE(controller, nullptr);
            EXPECT_NE(controller->mainWorld, nullptr);
            EXPECT_NE(controller->tutorialWorld, nullptr);
            EXPECT_NE(controller->GetDialogManager(), nullptr);
            // The HUD's parts, found by their names and among the HUD root's
            // and the second UI root's children.
            EXPECT_NE(controller->GetMapCursor(), nullptr);
            EXPECT_NE(controller->GetScreenFader(), nullptr);
            EXPECT_NE(controller->GetLootPresenter(), nullptr);
            EXPECT_NE(controller->GetWorldLootPresenter(), nullptr);
            EXPECT_NE(controller->GetLootPresenter(), controller->GetWorldLootPresenter());
            EXPECT_NE(controller->GetScoreView(), nullptr);
            EXPECT_NE(controller->GetInventoryPanel(), nullptr);
            // The tagged main camera, with its map camera and the stored zoom.
            EXPECT_NE(controller->GetMapCamera(), nullptr);
            EXPECT_NE(controller->GetQuestManager(), nullptr);
            EXPECT_NE(controller->GetHintManager(), nullptr);
            // Without a slot file the game opened as a new game and, once
            // the round's start has run its actors (a town the player starts
            // on presents itself with a hint), handed the first turn to the
            // player.
            EXPECT_EQ(controller->GetGeneration(), 1);
            EXPECT_EQ(controller->GetWorldMapManager(), controller->mainWorld);
            // The round starts once the opening fade has cleared the screen.
            StepUntil(
                [controller]
                {
                    return controller->GetPhase() != kvgame::GamePhaseNone &&
                           controller->GetPhase() != kvgame::GamePhaseRoundStart;
                },
                1200, "the end of the round's start");
            EXPECT_EQ(controller->GetPhase(), kvgame::GamePhasePlayerTurn)
                << "the turn of " << (controller->currentActor != nullptr ? srt::StringToUTF8(srt::ObjectToString(controller->currentActor)) : std::string("none"));
            // The scene's player stands on a start tile of the first map and
            // took the round's first turn, which ended at once with nothing
            // to do.
            auto* player = static_cast<kvgame::PlayerCharacter*>(controller->GetPlayerCharacter());
            ASSERT_NE(player, nullptr);
            EXPECT_FALSE(player->HasTurnAction());
            EXPECT_EQ(player->GetWorldMap(), controller->mainWorld->GetMaps()->data()[0]);
            ASSERT_NE(player->GetTile(), nullptr);
            EXPECT_TRUE(player->GetWorldMap()->GetLocationTiles()->Contains(player->GetTile()));
            // The maps laid their ground, and the new game generated them.
            EXPECT_NE(FindLiveGameObject(names::kGroundContainer), nullptr);
            EXPECT_TRUE(controller->mainWorld->generated);
            EXPECT_FALSE(controller->tutorialWorld->generated);
            // Names come from the lists the tool wrote.
            for (int32_t category = 0; category < 5; ++category)
                EXPECT_EQ(srt::StringToUTF8(kvgame::NameGenerator::Generate(category)).size() >= 4, true) << category;
            kvgame::NameGenerator::Reset();
            ASSERT_NE(kvgame::DebugOptions::GetInstance(), nullptr);
            EXPECT_NE(kvgame::DebugOptions::GetInstance()->m_NativePtr.value, 0);
            // The menu's sound player came along with its source and its 49
            // clips, and plays one by number.
            kvgame::SoundPlayer* sounds = kvgame::SoundPlayer::GetInstance();
            ASSERT_NE(sounds, nullptr);
            EXPECT_NE(sounds->audioSource, nullptr);
            ASSERT_NE(sounds->clips, nullptr);
            ASSERT_EQ(sounds->clips->Length(), 49);
            EXPECT_NE(sounds->clips->data()[48], nullptr);
            kvgame::SoundPlayer::PlayClip(3, 0.3f, 1.0f);
            EXPECT_FLOAT_EQ(kvgame::SoundPlayer::GetVolume(), 0.3f);
            // The music fades in from silence over its five seconds.
            for (int frame = 0; frame < 5; ++frame)
                Step();
            GameObject* music = FindLiveGameObject(names::kMusicSource);
            ASSERT_NE(music, nullptr);
            auto* fadeBehaviour = static_cast<MonoBehaviour*>(music->QueryComponentExactClassID(MonoBehaviour::kClassID));
            ASSERT_NE(fadeBehaviour, nullptr);
            auto* fade = reinterpret_cast<kvgame::MusicFadeIn*>(fadeBehaviour->GetInstance());
            KavelEngine::Ref<KavelEngine::AudioSource> musicSource = fade->GetComponent<KavelEngine::AudioSource>();
            ASSERT_NE(musicSource, nullptr);
            EXPECT_GT(musicSource->get_volume(), 0.0f);
            EXPECT_LT(musicSource->get_volume(), 1.0f);
            ExpectNoErrorButTheStartUpReports(log);
            // The game's music change runs out before the player quits: a
            // routine still running at the quit is left unfreed.
            for (int frame = 0; frame < 60; ++frame)
                Step();
            Finish();
        },
        [this] { TearDown(); });
}

// The item prototypes load from the resources folder with the runtime's
// layout of their classes, and the item database makes every item of them.
TEST_F(GamePlay, TheItemPrototypesLoadAsWrittenAndMakeEveryItem)
{
    ExpectInFreshProcess(
        [this]
        {
            LogCapture log;
            StartGame();
            if (::testing::Test::HasFatalFailure())
                return;
            const gamedata::GameContent content = gamedata::MakeGameContent(false);
            ASSERT_FALSE(content.assets.empty());
            for (const gamedata::ContentAsset& asset : content.assets)
            {
                SCOPED_TRACE(asset.resourcePath);
                auto* behaviour = static_cast<MonoBehaviour*>(LoadResource(asset.resourcePath, MonoBehaviour::kClassID));
                ASSERT_NE(behaviour, nullptr);
                ASSERT_NE(behaviour->GetInstance(), nullptr);
                EXPECT_EQ(std::string(behaviour->GetName()), asset.name);
                EXPECT_STREQ(ScriptingClassGetName(behaviour->GetScriptClass()), asset.behaviour.className.c_str());
                TypeTree tree;
                GenerateTypeTree(*behaviour, tree);
                EXPECT_EQ(StoredFields(tree), WrittenFields(gamedata::BehaviourObject(asset.behaviour, 0, 2).tree));
            }
            kvgame::ItemDatabase::ResetForTests();
            kvgame::ItemDatabase::LoadPrototypes();
            for (int32_t id = 0; id < kvgame::kEquipmentIdCount; ++id)
            {
                kvgame::Equipment* piece = kvgame::ItemDatabase::CreateEquipment(id);
                ASSERT_NE(piece, nullptr) << id;
                EXPECT_EQ(piece->id, id);
                EXPECT_NE(piece->GetSprite(), nullptr) << id;
                EXPECT_EQ(piece->isKey, id == 1 || id == 25 || id == kvgame::Equipment::kKeyId) << id;
            }
            EXPECT_EQ(srt::StringToUTF8(kvgame::ItemDatabase::CreateEquipment(57)->GetName()), "Piece57");
            for (int32_t kind = 1; kind <= 6; ++kind)
            {
                kvgame::Loot* loot = kvgame::ItemDatabase::CreateLoot(kind, 250);
                ASSERT_NE(loot, nullptr) << kind;
                EXPECT_EQ(loot->GetAmount(), 250);
                EXPECT_NE(loot->GetSprite(), nullptr) << kind;
            }
            for (int32_t type = 1; type <= 4; ++type)
            {
                kvgame::LootPack* pack = kvgame::ItemDatabase::CreateLootPack(type);
                ASSERT_NE(pack, nullptr) << type;
                EXPECT_EQ(pack->GetContents()->get_Count(), type >= 3 ? 1 : 0) << type;
            }
            kvgame::ItemPickup* pickup = kvgame::ItemDatabase::SpawnLootPickup(5, 40);
            ASSERT_NE(pickup, nullptr);
            EXPECT_EQ(static_cast<kvgame::Loot*>(pickup->GetItem())->GetAmount(), 40);
            kvapi::Ref<KavelEngine::Object> effect =
                KavelEngine::Resources::Load(srt::StringNew(names::kQuestRevealEffectPath));
            EXPECT_NE(effect, nullptr);
            // The tile kinds' prefabs make tiles of their kinds and classes;
            // the key gate's countdown holds a key.
            const std::pair<int32_t, const srt::Class*> classes[] = {
                {0, srt::ClassOf<kvgame::MapTile>()},
                {6, srt::ClassOf<kvgame::MapTile>()},
                {7, srt::ClassOf<kvgame::GateTile>()},
                {57, srt::ClassOf<kvgame::KeyGateTile>()},
                {29, srt::ClassOf<kvgame::LairTile>()},
                {20, srt::ClassOf<kvgame::ChestTile>()},
                {45, srt::ClassOf<kvgame::KeyVaultTile>()},
                {21, srt::ClassOf<kvgame::RevealTowerTile>()},
                {28, srt::ClassOf<kvgame::LookoutTile>()},
                {16, srt::ClassOf<kvgame::KeyLockedTile>()},
                {46, srt::ClassOf<kvgame::DeliveryTile>()},
                {49, srt::ClassOf<kvgame::CountdownTile>()},
                {12, srt::ClassOf<kvgame::TownBonusTile>()},
                {41, srt::ClassOf<kvgame::RewardLocation>()},
                {24, srt::ClassOf<kvgame::YearCountdownTile>()},
                {33, srt::ClassOf<kvgame::SimpleTile>()},
                {53, srt::ClassOf<kvgame::RivalLocationTile>()},
                {15, srt::ClassOf<kvgame::SpecialOfferTile>()},
                {3, srt::ClassOf<kvgame::BankTile>()},
                {34, srt::ClassOf<kvgame::EquipmentBuyerTile>()},
                {32, srt::ClassOf<kvgame::CacheTile>()},
                {11, srt::ClassOf<kvgame::CounterTile>()},
                {61, srt::ClassOf<kvgame::SpecialOfferTile>()},
                {62, srt::ClassOf<kvgame::ItemLinkTile>()},
                {63, srt::ClassOf<kvgame::GuideItemTile>()},
                {64, srt::ClassOf<kvgame::PowerGateTile>()},
                {65, srt::ClassOf<kvgame::EquipmentGateTile>()},
                {66, srt::ClassOf<kvgame::SkinnedLocationTile>()},
                {67, srt::ClassOf<kvgame::SecretLocation>()},
                {68, srt::ClassOf<kvgame::TreasureLocation>()},
                {69, srt::ClassOf<kvgame::KeyVaultTileAlt>()},
                {70, srt::ClassOf<kvgame::SimpleTile>()},
            };
            for (const auto& [kind, klass] : classes)
            {
                kvgame::MapTile* tile = kvgame::TilePrefabCache::CreateTile(kind);
                ASSERT_NE(tile, nullptr) << kind;
                EXPECT_EQ(tile->kind, kind);
                EXPECT_EQ(tile->klass, klass) << kind;
                EXPECT_NE(tile->GetSpriteRenderer(), nullptr) << kind;
            }
            // A delivery's message terms are a list of texts as written.
            auto* delivery = static_cast<kvgame::DeliveryTile*>(kvgame::TilePrefabCache::CreateTile(46));
            ASSERT_NE(delivery->messageTerms, nullptr);
            ASSERT_EQ(delivery->messageTerms->Length(), 1);
            EXPECT_EQ(srt::StringToUTF8((*delivery->messageTerms)[0]), names::kDeliveryDefaultTerm);
            kvgame::MapTile* gate = kvgame::TilePrefabCache::CreateTile(57);
            EXPECT_NE(gate->GetComponent<kvgame::LocationSprites>().object(), nullptr);
            auto* keys = static_cast<kvgame::EquipmentCountdown*>(gate->GetComponent<kvgame::EquipmentCountdown>().object());
            ASSERT_NE(keys, nullptr);
            ASSERT_NE(keys->GetItem(), nullptr);
            EXPECT_EQ(keys->GetItem()->id, kvgame::Equipment::kKeyId);
            EXPECT_EQ(srt::StringToUTF8(kvgame::TilePrefabCache::GetName(7)), "Gate");
            // The generated world's tiles: towns, bonus tiles and counted
            // kinds with their influence; the town types load by name.
            kvgame::MapTile* town = kvgame::TilePrefabCache::CreateTile(52);
            EXPECT_TRUE(srt::ObjectIsInstanceOf(town, srt::ClassOf<kvgame::TownTile>()));
            kvgame::MapTile* wedding = kvgame::TilePrefabCache::CreateTile(9);
            ASSERT_TRUE(srt::ObjectIsInstanceOf(wedding, srt::ClassOf<kvgame::WeddingBonusTile>()));
            EXPECT_EQ(static_cast<kvgame::WeddingBonusTile*>(wedding)->bonusValue, 2);
            auto* influence = static_cast<kvgame::TileInfluence*>(
                kvgame::TilePrefabCache::CreateTile(31)->GetComponent<kvgame::TileInfluence>().object());
            ASSERT_NE(influence, nullptr);
            EXPECT_EQ(influence->group, 16 % 5);
            EXPECT_EQ(influence->GetTileKind(), 31);
            kvgame::TownType* r3 = kvgame::TownTile::LoadTownType(srt::StringNew("R3"));
            ASSERT_NE(r3, nullptr);
            EXPECT_EQ(srt::StringToUTF8(r3->nameTerm), "TownType/R3");
            EXPECT_NE(r3->sprite, nullptr);
            ASSERT_NE(r3->shownTileKinds, nullptr);
            EXPECT_EQ(r3->shownTileKinds->Length(), 4);
            ExpectNoErrorButTheStartUpReports(log);
            Finish();
        },
        [this] { TearDown(); });
}

namespace
{
// Where a play in a fresh copy leaves its dump for the test that started it.
std::string PlayDumpPath(long testProcess, int run)
{
    return "/tmp/kavel-play-dump-" + std::to_string(testProcess) + "-" + std::to_string(run);
}

std::string ReadPlayDump(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
} // namespace

// Two plays of the same frames from the same seed and date give equal
// dumps, and the frames show in them (the title drifts).
TEST_F(GamePlay, TwoPlaysOfTheSameFramesGiveEqualDumps)
{
    for (int run = 0; run < 2; ++run)
        ExpectInFreshProcess(
            [this, run]
            {
                ApplyPlayOptions({"-kavel-random-seed", "7", "-kavel-date", "2024-10-24"});
                StartGame();
                if (::testing::Test::HasFatalFailure())
                    return;
                kvauto::RegisterSceneDumpSection();
                const std::string first = kvauto::DumpGameState();
                for (int f = 0; f < 30; ++f)
                    Step();
                const std::string dump = kvauto::DumpGameState();
                EXPECT_NE(dump, first);
                EXPECT_NE(dump.find("[scene]\nbuild index 0\n"), std::string::npos) << dump;
                EXPECT_NE(dump.find("\nMenu/Title 0 "), std::string::npos) << dump;
                std::ofstream(PlayDumpPath(static_cast<long>(::getppid()), run)) << dump;
                Finish();
            },
            [this] { TearDown(); });
    const std::string a = ReadPlayDump(PlayDumpPath(static_cast<long>(::getpid()), 0));
    const std::string b = ReadPlayDump(PlayDumpPath(static_cast<long>(::getpid()), 1));
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    for (int run = 0; run < 2; ++run)
        std::remove(PlayDumpPath(static_cast<long>(::getpid()), run).c_str());
}

namespace
{
// The generated world as a dump section: each map in the manager's order
// with its name, class, level and world cell, then its cells' kinds row by
// row from the top (-1 for an empty cell); the gates are the kind-7 cells.
void RegisterWorldDumpSection(kvgame::WorldLayout* world)
{
    kvauto::RegisterDumpSection(
        1, "world",
        [world](std::string& out)
        {
            srt::Array<kvgame::WorldMap*>* maps = world->GetMaps();
            for (intptr_t m = 0; maps != nullptr && m < maps->Length(); ++m)
            {
                kvgame::WorldMap* map = (*maps)[m];
                const kvgame::GridCoord cell = world->PositionToCell(map->get_transform()->get_position());
                out += "map " + srt::StringToUTF8(map->get_gameObject()->get_name()) + " " +
                       ScriptingClassGetName(map->klass) + " level " + std::to_string(map->GetLevel()) + " at " +
                       std::to_string(cell.x) + " " + std::to_string(cell.y) + "\n";
                for (int32_t y = map->height - 1; y >= 0; --y)
                {
                    for (int32_t x = 0; x < map->width; ++x)
                    {
                        kvgame::MapTile* tile = map->GetTile(x, y);
                        out += (x > 0 ? " " : "") + std::to_string(tile != nullptr ? tile->kind : -1);
                    }
                    out += "\n";
                }
            }
        });
}
} // namespace

// A new game on the tool's world from one seed lays out the same world in
// two runs: the maps' places and levels, the gates and every cell's kind.
// The player starts on a start tile of the first map, which is the start
// map in a corner of the world, and the fog cloud fades its particles.
TEST_F(GamePlay, ANewGameFromOneSeedLaysOutTheSameWorldInTwoRuns)
{
    for (int run = 0; run < 2; ++run)
        ExpectInFreshProcess(
            [this, run]
            {
                ApplyPlayOptions({"-kavel-random-seed", "7", "-kavel-date", "2024-05-14"});
                StartGame();
                if (::testing::Test::HasFatalFailure())
                    return;
                // Phones start with the particles off; the cloud shows with them on.
                kvgame::GameSettings::SetParticlesOn(true);
                LoadSceneOperation* load = LoadSceneForScripts("", names::kGameSceneIndex, false, true);
                ASSERT_NE(load, nullptr);
                StepUntil([] { return ActiveBuildIndex() == names::kGameSceneIndex; }, 60, "the game scene");
                load->Release();
                Step();
                kvgame::MainGameController* controller = kvgame::MainGameController::GetInstance();
                ASSERT_NE(controller, nullptr);
                ASSERT_TRUE(srt::ClassIsSubclassOf(controller->mainWorld->klass, srt::ClassOf<kvgame::WorldLayout>()));
                auto* world = static_cast<kvgame::WorldLayout*>(controller->mainWorld);
                ASSERT_TRUE(world->generated);
                kvgame::WorldMap* first = world->GetMaps()->data()[0];
                EXPECT_EQ(srt::StringToUTF8(first->get_gameObject()->get_name()), names::kStartMapName);
                const kvgame::GridCoord corner = world->PositionToCell(first->get_transform()->get_position());
                EXPECT_TRUE((corner.x == 0 || corner.x == 2) && (corner.y == 0 || corner.y == 2))
                    << corner.x << ", " << corner.y;
                kvgame::Character* player = controller->GetPlayerCharacter();
                ASSERT_NE(player, nullptr);
                EXPECT_EQ(player->GetWorldMap(), first);
                ASSERT_NE(player->GetTile(), nullptr);
                EXPECT_TRUE(first->GetLocationTiles()->Contains(player->GetTile()));
                // The other maps hold their skins' rivals.
                int rivals = 0;
                for (int32_t m = 1; m < world->GetMaps()->Length(); ++m)
                    rivals += kvapi::Ref<kvgame::Character>(world->GetMaps()->data()[m]->GetRival()) != nullptr;
                EXPECT_GT(rivals, 0);
                RegisterWorldDumpSection(world);
                std::ofstream(PlayDumpPath(static_cast<long>(::getppid()), run)) << kvauto::DumpGameState();
                kvauto::UnregisterDumpSection("world");
                for (int frame = 0; frame < 60; ++frame)
                    Step();
                // The cloud over the world, shown with the particles on: its
                // fader found the particle system beside it and the world
                // above it, and fades the particles every frame.
                kvapi::Ref<KavelEngine::GameObject> cloud =
                    KavelEngine::GameObject::Find(srt::StringNew(names::kWorldParticles));
                ASSERT_NE(cloud, nullptr);
                auto* fader = static_cast<kvgame::FogParticleFader*>(
                    cloud->GetComponent<kvgame::FogParticleFader>().object());
                ASSERT_NE(fader, nullptr);
                EXPECT_NE(fader->particleSystem, nullptr);
                EXPECT_EQ(fader->mapManager, controller->mainWorld);
                ASSERT_NE(fader->buffer, nullptr);
                EXPECT_EQ(fader->buffer->Length(), fader->particleSystem->get_maxParticles());
                Finish();
            },
            [this] { TearDown(); });
    const std::string a = ReadPlayDump(PlayDumpPath(static_cast<long>(::getpid()), 0));
    const std::string b = ReadPlayDump(PlayDumpPath(static_cast<long>(::getpid()), 1));
    EXPECT_EQ(a, b);
    // Nine maps, each with its frame's gates toward its neighbours: twelve pairs on a 3 x 3 world.
    size_t maps = 0, gates = 0;
    std::istringstream lines(a);
    for (std::string line; std::getline(lines, line);)
    {
        maps += line.rfind("map ", 0) == 0;
        std::istringstream kinds(line);
        for (std::string kind; line.rfind("map ", 0) != 0 && kinds >> kind;)
            gates += kind == "7";
    }
    EXPECT_EQ(maps, 9u) << a;
    EXPECT_EQ(gates, 24u) << a;
    for (int run = 0; run < 2; ++run)
        std::remove(PlayDumpPath(static_cast<long>(::getpid()), run).c_str());
}

// Event-script lines reach the input manager through the driver's entry
// points: a key delivered after frame 10 is down in frame 11 alone and held
// until its key-up, the wheel's turn is one frame's scroll delta, the
// right button is mouse button 1 at the line's point, and a finger on the
// key window is a touch from the frame after its line to its end.
TEST_F(GamePlay, EventScriptInputReachesTheInputManager)
{
    ExpectInFreshProcess(
        [this]
        {
            StartGame();
            if (::testing::Test::HasFatalFailure())
                return;
            Script("10 key-down 275\n20 key-up 275\n30 wheel 1\n40 mouse-down 1 100 50\n42 mouse-up 1 100 50\n"
                   "50 touch-began 4 30 40\n53 touch-ended 4 30 40\n");
            std::vector<int> keyDown, keyHeld, keyUp, scrolled, buttonDown, buttonHeld, touched;
            for (int f = 1; f <= 56; ++f)
            {
                Step(
                    [&](int frame)
                    {
                        InputManager& input = Input();
                        if (input.GetKeyDown(275))
                            keyDown.push_back(frame);
                        if (input.GetKey(275))
                            keyHeld.push_back(frame);
                        if (input.GetKeyUp(275))
                            keyUp.push_back(frame);
                        if (input.GetScrollDelta().y == 1.0f && input.GetScrollDelta().x == 0.0f)
                            scrolled.push_back(frame);
                        if (input.GetMouseButtonDown(1))
                        {
                            buttonDown.push_back(frame);
                            const sys::Screen& screen = sys::MainScreen();
                            EXPECT_EQ(input.GetMousePosition().x, static_cast<float>(100 * screen.scale));
                            EXPECT_EQ(input.GetMousePosition().y,
                                      static_cast<float>((screen.height - 50) * screen.scale));
                        }
                        if (input.GetMouseButton(1))
                            buttonHeld.push_back(frame);
                    });
                // A touch is published at the frame's start and moves the simulated mouse's button 0.
                if (GetTouchCount() == 1 && Input().GetMouseButton(0))
                    touched.push_back(m_Frame);
            }
            EXPECT_EQ(keyDown, std::vector<int>{11});
            std::vector<int> held;
            for (int f = 11; f <= 20; ++f)
                held.push_back(f);
            EXPECT_EQ(keyHeld, held);
            EXPECT_EQ(keyUp, std::vector<int>{21});
            EXPECT_EQ(scrolled, std::vector<int>{31});
            EXPECT_EQ(buttonDown, std::vector<int>{41});
            EXPECT_EQ(buttonHeld, (std::vector<int>{41, 42}));
            EXPECT_EQ(touched, (std::vector<int>{51, 52, 53}));
            Finish();
        },
        [this] { TearDown(); });
}

// A rule that presses the right arrow on every 10th frame and lets it go on
// the next reaches the input manager on exactly those frames; without the
// autopilot option the shell asks no rule.
TEST_F(GamePlay, AutopilotRulesActThroughInputOnTheirFrames)
{
    ExpectInFreshProcess(
        [this]
        {
            StartGame();
            if (::testing::Test::HasFatalFailure())
                return;
            int asked = 0;
            kvauto::AddAutopilotRule({"press",
                                      [&](const kvauto::AutopilotFrame& f) { return ++asked, f.frame % 10 == 0; },
                                      [](kvauto::AutopilotFrame& f) { f.host.Key(275, true); }});
            kvauto::AddAutopilotRule({"release", [](const kvauto::AutopilotFrame& f) { return f.frame % 10 == 1; },
                                      [](kvauto::AutopilotFrame& f) { f.host.Key(275, false); }});
            SetCommandLineAutopilot(-1);
            for (int f = 1; f <= 10; ++f)
                EXPECT_FALSE(RunCommandLineAutopilot(f));
            EXPECT_EQ(asked, 0);

            SetCommandLineAutopilot(2);
            std::vector<int> down;
            for (int f = 1; f <= 40; ++f)
                Step(
                    [&](int frame)
                    {
                        RunCommandLineAutopilot(frame);
                        if (Input().GetKeyDown(275))
                            down.push_back(frame);
                    });
            EXPECT_EQ(down, (std::vector<int>{10, 20, 30, 40}));
            EXPECT_EQ(asked, 40);
            SetCommandLineAutopilot(-1);
            kvauto::AutopilotRules().clear();
            Finish();
        },
        [this] { TearDown(); });
}

// The player process of an autopilot run: one rule asks for a screenshot,
// which the next presents write, and a rule tried before it ends the run
// with status 1 some frames later: its line is printed and the process
// exits 1 through the application's quit, before the frame count would end it.
TEST_F(GamePlay, AnAutopilotRuleEndsTheRunWithItsStatus)
{
    const std::string data = m_Bundle + "/Data";
    ASSERT_TRUE(MakeGameData(data));
    const std::string output = m_Root + "/player-output.txt";
    const std::string sandbox = m_Root + "/sandbox";
    // A fork of this process, which has started no thread yet: the child
    // writes into this test's folder.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(PlayAutopilotRunToItsEnd(m_Bundle, sandbox, output), ::testing::ExitedWithCode(1), "");
    GTEST_FLAG_SET(death_test_style, style);
    std::ifstream file(output);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("autopilot: the run ends at frame "), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("Run summary"), std::string::npos) << text.str();
    EXPECT_TRUE(std::filesystem::is_regular_file(sandbox + "/Documents/autopilot.png"));
}

namespace
{
// What the walking player did, by frame.
struct WalkRecord
{
    kvgame::Character* walker = nullptr;
    int frame = 0;
    std::vector<int> chosen, started, finished;
};
WalkRecord g_Walk;

// A fighter as the fight panel's close left it.
struct Placed
{
    KavelEngine::Transform* parent = nullptr;
    KavelEngine::Vector3 position{};
    int32_t layer = 0;
    bool onTile = false;
    int32_t sortingLayer = 0;
    int32_t sortingOrder = 0;
    bool facingLeft = false;
};

// The player's choice starts its step, as the world turn will.
struct WalkListener : srt::Object
{
    KV_CLASS(WalkListener);
    static void OnChosen(kvgame::MapTile*)
    {
        g_Walk.chosen.push_back(g_Walk.frame);
        g_Walk.walker->TakeStep();
    }
    static void OnStarted(kvgame::Character*) { g_Walk.started.push_back(g_Walk.frame); }
    static void OnFinished(kvgame::Character*) { g_Walk.finished.push_back(g_Walk.frame); }
    static void OnKilled(kvgame::Character*) { ++*g_Killed; }
    static inline int* g_Killed = nullptr;
    // The fighters as the panel's close left them, before the map's own
    // steps that follow an encounter move them on.
    static inline kvgame::Character* g_Fighters[2] = {nullptr, nullptr};
    static inline Placed g_Placed[2];
    static void OnPanelClosed()
    {
        for (int i = 0; i < 2; ++i)
            g_Placed[i] = {g_Fighters[i]->get_transform()->get_parent().object(),
                           g_Fighters[i]->get_transform()->get_position(), g_Fighters[i]->get_gameObject()->get_layer(),
                           g_Fighters[i]->GetTile() != nullptr &&
                               g_Fighters[i]->GetTile()->GetOccupants()->Contains(g_Fighters[i]),
                           g_Fighters[i]->GetSpriteGroup()->GetSortingLayerID(),
                           g_Fighters[i]->GetSpriteGroup()->GetSortingOrder(), g_Fighters[i]->IsFacingLeft()};
    }
};
} // namespace

void WalkListener::RegisterClass(srt::ClassBuilder<WalkListener>& c)
{
    c.method<&WalkListener::OnChosen>("OnChosen");
    c.method<&WalkListener::OnStarted>("OnStarted");
    c.method<&WalkListener::OnFinished>("OnFinished");
    c.method<&WalkListener::OnKilled>("OnKilled");
    c.method<&WalkListener::OnPanelClosed>("OnPanelClosed");
}

namespace
{
const srt::ImageRegistration kWalkTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<WalkListener>("GamePlayTest", "WalkListener"); },
};
const bool g_WalkTestImage = (srt::DeclareImage("GamePlayWalkTests.dll", kWalkTestImage, 1), true);

template <class D> D* WalkHandler(const char* method)
{
    return static_cast<D*>(srt::DelegateNew(srt::ClassOf<D>(), nullptr,
                                            srt::ClassGetMethodByName(srt::ClassOf<WalkListener>(), method, 1)));
}

// The played world's first map (a map keeps its characters under it, so the
// inactive world's namesake would stop a walker), with open tiles on the
// cells around (5, 5); null when it is missing.
kvgame::WorldMap* PlayedMapWithOpenPatch()
{
    kvgame::WorldMap* map = nullptr;
    dynamic_array<Object*> objects;
    Object::FindObjectsOfType(GameObject::kClassID, objects);
    for (Object* object : objects)
        if (auto* candidate = static_cast<GameObject*>(object);
            candidate->GetName() == std::string(names::kStartMapName) && candidate->IsActiveInHierarchy())
            if (auto* behaviour = static_cast<MonoBehaviour*>(candidate->QueryComponentExactClassID(MonoBehaviour::kClassID)))
                map = reinterpret_cast<kvgame::WorldMap*>(behaviour->GetInstance());
    if (map == nullptr)
        return nullptr;
    for (int32_t x = 4; x <= 6; ++x)
        for (int32_t y = 4; y <= 6; ++y)
        {
            auto* cell = kvapi::NewObject<KavelEngine::GameObject>();
            cell->ctor(srt::StringNew("Test Tile"));
            auto* tile = static_cast<kvgame::MapTile*>(cell->AddComponent<kvgame::MapTile>().object());
            if (tile == nullptr)
                return nullptr;
            map->PlaceTile(tile, x, y, false);
        }
    return map;
}
} // namespace

// The tool's player prefab, placed on a patch of tiles of the game scene's
// first map, takes the right arrow of the event script as its choice and
// walks there in 18 frames of 1/60 s; the tile changes at the walk's end.
TEST_F(GamePlay, ThePlayerPrefabWalksOneStepOnAMapOfTheGameScene)
{
    ASSERT_TRUE(g_WalkTestImage);
    ExpectInFreshProcess(
        [this]
        {
            LogCapture log;
            StartGame();
            if (::testing::Test::HasFatalFailure())
                return;
            LoadSceneOperation* load = LoadSceneForScripts("", names::kGameSceneIndex, false, true);
            ASSERT_NE(load, nullptr);
            StepUntil([] { return ActiveBuildIndex() == names::kGameSceneIndex; }, 60, "the game scene");
            load->Release();
            Step();
            // The scene's own player stands aside: its arrows would start the
            // world turn, which steps every character of the map again.
            kvgame::MainGameController* controller = kvgame::MainGameController::GetInstance();
            ASSERT_NE(controller, nullptr);
            controller->GetPlayerCharacter()->get_gameObject()->SetActive(false);
            kvgame::WorldMap* map = PlayedMapWithOpenPatch();
            ASSERT_NE(map, nullptr);
            kvapi::Ref<KavelEngine::Object> prefab =
                KavelEngine::Resources::Load(srt::StringNew(names::kPlayerPrefabPath));
            ASSERT_NE(prefab, nullptr);
            auto* copy = static_cast<KavelEngine::GameObject*>(KavelEngine::Object::Instantiate(prefab.object()).object());
            ASSERT_NE(copy, nullptr);
            auto* player = static_cast<kvgame::Character*>(copy->GetComponent<kvgame::PlayerCharacter>().object());
            ASSERT_NE(player, nullptr);
            Step(); // the copy wakes and starts
            g_Walk.walker = player;
            kvgame::MapTile* start = map->GetTile(5, 5);
            start->AddOccupant(player, true, true);
            auto* mover = static_cast<kvgame::PlayerMover*>(player->GetMover());
            ASSERT_NE(mover, nullptr);
            ASSERT_NE(mover->arrows, nullptr);
            mover->PlanMove(0, true);
            EXPECT_TRUE(mover->CanMove(3));
            mover->AddDestinationChosenHandler(WalkHandler<kvgame::TileChosenHandler>("OnChosen"));
            player->AddStepStartedHandler(WalkHandler<kvgame::CharacterHandler>("OnStarted"));
            player->AddStepFinishedHandler(WalkHandler<kvgame::CharacterHandler>("OnFinished"));
            const int press = m_Frame + 2;
            Script(std::to_string(press) + " key-down 275\n" + std::to_string(press + 1) + " key-up 275\n");
            for (int f = 0; f < 40 && g_Walk.finished.empty(); ++f)
            {
                Step([](int frame) { g_Walk.frame = frame; });
                if (g_Walk.finished.empty())
                {
                    EXPECT_EQ(player->GetTile(), start) << m_Frame;
                }
            }
            ASSERT_EQ(g_Walk.chosen.size(), 1u);
            EXPECT_EQ(g_Walk.started, g_Walk.chosen);
            ASSERT_EQ(g_Walk.finished.size(), 1u);
            EXPECT_EQ(g_Walk.finished[0] - g_Walk.started[0], 18);
            EXPECT_EQ(player->GetTile(), map->GetTile(6, 5));
            EXPECT_TRUE(map->GetTile(6, 5)->GetOccupants()->Contains(player));
            EXPECT_FALSE(start->GetOccupants()->Contains(player));
            ExpectNoErrorButTheStartUpReports(log);
            Finish();
        },
        [this] { TearDown(); });
}

// A monster whose turn brings it onto the player's tile opens the fight
// panel, which borrows both onto its stage; the fight runs to its end, the
// panel closes, and the player (and the monster, when it lives) stands on
// the map again as before. Four fights: as the prefabs make the fighters,
// a flee, a tie of two powerless fighters (the monster a boss, which shows
// no flee button), and a sure win that kills, takes half the loser's gold
// and its one piece of equipment.
TEST_F(GamePlay, AMonsterOnThePlayersTileIsFoughtAndBothGoBackToTheMap)
{
    ExpectInFreshProcess(
        [this]
        {
            LogCapture log;
            StartGame();
            if (::testing::Test::HasFatalFailure())
                return;
            LoadSceneOperation* load = LoadSceneForScripts("", names::kGameSceneIndex, false, true);
            ASSERT_NE(load, nullptr);
            StepUntil([] { return ActiveBuildIndex() == names::kGameSceneIndex; }, 60, "the game scene");
            load->Release();
            Step();
            kvgame::MainGameController* controller = kvgame::MainGameController::GetInstance();
            ASSERT_NE(controller, nullptr);
            kvgame::WorldMap* map = PlayedMapWithOpenPatch();
            ASSERT_NE(map, nullptr);
            kvgame::MapTile* tile = map->GetTile(5, 5);
            // The player from its prefab, as the controller's player.
            kvapi::Ref<KavelEngine::Object> playerPrefab =
                KavelEngine::Resources::Load(srt::StringNew(names::kPlayerPrefabPath));
            ASSERT_NE(playerPrefab, nullptr);
            auto* playerCopy =
                static_cast<KavelEngine::GameObject*>(KavelEngine::Object::Instantiate(playerPrefab.object()).object());
            auto* player = static_cast<kvgame::Character*>(playerCopy->GetComponent<kvgame::PlayerCharacter>().object());
            ASSERT_NE(player, nullptr);
            controller->player = player;
            kvgame::DialogManager* dialogs = controller->GetDialogManager();
            auto* panel = static_cast<kvgame::FightPanel*>(dialogs->GetDialog(kvgame::DialogId::Fight));
            ASSERT_NE(panel, nullptr);
            EXPECT_TRUE(srt::ClassIsSubclassOf(panel->klass, srt::ClassOf<kvgame::FightPanel>()));
            // The six row lists, in the panel's order.
            const std::pair<kvgame::CountWidgetList*, const char*> rows[] = {
                {panel->playerPowerRows, "Player Power Rows"},     {panel->playerAttackRows, "Player Attack Rows"},
                {panel->playerDefenseRows, "Player Defense Rows"}, {panel->opponentPowerRows, "Opponent Power Rows"},
                {panel->opponentAttackRows, "Opponent Attack Rows"},
                {panel->opponentDefenseRows, "Opponent Defense Rows"}};
            for (const auto& [list, name] : rows)
            {
                ASSERT_NE(list, nullptr) << name;
                EXPECT_EQ(srt::StringToUTF8(list->get_gameObject()->get_name()), name);
            }

            Step(); // the player wakes and starts
            player->get_transform()->SetParent(map->get_transform().object(), true);
            tile->AddOccupant(player, true, true);
            KavelEngine::Transform* playerParent = player->get_transform()->get_parent().object();
            const KavelEngine::Vector3 playerAt = player->get_transform()->get_position();
            const int32_t playerLayer = player->get_gameObject()->get_layer();
            int killed = 0;
            panel->AddOpponentKilledHandler(static_cast<kvgame::OpponentHandler*>(srt::DelegateNew(
                srt::ClassOf<kvgame::OpponentHandler>(), nullptr,
                srt::ClassGetMethodByName(srt::ClassOf<WalkListener>(), "OnKilled", 1))));
            WalkListener::g_Killed = &killed;
            panel->AddClosedHandler(static_cast<kvgame::PanelEventHandler*>(
                srt::DelegateNew(srt::ClassOf<kvgame::PanelEventHandler>(), nullptr,
                                 srt::ClassGetMethodByName(srt::ClassOf<WalkListener>(), "OnPanelClosed", 0))));

            kvapi::Ref<KavelEngine::Object> prefab =
                KavelEngine::Resources::Load(srt::StringNew(names::kCharacterPrefabPath));
            ASSERT_NE(prefab, nullptr);
            auto fight = [&](const std::function<void(kvgame::Character*)>& arrange,
                             const std::function<void()>& whileOpen = {}) -> kvgame::Character*
            {
                auto* copy =
                    static_cast<KavelEngine::GameObject*>(KavelEngine::Object::Instantiate(prefab.object()).object());
                auto* monster = static_cast<kvgame::Character*>(copy->GetComponent<kvgame::Character>().object());
                EXPECT_NE(monster, nullptr);
                if (monster == nullptr)
                    return nullptr;
                Step(); // the copy wakes and starts
                // The player back on the middle tile after the steps the last
                // encounter ended with.
                StepUntil([player] { return player->walkRoutine == nullptr; }, 60, "the player's step");
                if (player->GetTile() != tile)
                {
                    player->GetTile()->RemoveOccupant(player);
                    tile->AddOccupant(player, true, true);
                }
                monster->get_transform()->SetParent(map->get_transform().object(), true);
                tile->AddOccupant(monster, true, true);
                monster->SetMonster(true);
                arrange(monster);
                KavelEngine::Transform* monsterParent = monster->get_transform()->get_parent().object();
                const KavelEngine::Vector3 monsterAt = monster->get_transform()->get_position();

                WalkListener::g_Fighters[0] = player;
                WalkListener::g_Fighters[1] = monster;
                player->SetFacing(true);
                player->GetSpriteGroup()->SetSortingOrder(7);
                const int32_t playerSortingLayer = player->GetSpriteGroup()->GetSortingLayerID();
                monster->TakeTurn();
                // On the stage the player draws above the opponent.
                EXPECT_EQ(player->GetSpriteGroup()->GetSortingOrder(), 100);
                EXPECT_EQ(monster->GetSpriteGroup()->GetSortingOrder(), 1);
                EXPECT_TRUE(dialogs->IsOpen());
                EXPECT_EQ(dialogs->GetCurrentDialog(), panel);
                EXPECT_EQ(panel->GetOpponent(), monster);
                EXPECT_EQ(player->get_transform()->get_parent().object(), panel->stageRoot);
                EXPECT_EQ(monster->get_transform()->get_parent().object(), panel->stageRoot);
                EXPECT_EQ(player->get_gameObject()->get_layer(), 8);
                StepUntil([panel] { return panel->IsOpen() && panel->GetWalkingCount() == 0; }, 120,
                          "the panel open");
                Step(); // the intro's end: a boss must be fought
                EXPECT_EQ(panel->fleeButton->get_activeSelf(), !monster->isBoss);
                if (whileOpen)
                    whileOpen();
                else
                    panel->DefaultAction(); // the fight button
                EXPECT_FALSE(panel->IsOpen());
                StepUntil([dialogs] { return !dialogs->IsOpen(); }, 1200, "the fight's end");

                const Placed* placed = WalkListener::g_Placed;
                EXPECT_EQ(placed[0].parent, playerParent);
                EXPECT_EQ(placed[0].position.x, playerAt.x);
                EXPECT_EQ(placed[0].position.y, playerAt.y);
                EXPECT_EQ(placed[0].layer, playerLayer);
                EXPECT_EQ(placed[0].sortingLayer, playerSortingLayer);
                EXPECT_EQ(placed[0].sortingOrder, 7);
                EXPECT_TRUE(placed[0].facingLeft);
                EXPECT_TRUE(placed[0].onTile);
                EXPECT_EQ(panel->GetWalkingCount(), 0);
                if (!monster->IsOutOfYears())
                {
                    EXPECT_EQ(placed[1].parent, monsterParent);
                    EXPECT_EQ(placed[1].position.x, monsterAt.x);
                    EXPECT_EQ(placed[1].position.y, monsterAt.y);
                }
                else
                    EXPECT_EQ(placed[1].parent, panel->stageRoot);
                return monster;
            };

            // The player's defense keeps every strike at 0 damage, so the
            // player lives through every fight. The hit shakes the panel
            // about its rest pose, where it ends, and plays one of the
            // panel's five hit clips on its own source.
            player->SetDefense(1000);
            // A rigged win, as a tie strikes no hit.
            player->SetPower(10);
            panel->SetFirstFightRigged(true);
            log.clear();
            ASSERT_NE(panel->hitClips, nullptr);
            ASSERT_EQ(panel->hitClips->Length(), gamedata::kHitClipCount);
            for (int32_t i = 0; i < panel->hitClips->Length(); ++i)
            {
                KavelEngine::AudioClip* clip = (*panel->hitClips)[i];
                ASSERT_NE(kvapi::Ref<KavelEngine::AudioClip>(clip), nullptr) << "hit clip " << i;
                EXPECT_EQ(srt::StringToUTF8(clip->get_name()), gamedata::kHitClipPrefix + std::to_string(i));
            }
            ASSERT_NE(panel->cameraShake, nullptr);
            auto* source = FindComponent<AudioSource>(gamedata::kFightPanelObject);
            ASSERT_NE(source, nullptr);
            KavelEngine::Transform* shaken = panel->get_transform().object();
            const KavelEngine::Vector3 rest = shaken->get_localPosition();
            float farthest = 0.0f;
            int oneShots = 0;
            fight([](kvgame::Character*) {},
                  [&]
                  {
                      panel->DefaultAction();
                      for (int i = 0; i < 1200 && dialogs->IsOpen(); ++i)
                      {
                          Step();
                          const KavelEngine::Vector3 at = shaken->get_localPosition();
                          farthest = std::max(farthest, std::hypot(at.x - rest.x, at.y - rest.y, at.z - rest.z));
                          oneShots = std::max(oneShots, source->GetOneShotCount());
                      }
                  });
            EXPECT_GT(farthest, 0.0f) << "the hit did not shake the panel";
            const KavelEngine::Vector3 after = shaken->get_localPosition();
            EXPECT_EQ((std::array<float, 3>{after.x, after.y, after.z}), (std::array<float, 3>{rest.x, rest.y, rest.z}));
            EXPECT_GE(oneShots, 1) << "no hit clip played";
            EXPECT_TRUE(log.Contains("Music: 1"));
            EXPECT_FALSE(log.Contains("Music: 2"));

            // A flee costs a tenth of the score, rounded down.
            player->SetScore(1234);
            fight([](kvgame::Character*) {}, [panel] { panel->Flee(); });
            EXPECT_EQ(player->GetScore(), 1234 - 124);

            // Powerless fighters both roll 0: nothing changes hands.
            player->SetPower(0);
            const int32_t score = player->GetScore();
            const int32_t years = player->GetLifespan()->GetYearsLeft();
            kvgame::Character* even = fight(
                [](kvgame::Character* monster)
                {
                    monster->SetPower(0);
                    monster->isBoss = true;
                });
            ASSERT_NE(even, nullptr);
            // Only the boss's panel asked for the boss music.
            EXPECT_TRUE(log.Contains("Music: 2"));
            EXPECT_EQ(player->GetScore(), score);
            EXPECT_EQ(player->GetLifespan()->GetYearsLeft(), years);
            EXPECT_FALSE(even->IsOutOfYears());

            // A rigged first fight: the player rolls its whole power, the
            // monster below it; the strike kills, the reward is the loser's
            // power times ten and half of its 7 gold, rounded to even, is 4.
            player->SetPower(10);
            player->SetAttack(100);
            player->GetStatBonus()->goldTakenOnWin = 0.5f;
            player->GetStatBonus()->equipmentTakeChance = 1.0f;
            kvgame::Equipment* spoil = kvgame::ItemDatabase::CreateEquipment(5);
            ASSERT_NE(spoil, nullptr);
            panel->SetFirstFightRigged(true);
            const int32_t gold = player->GetGold();
            const int32_t before = player->GetScore();
            kvgame::Character* loser = fight(
                [spoil](kvgame::Character* monster)
                {
                    monster->SetPower(1);
                    monster->SetGold(7);
                    monster->SetDefense(0);
                    monster->SetSlot3(spoil); // its only piece: the one taken
                });
            ASSERT_NE(loser, nullptr);
            EXPECT_FALSE(panel->IsFirstFightRigged());
            EXPECT_TRUE(loser->IsOutOfYears());
            EXPECT_EQ(loser->GetGold(), 3);
            EXPECT_EQ(player->GetGold(), gold + 4);
            EXPECT_EQ(player->GetScore(), before + 10);
            EXPECT_EQ(loser->GetSlot3(), nullptr);
            EXPECT_TRUE(player->HasEquipment(5));
            EXPECT_GE(killed, 1);

            // The stage's walks, on an open panel that is then closed
            // instead of fought: a walk to where the walker stands ends in
            // its first step and leaves no entry; a second walk replaces the
            // first; a close stops a walk, and a second close while closing
            // changes nothing.
            fight(
                [&](kvgame::Character* monster)
                {
                    monster->SetPower(0);
                    player->SetPower(0);
                },
                [&]
                {
                    const KavelEngine::Vector3 here = player->get_transform()->get_localPosition();
                    panel->WalkFromHere(player, here.x, here.y, 8.0f);
                    EXPECT_EQ(panel->GetWalkingCount(), 0);
                    EXPECT_FALSE(panel->walks->ContainsKey(player));
                    panel->WalkFromHere(player, here.x + 1.0f, here.y, 8.0f);
                    panel->WalkFromHere(player, here.x + 2.0f, here.y, 8.0f);
                    EXPECT_EQ(panel->GetWalkingCount(), 1);
                    StepUntil([panel] { return panel->GetWalkingCount() == 0; }, 120, "the second walk");
                    EXPECT_FALSE(panel->walks->ContainsKey(player));
                    EXPECT_NEAR(player->get_transform()->get_localPosition().x, here.x + 2.0f, 1e-4);
                    panel->WalkFromHere(player, here.x - 40.0f, here.y, 1.0f);
                    Step();
                    EXPECT_EQ(panel->GetWalkingCount(), 1);
                    // Every close shows the player whole again.
                    kvgame::SpriteGroup* looks = player->GetSpriteGroup();
                    ASSERT_NE(looks, nullptr);
                    looks->SetAlpha(0.5f);
                    dialogs->CloseCurrent();
                    EXPECT_EQ(looks->GetAlpha(), 1.0f);
                    KavelEngine::Coroutine* closing = panel->closeRoutine;
                    EXPECT_NE(closing, nullptr);
                    looks->SetAlpha(0.5f);
                    dialogs->CloseCurrent();
                    EXPECT_EQ(panel->closeRoutine, closing);
                    EXPECT_EQ(looks->GetAlpha(), 1.0f);
                });
            EXPECT_EQ(panel->walks->get_Count(), 0);
            EXPECT_EQ(panel->closeRoutine, nullptr);
            SettleBeforeTheQuit();
            ExpectNoErrorButTheStartUpReports(log);
            Finish();
        },
        [this] { TearDown(); });
}

// Up to the player's first turn the game scene reports no script error:
// the engine takes a script method named as a frame message for that
// message, so a game class must not show one of another form (the
// generated maps' lairs among them).
TEST_F(GamePlay, TheGameSceneReportsNoScriptError)
{
    ExpectInFreshProcess(
        [this]
        {
            LogCapture log;
            kvgame::MainGameController* game = EnterGameScene();
            ASSERT_NE(game, nullptr);
            ASSERT_NE(game->GetWorldMapManager(), nullptr);
            srt::Array<kvgame::WorldMap*>* maps = game->GetWorldMapManager()->GetMaps();
            ASSERT_NE(maps, nullptr);
            int lairs = 0;
            for (intptr_t i = 0; i < maps->Length(); ++i)
                if (kvapi::Ref<kvgame::WorldMap> map = (*maps)[i])
                    lairs += map->GetTilesOfKind(29)->get_Count();
            EXPECT_GT(lairs, 0) << "no lair to look at";
            for (const LogCapture::Line& line : log.lines())
                if (line.text.find("Script error") != std::string::npos)
                    ADD_FAILURE() << line.text;
            Finish();
        },
        [this] { TearDown(); });
}

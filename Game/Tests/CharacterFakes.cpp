/*
 * Supplies the fake engine calls, the item and look prototypes, and the map and character builders
 * that the character tests stand on. The fakes are registered by name once per process and work on
 * the globals g_Characters and g_Engine: a test puts input there, runs game code and reads the
 * record back. StartCharacterGame runs the whole start, from the feedback fakes through the
 * prototypes to a published controller. Tests then build a TestWorld, add characters with
 * NewCharacter and may call Listen to log their events in g_CharacterEvents.
 */
#include "Platform/ScriptRuntime/Runtime.h"
#include "Game/Tests/CharacterFakes.h"

#include <deque>

#include "Game/Characters/AppearanceLibrary.h"
#include "Game/Core/SceneNames.h"
#include "Game/Characters/Equipment.h"
#include "Game/Items/ItemIds.h"
#include "Game/Ui/BoundView.h"
#include "Game/Items/ItemPickup.h"
#include "Game/Localization/LanguageSource.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Localization/LocalizationRegistration.h"
#include "ScriptAPI/Animation/Animation.h"
#include "ScriptAPI/Core/Binding.h"

#include <gtest/gtest.h>

#include <cstring>

#include <unistd.h>

// Used only as a pointer type in the scale fakes, whose bodies read and write it as
// KavelEngine::Vector3; the two must therefore have the same layout.
struct Vector3f;

namespace game_test
{
CharacterEngine g_Characters;

namespace
{
using kvapi::FromBinding;

std::string CharacterFakeText(ScriptingObject* text)
{
    return srt::StringToUTF8(FromBinding<srt::String>(text));
}
bool CharacterFakeInitialized(ScriptingObject*)
{
    return g_Characters.animatorInitialized;
}
// A name that was never set answers false, and operator[] adds it to the map, so the map's size is
// no count of the values set.
bool CharacterFakeGetBool(ScriptingObject*, ScriptingObject* name)
{
    return g_Characters.animatorBools[CharacterFakeText(name)];
}
// Keeps the latest value for CharacterFakeGetBool and also a log line, so that tests can check the
// order of calls: setting walking to true logs "bool walking=1".
void CharacterFakeSetBool(ScriptingObject*, ScriptingObject* name, bool value)
{
    g_Characters.animatorBools[CharacterFakeText(name)] = value;
    g_Characters.animatorCalls.push_back("bool " + CharacterFakeText(name) + "=" + (value ? "1" : "0"));
}
void CharacterFakeTrigger(ScriptingObject*, ScriptingObject* name)
{
    g_Characters.animatorCalls.push_back("trigger " + CharacterFakeText(name));
}
// The state record with only its length (word 4) set.
kvapi::AnimatorStateInfoRecord CharacterFakeStateLength(ScriptingObject*, int32_t)
{
    kvapi::AnimatorStateInfoRecord record{};
    // Copied as raw bytes so that the float keeps its bit pattern; an assignment could convert it
    // to the word's own type.
    std::memcpy(&record[4], &g_Characters.stateLength, sizeof(float));
    return record;
}
void CharacterFakeSetTime(ScriptingObject*, double seconds)
{
    g_Characters.directorTimes.push_back(seconds);
}
void CharacterFakeStop(ScriptingObject*)
{
    ++g_Characters.directorStops;
}
// A transform with no stored scale reports (1, 1, 1), and unlike the animator's bools the lookup
// adds no entry.
void CharacterFakeGetScale(ScriptingObject* transform, Vector3f* value)
{
    const auto found = g_Characters.localScales.find(transform);
    *reinterpret_cast<KavelEngine::Vector3*>(value) =
        found != g_Characters.localScales.end() ? found->second : KavelEngine::Vector3{1.0f, 1.0f, 1.0f};
}
void CharacterFakeSetScale(ScriptingObject* transform, const Vector3f* value)
{
    g_Characters.localScales[transform] = *reinterpret_cast<const KavelEngine::Vector3*>(value);
}
bool CharacterFakeActiveSelf(ScriptingObject* gameObject)
{
    const auto found = g_Engine.active.find(gameObject);
    return found == g_Engine.active.end() || found->second;
}
// Nothing here releases a key after a frame: it stays down for each further update until the test
// changes keysDown.
bool CharacterFakeKeyDown(int32_t key)
{
    return g_Characters.keysDown.count(key) != 0;
}
bool CharacterFakeButtonDown(ScriptingObject* name)
{
    return g_Characters.buttonsDown.count(CharacterFakeText(name)) != 0;
}
void CharacterFakeSetEnabled(ScriptingObject* behaviour, bool value)
{
    g_Characters.enabled[behaviour] = value;
}
// Goes into g_Engine.names, the table that also holds the names of the prototypes and test
// sprites, so renamed and prepared objects are looked up alike.
void CharacterFakeSetName(ScriptingObject* object, ScriptingObject* name)
{
    g_Engine.names[object] = CharacterFakeText(name);
}

// A live engine object of the asked class, as the engine makes assets.
ScriptingObject* CharacterFakeCreateInstance(ScriptingObject* type)
{
    // The objects made here all point at this one native and so share its fields. It is static
    // because they keep its raw address.
    static scriptapi_test::FakeNativeObject native{0, -31};
    // The type object carries its class pointer as an integer. No constructor is called on the new
    // object here; only its native pointer is filled in.
    const auto* klass = reinterpret_cast<const srt::Class*>(FromBinding<srt::SystemType>(type)->_impl.value);
    auto* object = static_cast<KavelEngine::Object*>(srt::ObjectNew(klass));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(&native);
    return kvapi::ToBinding(object);
}

// Calls are bound by these strings, so each must spell the member that is really called, including
// its String, Int or INTERNAL_ form.
void RegisterCharacterFakes()
{
    srt::RegisterInternalCall("KavelEngine.ScriptableObject::CreateInstanceFromType", &CharacterFakeCreateInstance);
    srt::RegisterInternalCall("KavelEngine.Animator::get_isInitialized", &CharacterFakeInitialized);
    srt::RegisterInternalCall("KavelEngine.Animator::GetBoolString", &CharacterFakeGetBool);
    srt::RegisterInternalCall("KavelEngine.Animator::SetBoolString", &CharacterFakeSetBool);
    srt::RegisterInternalCall("KavelEngine.Animator::SetTriggerString", &CharacterFakeTrigger);
    srt::RegisterInternalCall("KavelEngine.Animator::GetCurrentAnimatorStateInfo", &CharacterFakeStateLength);
    srt::RegisterInternalCall("KavelEngine.Experimental.Director.DirectorPlayer::SetTime", &CharacterFakeSetTime);
    srt::RegisterInternalCall("KavelEngine.Experimental.Director.DirectorPlayer::Stop", &CharacterFakeStop);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_localScale", &CharacterFakeGetScale);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_localScale", &CharacterFakeSetScale);
    srt::RegisterInternalCall("KavelEngine.GameObject::get_activeSelf", &CharacterFakeActiveSelf);
    srt::RegisterInternalCall("KavelEngine.Input::GetKeyDownInt", &CharacterFakeKeyDown);
    srt::RegisterInternalCall("KavelEngine.Input::GetButtonDown", &CharacterFakeButtonDown);
    srt::RegisterInternalCall("KavelEngine.Behaviour::set_enabled", &CharacterFakeSetEnabled);
    srt::RegisterInternalCall("KavelEngine.Object::set_name", &CharacterFakeSetName);
}
} // namespace

// An empty list stops after the reset, with no source added and no language chosen. Otherwise the
// one language is added before the terms, and each text goes into slot 0, the place of that
// language.
void UseTerms(const std::vector<std::pair<std::string, std::string>>& terms)
{
    kvgame::ResetLocalizationState();
    if (terms.empty())
        return;
    auto* source = NewGameObject<kvgame::LanguageSource>();
    source->AddLanguage(srt::StringNew("English"), srt::StringNew("en"));
    for (const auto& [key, text] : terms)
        source->AddTerm(srt::StringNew(key.c_str()))->texts->data()[0] = srt::StringNew(text.c_str());
    kvgame::LocalizationCore::AddSource(source);
    // Chosen as the language, without refreshing localized objects the tests do not have.
    kvgame::LocalizationCore::s_CurrentLanguage = srt::StringNew("English");
    kvgame::LocalizationCore::s_CurrentLanguageCode = srt::StringNew("en");
}

bool StartCharacterTestEngine()
{
    if (!StartFeedbackTestEngine())
        return false;
    // The static initializer registers the fakes on the first successful start only, while the
    // lines below run on every start and give each test default records. Installing the prototypes
    // again also undoes what an earlier test's `adjust` did to the list.
    static const bool registered = (RegisterCharacterFakes(), true);
    g_Characters = CharacterEngine{};
    InstallItemPrototypes();
    (void)InstallTestLooks();
    return registered;
}

void InstallItemPrototypes(const std::function<void(std::vector<kvgame::Item*>&)>& adjust)
{
    std::vector<kvgame::Item*> items;
    for (int32_t kind = 1; kind <= 6; ++kind)
    {
        auto* loot = NewAlive<kvgame::Loot>();
        loot->id = kind;
        g_Engine.names[loot] = "Loot" + std::to_string(kind);
        items.push_back(loot);
    }
    for (int32_t id = 0; id < kvgame::kEquipmentIdCount; ++id)
    {
        auto* piece = NewAlive<kvgame::Equipment>();
        // The category is id % 4 with remainder 2 folded into 0, and the level is id / 4, wrapped
        // at 4. Id 6 has remainder 2, so it gets category 0 and level 1; id 21 gets category 1 and
        // level 5 % 4 = 1.
        piece->category = id % 4 == 2 ? 0 : id % 4;
        piece->level = (id / 4) % 4;
        g_Engine.names[piece] = std::string(kvgame::EquipmentIdName(id));
        items.push_back(piece);
    }
    for (int32_t type = 1; type <= 4; ++type)
    {
        auto* pack = NewAlive<kvgame::LootPack>();
        g_Engine.names[pack] = std::string(kvgame::LootPackTypeName(type));
        items.push_back(pack);
    }
    // Runs before the array is sized and the handles are taken, so prototypes that a test adds or
    // removes are accounted for in both.
    if (adjust)
        adjust(items);
    auto* all = srt::Array<kvapi::Ref<KavelEngine::Object>>::New(static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        all->data()[i] = items[i];
    g_Engine.resourceSets[kvgame::ItemDatabase::kItemsFolder] = all;
    auto* pickupPrefab = NewAlive<KavelEngine::GameObject>();
    auto* pickup = NewAlive<kvgame::ItemPickup>();
    // A component lookup on the prefab is answered from this table, which is how the pickup is
    // found on it.
    g_Engine.componentOf[pickupPrefab] = pickup;
    g_Engine.resources[kvgame::ItemDatabase::kPickupPrefabPath] = pickupPrefab;
    // The fake engine's tables are not seen by the collector: the installed
    // resources are held until the next install.
    static std::vector<uint32_t> held;
    // The previous install's handles are released here; without this each start would keep one
    // more full set of prototypes alive.
    for (uint32_t handle : held)
        srt::GCHandleFree(handle);
    held = {srt::GCHandleNew(all), srt::GCHandleNew(pickupPrefab), srt::GCHandleNew(pickup)};
    for (kvgame::Item* item : items)
        held.push_back(srt::GCHandleNew(item));
    // Comes last, so that the database finds the new list and prefab in place when it loads again.
    kvgame::ItemDatabase::ResetForTests();
}
} // namespace game_test

#include "Game/Views/PropertyChanged.h"
#include "Game/Views/SpriteGroup.h"
#include "ScriptAPI/Core/NewObject.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace game_test
{
// StartCharacterGame empties this log, but StartCharacterTestEngine does not, so a test that
// starts only the latter has to clear it itself before counting.
std::vector<std::string> g_CharacterEvents;

namespace
{
// The handlers are static because CharacterListenerOf creates its delegates with a null target.
// None of them records which character raised the event.
struct CharacterListener : srt::Object
{
    KV_CLASS(CharacterListener);
    static void OnStarted(kvgame::Character*) { g_CharacterEvents.push_back("started"); }
    static void OnFinished(kvgame::Character*) { g_CharacterEvents.push_back("finished"); }
    static void OnDied(kvgame::Character*) { g_CharacterEvents.push_back("died"); }
    static void OnTurn(srt::Object*) { g_CharacterEvents.push_back("turn"); }
    static void OnLoot(kvgame::Loot*) { g_CharacterEvents.push_back("loot"); }
    // A boxed int32_t or Gender is logged as a number, so Power with 21 gives "Power=21". A null
    // value or one of another class leaves the bare name.
    static void OnProperty(srt::String* name, srt::Object* value)
    {
        std::string text = srt::StringToUTF8(name);
        // The class is compared before unboxing because the unboxed bytes are read as an int32_t,
        // which would be wrong for a string or a float.
        if (value != nullptr && (value->klass == srt::ClassOf<int32_t>() || value->klass == srt::ClassOf<kvgame::Gender>()))
            text += "=" + std::to_string(*static_cast<int32_t*>(srt::ObjectUnbox(value)));
        g_CharacterEvents.push_back(text);
    }
};
} // namespace
} // namespace game_test

// These strings are the names that Listen passes to CharacterListenerOf; a method renamed in one
// place must be renamed in the other.
void game_test::CharacterListener::RegisterClass(srt::ClassBuilder<CharacterListener>& c)
{
    c.method<&CharacterListener::OnStarted>("OnStarted");
    c.method<&CharacterListener::OnFinished>("OnFinished");
    c.method<&CharacterListener::OnDied>("OnDied");
    c.method<&CharacterListener::OnTurn>("OnTurn");
    c.method<&CharacterListener::OnLoot>("OnLoot");
    c.method<&CharacterListener::OnProperty>("OnProperty");
}
// The C++ base class alone tells the runtime nothing; extends is what makes a RecordingTile a
// MapTile in its type checks.
void game_test::RecordingTile::RegisterClass(srt::ClassBuilder<RecordingTile>& c)
{
    c.extends<kvgame::MapTile>();
}
void game_test::TestGate::RegisterClass(srt::ClassBuilder<TestGate>& c)
{
    c.extends<kvgame::GateTile>();
}
// The two methods are registered under the base class's names, so a reveal called on the map as a
// WorldMap reaches the counters. They do not call the base versions, so no tile is revealed by
// them.
void game_test::RecordingMap::RegisterClass(srt::ClassBuilder<RecordingMap>& c)
{
    c.extends<kvgame::WorldMap>();
    c.field<&RecordingMap::locationReveals>("locationReveals");
    c.field<&RecordingMap::tileReveals>("tileReveals");
    c.virtual_method<&RecordingMap::RevealLocations_impl>("RevealLocations");
    c.virtual_method<&RecordingMap::RevealTile_impl>("RevealTile");
}

namespace game_test
{
namespace
{
const srt::ImageRegistration kCharacterTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<CharacterListener>("GameTest", "CharacterListener");
        image.add<RecordingTile>("GameTest", "RecordingTile");
        image.add<TestGate>("GameTest", "TestGate");
        image.add<RecordingMap>("GameTest", "RecordingMap");
        // The list type that RecordingTile::Dropped creates.
        image.add_generic<srt::List<kvgame::Item*>>();
    },
};
// Runs during static initialization, before a test body can ask for one of these classes. The 1 is
// the length of the array above.
const bool g_CharacterTestImage = (srt::DeclareImage("CharacterTests.dll", kCharacterTestImage, 1), true);

// The method is looked up by name and parameter count, so argCount must match the listener's
// method: 1 for OnLoot, 2 for OnProperty. The cast is unchecked, and D has to be a delegate type
// with the same parameters.
template <class D> D* CharacterListenerOf(const char* method, int argCount)
{
    return static_cast<D*>(srt::DelegateNew(srt::ClassOf<D>(), nullptr,
                                            srt::ClassGetMethodByName(srt::ClassOf<CharacterListener>(), method,
                                                                      argCount)));
}
// One file per test process: test programs of other checkouts run beside it.
std::string CharacterTempFile()
{
    // The path is the same for each call within a process, so Written and ReadFrom must not be
    // nested inside each other's callbacks.
    return ::testing::TempDir() + "character-record-" + std::to_string(::getpid()) + ".bin";
}
} // namespace

// Builds a new list on each call, in the order of the pickups; later changes to the tile do not
// show in a list already returned.
srt::List<kvgame::Item*>* RecordingTile::Dropped()
{
    auto* items = kvapi::NewObject<srt::List<kvgame::Item*>>();
    srt::List<kvgame::ItemPickup*>* here = GetPickups();
    for (int32_t i = 0; i < here->get_Count(); ++i)
        items->Add(here->get_Item(i)->GetItem());
    return items;
}

KavelEngine::Transform* TestWorld::Place(const void* object, KavelEngine::Vector3 position)
{
    // A deque does not move its elements when it grows at the end, so transforms made earlier keep
    // pointing at valid places. Placing an object again gives it a new transform and leaves the
    // old place unused.
    places.emplace_back();
    places.back().position = position;
    KavelEngine::Transform* transform = NewTransform(places.back());
    g_Engine.transforms[object] = transform;
    return transform;
}

void TestWorld::Build(int32_t width, int32_t height, int32_t kind, RecordingMap* into)
{
    (void)g_CharacterTestImage;
    map = into != nullptr ? into : NewGameObject<RecordingMap>();
    map->width = width;
    map->height = height;
    map->level = 1;
    // The array is flat and stored column by column: Put writes cell (x, y) at x * height + y, so
    // on a 3 x 3 map cell (2, 1) is element 7. Size, array and the map's own place are set before
    // the loop because Put reads the height and asks the map for world positions.
    map->tiles = srt::Array<kvgame::MapTile*>::New(static_cast<intptr_t>(width) * height);
    Place(map, KavelEngine::Vector3{0.0f, 0.0f, 0.0f});
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y)
            (void)Put<RecordingTile>(x, y, kind);
}

// The cast is unchecked, so the RecordingTile members may be used only on cells that still hold
// one, not on a cell where Put has placed a TestGate.
RecordingTile* TestWorld::Tile(int32_t x, int32_t y)
{
    return static_cast<RecordingTile*>(map->GetTile(x, y));
}

void SetUpCharacter(kvgame::Character* character, kvgame::CharacterMover* mover, TestWorld& world,
                    kvgame::MapTile* tile, int32_t years)
{
    character->equipment = srt::Array<kvgame::Equipment*>::New(4);
    auto* lifespan = NewGameObject<kvgame::Lifespan>();
    lifespan->birthYear = kvgame::Lifespan::CurrentYear();
    lifespan->totalYears = years;
    lifespan->maxTotalYears = years;
    character->lifespan = lifespan;
    character->appearance = NewTestAppearance();
    character->spriteGroup = NewGameObject<kvgame::SpriteGroup>();
    character->spriteGroup->color = KavelEngine::Color{1.0f, 1.0f, 1.0f, 1.0f};
    // Runs once the four empty slots are in place, so the bonuses start as those of a character
    // wearing nothing.
    character->RecalculateBonuses();
    // A grower's stage ages, as its wake-up makes them.
    if (auto* grower = srt::ObjectIsInstanceOf(character, srt::ClassOf<kvgame::GrowingCharacter>())
                           ? static_cast<kvgame::GrowingCharacter*>(character)
                           : nullptr;
        grower != nullptr && grower->stageAges == nullptr)
        grower->stageAges = srt::Array<int32_t>::New(4);
    // The link goes both ways: the mover acts on its character, and the character hands out the
    // mover.
    mover->character = character;
    character->mover = mover;
    world.Place(character, tile != nullptr ? tile->get_transform()->get_position() : KavelEngine::Vector3{});
    // The map's roster starts its characters; the tests start theirs themselves.
    if (tile != nullptr)
    {
        // The flag is raised only around AddOccupant and then dropped again, so the tile already
        // lists the character while its start is still open for the test to run.
        character->initialized = true;
        tile->AddOccupant(character, true, true);
        character->initialized = false;
    }
}

kvgame::CharacterAppearance* NewTestAppearance(int32_t parts)
{
    // Shared by all calls and never emptied, since the renderers keep referring to their parts;
    // growing the deque leaves those in place.
    static std::deque<FakeSpritePart> s_Parts;
    auto* looks = NewGameObject<kvgame::CharacterAppearance>();
    looks->renderers = kvgame::CharacterAppearance::RendererArray::New(parts);
    for (int32_t i = 0; i < parts; ++i)
    {
        s_Parts.emplace_back();
        looks->renderers->data()[i] = NewSpriteRenderer(s_Parts.back());
    }
    return looks;
}

KavelEngine::Sprite* NewNamedSprite(const std::string& name)
{
    static std::deque<scriptapi_test::FakeNativeObject> s_Natives;
    // The id is taken from the count before the push, so the first sprite gets 5000 and the second
    // 5001.
    s_Natives.push_back({0, static_cast<int32_t>(5000 + s_Natives.size())});
    auto* sprite = scriptapi_test::NewWrapper<KavelEngine::Sprite>(&s_Natives.back());
    g_Engine.names[sprite] = name;
    return sprite;
}

kvgame::AppearanceSpriteSet* InstallTestLooks()
{
    namespace names = kvgame::names;
    // The library is emptied before the resources change, so that it does not go on using prefabs
    // from an earlier install.
    kvgame::AppearanceLibrary::Reset();
    // Made as the engine loads it; the set runs no constructor of its own.
    auto* set = NewAlive<kvgame::AppearanceSpriteSet>();
    g_Engine.resources[names::kAppearanceSpriteSetPath] = set;
    for (const char* path : {names::kCharacterPrefabPath, names::kKindCharacterPrefabPath,
                             names::kPoweredCharacterPrefabPath, names::kFixedCharacterPrefabPath,
                             names::kKindSevenPrefabPath})
    {
        // Unlike the characters of SetUpCharacter, these get no mover, sprite group or place on a
        // map: they are prefabs to be looked up, not characters in play.
        auto* character = NewGameObject<kvgame::Character>();
        character->equipment = srt::Array<kvgame::Equipment*>::New(4);
        character->lifespan = NewGameObject<kvgame::Lifespan>();
        character->appearance = NewTestAppearance();
        character->RecalculateBonuses();
        auto* prefab = NewAlive<KavelEngine::GameObject>();
        // Both parts are listed, so a component search on the prefab can find the lifespan as well
        // as the character.
        g_Engine.components[prefab] = {character, character->lifespan};
        g_Engine.resources[path] = prefab;
    }
    return set;
}

kvgame::MainGameController* StartCharacterGame(int32_t year)
{
    if (!StartCharacterTestEngine())
        return nullptr;
    g_CharacterEvents.clear();
    auto* controller = NewGameObject<kvgame::MainGameController>();
    // This static pointer stays set when the test ends; a fixture that must not leak the
    // controller into later tests clears it in TearDown.
    kvgame::MainGameController::s_Instance = controller;
    controller->year = year;
    return controller;
}

// Events of all characters listened to go into the one log, so a test that needs to tell two
// characters apart should listen to only one.
void Listen(kvgame::Character* character)
{
    character->AddStepStartedHandler(CharacterListenerOf<kvgame::CharacterHandler>("OnStarted", 1));
    character->AddStepFinishedHandler(CharacterListenerOf<kvgame::CharacterHandler>("OnFinished", 1));
    character->AddDiedHandler(CharacterListenerOf<kvgame::CharacterHandler>("OnDied", 1));
    character->AddTurnEndedHandler(CharacterListenerOf<kvgame::TurnEndedHandler>("OnTurn", 1));
    character->AddLootReceivedHandler(CharacterListenerOf<kvgame::LootReceivedHandler>("OnLoot", 1));
    character->AddPropertyChangedHandler(CharacterListenerOf<kvgame::PropertyChangedHandler>("OnProperty", 2));
}

// Created by the database from the installed prototypes, so the character engine must have been
// started first.
kvgame::Equipment* NewEquipment(int32_t id)
{
    return static_cast<kvgame::Equipment*>(kvgame::ItemDatabase::CreateEquipment(id));
}

kvgame::Loot* NewLoot(int32_t kind, int32_t amount)
{
    return kvgame::ItemDatabase::CreateLoot(kind, amount);
}

std::vector<uint8_t> Written(const std::function<void(srt::BinaryWriter*)>& save)
{
    const std::string path = CharacterTempFile();
    auto* stream = kvapi::NewObject<srt::FileStream>();
    stream->ctor(srt::StringNew(path.c_str()), srt::FileMode::Create);
    auto* writer = kvapi::NewObject<srt::BinaryWriter>();
    writer->ctor(stream);
    save(writer);
    // Closed before the file is read back, because until then written bytes may still sit in the
    // stream's buffer.
    stream->Close();
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
    std::remove(path.c_str());
    return bytes;
}

void ReadFrom(const std::vector<uint8_t>& bytes, const std::function<void(srt::BinaryReader*)>& load)
{
    const std::string path = CharacterTempFile();
    {
        // The inner scope ends the ofstream's life, which flushes and closes the file before the
        // runtime's stream opens the same path.
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto* stream = kvapi::NewObject<srt::FileStream>();
    stream->ctor(srt::StringNew(path.c_str()), srt::FileMode::Open);
    auto* reader = kvapi::NewObject<srt::BinaryReader>();
    reader->ctor(stream);
    // A load may throw, and a test may expect it to; the stream is closed and the file removed
    // before the same exception travels on.
    try
    {
        load(reader);
    }
    catch (...)
    {
        stream->Close();
        std::remove(path.c_str());
        throw;
    }
    stream->Close();
    std::remove(path.c_str());
}
} // namespace game_test

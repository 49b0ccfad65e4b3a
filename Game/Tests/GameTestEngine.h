#pragma once

// The engine side that the game's tests stand on: recording fakes registered
// under the scripting names of the engine members the game calls. An engine
// member is bound once per process, so every test file of the game shares
// these fakes instead of registering its own under the same name.
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kvgame
{
struct TurnEndedHandler;
struct WorldMap;
struct MapTile;
} // namespace kvgame

namespace game_test
{
// A turn taker of the tests: stands in for characters and tiles. It records
// its starts and ends its turn inside the start call unless told to hold it.
struct TestActor : KavelEngine::MonoBehaviour
{
    KV_CLASS(TestActor);
    kvgame::TurnEndedHandler* turnEnded;
    int32_t id;
    bool canAct;
    bool holdTurn;

    void AddTurnEndedHandler(kvgame::TurnEndedHandler* handler);
    void RemoveTurnEndedHandler(kvgame::TurnEndedHandler* handler);
    bool CanAct() { return canAct; }
    void StartTurn();
    // Ends a held turn.
    void EndTurn();
};
TestActor* NewTestActor(int32_t id);

// Script methods that record what the game raises, as listeners.
struct TestListener : srt::Object
{
    KV_CLASS(TestListener);
    static void OnMapStarted(kvgame::WorldMap* map);
    static void OnYearChanged(int32_t year);
    static void OnOpenChanged(bool open);
    static void OnTilePlaced(kvgame::MapTile* tile);
};
// A delegate of class D on the listener's static method `name`.
srt::Delegate* NewListener(const srt::Class* delegateClass, const char* name);

struct FakeTransform
{
    KavelEngine::Vector3 localPosition;
    KavelEngine::Vector3 position;
};

struct FakeEngine
{
    // Component -> its transform; others get `transform`.
    std::map<const void*, KavelEngine::Transform*> transforms;
    KavelEngine::Transform* transform = nullptr;
    FakeTransform defaultTransform;
    float time = 0.0f;
    float deltaTime = 0.0f;
    int transformCalls = 0;
    std::vector<std::pair<int, std::string>> logs; // (log type, text)
    std::vector<const void*> destroyed;            // wrappers, in order
    std::vector<const void*> keptAcrossLoads;
    std::map<const void*, int32_t> hideFlags; // objects' set_hideFlags
    std::map<std::string, int> intPrefs;
    std::map<std::string, float> floatPrefs;
    bool isEditor = false;
    int platform = 1; // a desktop player
    bool isDebugBuild = false;
    // A test's own answer to a component's game object; by default the
    // component itself stands in for it, so what is destroyed is its wrapper.
    ScriptingObject* (*gameObjectOf)(ScriptingObject* component) = nullptr;

    // What a search of the children answers, and whether it asked for inactive ones.
    srt::ArrayBase* children = nullptr;
    bool childrenIncludedInactive = false;
    std::map<const void*, bool> active; // game objects' SetActive
    // Objects' components (one each) and transforms' parents.
    std::map<const void*, srt::Object*> componentOf;
    std::map<const void*, KavelEngine::Transform*> parents;
    bool keptWorldPose = false; // of the last SetParent
    // Random.Range(int, int): the draws to give, in order (then min), and
    // the ranges asked for.
    std::vector<int32_t> draws;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    // Resources: what a load answers, and the loads made.
    std::map<std::string, srt::Object*> resources;
    std::map<std::string, srt::ArrayBase*> resourceSets;
    std::vector<std::string> loads;
    std::map<const void*, std::string> names;           // objects' names; others are "actor"
    std::vector<std::pair<std::string, float>> invokes; // MonoBehaviour.Invoke
    KavelEngine::Object* mainCamera = nullptr;          // Camera.main
    std::vector<KavelEngine::Object*> cameras;          // Camera.allCameras; empty: the main camera alone
    std::map<std::string, KavelEngine::Object*> found;  // GameObject.Find; others are none
    std::vector<srt::Object*> sceneObjects;             // what Object.FindObjectsOfType searches
    // Behaviour.isActiveAndEnabled: true for these only. One set serves every
    // test's fake, since the runtime keeps the first fake a call resolves to.
    std::set<const void*> activeBehaviours;
    std::vector<float> orthographicSizes;               // what was set on it
    // Instantiate: each clone is a new live game object; the sprites set on
    // sprite renderers; the game objects made by script code.
    std::vector<const void*> clones;
    std::vector<srt::Object*> spritesSet;
    // Sprite renderers' sprites and enabled flags as set; an unset renderer
    // holds no sprite and is enabled.
    std::map<const void*, srt::Object*> rendererSprites;
    std::map<const void*, bool> rendererEnabled;
    std::vector<const void*> createdGameObjects;
    int32_t activeBuildIndex = 1;
    std::vector<std::pair<int32_t, bool>> sceneLoads; // (build index, additive)
    bool sceneLoadDone = false;                       // of the last load's operation
    std::vector<std::string> openedUrls;              // Application.OpenURL
    std::vector<int32_t> actorStarts;                 // test actor ids, in start order
    std::vector<kvgame::WorldMap*> startedMaps;
    std::vector<int32_t> years;
    std::vector<bool> openChanges;
    std::vector<kvgame::MapTile*> placedTiles;
    // Objects with several components: a game object's components, found by
    // class; a clone of such an object gets copies, owned by the clone.
    std::map<const void*, std::vector<srt::Object*>> components;
    std::map<const void*, ScriptingObject*> ownerOf; // component -> its game object
    // With ownTransforms, an object without a transform of its own gets a
    // fresh one at the origin (shared by the components of one object).
    bool ownTransforms = false;
    std::deque<FakeTransform> madeTransforms;
    // Transform.Find: a transform's children by name; GetComponentInChildren:
    // what each game object's children hold (the first of the asked class).
    std::map<std::pair<const void*, std::string>, KavelEngine::Transform*> childNamed;
    std::map<const void*, std::vector<srt::Object*>> inChildren;
    // What a typed GetComponent answers when no listed component matches.
    srt::Object* (*componentFallback)(const srt::Class* klass) = nullptr;
    // Random.value: the values to give, in order (then 0.5).
    std::vector<float> values;

    // Saved games: the persistent data path (a folder of this test process
    // by default) and the real-time clock, which follows `time`.
    std::string dataPath;

    int LogsOfType(int type) const;
};
extern FakeEngine g_Engine;

// Registers the fakes (once) and starts the runtime with the game's image;
// then resets the fake engine. False when the runtime did not start.
bool StartGameTestEngine();

// A wrapper of class T as the engine makes them, on a native object that
// counts as alive.
// Held until the next engine start: the fake engine keeps its objects in
// tables the collector does not see, and a collection in the middle of a test
// would free them under it.
void KeepForTest(srt::Object* object);
template <class T> T* NewAlive()
{
    static scriptapi_test::FakeNativeObject native{0, -30};
    T* object = scriptapi_test::NewWrapper<T>(&native);
    KeepForTest(object);
    return object;
}
// A script instance of the game class T, constructed as the engine does.
template <class T> T* NewGameObject()
{
    T* object = NewAlive<T>();
    srt::Object* exception = nullptr;
    srt::ObjectRunConstructor(object, &exception);
    return exception == nullptr ? object : nullptr;
}
// A transform wrapper on a fake transform at `position`.
KavelEngine::Transform* NewTransform(FakeTransform& transform);
} // namespace game_test

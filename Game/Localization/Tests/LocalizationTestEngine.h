#pragma once

// The engine side of the localization's tests: recording fakes registered
// under the scripting names of the engine members the localization calls,
// over a small fake scene of game objects, components and transforms.
#include "Game/Localization/LanguageSource.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace l10n_test
{
// A transform's engine object: its local pose.
struct FakePose
{
    int64_t header = 0;
    int32_t instanceID = -50;
    KavelEngine::Vector3 localPosition{0, 0, 0};
    KavelEngine::Quaternion localRotation{0, 0, 0, 1};
    KavelEngine::Vector3 localScale{1, 1, 1};
};

struct FakeMessage
{
    const void* gameObject;
    std::string method;
    srt::Object* argument;
    int options;
};

struct FakeWorld
{
    std::map<const void*, std::string> names;                      // objects' names
    std::map<const void*, KavelEngine::GameObject*> gameObjectOf;  // component -> its game object
    std::map<const void*, std::vector<srt::Object*>> componentsOf; // game object -> components
    std::map<const void*, KavelEngine::Transform*> transformOf;    // game object -> transform
    std::map<const void*, KavelEngine::GameObject*> ownerOf;       // transform -> game object
    std::map<const void*, std::vector<KavelEngine::Transform*>> childrenOf;
    std::map<const void*, KavelEngine::Transform*> parentOf;
    std::map<const void*, int32_t> hideFlags;
    std::map<const void*, bool> disabled;            // behaviours switched off
    std::map<const void*, bool> inactiveInHierarchy; // game objects
    std::vector<srt::Object*> inMemory;              // every object, in the engine's order
    std::vector<srt::Object*> inScene;               // FindObjectsOfType's objects
    std::map<std::string, srt::Object*> resources;
    std::map<std::string, std::vector<srt::Object*>> resourceSets;
    std::vector<std::string> loads;
    std::map<std::string, std::string> stringPrefs;
    int setStringCalls = 0;
    int saves = 0;
    bool refusePrefs = false;
    bool isPlaying = true;
    int32_t systemLanguage = 42; // Unknown
    std::vector<const void*> destroyed;
    std::vector<const void*> keptAcrossLoads;
    std::vector<std::pair<std::string, float>> invokes;
    int cancelAllCalls = 0;
    int unloadCalls = 0;
    int findAllCalls = 0;
    std::vector<FakeMessage> messages;
    // What a message receiver writes into the pass's main translation (none when empty).
    std::string rewriteMainTranslation;
    std::vector<std::pair<const void*, const void*>> clones; // (clone, source)
    std::vector<std::string> logs;
    // The order in which localized objects were localized, as seen by fakes.
    std::vector<std::string> events;
};
extern FakeWorld g_World;

// Script methods that record what the localization raises.
struct TestLocalizeListener : srt::Object
{
    KV_CLASS(TestLocalizeListener);
    static void OnLocalized();
};
// A new handler on the listener's OnLocalized, of the localize event's class
// or another delegate class without parameters.
srt::Delegate* NewLocalizeListener(const srt::Class* delegateClass = nullptr);

// Registers the fakes (once), starts the runtime with the localization's
// image and resets the world and the localization's static state.
bool StartLocalizationTestEngine();

// An alive wrapper of engine class T.
template <class T> T* NewAlive()
{
    static scriptapi_test::FakeNativeObject native{0, -30};
    return scriptapi_test::NewWrapper<T>(&native);
}
// A game object named `name` with a transform of its own, in memory and in the scene.
KavelEngine::GameObject* NewGameObject(const std::string& name);
// A script component of class T on `owner`, constructed as the engine does.
template <class T> T* AddScript(KavelEngine::GameObject* owner);
srt::Object* AddScriptOfClass(KavelEngine::GameObject* owner, const srt::Class* klass);
template <class T> T* AddScript(KavelEngine::GameObject* owner)
{
    return static_cast<T*>(AddScriptOfClass(owner, srt::ClassOf<T>()));
}
FakePose& PoseOf(KavelEngine::GameObject* object);
void SetParent(KavelEngine::GameObject* child, KavelEngine::GameObject* parent);
// The engine object behind a wrapper goes away: it now counts as none.
void Kill(KavelEngine::Object* object);

// A source with the given languages ((name, code) pairs) and rows (key, texts).
kvgame::LanguageSource* NewSource(const std::vector<std::pair<std::string, std::string>>& languages,
                                  const std::vector<std::pair<std::string, std::vector<std::string>>>& rows,
                                  const std::string& objectName = "Source");

srt::String* Text(const std::string& utf8);
srt::String* Text16(const std::u16string& units);
std::string Utf8(srt::String* s);
std::u16string Units(srt::String* s);
} // namespace l10n_test

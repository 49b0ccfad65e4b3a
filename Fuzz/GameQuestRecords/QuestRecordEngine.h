// The few engine members the quest records' reads call, for their fuzz
// target and its seed writer: one live asset per quest type code in the
// resources, a controller whose world holds three empty maps, and the item
// records' copies, draws and dropped logs.
#pragma once

#include "Fuzz/GameSaveSlot/ItemRecordEngine.h"
#include "Game/Core/MainGameController.h"
#include "Game/Quests/HintManager.h"
#include "Game/Quests/QuestFactory.h"
#include "Game/Quests/QuestKinds.h"
#include "Game/Quests/QuestManager.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"

#include <cstring>
#include <map>
#include <string>

namespace quest_record_fuzz
{
constexpr int32_t kMapCount = 3;

// An object of the class that counts as alive, kept for the whole run.
inline srt::Object* NewLive(const srt::Class* klass)
{
    static int native = 0;
    auto* object = static_cast<KavelEngine::Object*>(srt::ObjectNew(klass));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(&native);
    srt::Object* exception = nullptr;
    srt::ObjectRunConstructor(object, &exception);
    srt::GCHandleNew(object, false);
    return object;
}
template <class T> T* NewLive()
{
    return static_cast<T*>(NewLive(srt::ClassOf<T>()));
}

inline std::map<std::string, kvgame::Quest*>& Assets()
{
    static std::map<std::string, kvgame::Quest*> assets;
    return assets;
}

inline ScriptingObject* FakeLoad(ScriptingObject* path, ScriptingObject*)
{
    const auto found = Assets().find(srt::StringToUTF8(kvapi::FromBinding<srt::String>(path)));
    return kvapi::ToBinding(found != Assets().end() ? found->second : nullptr);
}

inline ScriptingObject* FakeFind(ScriptingObject*)
{
    return nullptr;
}
inline ScriptingObject* FakeFindOfType(ScriptingObject*)
{
    return nullptr; // no toast panel in the scene
}

// The runtime started with the fakes, the assets and the world in place.
inline bool Start()
{
    static const bool started = []
    {
        if (!save_slot_fuzz::Start())
            return false;
        srt::RegisterInternalCall("KavelEngine.Resources::Load", &FakeLoad);
        srt::RegisterInternalCall("KavelEngine.Object::Internal_CloneSingle", &item_record_fuzz::FakeClone);
        srt::RegisterInternalCall("KavelEngine.GameObject::Find", &FakeFind);
        srt::RegisterInternalCall("KavelEngine.Object::FindObjectsOfType", &FakeFindOfType);
        srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_Log", &item_record_fuzz::FakeLog);
        srt::RegisterInternalCall("KavelEngine.Random::RandomRangeInt", &item_record_fuzz::FakeRandomRange);
        srt::RegisterInternalCall("KavelEngine.Debug::get_isDebugBuild", &item_record_fuzz::FakeIsDebugBuild);
        for (int32_t type = 1; type <= kvgame::QuestFactory::kLastType; ++type)
        {
            auto* asset = static_cast<kvgame::Quest*>(NewLive(kvgame::QuestFactory::QuestClass(type)));
            asset->questType = static_cast<uint8_t>(type);
            asset->rewardScore = 100 * type;
            Assets()[kvgame::QuestFactory::AssetPath(type)] = asset;
        }
        auto* world = NewLive<kvgame::WorldMapManager>();
        world->maps = srt::Array<kvgame::WorldMap*>::New(kMapCount);
        for (int32_t i = 0; i < kMapCount; ++i)
        {
            auto* map = NewLive<kvgame::WorldMap>();
            map->width = 1;
            map->height = 1;
            map->tiles = srt::Array<kvgame::MapTile*>::New(1);
            (*world->maps)[i] = map;
        }
        auto* controller = NewLive<kvgame::MainGameController>();
        controller->currentWorld = world;
        kvgame::MainGameController::s_Instance = controller;
        return true;
    }();
    return started;
}

inline kvgame::QuestManager* NewManager()
{
    auto* manager = static_cast<kvgame::QuestManager*>(srt::ObjectNew(srt::ClassOf<kvgame::QuestManager>()));
    static int native = 0;
    manager->m_NativePtr.value = reinterpret_cast<intptr_t>(&native);
    manager->Awake();
    return manager;
}
} // namespace quest_record_fuzz

// The few engine members the quest records' reads call, for their fuzz
// target and its seed writer: one live asset per quest type code in the
// resources, copies made field by field, a controller whose world holds
// three empty maps, and logs dropped.
#pragma once

#include "Fuzz/GameSaveSlot/SaveSlotFuzzSupport.h"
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

template <class T> T* NewLive()
{
    static int native = 0;
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(&native);
    srt::Object* exception = nullptr;
    srt::ObjectRunConstructor(object, &exception);
    srt::GCHandleNew(object, false); // kept for the whole run
    return object;
}

inline std::map<std::string, kvgame::Quest*>& Assets()
{
    static std::map<std::string, kvgame::Quest*> assets;
    return assets;
}

inline kvgame::Quest* NewAsset(int32_t type)
{
    switch (type)
    {
    case 1:
    case 9:
        return NewLive<kvgame::DeliverQuest>();
    case 2:
    case 3:
    case 4:
        return NewLive<kvgame::BuildQuest>();
    case 10:
        return NewLive<kvgame::ReachMapQuest>();
    case 14:
        return NewLive<kvgame::KillAllBossesQuest>();
    case 15:
        return NewLive<kvgame::KillQuest>();
    case 17:
        return NewLive<kvgame::VisitMapsQuest>();
    default:
        return kvgame::QuestFactory::IsMapBound(type) ? static_cast<kvgame::Quest*>(NewLive<kvgame::UnlockLocationsQuest>())
                                                      : NewLive<kvgame::Quest>();
    }
}

inline ScriptingObject* FakeLoad(ScriptingObject* path, ScriptingObject*)
{
    const auto found = Assets().find(srt::StringToUTF8(kvapi::FromBinding<srt::String>(path)));
    return kvapi::ToBinding(found != Assets().end() ? found->second : nullptr);
}

inline ScriptingObject* FakeClone(ScriptingObject* original)
{
    auto* source = kvapi::FromBinding<srt::Object>(original);
    const srt::Class* klass = source->klass;
    srt::Object* copy = srt::ObjectNew(klass);
    std::memcpy(reinterpret_cast<char*>(copy) + sizeof(srt::Object),
                reinterpret_cast<const char*>(source) + sizeof(srt::Object), klass->instanceSize - sizeof(srt::Object));
    return kvapi::ToBinding(copy);
}

inline ScriptingObject* FakeFind(ScriptingObject*)
{
    return nullptr;
}

inline void FakeLog(int32_t, ScriptingObject*, ScriptingObject*) {}

inline int32_t FakeRandomRange(int32_t min, int32_t)
{
    return min;
}

inline bool FakeIsDebugBuild()
{
    return false;
}

// The runtime started with the fakes, the assets and the world in place.
inline bool Start()
{
    static const bool started = []
    {
        if (!save_slot_fuzz::Start())
            return false;
        srt::RegisterInternalCall("KavelEngine.Resources::Load", &FakeLoad);
        srt::RegisterInternalCall("KavelEngine.Object::Internal_CloneSingle", &FakeClone);
        srt::RegisterInternalCall("KavelEngine.GameObject::Find", &FakeFind);
        srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_Log", &FakeLog);
        srt::RegisterInternalCall("KavelEngine.Random::RandomRangeInt", &FakeRandomRange);
        srt::RegisterInternalCall("KavelEngine.Debug::get_isDebugBuild", &FakeIsDebugBuild);
        for (int32_t type = 1; type <= kvgame::QuestFactory::kLastType; ++type)
        {
            kvgame::Quest* asset = NewAsset(type);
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

// The few engine members the item database calls, for the item record's fuzz
// target and its seed writer: the prototypes of every loot kind, equipment id
// and pack type as live assets, copies made field by field, a fixed draw for
// random ranges, and logs dropped.
#pragma once

#include "Fuzz/GameSaveSlot/SaveSlotFuzzSupport.h"
#include "Game/Characters/Equipment.h"
#include "Game/Items/ItemIds.h"
#include "Game/Tiles/Item.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Ref.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace item_record_fuzz
{
inline std::map<const void*, std::string>& Names()
{
    static std::map<const void*, std::string> names;
    return names;
}

template <class T> T* NewLiveAsset(const std::string& name)
{
    static int native = 0;
    auto* asset = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    asset->m_NativePtr.value = reinterpret_cast<intptr_t>(&native);
    Names()[kvapi::ToBinding(asset)] = name;
    return asset;
}

inline ScriptingObject* FakeGetName(ScriptingObject* object)
{
    const auto found = Names().find(object);
    return kvapi::ToBinding(srt::StringNew(found != Names().end() ? found->second.c_str() : "copy"));
}

// Made at the first load, so the returned array holds them for the collector.
inline ScriptingObject* FakeLoadAll(ScriptingObject*, ScriptingObject*)
{
    std::vector<kvgame::Item*> items;
    for (int32_t kind = 1; kind <= 6; ++kind)
    {
        auto* loot = NewLiveAsset<kvgame::Loot>(std::string(kvgame::names::kLootKindNames[kind - 1]) + "Loot");
        loot->id = kind;
        items.push_back(loot);
    }
    for (int32_t id = 0; id < kvgame::kEquipmentIdCount; ++id)
    {
        auto* piece = NewLiveAsset<kvgame::Equipment>(std::string(kvgame::EquipmentIdName(id)));
        static constexpr int32_t kCategories[] = {0, 1, 3};
        piece->category = kCategories[id % 3];
        piece->level = (id / 3) % 4;
        items.push_back(piece);
    }
    for (int32_t type = 1; type <= 4; ++type)
    {
        auto* pack = NewLiveAsset<kvgame::LootPack>(std::string(kvgame::LootPackTypeName(type)));
        pack->contents = kvapi::NewObject<srt::List<kvgame::Item*>>();
        items.push_back(pack);
    }
    auto* all = srt::Array<kvapi::Ref<KavelEngine::Object>>::New(static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        all->data()[i] = items[i];
    return kvapi::ToBinding(all);
}

inline ScriptingObject* FakeLoad(ScriptingObject*, ScriptingObject*)
{
    return nullptr; // no pickup prefab: the records make no pickups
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

inline int32_t FakeRandomRange(int32_t min, int32_t)
{
    return min;
}

inline void FakeLog(int32_t, ScriptingObject*, ScriptingObject*) {}

inline bool FakeIsDebugBuild()
{
    return false;
}

// The runtime started with the fakes in place; the prototypes load on first use.
inline bool Start()
{
    static const bool started = []
    {
        if (!save_slot_fuzz::Start())
            return false;
        srt::RegisterInternalCall("KavelEngine.Object::get_name", &FakeGetName);
        srt::RegisterInternalCall("KavelEngine.Resources::Load", &FakeLoad);
        srt::RegisterInternalCall("KavelEngine.Resources::LoadAll", &FakeLoadAll);
        srt::RegisterInternalCall("KavelEngine.Object::Internal_CloneSingle", &FakeClone);
        srt::RegisterInternalCall("KavelEngine.Random::RandomRangeInt", &FakeRandomRange);
        srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_Log", &FakeLog);
        srt::RegisterInternalCall("KavelEngine.Debug::get_isDebugBuild", &FakeIsDebugBuild);
        return true;
    }();
    return started;
}
} // namespace item_record_fuzz

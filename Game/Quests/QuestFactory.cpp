/*
 * Makes quests from numeric type codes and moves them in and out of saved games. A code selects an
 * asset path and the class that asset must have; the copy is checked, kept from unloading and, for
 * map-bound codes, given its map. SaveQuest writes the code, a map index for map quests, then the
 * quest's own fields. LoadQuest reads them in the same order and makes the quest through Create
 * before filling it. The path table, the class switch and the map-bound list must therefore agree
 * on each code.
 */
#include "Game/Quests/QuestFactory.h"

#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Quests/QuestKinds.h"
#include "Game/Util/ResourceCache.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Diagnostics/Debug.h"

#include <iterator>
#include <string>

namespace kvgame
{
// One path per code from 0 to 18, so a new code without a path stops the build instead of reading
// past the table.
static_assert(std::size(names::kQuestAssetPaths) == QuestFactory::kLastType + 1);

namespace
{
// The code names of the log lines; a code past the list reads as its number.
std::string QuestTypeName(int32_t type)
{
    // The position is the code: entry 5 is ClearA, entry 10 DiscoverMap.
    static const char* const kNames[QuestFactory::kLastType + 1] = {
        "None",          "DeliverFirst", "BuildA",     "BuildB",      "BuildC",      "ClearA", "ClearB",
        "ClearC",        "WorldGate",    "DeliverMap", "DiscoverMap", "StartPlace",  "ClearD", "ClearE",
        "KillAllBosses", "Kill",         "ClearF",     "VisitMaps",   "WorldRenown",
    };
    if (type >= 0 && type <= QuestFactory::kLastType)
        return kNames[type];
    return std::to_string(type);
}

} // namespace

// LoadQuestAsset holds the copy against this class, and later casts lean on that check: code 15
// must stay a KillQuest for CreateKillQuest, and a map-bound code must give a class derived from
// MapQuest for LoadOnMap.
const srt::Class* QuestFactory::QuestClass(int32_t type)
{
    switch (type)
    {
    case 1:
    case 9:
        return srt::ClassOf<DeliverQuest>();
    case 2:
    case 3:
    case 4:
        return srt::ClassOf<BuildQuest>();
    case 5:
    case 6:
    case 7:
    case 12:
    case 13:
    case 16:
        return srt::ClassOf<UnlockLocationsQuest>();
    case 10:
        return srt::ClassOf<ReachMapQuest>();
    case 14:
        return srt::ClassOf<KillAllBossesQuest>();
    case 15:
        return srt::ClassOf<KillQuest>();
    case 17:
        return srt::ClassOf<VisitMapsQuest>();
    // Codes 8, 11 and 18 have no kind of their own and land here, as do 0 and codes out of range.
    default:
        return srt::ClassOf<Quest>();
    }
}

namespace
{
Quest* LoadOfType(int32_t type)
{
    return QuestFactory::LoadQuestAsset(srt::StringNew(names::kQuestAssetPaths[type]), QuestFactory::QuestClass(type));
}

// The map-bound codes: the copy is bound to its map.
Quest* LoadOnMap(int32_t type, WorldMap* map)
{
    Quest* quest = LoadOfType(type);
    // A missing or refused asset arrives as null; for the rest, the class check in LoadOfType is
    // what permits the cast.
    if (quest != nullptr)
        static_cast<MapQuest*>(quest)->SetMap(map);
    return quest;
}

WorldMapManager* CurrentWorld()
{
    MainGameController* controller = MainGameController::GetInstance();
    WorldMapManager* world = controller != nullptr ? controller->GetWorldMapManager() : nullptr;
    return kvapi::Ref<WorldMapManager>(world) != nullptr ? world : nullptr;
}
} // namespace

const char* QuestFactory::AssetPath(int32_t type)
{
    // Entry 0 of the table is held back, since code 0 stands for no quest in a save.
    return type >= 1 && type <= kLastType ? names::kQuestAssetPaths[type] : nullptr;
}

// Decides whether LoadQuest reads a map index, while SaveQuest goes by the MapQuest class. The two
// must match: a code on one side alone would put the reader one byte off for the rest of the save.
bool QuestFactory::IsMapBound(int32_t type)
{
    switch (type)
    {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 10:
    case 12:
    case 13:
    case 16:
        return true;
    default:
        return false;
    }
}

// An asset of another class than its code's would be bound or saved as a
// kind it is not, so it counts as missing. A copy is held only by script
// lists, which the unused-asset pass of a scene load does not trace: it is
// kept from that pass, or the game's quests vanish and every save writes
// them as none.
Quest* QuestFactory::LoadQuestAsset(srt::String* path, const srt::Class* questClass)
{
    // The copy is made first and tested afterwards, so one of the wrong class has to be destroyed
    // again before null is returned.
    Quest* copy = ResourceCache::Instantiate<Quest>(path);
    if (copy == nullptr)
        return nullptr;
    if (srt::ObjectIsInstanceOf(copy, questClass))
    {
        ResourceCache::KeepFromUnloading(copy);
        return copy;
    }
    KavelEngine::Debug::LogError(
        srt::StringNew(("The quest asset " + srt::StringToUTF8(path) + " is not of its code's class.").c_str()));
    KavelEngine::Object::Destroy(copy);
    return nullptr;
}

Quest* QuestFactory::CreateQuestType1()
{
    return LoadOfType(1);
}
Quest* QuestFactory::CreateQuestType2(WorldMap* map)
{
    return LoadOnMap(2, map);
}
Quest* QuestFactory::CreateQuestType3(WorldMap* map)
{
    return LoadOnMap(3, map);
}
Quest* QuestFactory::CreateQuestType4(WorldMap* map)
{
    return LoadOnMap(4, map);
}
Quest* QuestFactory::CreateQuestType5(WorldMap* map)
{
    return LoadOnMap(5, map);
}
Quest* QuestFactory::CreateQuestType6(WorldMap* map)
{
    return LoadOnMap(6, map);
}
Quest* QuestFactory::CreateQuestType7(WorldMap* map)
{
    return LoadOnMap(7, map);
}
Quest* QuestFactory::CreateQuestType8()
{
    return LoadOfType(8);
}
Quest* QuestFactory::CreateQuestType9(WorldMap*)
{
    return LoadOfType(9);
}
// Made started and read, before anyone listens: no started notification.
Quest* QuestFactory::CreateQuestType10(WorldMap* map)
{
    Quest* quest = LoadOnMap(10, map);
    if (quest == nullptr)
        return nullptr;
    // Starting raises the updated flag, so that flag is cleared afterwards; in the other order the
    // quest would begin as news.
    quest->SetStarted(true);
    quest->SetUpdated(false);
    return quest;
}
Quest* QuestFactory::CreateQuestType11(WorldMap*)
{
    return LoadOfType(11);
}
Quest* QuestFactory::CreateQuestType12(WorldMap* map)
{
    return LoadOnMap(12, map);
}
Quest* QuestFactory::CreateQuestType13(WorldMap* map)
{
    return LoadOnMap(13, map);
}
Quest* QuestFactory::CreateQuestType14()
{
    return LoadOfType(14);
}
KillQuest* QuestFactory::CreateKillQuest(Character* target, int32_t level, int32_t bonus)
{
    auto* quest = static_cast<KillQuest*>(LoadOfType(15));
    if (quest == nullptr)
        return nullptr;
    // A null target leaves the quest following nobody; a target already out of years completes it
    // at once.
    quest->SetTarget(target);
    // Adds to the asset's own score: 500 in the asset with level 3 and bonus 50 gives 500 + 50 +
    // 3000 = 3550.
    quest->rewardScore += bonus + 1000 * level;
    return quest;
}
Quest* QuestFactory::CreateQuestType16(WorldMap* map)
{
    return LoadOnMap(16, map);
}
Quest* QuestFactory::CreateQuestType17()
{
    return LoadOfType(17);
}
Quest* QuestFactory::CreateQuestType18()
{
    return LoadOfType(18);
}

Quest* QuestFactory::Create(int32_t type, WorldMap* map)
{
    switch (type)
    {
    case 1:
        return CreateQuestType1();
    case 8:
        return CreateQuestType8();
    case 9:
        return CreateQuestType9(map);
    case 10:
        return CreateQuestType10(map);
    case 11:
        return CreateQuestType11(map);
    case 14:
        return CreateQuestType14();
    case 15:
        // No target, level or bonus is needed on the way from LoadQuest: Load replaces the reward
        // with the saved one, and LoadLate binds the target.
        return CreateKillQuest(nullptr, 0, 0);
    case 17:
        return CreateQuestType17();
    case 18:
        return CreateQuestType18();
    default:
        // Codes 2 to 7, 12, 13 and 16 need nothing but their map; code 0 and codes off the table
        // give null.
        return IsMapBound(type) ? LoadOnMap(type, map) : nullptr;
    }
}

// A map-bound quest off the registered maps could never be read back, so
// the save fails here rather than write a slot that cannot be loaded.
void QuestFactory::SaveQuest(Quest* quest, srt::BinaryWriter* writer)
{
    if (kvapi::Ref<Quest>(quest) == nullptr)
    {
        // The 0 byte keeps the slot in place: LoadQuest returns null for it and reads nothing
        // further.
        writer->Write(uint8_t{0});
        KavelEngine::Debug::LogWarning(srt::StringNew("A missing quest was saved as none."));
        return;
    }
    // This is the quest's own field, not the code it was created by, so an asset must carry the
    // code of its path or a load would pick another asset.
    writer->Write(quest->questType);
    if (srt::ObjectIsInstanceOf(quest, srt::ClassOf<MapQuest>()))
    {
        WorldMapManager* world = CurrentWorld();
        const int32_t index = world != nullptr ? world->GetMapIndex(static_cast<MapQuest*>(quest)->GetMap()) : -1;
        if (index < 0)
            srt::RaiseInvalidOperation(
                ("The map of a quest of type " + QuestTypeName(quest->questType) + " is not registered.").c_str());
        // One signed byte, so indexes 0 to 127 come back unchanged.
        writer->Write(static_cast<int8_t>(index));
    }
    quest->Save(writer);
}

Quest* QuestFactory::LoadQuest(srt::BinaryReader* reader, int32_t version)
{
    const int32_t type = reader->ReadByte();
    if (type == 0)
    {
        KavelEngine::Debug::Log(srt::StringNew(("A saved quest entry of type " + QuestTypeName(0) + ".").c_str()));
        return nullptr;
    }
    // An entry carries no length, so the bytes of an unknown type cannot be skipped; raising stops
    // the load before the rest is misread. The same holds for a missing asset below.
    if (type > kLastType)
        srt::RaiseInvalidOperation(("Unknown quest type " + QuestTypeName(type)).c_str());
    WorldMap* map = nullptr;
    if (IsMapBound(type))
    {
        const int32_t index = reader->ReadSByte();
        WorldMapManager* world = CurrentWorld();
        srt::Array<WorldMap*>* maps = world != nullptr ? world->GetMaps() : nullptr;
        if (index < 0 || maps == nullptr || index >= maps->Length())
            srt::RaiseArgumentOutOfRange("map index");
        map = (*maps)[index];
    }
    Quest* quest = Create(type, map);
    if (quest == nullptr)
        srt::RaiseInvalidOperation(("The quest asset of type " + QuestTypeName(type) + " is missing.").c_str());
    // Comes after Create so that the saved flags win over those of a fresh quest, such as the
    // started flag of code 10.
    quest->Load(reader, version);
    return quest;
}

void QuestFactory::RegisterClass(srt::ClassBuilder<QuestFactory>& c)
{
    // Abstract and sealed together describe a static class: it has no instances, and its methods
    // are called without one.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&QuestFactory::CreateQuestType1>("CreateQuestType1");
    c.method<&QuestFactory::CreateQuestType2>("CreateQuestType2");
    c.method<&QuestFactory::CreateQuestType3>("CreateQuestType3");
    c.method<&QuestFactory::CreateQuestType4>("CreateQuestType4");
    c.method<&QuestFactory::CreateQuestType5>("CreateQuestType5");
    c.method<&QuestFactory::CreateQuestType6>("CreateQuestType6");
    c.method<&QuestFactory::CreateQuestType7>("CreateQuestType7");
    c.method<&QuestFactory::CreateQuestType8>("CreateQuestType8");
    c.method<&QuestFactory::CreateQuestType9>("CreateQuestType9");
    c.method<&QuestFactory::CreateQuestType10>("CreateQuestType10");
    c.method<&QuestFactory::CreateQuestType11>("CreateQuestType11");
    c.method<&QuestFactory::CreateQuestType12>("CreateQuestType12");
    c.method<&QuestFactory::CreateQuestType13>("CreateQuestType13");
    c.method<&QuestFactory::CreateQuestType14>("CreateQuestType14");
    c.method<&QuestFactory::CreateKillQuest>("CreateKillQuest");
    c.method<&QuestFactory::CreateQuestType16>("CreateQuestType16");
    c.method<&QuestFactory::CreateQuestType17>("CreateQuestType17");
    c.method<&QuestFactory::CreateQuestType18>("CreateQuestType18");
    c.method<&QuestFactory::SaveQuest>("SaveQuest");
    c.method<&QuestFactory::LoadQuest>("LoadQuest");
}
} // namespace kvgame

/*
 * Runs the quests that follow the world map and completes them through SetCompleted. The map-bound
 * kinds hang a delegate on their map or its tiles in SetMap, and the event handlers then compare a
 * map, a tile kind or a count with the goal. Moving to another map detaches the delegate from the
 * old one first. The visiting quest has no map of its own: it is told of entered maps, flags them
 * in a list by index and carries that list through Save and Load.
 */
#include "Game/Quests/MapQuests.h"

#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Menus/AchievementTracker.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/NewObject.h"

#include <string>

namespace kvgame
{
namespace
{
// Builds a delegate of type D that calls the named one-parameter method on the quest. The method
// is found by its string, so the name must match the one given in the quest's RegisterClass;
// renaming only one of them breaks the lookup.
template <class D, class Q> D* QuestBound(Q* quest, const char* method)
{
    return static_cast<D*>(srt::DelegateNew(
        srt::ClassOf<D>(), quest, srt::ClassGetMethodByName(srt::ClassOf<Q>(), method, 1, srt::kLookupInstanceOnly)));
}

// The test goes through Ref rather than the bare pointer. Callers use it on both the old and the
// new map, so SetMap also takes null, which only detaches the quest.
bool QuestMapAlive(WorldMap* map)
{
    return kvapi::Ref<WorldMap>(map) != nullptr;
}
} // namespace

void ReachMapQuest::SetMap_impl(WorldMap* value)
{
    // Read before the base setter overwrites the field, since the old map is still needed to take
    // the handler off.
    WorldMap* current = GetMap();
    if (kvapi::Ref<WorldMap>(current) == kvapi::Ref<WorldMap>(value))
        return;
    // Created on first use and kept, so the same delegate serves for adding and for later removal.
    if (startedHandler == nullptr)
        startedHandler = QuestBound<MapStartedHandler>(this, "OnMapStarted");
    if (QuestMapAlive(current))
        current->RemoveStartedHandler(startedHandler);
    MapQuest::SetMap_impl(value);
    if (QuestMapAlive(value))
        value->AddStartedHandler(startedHandler);
}

void ReachMapQuest::OnMapStarted(WorldMap* started)
{
    // A start counts only when it is the quest's own map that started.
    if (kvapi::Ref<WorldMap>(started) == kvapi::Ref<WorldMap>(GetMap()))
        SetCompleted(true);
}

void BuildQuest::SetMap_impl(WorldMap* value)
{
    // Setting the map already held returns early, so the handler is not added a second time.
    WorldMap* current = GetMap();
    if (kvapi::Ref<WorldMap>(current) == kvapi::Ref<WorldMap>(value))
        return;
    if (placedHandler == nullptr)
        placedHandler = QuestBound<TilePlacedCallback>(this, "OnTilePlaced");
    if (QuestMapAlive(current))
        RemoveHandler(current->onTilePlaced, placedHandler);
    MapQuest::SetMap_impl(value);
    if (QuestMapAlive(value))
        CombineHandler(value->onTilePlaced, placedHandler);
}

// The special place of kind 31 counts towards its achievement.
void BuildQuest::OnTilePlaced(MapTile* tile)
{
    if (srt::Checked(tile)->kind != targetKind)
        return;
    SetCompleted(true);
    if (targetKind != kSpecialPlaceKind)
        return;
    AchievementTracker* tracker = AchievementTracker::GetInstance();
    // Without a tracker the quest is still completed, as SetCompleted ran above; only the
    // achievement count is skipped.
    if (kvapi::Ref<AchievementTracker>(tracker) == nullptr)
        return;
    tracker->SetSpecialCompletions(tracker->GetSpecialCompletions() + 1);
    tracker->CheckAchievements();
}

// ---- Unlocking the locations of a kind -------------------------------------------------------

void UnlockLocationsQuest::SetMap_impl(WorldMap* value)
{
    if (kvapi::Ref<WorldMap>(GetMap()) == kvapi::Ref<WorldMap>(value))
        return;
    Bind(value);
}

// Does the work of SetMap without its same-map check, so Rebind can run it again for the current
// map. The handler comes off the previous tile list before that list is replaced; otherwise a
// rebind would leave it attached twice and one unlock would count double.
void UnlockLocationsQuest::Bind(WorldMap* value)
{
    if (unlockedHandler == nullptr)
        unlockedHandler = QuestBound<TileHandler>(this, "OnLocationUnlocked");
    for (int32_t i = 0; tiles != nullptr && i < tiles->get_Count(); ++i)
        if (MapTile* tile = tiles->get_Item(i); kvapi::Ref<MapTile>(tile) != nullptr)
            if (kvapi::Ref<LocationSprites> sprites = tile->GetComponent<LocationSprites>())
                sprites->RemoveUnlockedHandler(unlockedHandler);
    MapQuest::SetMap_impl(value);
    if (!QuestMapAlive(value))
        return;
    // From here the counts start afresh: with five tiles of the kind and two unlocked, totalCount
    // is 5 and unlockedCount 2, and three more unlock events complete the quest.
    tiles = value->GetTilesOfKind(tileKind);
    totalCount = tiles->get_Count();
    unlockedCount = 0;
    for (int32_t i = 0; i < tiles->get_Count(); ++i)
        if (kvapi::Ref<LocationSprites> sprites = tiles->get_Item(i)->GetComponent<LocationSprites>())
        {
            if (sprites->IsUnlocked())
                ++unlockedCount;
            sprites->AddUnlockedHandler(unlockedHandler);
        }
    // Covers a map whose locations were all unlocked before binding, when no further event would
    // come. A map with no tiles of the kind also completes here, as 0 equals 0.
    if (unlockedCount == totalCount)
        SetCompleted(true);
}

srt::String* UnlockLocationsQuest::GetDescription_impl()
{
    // This kind shows the plain description; others get progress appended, such as " (2/5)".
    if (tileKind == 33)
        return Quest::GetDescription_impl();
    const std::string progress = " (" + std::to_string(unlockedCount) + "/" + std::to_string(totalCount) + ")";
    return srt::StringOps::Concat(Quest::GetDescription_impl(), srt::StringNew(progress.c_str()));
}

void UnlockLocationsQuest::Reset_impl()
{
    // The base reset goes first, because the rebind may complete the quest again at once if the
    // locations are still unlocked.
    Quest::Reset_impl();
    Rebind();
}

void UnlockLocationsQuest::LoadLate_impl(srt::BinaryReader* reader, int32_t version)
{
    Quest::LoadLate_impl(reader, version);
    // The counts are taken from the map's tiles, not from the reader.
    Rebind();
}

void UnlockLocationsQuest::OnLocationUnlocked(MapTile*)
{
    // Relies on Bind having counted the tiles already unlocked, so that each event adds just one.
    if (++unlockedCount == totalCount)
        SetCompleted(true);
}

// ---- Visiting maps -----------------------------------------------------------------------------

void VisitMapsQuest::SetTargetCount(int32_t value)
{
    // A new target discards progress through Reset: going from 3 to 5 with two maps visited leaves
    // five false flags and a count of 0. The same value keeps the progress.
    if (value == targetCount)
        return;
    targetCount = value;
    Reset();
}

srt::String* VisitMapsQuest::GetDescription_impl()
{
    const std::string progress = " (" + std::to_string(visitedCount) + "/" + std::to_string(targetCount) + ")";
    return srt::StringOps::Concat(Quest::GetDescription_impl(), srt::StringNew(progress.c_str()));
}

void VisitMapsQuest::Reset_impl()
{
    Quest::Reset_impl();
    // The count and the list must be fresh before OnMapEntered below, which reads both.
    visitedCount = 0;
    visited = kvapi::NewObject<srt::List<bool>>();
    visited->ctor();
    for (int32_t i = 0; i < targetCount; ++i)
        visited->Add(false);
    // For this type the map the player stands on counts straight away; other types wait for the
    // next entry.
    if (questType != 17)
        return;
    MainGameController* game = MainGameController::GetInstance();
    Character* player = kvapi::Ref<MainGameController>(game) != nullptr ? game->GetPlayerCharacter() : nullptr;
    if (kvapi::Ref<Character>(player) != nullptr)
        OnMapEntered(player->GetWorldMap());
    if (AchievementTracker* tracker = AchievementTracker::GetInstance(); kvapi::Ref<AchievementTracker>(tracker) != nullptr)
        tracker->SetQuestProgress(visitedCount);
}

// The world's checklist of maps counts towards the explorer's achievement.
bool VisitMapsQuest::CountsProgress()
{
    // Includes the tracker test, so OnMapEntered_impl can use the instance without checking it
    // again.
    return titleTerm != nullptr && srt::StringToUTF8(titleTerm) == names::kMapChecklistTitleTerm &&
           kvapi::Ref<AchievementTracker>(AchievementTracker::GetInstance()) != nullptr;
}

// A damaged or older save may hold fewer entries than the world has maps:
// an index outside the list counts nothing.
void VisitMapsQuest::OnMapEntered_impl(WorldMap* entered)
{
    if (QuestMapAlive(entered))
    {
        MainGameController* game = MainGameController::GetInstance();
        WorldMapManager* world = kvapi::Ref<MainGameController>(game) != nullptr ? game->GetWorldMapManager() : nullptr;
        const int32_t index = kvapi::Ref<WorldMapManager>(world) != nullptr ? world->GetMapIndex(entered) : -1;
        // The flag makes a second visit to the same map count nothing; the range tests must
        // precede get_Item.
        if (index >= 0 && visited != nullptr && index < visited->get_Count() && !visited->get_Item(index))
        {
            ++visitedCount;
            visited->set_Item(index, true);
            if (CountsProgress())
            {
                AchievementTracker* tracker = AchievementTracker::GetInstance();
                tracker->SetQuestProgress(tracker->GetQuestProgress() + 1);
                tracker->CheckAchievements();
            }
        }
    }
    // Stands outside the block above, so a quest loaded with its count already full completes on
    // the next call, even for a map visited before.
    if (visitedCount != targetCount)
        return;
    SetCompleted(true);
    if (CountsProgress())
    {
        AchievementTracker* tracker = AchievementTracker::GetInstance();
        // An absolute value, so repeated calls after completion do not push the progress past the
        // target.
        tracker->SetQuestProgress(targetCount);
        tracker->CheckAchievements();
    }
}

void VisitMapsQuest::Save_impl(srt::BinaryWriter* writer)
{
    Quest::Save_impl(writer);
    const int32_t count = visited != nullptr ? visited->get_Count() : 0;
    // The list's length is written in place of targetCount, which Load_impl reads back from this
    // byte; a null list is written as 0. The count must fit in 0 to 255.
    writer->Write(static_cast<uint8_t>(count));
    for (int32_t i = 0; i < count; ++i)
        writer->Write(visited->get_Item(i));
}

void VisitMapsQuest::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    Quest::Load_impl(reader, version);
    targetCount = reader->ReadByte();
    visited = kvapi::NewObject<srt::List<bool>>();
    visited->ctor();
    // Not saved but recounted from the flags: true, false, true gives 2.
    visitedCount = 0;
    for (int32_t i = 0; i < targetCount; ++i)
    {
        const bool entered = reader->ReadBoolean();
        visited->Add(entered);
        visitedCount += entered ? 1 : 0;
    }
}

void MapQuest::RegisterClass(srt::ClassBuilder<MapQuest>& c)
{
    c.extends<Quest>();
    c.field<&MapQuest::map>("map", srt::Private | srt::NotSerialized);
    c.constructor<&MapQuest::ctor>();
    c.virtual_method<&MapQuest::GetMap_impl>("GetMap");
    c.virtual_method<&MapQuest::SetMap_impl>("SetMap");
}
void ReachMapQuest::RegisterClass(srt::ClassBuilder<ReachMapQuest>& c)
{
    c.extends<MapQuest>();
    c.field<&ReachMapQuest::startedHandler>("startedHandler", srt::Private | srt::NotSerialized);
    c.virtual_method<&ReachMapQuest::SetMap_impl>("SetMap");
    c.method<&ReachMapQuest::OnMapStarted>("OnMapStarted");
}
void PlainQuest::RegisterClass(srt::ClassBuilder<PlainQuest>& c)
{
    c.extends<Quest>();
}
void BuildQuest::RegisterClass(srt::ClassBuilder<BuildQuest>& c)
{
    c.extends<MapQuest>();
    // Registered without NotSerialized, unlike the handler, which SetMap_impl builds whenever it
    // is null.
    c.field<&BuildQuest::targetKind>("targetKind");
    c.field<&BuildQuest::placedHandler>("placedHandler", srt::Private | srt::NotSerialized);
    c.virtual_method<&BuildQuest::SetMap_impl>("SetMap");
    c.method<&BuildQuest::OnTilePlaced>("OnTilePlaced");
}
void UnlockLocationsQuest::RegisterClass(srt::ClassBuilder<UnlockLocationsQuest>& c)
{
    c.extends<MapQuest>();
    c.field<&UnlockLocationsQuest::tileKind>("tileKind");
    c.field<&UnlockLocationsQuest::tiles>("tiles", srt::Private | srt::NotSerialized);
    // Both counts stay out of serialization because Bind derives them from the tiles.
    c.field<&UnlockLocationsQuest::totalCount>("totalCount", srt::Private | srt::NotSerialized);
    c.field<&UnlockLocationsQuest::unlockedCount>("unlockedCount", srt::Private | srt::NotSerialized);
    c.field<&UnlockLocationsQuest::unlockedHandler>("unlockedHandler", srt::Private | srt::NotSerialized);
    c.virtual_method<&UnlockLocationsQuest::SetMap_impl>("SetMap");
    c.virtual_method<&UnlockLocationsQuest::GetDescription_impl>("GetDescription");
    c.virtual_method<&UnlockLocationsQuest::Reset_impl>("Reset");
    c.virtual_method<&UnlockLocationsQuest::LoadLate_impl>("LoadLate");
    c.method<&UnlockLocationsQuest::Bind>("Bind");
    c.method<&UnlockLocationsQuest::Rebind>("Rebind");
    c.method<&UnlockLocationsQuest::OnLocationUnlocked>("OnLocationUnlocked");
}
void VisitMapsQuest::RegisterClass(srt::ClassBuilder<VisitMapsQuest>& c)
{
    c.extends<Quest>();
    // Kept out of field serialization; Save_impl and Load_impl carry the flags instead.
    c.field<&VisitMapsQuest::visited>("visited", srt::Private | srt::NotSerialized);
    c.field<&VisitMapsQuest::targetCount>("targetCount");
    c.field<&VisitMapsQuest::visitedCount>("visitedCount", srt::Private | srt::NotSerialized);
    c.method<&VisitMapsQuest::GetTargetCount>("GetTargetCount");
    c.method<&VisitMapsQuest::SetTargetCount>("SetTargetCount");
    c.virtual_method<&VisitMapsQuest::GetDescription_impl>("GetDescription");
    c.virtual_method<&VisitMapsQuest::Reset_impl>("Reset");
    c.virtual_method<&VisitMapsQuest::Save_impl>("Save");
    c.virtual_method<&VisitMapsQuest::Load_impl>("Load");
    c.virtual_method<&VisitMapsQuest::OnMapEntered_impl>("OnMapEntered");
}
} // namespace kvgame

#include "Game/Quests/QuestKinds.h"

#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Menus/AchievementTracker.h"
#include "Game/Tiles/MapTile.h"
#include "Game/World/MapTypes.h"
#include "Game/World/WorldLayout.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Debug.h"

namespace kvgame
{
namespace
{
bool KillTargetAlive(Character* character)
{
    return kvapi::Ref<Character>(character) != nullptr;
}

// Kills on the outer map count apart.
bool IsSpecialMapType(WorldMap* map)
{
    return kvapi::Ref<WorldMap>(map) != nullptr && srt::ObjectIsInstanceOf(map, srt::ClassOf<OuterMap>());
}

// The world's boss checklist hears of the map: the first of the world
// quests of a normal game's layout that is one.
void TellBossChecklist(WorldMap* map)
{
    MainGameController* controller = MainGameController::GetInstance();
    WorldMapManager* world = controller != nullptr ? controller->GetWorldMapManager() : nullptr;
    if (kvapi::Ref<WorldMapManager>(world) == nullptr || !srt::ObjectIsInstanceOf(world, srt::ClassOf<WorldLayout>()))
        return;
    auto* layout = static_cast<WorldLayout*>(world);
    for (Quest* quest : {layout->quest1, layout->quest2, layout->quest3, layout->quest4})
        if (kvapi::Ref<Quest>(quest) != nullptr && srt::ObjectIsInstanceOf(quest, srt::ClassOf<KillAllBossesQuest>()))
        {
            static_cast<KillAllBossesQuest*>(quest)->OnMapEntered(map);
            return;
        }
}
} // namespace

void KillQuest::SetTarget(Character* character)
{
    BindTarget(character);
    if (KillTargetAlive(character) && character->IsOutOfYears())
        OnTargetDied(character);
}

void KillQuest::BindTarget(Character* character)
{
    if (diedHandler == nullptr)
        diedHandler = static_cast<CharacterHandler*>(srt::DelegateNew(
            srt::ClassOf<CharacterHandler>(), this,
            srt::ClassGetMethodByName(srt::ClassOf<KillQuest>(), "OnTargetDied", 1, srt::kLookupInstanceOnly)));
    if (KillTargetAlive(target))
        target->RemoveDiedHandler(diedHandler);
    target = character;
    if (KillTargetAlive(character))
        character->AddDiedHandler(diedHandler);
}

// Tracked targets count towards the two kill achievements, by the kind of
// map they die on.
void KillQuest::OnTargetDied(Character* character)
{
    SetCompleted(true);
    if (!KillTargetAlive(character) || !character->IsMonster())
        return;
    KavelEngine::Debug::Log(srt::StringNew("A tracked kill-quest target died."));
    TellBossChecklist(character->GetWorldMap());
    AchievementTracker* tracker = AchievementTracker::GetInstance();
    if (kvapi::Ref<AchievementTracker>(tracker) == nullptr)
        return;
    if (IsSpecialMapType(character->GetWorldMap()))
        tracker->SetCounterB(tracker->GetCounterB() + 1);
    else
        tracker->SetCounterA(tracker->GetCounterA() + 1);
    tracker->CheckAchievements();
}

void KillQuest::Save_impl(srt::BinaryWriter* writer)
{
    Quest::Save_impl(writer);
    writer->Write(static_cast<int16_t>(rewardScore));
}

void KillQuest::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    Quest::Load_impl(reader, version);
    rewardScore = reader->ReadInt16();
}

// The target by where it stands: its position and its place among the
// occupants of its tile. A target that is no occupant of its tile (a dead
// one waiting for its removal at the year's end) is saved as none: the
// load could never find it, and the world saves no character off its tile.
void KillQuest::SaveLate_impl(srt::BinaryWriter* writer)
{
    Quest::SaveLate_impl(writer);
    const int32_t index = OccupantIndexOf(target);
    writer->Write(static_cast<uint8_t>(index >= 0 ? 1 : 0));
    if (index < 0)
        return;
    const KavelEngine::Vector3 at = target->get_transform()->get_position();
    writer->Write(at.x);
    writer->Write(at.y);
    writer->Write(static_cast<uint8_t>(index));
}

// A position on no tile, or an index past its occupants, leaves no target.
// The saved completion stands: a target past its years that has not died
// (one standing in the fog, whose years are not counted while it is
// hidden) keeps its quest open, as it was when the game was saved.
void KillQuest::LoadLate_impl(srt::BinaryReader* reader, int32_t version)
{
    Quest::LoadLate_impl(reader, version);
    if (reader->ReadByte() == 0)
        return;
    const float x = reader->ReadSingle();
    const float y = reader->ReadSingle();
    const int32_t index = reader->ReadByte();
    MainGameController* controller = MainGameController::GetInstance();
    WorldMapManager* world = controller != nullptr ? controller->GetWorldMapManager() : nullptr;
    MapTile* tile = kvapi::Ref<WorldMapManager>(world) != nullptr ? world->GetTileAtPosition(x, y) : nullptr;
    Character* found = nullptr;
    if (kvapi::Ref<MapTile>(tile) != nullptr)
    {
        srt::List<Character*>* occupants = tile->GetOccupants();
        if (index < occupants->get_Count())
            found = occupants->get_Item(index);
    }
    BindTarget(found);
}

void DeliverQuest::RegisterClass(srt::ClassBuilder<DeliverQuest>& c)
{
    c.extends<Quest>();
}

void KillAllBossesQuest::RegisterClass(srt::ClassBuilder<KillAllBossesQuest>& c)
{
    c.extends<VisitMapsQuest>();
}

void KillQuest::RegisterClass(srt::ClassBuilder<KillQuest>& c)
{
    c.extends<Quest>();
    c.field<&KillQuest::target>("target", srt::Private | srt::NotSerialized);
    c.field<&KillQuest::diedHandler>("diedHandler", srt::Private | srt::NotSerialized);
    c.virtual_method<&KillQuest::Save_impl>("Save");
    c.virtual_method<&KillQuest::Load_impl>("Load");
    c.virtual_method<&KillQuest::SaveLate_impl>("SaveLate");
    c.virtual_method<&KillQuest::LoadLate_impl>("LoadLate");
    c.method<&KillQuest::GetTarget>("GetTarget");
    c.method<&KillQuest::SetTarget>("SetTarget");
    c.method<&KillQuest::OnTargetDied>("OnTargetDied");
}
} // namespace kvgame

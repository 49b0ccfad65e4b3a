/*
 * Drives a lair through its cycle of locked and unlocked years. The year event reaches Update,
 * which relocks an old lair and, when a spawn is due, has Spawn make either the missing boss or a
 * roamer. The boss's death event comes back through OnBossDied, which opens the tile so that
 * Enter_impl can carry the player to the partner. The lock state is kept in the sprites object,
 * while the boss pointer decides what the next spawn is. Saving takes two passes: plain numbers
 * first, then the partner and boss, which are stored as positions and looked up again in the
 * world.
 */
#include "Game/World/LairTile.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Quests/Quest.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/SaveCuts.h"
#include "Game/Tiles/TileText.h"
#include "Game/Util/NamedCalls.h"
#include "Game/World/GridCoord.h"
#include "Game/World/KeyGateTile.h"
#include "Game/World/MapCamera.h"
#include "Game/World/PlaceTiles.h"
#include "Game/World/WorldMap.h"
#include "Game/World/YearTaker.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Math/Random.h"

#include <string>
#include <vector>

namespace kvgame
{
namespace
{
using names::kLairNamePatternTerm;
// The monster kinds' names, by kind 0 to 7; they are the display names' first argument.
constexpr const char* kMonsterKindNames[] = {"Folk", "Goblin", "Wolf", "Bandit", "Troll", "Spider", "Ghost", "Ogre"};

// Asks kvapi::Ref instead of testing the bare pointer, so the tile's checks on engine objects all
// follow Ref's idea of null.
template <class T> bool LairAlive(T* object)
{
    return kvapi::Ref<T>(object) != nullptr;
}
// A checked downcast: null, or an object of another class, gives null instead of a bad pointer.
template <class T> T* LairAs(srt::Object* object)
{
    return object != nullptr && srt::ObjectIsInstanceOf(object, srt::ClassOf<T>()) ? static_cast<T*>(object) : nullptr;
}
// Binds a delegate to a one-parameter instance method found by its script name. The name must
// therefore be registered in RegisterClass, as OnYearChanged and OnBossDied are.
template <class D> D* LairHandler(LairTile* lair, const char* method)
{
    return static_cast<D*>(srt::DelegateNew(
        srt::ClassOf<D>(), lair,
        srt::ClassGetMethodByName(srt::ClassOf<LairTile>(), method, 1, srt::kLookupInstanceOnly)));
}
// Without a game controller the year counts as 0.
int32_t LairYear()
{
    MainGameController* game = MainGameController::GetInstance();
    return game != nullptr ? game->GetYear() : 0;
}
MapTile* TileAtPosition(float x, float y)
{
    MainGameController* game = MainGameController::GetInstance();
    WorldMapManager* world = game != nullptr ? game->GetWorldMapManager() : nullptr;
    return LairAlive(world) ? world->GetTileAtPosition(x, y) : nullptr;
}
// Writes two floats in every case, 0 and 0 for a missing object, so the reader can take two floats
// without a flag before them.
void WritePosition(srt::BinaryWriter* writer, KavelEngine::Component* of)
{
    KavelEngine::Vector3 at{};
    if (LairAlive(of))
        at = of->get_transform()->get_position();
    writer->Write(at.x);
    writer->Write(at.y);
}

// The equipment pools by race 1 to 7, and the entries a boss gets instead.
struct RacePool
{
    std::vector<int32_t> pool;
    // Pairs of an index into pool and the id that replaces the entry there; an index must lie
    // within its own pool.
    std::vector<std::pair<size_t, int32_t>> bossEntries;
};
// Takes races 1 to 7 and does not check them; LairEquipmentPool turns away other races before it
// calls.
const RacePool& PoolOf(int32_t race)
{
    static const RacePool kPools[] = {
        {{45, 54, 8, 38}, {}},
        {{45, 45, 54, 54, 5, 38}, {{1, 55}, {2, 31}}},
        {{45, 45, 54, 54, 8, 8, 8, 5}, {{2, 16}, {3, 29}, {4, 32}}},
        {{54, 54, 54, 54, 54, 54}, {{0, 50}}},
        {{45, 21, 17, 17}, {{3, 18}}},
        {{45, 54, 8, 8}, {{3, 9}}},
        {{54, 54, 21, 21}, {{3, 22}}},
    };
    return kPools[race - 1];
}
} // namespace

// The pool of a race, with a boss's own entries; empty for another race.
std::vector<int32_t> LairEquipmentPool(int32_t race, bool bossFlagged)
{
    if (race < 1 || race > 7)
        return {};
    const RacePool& entry = PoolOf(race);
    // A copy, because the boss entries are written into it and the static table must stay as it is
    // for the next character.
    std::vector<int32_t> pool = entry.pool;
    // For race 2 the pool 45, 45, 54, 54, 5, 38 becomes 45, 55, 31, 54, 5, 38: entries are
    // replaced, so the size and the odds per slot stay the same.
    if (bossFlagged)
        for (const auto& [index, id] : entry.bossEntries)
            pool[index] = id;
    return pool;
}

void LairTile::Awake_impl()
{
    MapTile::Awake_impl();
    if (kvapi::Ref<LocationSprites> found = GetComponent<LocationSprites>())
        sprites = found.object();
    if (MainGameController* game = MainGameController::GetInstance())
    {
        // The delegate is kept in a field so that OnDestroy can hand the same object back for
        // removal.
        if (yearHandler == nullptr)
            yearHandler = LairHandler<YearChangedHandler>(this, "OnYearChanged");
        game->AddYearChangedHandler(yearHandler);
    }
}

void LairTile::OnDestroy()
{
    MapTile::OnDestroy();
    if (MainGameController* game = MainGameController::GetInstance(); game != nullptr && yearHandler != nullptr)
        game->RemoveYearChangedHandler(yearHandler);
}

void LairTile::Setup_impl()
{
    MapTile::Setup_impl();
    if (LairAlive(sprites))
        sprites->RandomizeVariant();
    // A new lair starts closed; OnBossDied opens it.
    isEnterable = false;
    if (LairAlive(worldMap))
    {
        if (TownSkin* skin = worldMap->townSkin; LairAlive(skin))
            monsterKind = skin->residentKind;
        // Map level 1 gives 1, level 2 gives 6 and level 3 gives 11. Spawn adds the growth over
        // the years on top.
        levelOffset = 5 * worldMap->GetLevel() - 4;
    }
    // The first spawn falls in the year after setup, not after a whole spawnInterval, and it makes
    // the boss since there is none yet.
    nextSpawnYear = LairYear() + 1;
}

// A lair without its sprites object counts as locked.
bool LairTile::IsUnlocked()
{
    return LairAlive(sprites) && sprites->IsUnlocked();
}

// Lets go of the old boss without removing the character: its death no longer unlocks the lair,
// and the next spawn makes a boss of the new kind.
void LairTile::SetMonsterKind(int32_t kind)
{
    monsterKind = kind;
    SetBoss(nullptr);
}

// The one place that changes boss, so that the died handler moves along with it. Null just lets go
// of the present boss.
void LairTile::SetBoss(Character* character)
{
    // Must come before the new boss is stored, while the old one can still be reached; otherwise
    // its death would still call OnBossDied.
    if (LairAlive(boss) && bossDiedHandler != nullptr)
        boss->RemoveDiedHandler(bossDiedHandler);
    boss = character;
    if (!LairAlive(character))
        return;
    if (bossDiedHandler == nullptr)
        bossDiedHandler = LairHandler<CharacterHandler>(this, "OnBossDied");
    character->AddDiedHandler(bossDiedHandler);
}

srt::Array<srt::String*>* LairTile::GetDescriptionArgs_impl()
{
    auto* args = srt::Array<srt::String*>::New(1);
    (*args)[0] = srt::StringNew(std::to_string(spawnInterval).c_str());
    return args;
}

srt::String* LairTile::GetDisplayName_impl()
{
    srt::String* name = GetName();
    // A kind outside the table, which a loaded byte can hold, gets an empty kind name instead of a
    // read past the end.
    const char* kindName = monsterKind >= 0 && monsterKind < static_cast<int32_t>(std::size(kMonsterKindNames))
                               ? kMonsterKindNames[monsterKind]
                               : "";
    srt::String* pattern = TermLookup::Get(srt::StringNew(kLairNamePatternTerm));
    return FormatOrFallback([&] { return srt::StringOps::Format(pattern, srt::StringNew(kindName), name); }, name,
                            [&](const std::string& message)
                            {
                                return message + " (lair, tile kind " + std::to_string(kind) + ", name term " +
                                       TileTextUtf8(nameTerm) + ") shows " + TileTextUtf8(name);
                            });
}

// Relocks first, then spawns. With force both happen whatever the years say, even for a lair that
// is already locked.
void LairTile::Update(int32_t year, bool force)
{
    if (force)
        KavelEngine::Debug::Log(srt::StringNew("A lair is brought up to date at once."));
    bool due = force;
    const bool unlocked = IsUnlocked();
    // The comparison is strict: a lair unlocked in year 120 is still open in 220 and locks in 221.
    if ((unlocked && (year - unlockYear > kRelockYears || force)) || (!unlocked && force))
    {
        if (LairAlive(sprites))
            sprites->SetUnlocked(false);
        isEnterable = false;
        if (Quest* own = GetQuest(); LairAlive(own))
        {
            // Relocking reopens the lair's quest with its full reward, and a lair with a quest
            // then spawns in this same year.
            own->SetCompleted(false);
            own->SetPendingReward(own->rewardScore);
            due = true;
        }
    }
    // Asked again instead of using the earlier value, because the block above may have just locked
    // the lair. An open lair spawns nothing.
    if (IsUnlocked())
        return;
    if (!due && year < nextSpawnYear)
        return;
    // Counted from this year, not from the year that was due, so skipped years bring no burst of
    // spawns. It is set before Spawn, so an attempt stopped by the spawn limit also waits a full
    // interval.
    nextSpawnYear = year + spawnInterval;
    Spawn(year, LairAlive(boss));
}

void LairTile::Spawn(int32_t year, bool haveBoss)
{
    const int32_t mapLevel = LairAlive(worldMap) ? worldMap->GetLevel() : 0;
    // The division drops the remainder, so levels rise once a century. On a level 3 map with
    // offset 11, year 250 gives 11 + 2 * 4 = 19.
    const int32_t level = levelOffset + (year / 100) * (mapLevel + 1);
    Character* made = nullptr;
    if (!haveBoss)
    {
        made = Character::CreateCharacter(monsterKind, level);
        if (!LairAlive(made))
            return;
        // Must be set before GiveRaceEquipment, which reads it to choose the boss entries and the
        // number of draws.
        made->isBoss = true;
        made->SetPower(made->GetPower() + 15 * mapLevel);
        if (auto* heading = LairAs<DestinationMover>(made->GetMover()))
        {
            // The boss's destination is the lair's own tile, whereas some roamers below are sent
            // elsewhere.
            heading->SetHasDestination(true);
            heading->SetDestination(GetGridPosition());
        }
        const int32_t m = mapLevel > 1 ? 1 : 0;
        made->ReceiveItem(ItemDatabase::PickSpecialEquipmentOfCategory(3, m, m));
        AddOccupant(made, true, true);
        SetBoss(made);
    }
    else
    {
        // The map's spawn limit holds back roamers only; a missing boss is made regardless of it.
        if (!LairAlive(worldMap) || worldMap->GetSpawnCount() >= worldMap->GetSpawnLimit())
            return;
        made = Character::CreateCharacter(monsterKind, level);
        if (!LairAlive(made))
            return;
        // Kinds 1 and 2 head for a random tile of kind 17 or 43, if the map has one. Kind 3 seeks
        // no tile but has a 15 percent chance of equipment 90.
        const int32_t seekKind = monsterKind == 1 ? 17 : monsterKind == 2 ? 43 : -1;
        if (seekKind >= 0)
        {
            srt::List<MapTile*>* targets = worldMap->GetTilesOfKind(seekKind);
            auto* heading = LairAs<DestinationMover>(made->GetMover());
            if (heading != nullptr && targets != nullptr && targets->get_Count() > 0)
            {
                MapTile* target = targets->get_Item(KavelEngine::Random::RandomRangeInt(0, targets->get_Count()));
                heading->SetDestination(target->GetGridPosition());
                heading->SetHasDestination(true);
            }
        }
        else if (monsterKind == 3 && KavelEngine::Random::get_value() < 0.15f)
            made->ReceiveItem(ItemDatabase::CreateEquipment(90));
        AddOccupant(made, true, true);
    }
    // Reached with a living character on both paths, since each returns early when creation fails.
    GiveRaceEquipment(made);
}

// Goes by the character's own type, not by the lair's monsterKind. A race without a pool gets
// nothing.
void LairTile::GiveRaceEquipment(Character* character)
{
    const int32_t race = character->GetCharacterType();
    const std::vector<int32_t> pool = LairEquipmentPool(race, character->isBoss);
    if (pool.empty())
        return;
    // One draw shared by two items: below 0.25 gives 82, from there to below 0.5 gives 91, and the
    // other half gives neither. The pool draws below come in addition.
    if (race == 2)
    {
        const float draw = KavelEngine::Random::get_value();
        if (draw < 0.25f)
            character->ReceiveItem(ItemDatabase::CreateEquipment(82));
        else if (draw < 0.5f)
            character->ReceiveItem(ItemDatabase::CreateEquipment(91));
    }
    // Each round succeeds half the time, so a boss gets zero to two pool items. Repeated ids weigh
    // the choice: in race 5's pool, 17 fills two of four slots. Both rounds may give the same id.
    const int32_t rounds = character->isBoss ? 2 : 1;
    for (int32_t i = 0; i < rounds; ++i)
        if (KavelEngine::Random::get_value() < 0.5f)
            character->ReceiveItem(ItemDatabase::CreateEquipment(
                pool[KavelEngine::Random::RandomRangeInt(0, static_cast<int32_t>(pool.size()))]));
}

void LairTile::OnBossDied(Character*)
{
    if (IsUnlocked())
        return;
    const int32_t year = LairYear();
    if (LairAlive(sprites))
        sprites->SetUnlocked(true);
    isEnterable = true;
    unlockYear = year;
    // Restarts an open partner's hundred years so that both ends lock in the same year: with the
    // partner opened in 150 and this lair in 200, both stay open until 301.
    if (LairAlive(partner) && partner->IsUnlocked())
        partner->unlockYear = year;
    // With no boss recorded, the first spawn after relocking makes a new one.
    SetBoss(nullptr);
}

void LairTile::Enter_impl()
{
    MapTile::Enter_impl();
    MainGameController* game = MainGameController::GetInstance();
    Character* player = game != nullptr ? game->GetPlayerCharacter() : nullptr;
    // Without a partner or a player, entering does nothing beyond the base tile's part.
    if (!LairAlive(partner) || !LairAlive(player))
        return;
    if (WorldMap* map = partner->GetWorldMap(); LairAlive(map))
        map->RevealAround(partner->GetGridPosition());
    partner->AddOccupant(player, true, true);
    if (CharacterMover* mover = player->GetMover(); LairAlive(mover))
        mover->PlanMove(0, true);
    if (MapCamera* camera = game->GetMapCamera(); LairAlive(camera))
    {
        KavelEngine::Vector3 at = player->get_transform()->get_position();
        void* args[] = {&at};
        // The camera is reached through its script name, so it stays put if MoveTo is no longer
        // registered with one parameter.
        if (srt::ClassGetMethodByName(camera->klass, "MoveTo", 1, srt::kLookupInstanceOnly) != nullptr)
            CallByName(camera, "MoveTo", args, 1);
    }
}

void LairTile::Save_impl(srt::BinaryWriter* writer)
{
    MapTile::Save_impl(writer);
    // Two 16-bit years, one byte and a 16-bit offset; Load_impl must read the same widths in the
    // same order.
    writer->Write(CutToInt16(nextSpawnYear));
    writer->Write(CutToInt16(unlockYear));
    writer->Write(CutToByte(monsterKind));
    writer->Write(CutToInt16(levelOffset));
}

void LairTile::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    MapTile::Load_impl(reader, version);
    nextSpawnYear = reader->ReadInt16();
    unlockYear = reader->ReadInt16();
    monsterKind = reader->ReadByte();
    levelOffset = reader->ReadInt16();
    // Not stored by this class but derived from the lock state, so the two agree after a load.
    isEnterable = IsUnlocked();
}

void LairTile::SaveLinks_impl(srt::BinaryWriter* writer)
{
    MapTile::SaveLinks_impl(writer);
    WritePosition(writer, partner);
    const bool hasBoss = LairAlive(boss);
    // This flag tells the loader whether a position and an index follow.
    writer->Write(hasBoss);
    if (!hasBoss)
        return;
    WritePosition(writer, boss);
    MapTile* standing = boss->GetTile();
    // Several characters can stand on one tile, so the position alone does not name the boss; its
    // index among the occupants does.
    writer->Write(CutToByte(LairAlive(standing) ? standing->GetOccupants()->IndexOf(boss) : -1));
}

// A partner position that names no lair leaves the lair without one; a boss
// that names no occupant ends the load.
void LairTile::LoadLinks_impl(srt::BinaryReader* reader, int32_t version)
{
    // Looks up tiles and their occupants, so both must already be in place when this runs.
    MapTile::LoadLinks_impl(reader, version);
    const float partnerX = reader->ReadSingle();
    const float partnerY = reader->ReadSingle();
    partner = LairAs<LairTile>(TileAtPosition(partnerX, partnerY));
    // Clears a boss from before the load even when the save has none.
    SetBoss(nullptr);
    if (!reader->ReadBoolean())
        return;
    const float bossX = reader->ReadSingle();
    const float bossY = reader->ReadSingle();
    const int32_t index = reader->ReadByte();
    MapTile* standing = TileAtPosition(bossX, bossY);
    if (!LairAlive(standing))
        srt::Raise("System", "FormatException", "A lair's boss stands on no tile");
    srt::List<Character*>* there = standing->GetOccupants();
    if (index >= there->get_Count())
        srt::Raise("System", "FormatException", "A lair's boss names no occupant");
    // Goes through SetBoss so that the died handler, which is not saved, is attached again.
    SetBoss(there->get_Item(index));
}

void LairTile::RegisterClass(srt::ClassBuilder<LairTile>& c)
{
    c.extends<MapTile>();
    c.field<&LairTile::spawnInterval>("spawnInterval", srt::Private);
    c.field<&LairTile::nextSpawnYear>("nextSpawnYear", srt::Private | srt::NotSerialized);
    c.field<&LairTile::sprites>("sprites", srt::Private | srt::NotSerialized);
    c.field<&LairTile::unlockYear>("unlockYear", srt::Private | srt::NotSerialized);
    c.field<&LairTile::monsterKind>("monsterKind", srt::Private);
    c.field<&LairTile::levelOffset>("levelOffset", srt::Private);
    c.field<&LairTile::boss>("boss", srt::Private | srt::NotSerialized);
    c.field<&LairTile::partner>("partner", srt::Private | srt::NotSerialized);
    c.field<&LairTile::yearHandler>("yearHandler", srt::Private | srt::NotSerialized);
    c.field<&LairTile::bossDiedHandler>("bossDiedHandler", srt::Private | srt::NotSerialized);
    c.virtual_method<&LairTile::Awake_impl>("Awake");
    c.virtual_method<&LairTile::Setup_impl>("Setup");
    c.virtual_method<&LairTile::GetDisplayName_impl>("GetDisplayName");
    c.virtual_method<&LairTile::GetDescriptionArgs_impl>("GetDescriptionArgs");
    c.virtual_method<&LairTile::Enter_impl>("Enter");
    c.virtual_method<&LairTile::Save_impl>("Save");
    c.virtual_method<&LairTile::Load_impl>("Load");
    c.virtual_method<&LairTile::SaveLinks_impl>("SaveLinks");
    c.virtual_method<&LairTile::LoadLinks_impl>("LoadLinks");
    c.method<&LairTile::OnDestroy>("OnDestroy", srt::Private);
    // LairHandler finds this method and OnBossDied by these strings, so renaming one means
    // changing the handler's name as well.
    c.method<&LairTile::OnYearChanged>("OnYearChanged");
    c.method<&LairTile::OnBossDied>("OnBossDied");
    // Update(year, force) is no script method: to the engine a script
    // method named Update is the frame message, which takes no parameters.
    c.method<&LairTile::SetMonsterKind>("SetMonsterKind");
    c.method<&LairTile::AddLevelOffset>("AddLevelOffset");
    c.method<&LairTile::GetPartner>("GetPartner");
    c.method<&LairTile::SetPartner>("SetPartner");
}

// Also calls the registrars of the small place tiles and the key gates, so one call covers the
// whole group.
void RegisterPlaceTiles(srt::ImageBuilder& image)
{
    image.add<LairTile>("", "LairTile");
    RegisterSmallPlaceTiles(image);
    RegisterKeyGateTile(image);
    image.add<YearTaker>("", "YearTaker");
}
} // namespace kvgame

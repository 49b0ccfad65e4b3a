/*
 * Decides how a piece of equipment looks and reads on the current holiday, when two pieces count
 * as the same, and how its quest and tile links are stored. Sprites and term keys share one
 * chooser that prefers the holiday's variant and falls back to the default. Save_impl and
 * Load_impl must keep the same fields in the same order, with a boolean before each link. Loading
 * finds the quest and tile again through the game controller's managers.
 */
#include "Game/Characters/Equipment.h"

#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/MainGameController.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Tiles/MapTile.h"
#include "Game/World/KeyGateTile.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Transform.h"

namespace kvgame
{
namespace
{
// The holiday's choice when it has one (holidays 4 and 6 only), else the default.
template <class T> T EquipmentHolidayChoice(T halloween, T christmas, T fallback, bool (*usable)(T))
{
    // A variant that fails the usable test gives way to the fallback: on holiday 4 with a null
    // first sprite, the default sprite is returned. The fallback itself is not tested, so the
    // result can still be null or empty.
    const int32_t holiday = HolidayCalendar::GetCurrentHoliday();
    T chosen = holiday == 4 ? halloween : holiday == 6 ? christmas : fallback;
    return usable(chosen) ? chosen : fallback;
}
bool EquipmentKeyUsable(srt::String* key)
{
    return !srt::StringOps::IsNullOrEmpty(key);
}
bool EquipmentSpriteUsable(KavelEngine::Sprite* sprite)
{
    return sprite != nullptr;
}
bool EquipmentSpritesUsable(srt::Array<KavelEngine::Sprite*>* sprites)
{
    // An empty set counts as unusable, so it neither hides the default set nor reaches the
    // indexing in GetWornSprite.
    return sprites != nullptr && sprites->Length() > 0;
}
} // namespace

// A plain null test: a destroyed asset with an id is still that piece.
bool Equipment::op_Equality(Equipment* a, Equipment* b)
{
    // Two nulls are equal, and a null never equals a piece.
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->id == b->id;
}

bool Equipment::Equals(srt::Object* other)
{
    // An object of another type is turned into null before the comparison, so it is unequal to
    // this piece, just as null is.
    Equipment* piece = other != nullptr && srt::ObjectIsInstanceOf(other, srt::ClassOf<Equipment>())
                           ? static_cast<Equipment*>(other)
                           : nullptr;
    return op_Equality(piece, this);
}

KavelEngine::Sprite* Equipment::GetSprite_impl()
{
    return EquipmentHolidayChoice(halloweenSprite, christmasSprite, sprite, &EquipmentSpriteUsable);
}

KavelEngine::Sprite* Equipment::GetWornSprite(int32_t n)
{
    srt::Array<KavelEngine::Sprite*>* set =
        EquipmentHolidayChoice(halloweenSprites, christmasSprites, sprites, &EquipmentSpritesUsable);
    // Needed after the choice because the default set may be missing or empty too.
    if (!EquipmentSpritesUsable(set))
        return nullptr;
    const int32_t last = set->Length() - 1;
    // Clamps the index: with three sprites, -1 gives the first and 5 gives the third.
    return set->data()[n < 0 ? 0 : n > last ? last : n];
}

srt::String* Equipment::GetNameKey()
{
    return EquipmentHolidayChoice(halloweenNameKey, christmasNameKey, nameTerm, &EquipmentKeyUsable);
}
srt::String* Equipment::GetDescriptionKey()
{
    return EquipmentHolidayChoice(halloweenDescriptionKey, christmasDescriptionKey, descriptionKey, &EquipmentKeyUsable);
}
srt::String* Equipment::GetName()
{
    return TermLookup::Get(GetNameKey());
}
srt::String* Equipment::GetDescription()
{
    return TermLookup::Get(GetDescriptionKey());
}

void Equipment::Save_impl(srt::BinaryWriter* writer)
{
    writer->Write(quest != nullptr);
    if (quest != nullptr)
    {
        MainGameController* game = MainGameController::GetInstance();
        QuestManager* quests = game != nullptr ? game->GetQuestManager() : nullptr;
        // Without a quest manager 255 is written, so the byte promised by the boolean is still
        // there.
        writer->Write(quests != nullptr ? quests->GetQuestIndex(quest) : uint8_t{255});
    }
    writer->Write(linkedTile != nullptr);
    if (linkedTile != nullptr)
    {
        // The tile is stored by its x and y position, which the load uses to look it up.
        const KavelEngine::Vector3 at = linkedTile->get_transform()->get_position();
        writer->Write(at.x);
        writer->Write(at.y);
    }
}

// A quest index the manager does not know gives no quest; a position on no
// tile gives no tile.
void Equipment::Load_impl(srt::BinaryReader* reader, int32_t)
{
    MainGameController* game = MainGameController::GetInstance();
    // Cleared first, so that a record without a quest does not leave an earlier link in place.
    quest = nullptr;
    if (reader->ReadBoolean())
    {
        // The byte is read before the manager is checked; skipping it would shift every later
        // read.
        const uint8_t index = reader->ReadByte();
        QuestManager* quests = game != nullptr ? game->GetQuestManager() : nullptr;
        quest = quests != nullptr ? quests->GetQuest(index) : nullptr;
    }
    linkedTile = nullptr;
    if (reader->ReadBoolean())
    {
        const float x = reader->ReadSingle();
        const float y = reader->ReadSingle();
        WorldMapManager* world = game != nullptr ? game->GetWorldMapManager() : nullptr;
        linkedTile = world != nullptr ? world->GetTileAtPosition(x, y) : nullptr;
    }
    // Comes last because it needs the restored tile. A key whose tile is missing or is not a gate
    // joins no list.
    if (id == kKeyId && linkedTile != nullptr && srt::ObjectIsInstanceOf(linkedTile, srt::ClassOf<KeyGateTile>()))
        static_cast<KeyGateTile*>(linkedTile)->AddKey(this);
}
} // namespace kvgame

/*
 * Chooses and shows the locked or unlocked picture of a location on the renderer of its owner
 * tile. Awake finds that tile, then RandomizeVariant or Load settles the variant; until one of
 * them has done so, ApplySprites draws nothing. SetUnlocked changes the state later and redraws
 * with the same variant, so a location keeps its number when it opens or a holiday set replaces
 * the plain one.
 */
#include "Game/Tiles/LocationSprites.h"

#include "Game/Core/HolidayCalendar.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/SaveCuts.h"
#include "Game/Util/HandlerRegistration.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Math/Random.h"

namespace kvgame
{
namespace
{
constexpr int32_t kHalloweenHoliday = 4;
constexpr int32_t kChristmasHoliday = 6;

bool SpritesFilled(srt::Array<KavelEngine::Sprite*>* sprites)
{
    return sprites != nullptr && sprites->Length() > 0;
}
} // namespace

void LocationSprites::Awake()
{
    owner = static_cast<MapTile*>(GetComponent<MapTile>().object());
}

void LocationSprites::RandomizeVariant()
{
    // With either plain set null or empty no variant is chosen, and the tile keeps the sprite it
    // already has.
    if (!SpritesFilled(lockedSprites) || !SpritesFilled(unlockedSprites))
        return;
    // The roll covers the locked set alone; ApplySprites fits the number to whichever set it
    // shows.
    variant = KavelEngine::Random::RandomRangeInt(0, lockedSprites->Length());
    variantChosen = true;
    ApplySprites();
}

void LocationSprites::SetUnlocked(bool value)
{
    // Setting the same state again ends here, so it repeats neither the bounce nor the event.
    if (value == unlocked)
        return;
    unlocked = value;
    if (kvapi::Ref<MapTile>(owner) != nullptr)
        owner->PlayBounce();
    ApplySprites();
    // Raised after the redraw, and for unlocking alone; locking again is silent.
    if (value && unlockedEvent != nullptr)
        unlockedEvent->Invoke(owner);
}

void LocationSprites::ApplySprites()
{
    srt::Array<KavelEngine::Sprite*>* locked = lockedSprites;
    srt::Array<KavelEngine::Sprite*>* open = unlockedSprites;
    const int32_t holiday = HolidayCalendar::GetCurrentHoliday();
    // A holiday needs both of its sets filled, so a location does not change style when it opens.
    if (holiday == kHalloweenHoliday && SpritesFilled(halloweenLockedSprites) && SpritesFilled(halloweenUnlockedSprites))
    {
        locked = halloweenLockedSprites;
        open = halloweenUnlockedSprites;
    }
    else if (holiday == kChristmasHoliday && SpritesFilled(christmasLockedSprites) &&
             SpritesFilled(christmasUnlockedSprites))
    {
        locked = christmasLockedSprites;
        open = christmasUnlockedSprites;
    }
    if (!variantChosen || kvapi::Ref<MapTile>(owner) == nullptr ||
        kvapi::Ref<KavelEngine::SpriteRenderer>(owner->GetSpriteRenderer()) == nullptr)
        return;
    srt::Array<KavelEngine::Sprite*>* shown = unlocked ? open : locked;
    if (!SpritesFilled(shown))
        return;
    const int32_t last = shown->Length() - 1;
    // Sets may differ in length, so the variant is held to 0..last: variant 4 in a set of 3 shows
    // sprite 2.
    owner->GetSpriteRenderer()->set_sprite(shown->data()[variant < 0 ? 0 : variant > last ? last : variant]);
}

void LocationSprites::AddUnlockedHandler(TileHandler* handler)
{
    CombineHandler(unlockedEvent, handler);
}
void LocationSprites::RemoveUnlockedHandler(TileHandler* handler)
{
    RemoveHandler(unlockedEvent, handler);
}

void LocationSprites::Save(srt::BinaryWriter* writer)
{
    writer->Write(CutToByte(variant));
    writer->Write(unlocked);
}

// A load shows the saved picture without a bounce or an event.
void LocationSprites::Load(srt::BinaryReader* reader)
{
    variant = reader->ReadByte();
    unlocked = reader->ReadBoolean();
    variantChosen = true;
    ApplySprites();
}
} // namespace kvgame

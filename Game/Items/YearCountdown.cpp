/*
 * Pays out an item on a map tile every so many game years. Starting fixes the year the next
 * payment is due and listens to the controller's year changes; once that year is reached, Pay
 * replaces any untaken pickup with a fresh copy of the item and the next due year is set. A tap on
 * the pickup cuts the link to it, so later payments leave it alone. Saving keeps the due year and
 * the pickup's place in the tile's list, and a restored due year must survive the start.
 */
#include "Game/Items/YearCountdown.h"

#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/ItemPickup.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/SaveCuts.h"
#include "Game/Util/HandlerRegistration.h"
#include "ScriptAPI/Core/Ref.h"

namespace kvgame
{
namespace
{
template <class T> bool CountdownAlive(T* object)
{
    return kvapi::Ref<T>(object) != nullptr;
}
} // namespace

int32_t YearCountdown::CurrentYear()
{
    MainGameController* controller = MainGameController::GetInstance();
    return CountdownAlive(controller) ? controller->GetYear() : 0;
}

// Restarts the wait from now: in year 10 a value of 4 makes year 14 due, whatever was due before.
// Zero or less turns payments off in OnYearChanged.
void YearCountdown::SetYears(int32_t value)
{
    years = value;
    dueYear = CurrentYear() + years;
}

// Zero or negative once the payment is overdue.
int32_t YearCountdown::GetYearsLeft()
{
    return dueYear - CurrentYear();
}

void YearCountdown::StartCounting()
{
    ListenToYears();
    dueYear = CurrentYear() + years;
}

void YearCountdown::ListenToYears()
{
    MainGameController* controller = MainGameController::GetInstance();
    if (CountdownAlive(controller))
    {
        // Made once and kept, so that StopCounting removes the same delegate that was added here.
        if (yearHandler == nullptr)
            yearHandler = static_cast<YearChangedHandler*>(
                srt::DelegateNew(srt::ClassOf<YearChangedHandler>(), this,
                                 srt::ClassGetMethodByName(srt::ClassOf<YearCountdown>(), "OnYearChanged", 1,
                                                           srt::kLookupInstanceOnly)));
        controller->AddYearChangedHandler(yearHandler);
    }
}

void YearCountdown::StopCounting()
{
    MainGameController* controller = MainGameController::GetInstance();
    if (yearHandler != nullptr && CountdownAlive(controller))
        controller->RemoveYearChangedHandler(yearHandler);
}

void YearCountdown::Start_impl()
{
    // A loaded due year is kept and only the listening begins; StartCounting would push it a full
    // period ahead.
    if (dueYearRestored)
        ListenToYears();
    else
        StartCounting();
    dueYearRestored = false;
    // Checks at once, as a restored due year may already have been reached.
    OnYearChanged(CurrentYear());
    tile = static_cast<MapTile*>(GetComponent<MapTile>().object());
    if (!CountdownAlive(item))
        item = ItemDatabase::CreateLoot(0, 0);
}

// Unhooks from both the controller and the pickup, so that neither calls back into a destroyed
// countdown.
void YearCountdown::OnDestroy()
{
    StopCounting();
    if (CountdownAlive(pickup))
        pickup->RemoveClickedHandler(ClickedHandler());
}

void YearCountdown::OnYearChanged(int32_t year)
{
    if (years <= 0 || year < dueYear)
        return;
    // Late years are not made up for: with years 3 and dueYear 10, year 12 pays once and makes 15
    // due. If no pickup came of it, dueYear stays and the next year change tries again.
    Pay();
    if (CountdownAlive(pickup))
        dueYear = year + years;
}

PickupClickedHandler* YearCountdown::ClickedHandler()
{
    if (clickedHandler == nullptr)
        clickedHandler = static_cast<PickupClickedHandler*>(srt::DelegateNew(
            srt::ClassOf<PickupClickedHandler>(), this,
            srt::ClassGetMethodByName(srt::ClassOf<YearCountdown>(), "OnPickupClicked", 0, srt::kLookupInstanceOnly)));
    return clickedHandler;
}

// The pickup must not be null. Only the link is cut here; taking it off the tile is left to the
// caller.
void YearCountdown::ForgetPickup()
{
    pickup->RemoveClickedHandler(ClickedHandler());
    pickup = nullptr;
}

void YearCountdown::Pay()
{
    // An untaken pickup goes first, so unclaimed payments do not pile up on the tile.
    if (CountdownAlive(pickup))
    {
        if (CountdownAlive(tile))
            tile->RemovePickup(pickup);
        ForgetPickup();
    }
    if (!CountdownAlive(item))
        return;
    // Paid before its first frame (a new world's countdown tile), the
    // countdown finds its tile itself.
    if (!CountdownAlive(tile))
        tile = static_cast<MapTile*>(GetComponent<MapTile>().object());
    // The item itself stays behind as the pattern for later payments; the player gets a copy.
    Item* copy = ItemDatabase::CopyItem(item);
    ItemPickup* spawned = nullptr;
    if (Loot* loot = srt::ObjectIsInstanceOf(item, srt::ClassOf<Loot>()) ? static_cast<Loot*>(item) : nullptr)
    {
        // Loot of amount 0 spawns nothing.
        if (loot->amount != 0)
        {
            static_cast<Loot*>(copy)->SetAmount(loot->amount);
            spawned = ItemDatabase::SpawnPickup(copy);
        }
    }
    else
        spawned = ItemDatabase::SpawnPickup(copy);
    if (!CountdownAlive(spawned))
        return;
    pickup = spawned;
    pickup->AddClickedHandler(ClickedHandler());
    pickup->PlayBounce();
    if (CountdownAlive(tile))
        tile->AddPickup(pickup);
    // Raised last, so listeners find the pickup already linked and, if there is a tile, placed on
    // it.
    if (PickupSpawned != nullptr)
        PickupSpawned->Invoke(pickup);
}

// The due year is left as it is, so taking a pickup early or late does not move the next payment.
void YearCountdown::OnPickupClicked()
{
    if (CountdownAlive(pickup))
        ForgetPickup();
    // Also clears a pickup that is no longer alive, which the check above skips.
    pickup = nullptr;
    if (PickupTaken != nullptr)
        PickupTaken->Invoke();
}

void YearCountdown::AddPickupSpawnedHandler(PickupHandler* handler)
{
    CombineHandler(PickupSpawned, handler);
}
void YearCountdown::RemovePickupSpawnedHandler(PickupHandler* handler)
{
    RemoveHandler(PickupSpawned, handler);
}
void YearCountdown::AddPickupTakenHandler(PickupClickedHandler* handler)
{
    CombineHandler(PickupTaken, handler);
}
void YearCountdown::RemovePickupTakenHandler(PickupClickedHandler* handler)
{
    RemoveHandler(PickupTaken, handler);
}

void YearCountdown::Save(srt::BinaryWriter* writer)
{
    writer->Write(CutToInt16(dueYear));
}

void YearCountdown::Load(srt::BinaryReader* reader, int32_t)
{
    dueYear = reader->ReadInt16();
    dueYearRestored = true;
}

// Writes a flag and, only if it is set, the index in the tile's pickup list: the third pickup
// gives 1 then 2, no pickup just 0. LoadPickupLink must read in the same pattern to stay in step
// with the stream.
void YearCountdown::SavePickupLink(srt::BinaryWriter* writer)
{
    MapTile* owner = CountdownAlive(tile) ? tile : static_cast<MapTile*>(GetComponent<MapTile>().object());
    const int32_t index = CountdownAlive(pickup) && CountdownAlive(owner) ? owner->GetPickups()->IndexOf(pickup) : -1;
    writer->Write(index >= 0);
    if (index >= 0)
        writer->Write(CutToByte(index));
}

// The restored pickup is not listened to again. A tile the load left
// hidden had not started its countdown when it was saved: it starts anew
// when it is shown.
void YearCountdown::LoadPickupLink(srt::BinaryReader* reader, int32_t)
{
    kvapi::Ref<KavelEngine::GameObject> shown = get_gameObject();
    // Narrows the flag that Load sets, so Load must run first.
    dueYearRestored = dueYearRestored && shown != nullptr && shown->get_activeSelf();
    if (reader->ReadByte() != 1)
        return;
    const int32_t index = reader->ReadByte();
    MapTile* owner = CountdownAlive(tile) ? tile : static_cast<MapTile*>(GetComponent<MapTile>().object());
    // The tile's pickups must be restored before this; an index past the end leaves the link
    // unset.
    if (CountdownAlive(owner) && index < owner->GetPickups()->get_Count())
        pickup = owner->GetPickups()->get_Item(index);
}

// A new amount counts from the next payment, as a pickup already lying on the tile holds its own
// copy.
void LootCountdown::SetAmount(int32_t amount)
{
    if (amount == lootAmount)
        return;
    lootAmount = amount;
    item = ItemDatabase::CreateLoot(lootKind, amount);
}

void LootCountdown::Start_impl()
{
    // Made before the base start, which may pay at once and would otherwise fall back to
    // CreateLoot(0, 0).
    item = ItemDatabase::CreateLoot(lootKind, lootAmount);
    YearCountdown::Start_impl();
}

// Set in Awake so that the item is there before the start, which fills in loot only when there is
// none.
void EquipmentCountdown::Awake()
{
    item = ItemDatabase::CreateEquipment(equipmentId);
}
} // namespace kvgame

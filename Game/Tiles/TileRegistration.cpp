/*
 * Describes the tile, item, pickup and countdown classes to the script runtime. Each RegisterClass
 * states the base class, the fields with their access and serialization flags, and the methods
 * under the names the runtime sees; RegisterTileClasses then adds the classes to an image. No game
 * logic runs here, but the tables decide what the runtime can find: a field's flags settle whether
 * it is stored in prefabs and assets, and a virtual entry settles which function answers a call by
 * that name. A member added to one of these classes may therefore need an entry here as well.
 */
#include "Game/Tiles/TileRegistration.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Items/ItemPickup.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Quests/Quest.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/World/WorldMap.h"

namespace kvgame
{
// The handler classes list no members of their own. The shared RegisterHandlerClass helper does
// the whole job, so another handler type needs a body like this one and a line in
// RegisterTileClasses.
void TileHandler::RegisterClass(srt::ClassBuilder<TileHandler>& c)
{
    RegisterHandlerClass(c);
}
void PickupsChangedHandler::RegisterClass(srt::ClassBuilder<PickupsChangedHandler>& c)
{
    RegisterHandlerClass(c);
}
void ItemHandler::RegisterClass(srt::ClassBuilder<ItemHandler>& c)
{
    RegisterHandlerClass(c);
}
void PickupHandler::RegisterClass(srt::ClassBuilder<PickupHandler>& c)
{
    RegisterHandlerClass(c);
}
void PickupClickedHandler::RegisterClass(srt::ClassBuilder<PickupClickedHandler>& c)
{
    RegisterHandlerClass(c);
}

// The serialized fields are set in the tile prefabs.
void MapTile::RegisterClass(srt::ClassBuilder<MapTile>& c)
{
    // An entry ties a C++ member to the name the runtime uses, and the two can differ: Awake_impl
    // is known as Awake. Renaming the C++ member stays a local matter, while changing the quoted
    // name affects whatever looks it up.
    c.extends<KavelEngine::MonoBehaviour>();
    // A turn taker offers AddTurnEndedHandler, RemoveTurnEndedHandler, CanAct and StartTurn, which
    // are registered further down. SecretLocation and GuideItemTile rely on this when they queue
    // themselves for a turn.
    c.implements<ITurnTaker>();
    c.field<&MapTile::kind>("kind");
    c.field<&MapTile::isEnterable>("isEnterable");
    c.field<&MapTile::categoryTerm>("categoryTerm");
    c.field<&MapTile::plainName>("plainName");
    // Filled in while the game runs, through SetWorldMap. NotSerialized keeps such links to live
    // objects out of the prefab data.
    c.field<&MapTile::worldMap>("worldMap", srt::Private | srt::NotSerialized);
    c.field<&MapTile::nameTerm>("nameTerm");
    c.field<&MapTile::hasGeneratedName>("hasGeneratedName");
    c.field<&MapTile::descriptionTerm>("descriptionTerm");
    c.field<&MapTile::halloweenNameTerm>("halloweenNameTerm");
    c.field<&MapTile::halloweenDescriptionTerm>("halloweenDescriptionTerm");
    // The handler fields changed, setUp, pickupsChanged, interactionFinished and turnEnded are
    // private. Other code subscribes and leaves through the matching Add and Remove methods below.
    c.field<&MapTile::changed>("changed", srt::Private);
    c.field<&MapTile::setUp>("setUp", srt::Private);
    c.field<&MapTile::pickupsChanged>("pickupsChanged", srt::Private);
    c.field<&MapTile::interactionFinished>("interactionFinished", srt::Private);
    c.field<&MapTile::spriteRenderer>("spriteRenderer", srt::Private | srt::NotSerialized);
    c.field<&MapTile::occupants>("occupants", srt::Private | srt::NotSerialized);
    c.field<&MapTile::pickups>("pickups", srt::Private | srt::NotSerialized);
    c.field<&MapTile::linkedObject>("linkedObject", srt::Private | srt::NotSerialized);
    c.field<&MapTile::scaleBounce>("scaleBounce", srt::Private | srt::NotSerialized);
    c.field<&MapTile::quest>("quest", srt::Private | srt::NotSerialized);
    c.field<&MapTile::turnEnded>("turnEnded", srt::Private);
    // A virtual entry is a slot that a subclass takes over by registering its own function under
    // the same name, as GateTile does with Interact. Subclasses list just the slots they change
    // and inherit the others.
    c.virtual_method<&MapTile::GetSortingOrder_impl>("GetSortingOrder");
    c.virtual_method<&MapTile::SetSortingOrder_impl>("SetSortingOrder");
    c.virtual_method<&MapTile::GetSprite_impl>("GetSprite");
    c.virtual_method<&MapTile::GetLinkedObject_impl>("GetLinkedObject");
    c.virtual_method<&MapTile::SetLinkedObject_impl>("SetLinkedObject");
    // Family is the metadata term for protected access: subclasses may override Awake and call it,
    // other classes may not.
    c.virtual_method<&MapTile::Awake_impl>("Awake", srt::Family);
    c.virtual_method<&MapTile::Setup_impl>("Setup");
    c.virtual_method<&MapTile::RandomizeSprite_impl>("RandomizeSprite");
    c.virtual_method<&MapTile::RaiseChanged_impl>("RaiseChanged");
    c.virtual_method<&MapTile::GetDisplayName_impl>("GetDisplayName");
    c.virtual_method<&MapTile::GetName_impl>("GetName");
    c.virtual_method<&MapTile::GetCategoryName_impl>("GetCategoryName");
    c.virtual_method<&MapTile::GetDescriptionArgs_impl>("GetDescriptionArgs");
    // Called when the tile comes out of the fog. TreasureLocation overrides it to lock itself
    // again and roll a reward.
    c.virtual_method<&MapTile::OnRevealed_impl>("OnRevealed");
    c.virtual_method<&MapTile::SpawnEffect_impl>("SpawnEffect");
    c.virtual_method<&MapTile::CanBeEnteredBy_impl>("CanBeEnteredBy");
    c.virtual_method<&MapTile::IsNotable_impl>("IsNotable");
    c.virtual_method<&MapTile::Interact_impl>("Interact");
    c.virtual_method<&MapTile::Enter_impl>("Enter");
    c.virtual_method<&MapTile::OnMapBuilt_impl>("OnMapBuilt");
    // Saving uses two separate pairs of slots, Save with Load and SaveLinks with LoadLinks.
    // GateTile overrides the first pair and PortalTile the second. Within a pair the reading side
    // has to follow the order of the writing side.
    c.virtual_method<&MapTile::Save_impl>("Save");
    c.virtual_method<&MapTile::Load_impl>("Load");
    c.virtual_method<&MapTile::SaveLinks_impl>("SaveLinks");
    c.virtual_method<&MapTile::LoadLinks_impl>("LoadLinks");
    c.virtual_method<&MapTile::Highlight_impl>("Highlight");
    c.virtual_method<&MapTile::ToString_impl>("ToString");
    // Registered as a plain method, so there is no slot to override. A subclass with an OnDestroy
    // of its own has to call this one itself, as SecretLocation does.
    c.method<&MapTile::OnDestroy>("OnDestroy", srt::Private);
    c.method<&MapTile::GetSpriteRenderer>("GetSpriteRenderer");
    c.method<&MapTile::SetSpriteRenderer>("SetSpriteRenderer");
    c.method<&MapTile::GetWorldMap>("GetWorldMap");
    c.method<&MapTile::SetWorldMap>("SetWorldMap");
    c.method<&MapTile::GetOccupants>("GetOccupants");
    c.method<&MapTile::SetOccupants>("SetOccupants");
    c.method<&MapTile::GetPickups>("GetPickups");
    c.method<&MapTile::SetPickups>("SetPickups");
    c.method<&MapTile::GetScaleBounce>("GetScaleBounce");
    c.method<&MapTile::SetScaleBounce>("SetScaleBounce");
    c.method<&MapTile::GetQuest>("GetQuest");
    c.method<&MapTile::SetQuest>("SetQuest");
    c.method<&MapTile::AddChangedHandler>("AddChangedHandler");
    c.method<&MapTile::RemoveChangedHandler>("RemoveChangedHandler");
    c.method<&MapTile::AddSetUpHandler>("AddSetUpHandler");
    c.method<&MapTile::RemoveSetUpHandler>("RemoveSetUpHandler");
    c.method<&MapTile::AddPickupsChangedHandler>("AddPickupsChangedHandler");
    c.method<&MapTile::RemovePickupsChangedHandler>("RemovePickupsChangedHandler");
    c.method<&MapTile::AddInteractionFinishedHandler>("AddInteractionFinishedHandler");
    c.method<&MapTile::RemoveInteractionFinishedHandler>("RemoveInteractionFinishedHandler");
    c.method<&MapTile::SetVisible>("SetVisible");
    c.method<&MapTile::GetDescription>("GetDescription");
    // Closes what Interact opens. An Interact override has to reach it on each path, at once or at
    // the end of a coroutine, or the interaction stays open. It is not virtual, so subclasses
    // cannot change how an interaction ends.
    c.method<&MapTile::FinishInteraction>("FinishInteraction");
    c.method<&MapTile::AddTurnEndedHandler>("AddTurnEndedHandler");
    c.method<&MapTile::RemoveTurnEndedHandler>("RemoveTurnEndedHandler");
    c.method<&MapTile::CanAct>("CanAct");
    c.method<&MapTile::StartTurn>("StartTurn");
    c.method<&MapTile::AddOccupant>("AddOccupant");
    c.method<&MapTile::RemoveOccupant>("RemoveOccupant");
    c.method<&MapTile::SortOccupants>("SortOccupants");
    c.method<&MapTile::TakeOver>("TakeOver");
    c.method<&MapTile::DropItem>("DropItem");
    c.method<&MapTile::AddPickup>("AddPickup");
    c.method<&MapTile::RemoveItem>("RemoveItem");
    c.method<&MapTile::RemovePickup>("RemovePickup");
    c.method<&MapTile::RemovePickupAt>("RemovePickupAt");
}
// Adds one serialized number to MapTile and overrides only the arguments of the description. The
// constructor is listed so that the runtime runs it for new instances; most classes here have no
// such entry.
void NumberedDescriptionTile::RegisterClass(srt::ClassBuilder<NumberedDescriptionTile>& c)
{
    c.extends<MapTile>();
    c.field<&NumberedDescriptionTile::number>("number");
    c.constructor<&NumberedDescriptionTile::ctor>();
    c.virtual_method<&NumberedDescriptionTile::GetDescriptionArgs_impl>("GetDescriptionArgs");
}
void GateTile::RegisterClass(srt::ClassBuilder<GateTile>& c)
{
    c.extends<MapTile>();
    // The gate's fields are state of the running game and do not come from the prefab. What should
    // survive in a saved game has to pass through the gate's own Save and Load, so a field added
    // here may need a place in both.
    c.field<&GateTile::activated>("activated", srt::Private | srt::NotSerialized);
    c.field<&GateTile::sceneReference>("sceneReference", srt::Private | srt::NotSerialized);
    c.field<&GateTile::partner>("partner", srt::Private | srt::NotSerialized);
    c.field<&GateTile::stepHandler>("stepHandler", srt::Private | srt::NotSerialized);
    c.virtual_method<&GateTile::OnRevealed_impl>("OnRevealed");
    c.virtual_method<&GateTile::Interact_impl>("Interact");
    c.virtual_method<&GateTile::IsNotable_impl>("IsNotable");
    c.virtual_method<&GateTile::Save_impl>("Save");
    c.virtual_method<&GateTile::Load_impl>("Load");
    c.method<&GateTile::OnStepFinished>("OnStepFinished");
    c.method<&GateTile::Activate>("Activate");
    c.method<&GateTile::GetSceneReference>("GetSceneReference");
    c.method<&GateTile::GetPartner>("GetPartner");
    c.method<&GateTile::SetPartner>("SetPartner");
    c.method<&GateTile::HasPartner>("HasPartner");
}
void PortalTile::RegisterClass(srt::ClassBuilder<PortalTile>& c)
{
    c.extends<MapTile>();
    c.field<&PortalTile::partner>("partner", srt::Private | srt::NotSerialized);
    c.field<&PortalTile::marker>("marker", srt::Private | srt::NotSerialized);
    c.field<&PortalTile::partnerDestroyedHandler>("partnerDestroyedHandler", srt::Private | srt::NotSerialized);
    // A portal takes over Enter and leaves Interact to MapTile, the opposite of GateTile, which
    // overrides Interact and not Enter.
    c.virtual_method<&PortalTile::Awake_impl>("Awake");
    c.virtual_method<&PortalTile::GetDescriptionArgs_impl>("GetDescriptionArgs");
    c.virtual_method<&PortalTile::Enter_impl>("Enter");
    c.virtual_method<&PortalTile::SaveLinks_impl>("SaveLinks");
    c.virtual_method<&PortalTile::LoadLinks_impl>("LoadLinks");
    c.method<&PortalTile::GetPartner>("GetPartner");
    c.method<&PortalTile::LinkTo>("LinkTo");
    c.method<&PortalTile::OnPartnerDestroyed>("OnPartnerDestroyed");
}
void LocationTile::RegisterClass(srt::ClassBuilder<LocationTile>& c)
{
    c.extends<MapTile>();
    // The one serialized field of a location. Being stored in the prefab, it lets
    // TilePrefabCache::IsLocation read the required power without placing a tile.
    c.field<&LocationTile::requiredPower>("requiredPower");
    c.field<&LocationTile::player>("player", srt::Private | srt::NotSerialized);
    c.field<&LocationTile::dialogs>("dialogs", srt::Private | srt::NotSerialized);
    c.field<&LocationTile::sprites>("sprites", srt::Private | srt::NotSerialized);
    // Made at run time: SecretLocation creates its reward in Setup, and TreasureLocation rolls one
    // at each reveal. The prefab therefore holds no reward.
    c.field<&LocationTile::rewardItem>("rewardItem", srt::Private | srt::NotSerialized);
    c.virtual_method<&LocationTile::Awake_impl>("Awake");
    c.virtual_method<&LocationTile::Setup_impl>("Setup");
    c.virtual_method<&LocationTile::CanBeEnteredBy_impl>("CanBeEnteredBy");
    c.virtual_method<&LocationTile::OnRevealed_impl>("OnRevealed");
    c.virtual_method<&LocationTile::Save_impl>("Save");
    c.virtual_method<&LocationTile::Load_impl>("Load");
    c.method<&LocationTile::GetRewardItem>("GetRewardItem");
    c.method<&LocationTile::SetRewardItem>("SetRewardItem");
    c.method<&LocationTile::IsUnlocked>("IsUnlocked");
    // A slot that is new in this class; MapTile has none. SecretLocation overrides it to answer
    // false while hidden, so a caller cannot treat it as the plain opposite of IsUnlocked, which
    // is not virtual.
    c.virtual_method<&LocationTile::IsLocked_impl>("IsLocked");
    c.method<&LocationTile::SetUnlocked>("SetUnlocked");
}
// Pure data: serialized fields and no methods, filled in on the skin and read by other classes.
// TreasureLocation, for example, puts the two treasure entries into its LocationSprites when it is
// set up or loaded.
void TownSkin::RegisterClass(srt::ClassBuilder<TownSkin>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&TownSkin::groundSprite>("groundSprite");
    c.field<&TownSkin::terrainSprites>("terrainSprites");
    c.field<&TownSkin::residentKind>("residentKind");
    c.field<&TownSkin::cornerSprites>("cornerSprites");
    c.field<&TownSkin::sideSprites>("sideSprites");
    c.field<&TownSkin::topSprites>("topSprites");
    c.field<&TownSkin::bottomSprites>("bottomSprites");
    c.field<&TownSkin::gateSprites>("gateSprites");
    c.field<&TownSkin::playerPrefab>("playerPrefab");
    c.field<&TownSkin::locationLockedSprites>("locationLockedSprites");
    c.field<&TownSkin::locationUnlockedSprites>("locationUnlockedSprites");
    c.field<&TownSkin::treasureLockedSprites>("treasureLockedSprites");
    c.field<&TownSkin::treasureUnlockedSprites>("treasureUnlockedSprites");
    c.field<&TownSkin::panelBackdrop>("panelBackdrop");
    c.field<&TownSkin::waterSprite>("waterSprite");
    c.field<&TownSkin::waterTexture>("waterTexture");
    c.field<&TownSkin::waterObject>("waterObject");
    c.field<&TownSkin::outerCornerSprites>("outerCornerSprites");
    c.field<&TownSkin::innerCornerSprites>("innerCornerSprites");
}
// A tile prefab may lack this component. TilePrefabCache then reports 0 for value and 1 for flag,
// so the two defaults live there and not in this class.
void TileSettings::RegisterClass(srt::ClassBuilder<TileSettings>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&TileSettings::value>("value");
    c.field<&TileSettings::flag>("flag");
}
void TilePrefabCache::RegisterClass(srt::ClassBuilder<TilePrefabCache>& c)
{
    // Abstract and sealed together are how metadata describes a static class: the first bars
    // instances, the second bars subclasses. ItemDatabase is marked the same way.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    // The runtime knows the field as prefabs, while C++ calls it s_Prefabs. Being static, it is
    // one cache shared by all callers until Clear drops it.
    c.static_field<&TilePrefabCache::s_Prefabs>("prefabs", srt::Private);
    c.method<&TilePrefabCache::GetPrefab>("GetPrefab");
    c.method<&TilePrefabCache::CreateTile>("CreateTile");
    c.method<&TilePrefabCache::GetName>("GetName");
    c.method<&TilePrefabCache::GetDescription>("GetDescription");
    c.method<&TilePrefabCache::GetSprite>("GetSprite");
    c.method<&TilePrefabCache::GetSettingValue>("GetSettingValue");
    c.method<&TilePrefabCache::GetSettingFlag>("GetSettingFlag");
    c.method<&TilePrefabCache::IsLocation>("IsLocation");
    c.method<&TilePrefabCache::Clear>("Clear");
}
void LocationSprites::RegisterClass(srt::ClassBuilder<LocationSprites>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&LocationSprites::owner>("owner", srt::Private | srt::NotSerialized);
    // The sprites come in three pairs of locked and unlocked: plain, Halloween and Christmas.
    // TreasureLocation replaces only the plain pair, so the seasonal ones stay as the prefab has
    // them.
    c.field<&LocationSprites::lockedSprites>("lockedSprites");
    c.field<&LocationSprites::unlockedSprites>("unlockedSprites");
    c.field<&LocationSprites::halloweenLockedSprites>("halloweenLockedSprites");
    c.field<&LocationSprites::halloweenUnlockedSprites>("halloweenUnlockedSprites");
    c.field<&LocationSprites::christmasLockedSprites>("christmasLockedSprites");
    c.field<&LocationSprites::christmasUnlockedSprites>("christmasUnlockedSprites");
    // variant, variantChosen and unlocked belong to the placed tile and not to its prefab. This
    // class has its own Save and Load, and they are plain methods, so they run only where they are
    // called on this component directly.
    c.field<&LocationSprites::variant>("variant", srt::Private | srt::NotSerialized);
    c.field<&LocationSprites::variantChosen>("variantChosen", srt::Private | srt::NotSerialized);
    c.field<&LocationSprites::unlocked>("unlocked", srt::Private | srt::NotSerialized);
    c.field<&LocationSprites::unlockedEvent>("unlockedEvent", srt::Private);
    c.method<&LocationSprites::Awake>("Awake", srt::Private);
    c.method<&LocationSprites::RandomizeVariant>("RandomizeVariant");
    c.method<&LocationSprites::IsUnlocked>("IsUnlocked");
    c.method<&LocationSprites::SetUnlocked>("SetUnlocked");
    c.method<&LocationSprites::ApplySprites>("ApplySprites");
    c.method<&LocationSprites::AddUnlockedHandler>("AddUnlockedHandler");
    c.method<&LocationSprites::RemoveUnlockedHandler>("RemoveUnlockedHandler");
    c.method<&LocationSprites::Save>("Save");
    c.method<&LocationSprites::Load>("Load");
}

// The serialized fields are set in the item assets.
void Item::RegisterClass(srt::ClassBuilder<Item>& c)
{
    // Items extend ScriptableObject and not MonoBehaviour, so they are objects in their own right
    // and not components on a game object. ItemPickup is the component that carries an item in the
    // scene.
    c.extends<KavelEngine::ScriptableObject>();
    c.field<&Item::titleTerm>("titleTerm");
    c.field<&Item::nameTerm>("nameTerm");
    c.field<&Item::category>("category");
    // The holder is state of the running game. It is private and changes through SetHolder, while
    // code that wants to follow it subscribes with AddHolderChangedHandler.
    c.field<&Item::holder>("holder", srt::Private | srt::NotSerialized);
    c.field<&Item::HolderChanged>("HolderChanged", srt::Private);
    c.field<&Item::sprite>("sprite");
    c.field<&Item::iconSprite>("iconSprite");
    // Other code compares this number directly: TreasureLocation treats Loot with id 0 as an empty
    // reward.
    c.field<&Item::id>("id");
    c.field<&Item::level>("level");
    c.field<&Item::sprites>("sprites");
    c.field<&Item::value>("value");
    // Read the picture through this getter and not from the sprite field, because the field need
    // not be what is shown: Loot and LootPack both override GetSprite.
    c.virtual_method<&Item::GetSprite_impl>("GetSprite");
    c.virtual_method<&Item::SetSprite_impl>("SetSprite");
    c.virtual_method<&Item::GetIcon_impl>("GetIcon");
    c.virtual_method<&Item::SetIcon_impl>("SetIcon");
    c.virtual_method<&Item::GetTitle_impl>("GetTitle");
    c.virtual_method<&Item::GetDisplayName_impl>("GetDisplayName");
    c.virtual_method<&Item::Save_impl>("Save");
    c.virtual_method<&Item::Load_impl>("Load");
    c.method<&Item::GetHolder>("GetHolder");
    c.method<&Item::SetHolder>("SetHolder");
    c.method<&Item::AddHolderChangedHandler>("AddHolderChangedHandler");
    c.method<&Item::RemoveHolderChangedHandler>("RemoveHolderChangedHandler");
}
// Adds an amount to Item, such as the 10000 that SecretLocation passes to CreateLoot, and
// overrides the picture, the title and the text form. The icon getter is still the one from Item.
void Loot::RegisterClass(srt::ClassBuilder<Loot>& c)
{
    c.extends<Item>();
    c.field<&Loot::amount>("amount");
    c.method<&Loot::GetAmount>("GetAmount");
    c.method<&Loot::SetAmount>("SetAmount");
    c.virtual_method<&Loot::GetSprite_impl>("GetSprite");
    c.virtual_method<&Loot::GetTitle_impl>("GetTitle");
    c.virtual_method<&Loot::ToString_impl>("ToString");
    c.method<&Loot::GetSpriteVariant>("GetSpriteVariant");
}
// A pack keeps its contents in a field beyond those of Item and overrides both Save and Load. The
// two have to stay in step when the stored data changes.
void LootPack::RegisterClass(srt::ClassBuilder<LootPack>& c)
{
    c.extends<Item>();
    c.field<&LootPack::contents>("contents");
    c.constructor<&LootPack::ctor>();
    c.method<&LootPack::GetContents>("GetContents");
    c.virtual_method<&LootPack::GetSprite_impl>("GetSprite");
    c.virtual_method<&LootPack::GetIcon_impl>("GetIcon");
    c.virtual_method<&LootPack::Save_impl>("Save");
    c.virtual_method<&LootPack::Load_impl>("Load");
}
void ItemDatabase::RegisterClass(srt::ClassBuilder<ItemDatabase>& c)
{
    // A static class like TilePrefabCache, and a source of rewards: SecretLocation uses CreateLoot
    // and TreasureLocation uses CreateRandomReward. WriteItem and ReadItem form a pair, so a
    // change to the format of one needs the same change in the other.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.static_field<&ItemDatabase::s_PickupPrefab>("pickupPrefab", srt::Private);
    c.static_field<&ItemDatabase::s_Tables>("tables", srt::Private);
    c.method<&ItemDatabase::CreateLoot>("CreateLoot");
    c.method<&ItemDatabase::CreateEquipment>("CreateEquipment");
    c.method<&ItemDatabase::CreateLootPack>("CreateLootPack");
    c.method<&ItemDatabase::PickRegularEquipment>("PickRegularEquipment");
    c.method<&ItemDatabase::PickSpecialEquipment>("PickSpecialEquipment");
    c.method<&ItemDatabase::CreateRandomReward>("CreateRandomReward");
    c.method<&ItemDatabase::SpawnPickup>("SpawnPickup");
    c.method<&ItemDatabase::WriteItem>("WriteItem");
    c.method<&ItemDatabase::ReadItem>("ReadItem");
}

void ItemPickup::RegisterClass(srt::ClassBuilder<ItemPickup>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // Like a tile, a pickup can take a turn of its own, so it registers the same four turn methods
    // as MapTile.
    c.implements<ITurnTaker>();
    c.field<&ItemPickup::item>("item", srt::Private | srt::NotSerialized);
    // Being clicked and being collected are separate events, each with its own handler field and
    // its own Add and Remove methods.
    c.field<&ItemPickup::Collected>("Collected", srt::Private);
    c.field<&ItemPickup::Clicked>("Clicked", srt::Private);
    c.field<&ItemPickup::spriteRenderer>("spriteRenderer", srt::Private | srt::NotSerialized);
    c.field<&ItemPickup::bounce>("bounce", srt::Private | srt::NotSerialized);
    c.field<&ItemPickup::turnEnded>("turnEnded", srt::Private);
    c.method<&ItemPickup::Awake>("Awake", srt::Private);
    c.method<&ItemPickup::SetItem>("SetItem");
    c.method<&ItemPickup::GetItem>("GetItem");
    c.method<&ItemPickup::AddCollectedHandler>("AddCollectedHandler");
    c.method<&ItemPickup::RemoveCollectedHandler>("RemoveCollectedHandler");
    c.method<&ItemPickup::AddClickedHandler>("AddClickedHandler");
    c.method<&ItemPickup::RemoveClickedHandler>("RemoveClickedHandler");
    c.method<&ItemPickup::RaiseClicked>("RaiseClicked");
    c.method<&ItemPickup::AddTurnEndedHandler>("AddTurnEndedHandler");
    c.method<&ItemPickup::RemoveTurnEndedHandler>("RemoveTurnEndedHandler");
    c.method<&ItemPickup::CanAct>("CanAct");
    c.method<&ItemPickup::StartTurn>("StartTurn");
    c.method<&ItemPickup::Collect>("Collect");
}
void BounceHolder::RegisterClass(srt::ClassBuilder<BounceHolder>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // Not serialized, so a prefab cannot supply it; the value has to be put in place while the
    // game runs.
    c.field<&BounceHolder::bounce>("bounce", srt::Private | srt::NotSerialized);
    c.method<&BounceHolder::Awake>("Awake", srt::Private);
    c.method<&BounceHolder::GetBounce>("GetBounce");
    c.method<&BounceHolder::SetBounce>("SetBounce");
}

void YearCountdown::RegisterClass(srt::ClassBuilder<YearCountdown>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // years and item are settings stored with the component, whereas tile, dueYear, pickup and
    // dueYearRestored are the state of a countdown in progress.
    c.field<&YearCountdown::years>("years");
    c.field<&YearCountdown::tile>("tile", srt::Private | srt::NotSerialized);
    c.field<&YearCountdown::dueYear>("dueYear", srt::Private | srt::NotSerialized);
    c.field<&YearCountdown::item>("item");
    c.field<&YearCountdown::pickup>("pickup", srt::Private | srt::NotSerialized);
    c.field<&YearCountdown::PickupSpawned>("PickupSpawned", srt::Private);
    c.field<&YearCountdown::PickupTaken>("PickupTaken", srt::Private);
    c.field<&YearCountdown::yearHandler>("yearHandler", srt::Private);
    c.field<&YearCountdown::clickedHandler>("clickedHandler", srt::Private);
    c.field<&YearCountdown::dueYearRestored>("dueYearRestored", srt::Private | srt::NotSerialized);
    // The only virtual entry of this class, so it is the one place where a subclass can step in,
    // as LootCountdown does. The counting and paying methods cannot be overridden.
    c.virtual_method<&YearCountdown::Start_impl>("Start", srt::Family);
    // This method and the two callbacks below are private but still need their entries, since the
    // runtime can find only what is registered.
    c.method<&YearCountdown::OnDestroy>("OnDestroy", srt::Private);
    c.method<&YearCountdown::OnYearChanged>("OnYearChanged", srt::Private);
    c.method<&YearCountdown::OnPickupClicked>("OnPickupClicked", srt::Private);
    c.method<&YearCountdown::GetYears>("GetYears");
    c.method<&YearCountdown::SetYears>("SetYears");
    c.method<&YearCountdown::GetYearsLeft>("GetYearsLeft");
    c.method<&YearCountdown::StartCounting>("StartCounting");
    c.method<&YearCountdown::StopCounting>("StopCounting");
    c.method<&YearCountdown::Pay>("Pay");
    c.method<&YearCountdown::AddPickupSpawnedHandler>("AddPickupSpawnedHandler");
    c.method<&YearCountdown::RemovePickupSpawnedHandler>("RemovePickupSpawnedHandler");
    c.method<&YearCountdown::AddPickupTakenHandler>("AddPickupTakenHandler");
    c.method<&YearCountdown::RemovePickupTakenHandler>("RemovePickupTakenHandler");
}
void LootCountdown::RegisterClass(srt::ClassBuilder<LootCountdown>& c)
{
    c.extends<YearCountdown>();
    c.field<&LootCountdown::lootKind>("lootKind");
    c.field<&LootCountdown::lootAmount>("lootAmount");
    // Takes the place of YearCountdown's Start, so the base start-up happens for loot only if
    // Start_impl of this class calls it.
    c.virtual_method<&LootCountdown::Start_impl>("Start", srt::Family);
    c.method<&LootCountdown::GetAmount>("GetAmount");
    c.method<&LootCountdown::SetAmount>("SetAmount");
}
void EquipmentCountdown::RegisterClass(srt::ClassBuilder<EquipmentCountdown>& c)
{
    c.extends<YearCountdown>();
    c.field<&EquipmentCountdown::equipmentId>("equipmentId");
    // Uses Awake and not Start, so YearCountdown's Start stays in force. The entry is a plain
    // method because the base class registers no Awake to override.
    c.method<&EquipmentCountdown::Awake>("Awake", srt::Private);
}

// Bases come before their subclasses in this list: MapTile before the tiles that extend it, Item
// before Loot and LootPack, YearCountdown before the loot and equipment countdowns. Subclasses
// such as SecretLocation are added by their own function, RegisterSpecialLocations.
void RegisterTileClasses(srt::ImageBuilder& image)
{
    // A RegisterClass body only describes its class. The class enters the image through a line
    // here, so a new class needs both.
    image.add<TileHandler>("", "TileHandler");
    image.add<PickupsChangedHandler>("", "PickupsChangedHandler");
    image.add<ItemHandler>("", "ItemHandler");
    image.add<PickupHandler>("", "PickupHandler");
    image.add<PickupClickedHandler>("", "PickupClickedHandler");
    image.add<MapTile>("", "MapTile");
    image.add<NumberedDescriptionTile>("", "NumberedDescriptionTile");
    image.add<LocationTile>("", "LocationTile");
    image.add<GateTile>("", "GateTile");
    image.add<PortalTile>("", "PortalTile");
    image.add<TownSkin>("", "TownSkin");
    image.add<TileSettings>("", "TileSettings");
    image.add<TilePrefabCache>("", "TilePrefabCache");
    image.add<LocationSprites>("", "LocationSprites");
    image.add<Item>("", "Item");
    image.add<Loot>("", "Loot");
    image.add<LootPack>("", "LootPack");
    image.add<ItemDatabase>("", "ItemDatabase");
    image.add<ItemPickup>("", "ItemPickup");
    image.add<BounceHolder>("", "BounceHolder");
    image.add<YearCountdown>("", "YearCountdown");
    image.add<LootCountdown>("", "LootCountdown");
    image.add<EquipmentCountdown>("", "EquipmentCountdown");
    // For the runtime each list with its element type is a class of its own: the entry for Item
    // does not cover ItemPickup or Equipment. That is why the three lists are added one by one.
    image.add_generic<srt::List<ItemPickup*>>();
    image.add_generic<srt::List<Item*>>();
    image.add_generic<srt::List<Equipment*>>();
}
} // namespace kvgame

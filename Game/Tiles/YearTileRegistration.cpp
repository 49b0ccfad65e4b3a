// The tiles that change with the years, the countdown dwelling, the
// companion and the rigid-body mover as classes of the game image.
#include "Game/Characters/CompanionMovers.h"
#include "Game/Core/TurnTaker.h"
#include "Game/Items/Lifespan.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Tiles/CountdownDwellingTile.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/YearTiles.h"
#include "Game/Ui/SpriteFlasher.h"
#include "ScriptAPI/Rendering/Material.h"

namespace kvgame
{
// Describes a location that opens and closes by the year. The overlay and both delegates are found
// or made at run time, so they are marked NotSerialized; nextChangeYear has the same mark but
// travels in the tile's own Save and Load.
void RecurringLocationTile::RegisterClass(srt::ClassBuilder<RecurringLocationTile>& c)
{
    c.extends<LocationTile>();
    c.field<&RecurringLocationTile::nextChangeYear>("nextChangeYear", srt::Private | srt::NotSerialized);
    c.field<&RecurringLocationTile::overlay>("overlay", srt::Private | srt::NotSerialized);
    c.field<&RecurringLocationTile::yearHandler>("yearHandler", srt::Private | srt::NotSerialized);
    c.field<&RecurringLocationTile::hintClosedHandler>("hintClosedHandler", srt::Private | srt::NotSerialized);
    // Virtual methods are registered by their _impl function under the name without the suffix.
    // The bodies reach a base version by a qualified call such as LocationTile::Awake_impl, which
    // skips virtual dispatch.
    c.virtual_method<&RecurringLocationTile::Awake_impl>("Awake");
    c.virtual_method<&RecurringLocationTile::Setup_impl>("Setup");
    c.virtual_method<&RecurringLocationTile::Interact_impl>("Interact");
    // Save and Load belong together: Save writes nextChangeYear as 16 bits after the base's data,
    // and Load reads it back in that order. Changing one needs the other changed too.
    c.virtual_method<&RecurringLocationTile::Save_impl>("Save");
    c.virtual_method<&RecurringLocationTile::Load_impl>("Load");
    // OnDestroy is a plain method and not a virtual one, so this version has to call
    // MapTile::OnDestroy itself to get the base's cleanup.
    c.method<&RecurringLocationTile::OnDestroy>("OnDestroy", srt::Private);
    // Awake builds its delegate by looking up the string "OnYearChanged" with one argument, so the
    // name here must stay equal to the one passed to Handler. A mismatch still compiles and shows
    // only at run time. UpkeepTile depends on its own entry in the same way.
    c.method<&RecurringLocationTile::OnYearChanged>("OnYearChanged");
    c.method<&RecurringLocationTile::Open>("Open");
    c.method<&RecurringLocationTile::Close>("Close");
    c.method<&RecurringLocationTile::OnHintClosed>("OnHintClosed");
}
// Describes water, whose look and danger follow from its kind, its neighbours and the map.
// RandomizeSprite works out hazardous, yearsChange and skinObject afresh, so this class registers
// no Save or Load for them.
void WaterTile::RegisterClass(srt::ClassBuilder<WaterTile>& c)
{
    c.extends<MapTile>();
    c.field<&WaterTile::mainRenderer>("mainRenderer", srt::Private | srt::NotSerialized);
    c.field<&WaterTile::overlayRenderer>("overlayRenderer", srt::Private | srt::NotSerialized);
    c.field<&WaterTile::overlayMaterial>("overlayMaterial", srt::Private | srt::NotSerialized);
    c.field<&WaterTile::edges>("edges", srt::Private | srt::NotSerialized);
    c.field<&WaterTile::outerCorners>("outerCorners", srt::Private | srt::NotSerialized);
    c.field<&WaterTile::innerCorners>("innerCorners", srt::Private | srt::NotSerialized);
    c.field<&WaterTile::flagValue>("flagValue", srt::Private | srt::NotSerialized);
    c.field<&WaterTile::hazardous>("hazardous", srt::Private | srt::NotSerialized);
    c.field<&WaterTile::yearsChange>("yearsChange", srt::Private | srt::NotSerialized);
    c.field<&WaterTile::skinObject>("skinObject", srt::Private | srt::NotSerialized);
    c.virtual_method<&WaterTile::Awake_impl>("Awake");
    c.virtual_method<&WaterTile::RandomizeSprite_impl>("RandomizeSprite");
    c.virtual_method<&WaterTile::CanBeEnteredBy_impl>("CanBeEnteredBy");
    c.virtual_method<&WaterTile::IsNotable_impl>("IsNotable");
    c.virtual_method<&WaterTile::Interact_impl>("Interact");
    c.method<&WaterTile::Update>("Update", srt::Private);
    c.method<&WaterTile::VisitRoutine>("VisitRoutine", srt::Private);
    c.method<&WaterTile::GetFlagValue>("GetFlagValue");
    c.method<&WaterTile::SetFlagValue>("SetFlagValue");
    c.method<&WaterTile::GetSkinObject>("GetSkinObject");
}
// Describes the gamble, which keeps no result between visits: the outcome is a local of
// VisitRoutine, and the one field is a player reference that Awake fills.
void GambleTile::RegisterClass(srt::ClassBuilder<GambleTile>& c)
{
    c.extends<MapTile>();
    c.field<&GambleTile::player>("player", srt::Private | srt::NotSerialized);
    c.virtual_method<&GambleTile::Awake_impl>("Awake");
    // Setup and Load are both overridden because the overlay has to be raised above the tile's own
    // sprite after either of them.
    c.virtual_method<&GambleTile::Setup_impl>("Setup");
    c.virtual_method<&GambleTile::Load_impl>("Load");
    c.virtual_method<&GambleTile::Enter_impl>("Enter");
    c.virtual_method<&GambleTile::Interact_impl>("Interact");
    c.method<&GambleTile::VisitRoutine>("VisitRoutine", srt::Private);
}
// Describes a tile that shows the years of its countdown. GetLinkedObject is overridden too, and
// fills the countdown cache before the base's answer is returned.
void PickupSourceTile::RegisterClass(srt::ClassBuilder<PickupSourceTile>& c)
{
    c.extends<MapTile>();
    c.field<&PickupSourceTile::countdown>("countdown", srt::Private | srt::NotSerialized);
    c.virtual_method<&PickupSourceTile::GetLinkedObject_impl>("GetLinkedObject");
    c.virtual_method<&PickupSourceTile::GetDescriptionArgs_impl>("GetDescriptionArgs");
}
// Reads its countdown like PickupSourceTile but leaves GetLinkedObject to the base, so here the
// cache is filled only when the description is asked for. The two are siblings under MapTile, and
// a type test for one does not match the other.
void PickupSourceTileAlt::RegisterClass(srt::ClassBuilder<PickupSourceTileAlt>& c)
{
    c.extends<MapTile>();
    c.field<&PickupSourceTileAlt::countdown>("countdown", srt::Private | srt::NotSerialized);
    c.virtual_method<&PickupSourceTileAlt::GetDescriptionArgs_impl>("GetDescriptionArgs");
}
// Adds no member, yet the class itself carries meaning: UpkeepTile::OnYearChanged tests neighbours
// for ConnectorTile and passes its bonus on only through them. Merging it with another empty tile
// class would break that test.
void ConnectorTile::RegisterClass(srt::ClassBuilder<ConnectorTile>& c)
{
    c.extends<MapTile>();
}
void UpkeepTile::RegisterClass(srt::ClassBuilder<UpkeepTile>& c)
{
    c.extends<MapTile>();
    // The one field of this class without the NotSerialized flag; lastYear and yearHandler are set
    // again at run time by Awake, Setup and Load.
    c.field<&UpkeepTile::yearlyBonus>("yearlyBonus");
    c.field<&UpkeepTile::lastYear>("lastYear", srt::Private | srt::NotSerialized);
    c.field<&UpkeepTile::yearHandler>("yearHandler", srt::Private | srt::NotSerialized);
    c.virtual_method<&UpkeepTile::Awake_impl>("Awake");
    c.virtual_method<&UpkeepTile::Setup_impl>("Setup");
    c.virtual_method<&UpkeepTile::Load_impl>("Load");
    c.virtual_method<&UpkeepTile::GetDescriptionArgs_impl>("GetDescriptionArgs");
    c.method<&UpkeepTile::OnDestroy>("OnDestroy", srt::Private);
    c.method<&UpkeepTile::OnYearChanged>("OnYearChanged");
}
// Describes a tile that shows one of four sprites. direction is not serialized: Setup and
// LoadLinks both call Orient, which finds it again from a neighbouring town.
void FacingTile::RegisterClass(srt::ClassBuilder<FacingTile>& c)
{
    c.extends<MapTile>();
    c.field<&FacingTile::leftSprite>("leftSprite");
    c.field<&FacingTile::upSprite>("upSprite");
    c.field<&FacingTile::rightSprite>("rightSprite");
    c.field<&FacingTile::downSprite>("downSprite");
    c.field<&FacingTile::direction>("direction", srt::Private | srt::NotSerialized);
    c.virtual_method<&FacingTile::Setup_impl>("Setup");
    c.virtual_method<&FacingTile::LoadLinks_impl>("LoadLinks");
    c.method<&FacingTile::GetDirection>("GetDirection");
    c.method<&FacingTile::SetDirection>("SetDirection");
    c.method<&FacingTile::Orient>("Orient");
}
void AmountInfoTile::RegisterClass(srt::ClassBuilder<AmountInfoTile>& c)
{
    c.extends<MapTile>();
    c.field<&AmountInfoTile::amount>("amount");
    c.constructor<&AmountInfoTile::ctor>();
    c.virtual_method<&AmountInfoTile::GetDescriptionArgs_impl>("GetDescriptionArgs");
}
void ResidentTaxTile::RegisterClass(srt::ClassBuilder<ResidentTaxTile>& c)
{
    c.extends<MapTile>();
    // Unlike the countdown of the other tiles here, this one is neither Private nor NotSerialized.
    // Awake searches for the component only when the field holds no living object, so a reference
    // set beforehand wins.
    c.field<&ResidentTaxTile::countdown>("countdown");
    c.field<&ResidentTaxTile::goldPerResident>("goldPerResident");
    c.field<&ResidentTaxTile::dwellings>("dwellings", srt::Private | srt::NotSerialized);
    // Filled in Awake from the countdown before gold for residents is added to it. UpdateReward
    // starts from this value each time, which keeps repeated updates from piling up.
    c.field<&ResidentTaxTile::baseGold>("baseGold", srt::Private | srt::NotSerialized);
    c.field<&ResidentTaxTile::residentsHandler>("residentsHandler", srt::Private | srt::NotSerialized);
    c.constructor<&ResidentTaxTile::ctor>();
    c.virtual_method<&ResidentTaxTile::Awake_impl>("Awake");
    c.virtual_method<&ResidentTaxTile::Setup_impl>("Setup");
    c.virtual_method<&ResidentTaxTile::LoadLinks_impl>("LoadLinks");
    c.method<&ResidentTaxTile::OnDestroy>("OnDestroy", srt::Private);
    c.method<&ResidentTaxTile::UpdateReward>("UpdateReward");
    // UpdateReward finds the method by this name for the delegate it puts on each watched
    // dwelling; OnDestroy takes the same delegate off again.
    c.method<&ResidentTaxTile::OnResidentsChanged>("OnResidentsChanged");
}
void CountdownInfoTile::RegisterClass(srt::ClassBuilder<CountdownInfoTile>& c)
{
    c.extends<MapTile>();
    c.field<&CountdownInfoTile::countdown>("countdown", srt::Private | srt::NotSerialized);
    c.virtual_method<&CountdownInfoTile::GetDescriptionArgs_impl>("GetDescriptionArgs");
}
// Inherits the countdown field and the description from CountdownInfoTile, so a change there
// reaches this class as well. It also passes a type test for CountdownInfoTile.
void CountdownInfoTileAlt::RegisterClass(srt::ClassBuilder<CountdownInfoTileAlt>& c)
{
    c.extends<CountdownInfoTile>();
}
void NumberedInfoTile::RegisterClass(srt::ClassBuilder<NumberedInfoTile>& c)
{
    c.extends<MapTile>();
    c.field<&NumberedInfoTile::shownNumber>("shownNumber");
    c.constructor<&NumberedInfoTile::ctor>();
    c.virtual_method<&NumberedInfoTile::GetDescriptionArgs_impl>("GetDescriptionArgs");
}
void PlainMapTile::RegisterClass(srt::ClassBuilder<PlainMapTile>& c)
{
    c.extends<MapTile>();
}
void YearsInfoTile::RegisterClass(srt::ClassBuilder<YearsInfoTile>& c)
{
    c.extends<MapTile>();
    c.field<&YearsInfoTile::countdown>("countdown", srt::Private | srt::NotSerialized);
    c.virtual_method<&YearsInfoTile::GetDescriptionArgs_impl>("GetDescriptionArgs");
}
// Describes a pickup tile whose item can change with the holiday. Setup and LoadLinks both apply
// it, so a restored tile is checked against the holiday at loading and not the one at its placing.
void HolidayPickupTile::RegisterClass(srt::ClassBuilder<HolidayPickupTile>& c)
{
    c.extends<MapTile>();
    c.field<&HolidayPickupTile::countdown>("countdown", srt::Private | srt::NotSerialized);
    c.virtual_method<&HolidayPickupTile::Setup_impl>("Setup");
    c.virtual_method<&HolidayPickupTile::LoadLinks_impl>("LoadLinks");
    c.virtual_method<&HolidayPickupTile::GetDescriptionArgs_impl>("GetDescriptionArgs");
    c.method<&HolidayPickupTile::ApplyHoliday>("ApplyHoliday");
}
void HintedPickupTile::RegisterClass(srt::ClassBuilder<HintedPickupTile>& c)
{
    c.extends<MapTile>();
    c.field<&HintedPickupTile::countdown>("countdown", srt::Private | srt::NotSerialized);
    // This class registers no Save or Load, so it does not store a pending hint itself. The flag
    // goes up when a pickup spawns in sight and down when the tile's turn ends.
    c.field<&HintedPickupTile::hintPending>("hintPending", srt::Private | srt::NotSerialized);
    c.field<&HintedPickupTile::spawnedHandler>("spawnedHandler", srt::Private | srt::NotSerialized);
    c.field<&HintedPickupTile::hintClosedHandler>("hintClosedHandler", srt::Private | srt::NotSerialized);
    c.virtual_method<&HintedPickupTile::Awake_impl>("Awake");
    c.virtual_method<&HintedPickupTile::GetLinkedObject_impl>("GetLinkedObject");
    c.virtual_method<&HintedPickupTile::GetDescriptionArgs_impl>("GetDescriptionArgs");
    c.virtual_method<&HintedPickupTile::IsNotable_impl>("IsNotable");
    c.virtual_method<&HintedPickupTile::Interact_impl>("Interact");
    // Both OnPickupSpawned and OnHintClosed are targets of delegates found by these strings, each
    // with one argument.
    c.method<&HintedPickupTile::OnPickupSpawned>("OnPickupSpawned");
    c.method<&HintedPickupTile::OnHintClosed>("OnHintClosed");
    c.method<&HintedPickupTile::IsPending>("IsPending");
}
// Extends TownTile, so it passes the TownTile test in ResidentTaxTile::UpdateReward and its
// candidates count there as residents.
void CountdownDwellingTile::RegisterClass(srt::ClassBuilder<CountdownDwellingTile>& c)
{
    c.extends<TownTile>();
    c.field<&CountdownDwellingTile::counter>("counter", srt::Private | srt::NotSerialized);
    c.field<&CountdownDwellingTile::turnsUntilStrike>("turnsUntilStrike", srt::Private | srt::NotSerialized);
    c.field<&CountdownDwellingTile::locationSprites>("locationSprites", srt::Private | srt::NotSerialized);
    c.field<&CountdownDwellingTile::watchedLocations>("watchedLocations", srt::Private | srt::NotSerialized);
    c.field<&CountdownDwellingTile::flasher>("flasher", srt::Private | srt::NotSerialized);
    c.field<&CountdownDwellingTile::unlockedHandler>("unlockedHandler", srt::Private | srt::NotSerialized);
    c.constructor<&CountdownDwellingTile::ctor>();
    c.virtual_method<&CountdownDwellingTile::Awake_impl>("Awake");
    c.virtual_method<&CountdownDwellingTile::Setup_impl>("Setup");
    c.virtual_method<&CountdownDwellingTile::GetCategoryName_impl>("GetCategoryName");
    c.virtual_method<&CountdownDwellingTile::OnRevealed_impl>("OnRevealed");
    c.virtual_method<&CountdownDwellingTile::Interact_impl>("Interact");
    c.virtual_method<&CountdownDwellingTile::Save_impl>("Save");
    c.virtual_method<&CountdownDwellingTile::Load_impl>("Load");
    // OnYearChanged is a virtual here and the class has no yearHandler field, whereas
    // RecurringLocationTile and UpkeepTile register a plain method and keep a delegate to it.
    c.virtual_method<&CountdownDwellingTile::OnYearChanged_impl>("OnYearChanged");
    c.virtual_method<&CountdownDwellingTile::CreateCandidate_impl>("CreateCandidate");
    c.virtual_method<&CountdownDwellingTile::EvaluateTownType_impl>("EvaluateTownType");
    c.virtual_method<&CountdownDwellingTile::UpdateMarker_impl>("UpdateMarker");
    c.method<&CountdownDwellingTile::WatchLocations>("WatchLocations");
    c.method<&CountdownDwellingTile::OnLocationUnlocked>("OnLocationUnlocked");
    c.method<&CountdownDwellingTile::Activate>("Activate");
    c.method<&CountdownDwellingTile::IsStrikeDue>("IsStrikeDue");
    c.method<&CountdownDwellingTile::StruckHolders>("StruckHolders");
    c.method<&CountdownDwellingTile::StrikeRoutine>("StrikeRoutine", srt::Private);
}
void CompanionMover::RegisterClass(srt::ClassBuilder<CompanionMover>& c)
{
    c.extends<DestinationMover>();
    c.implements<ITurnTaker>();
    c.field<&CompanionMover::following>("following", srt::Private | srt::NotSerialized);
    c.field<&CompanionMover::player>("player", srt::Private | srt::NotSerialized);
    c.field<&CompanionMover::viaEquipment25>("viaEquipment25", srt::Private | srt::NotSerialized);
    c.field<&CompanionMover::indicatorA>("indicatorA", srt::Private | srt::NotSerialized);
    c.field<&CompanionMover::indicatorB>("indicatorB", srt::Private | srt::NotSerialized);
    c.field<&CompanionMover::Introduced>("Introduced", srt::Private | srt::NotSerialized);
    c.field<&CompanionMover::propertyHandler>("propertyHandler", srt::Private | srt::NotSerialized);
    // Registered with Family access, open to derived classes but not to others; no other method in
    // this file has that flag.
    c.virtual_method<&CompanionMover::Awake_impl>("Awake", srt::Family);
    c.virtual_method<&CompanionMover::OnCharacterInitialized_impl>("OnCharacterInitialized");
    c.virtual_method<&CompanionMover::PlanMove_impl>("PlanMove");
    c.virtual_method<&CompanionMover::CanMoveTo_impl>("CanMoveTo");
    c.virtual_method<&CompanionMover::LoadState_impl>("LoadState");
    c.method<&CompanionMover::OnDestroy>("OnDestroy", srt::Private);
    c.method<&CompanionMover::OnPlayerPropertyChanged>("OnPlayerPropertyChanged");
    c.method<&CompanionMover::Refresh>("Refresh");
    c.method<&CompanionMover::Introduce>("Introduce");
    c.method<&CompanionMover::IntroductionRoutine>("IntroductionRoutine", srt::Private);
    c.method<&CompanionMover::AddIntroducedHandler>("AddIntroducedHandler");
    c.method<&CompanionMover::RemoveIntroducedHandler>("RemoveIntroducedHandler");
    c.method<&CompanionMover::AddTurnEndedHandler>("AddTurnEndedHandler");
    c.method<&CompanionMover::RemoveTurnEndedHandler>("RemoveTurnEndedHandler");
    c.method<&CompanionMover::CanAct>("CanAct");
    c.method<&CompanionMover::StartTurn>("StartTurn");
}
void RigidbodyGridMover::RegisterClass(srt::ClassBuilder<RigidbodyGridMover>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&RigidbodyGridMover::moveTime>("moveTime");
    c.field<&RigidbodyGridMover::blockingLayer>("blockingLayer");
    c.field<&RigidbodyGridMover::collider>("collider", srt::Private | srt::NotSerialized);
    c.field<&RigidbodyGridMover::body>("body", srt::Private | srt::NotSerialized);
    c.field<&RigidbodyGridMover::inverseMoveTime>("inverseMoveTime", srt::Private | srt::NotSerialized);
    c.constructor<&RigidbodyGridMover::ctor>();
    c.method<&RigidbodyGridMover::Start>("Start", srt::Private);
    c.virtual_method<&RigidbodyGridMover::OnCantMove_impl>("OnCantMove");
    c.method<&RigidbodyGridMover::SmoothMovement>("SmoothMovement", srt::Private);
}

// Adds each class described above to the image under the name given. A new tile needs both parts,
// a RegisterClass with its members and a line here.
void RegisterYearTileTypes(srt::ImageBuilder& image)
{
    image.add<RecurringLocationTile>("", "RecurringLocationTile");
    image.add<WaterTile>("", "WaterTile");
    image.add<GambleTile>("", "GambleTile");
    image.add<PickupSourceTile>("", "PickupSourceTile");
    image.add<PickupSourceTileAlt>("", "PickupSourceTileAlt");
    image.add<ConnectorTile>("", "ConnectorTile");
    image.add<UpkeepTile>("", "UpkeepTile");
    image.add<FacingTile>("", "FacingTile");
    image.add<AmountInfoTile>("", "AmountInfoTile");
    image.add<ResidentTaxTile>("", "ResidentTaxTile");
    image.add<CountdownInfoTile>("", "CountdownInfoTile");
    // Comes after CountdownInfoTile, which it extends, keeping bases ahead of the classes built on
    // them.
    image.add<CountdownInfoTileAlt>("", "CountdownInfoTileAlt");
    image.add<NumberedInfoTile>("", "NumberedInfoTile");
    image.add<PlainMapTile>("", "PlainMapTile");
    image.add<YearsInfoTile>("", "YearsInfoTile");
    image.add<HolidayPickupTile>("", "HolidayPickupTile");
    image.add<HintedPickupTile>("", "HintedPickupTile");
    image.add<CountdownDwellingTile>("", "CountdownDwellingTile");
    image.add<CompanionMover>("", "CompanionMover");
    image.add<RigidbodyGridMover>("", "RigidbodyGridMover");
    image.add_generic<srt::List<Lifespan*>>();
}
} // namespace kvgame

/*
 * Describes the character side of the game to the script runtime. A RegisterClass function fills a
 * ClassBuilder with one type's base, interfaces, fields, constructor and methods, and
 * RegisterCharacterTypes at the end adds the types to an ImageBuilder under their runtime names.
 * No game logic runs here: the entries pair a C++ member pointer, checked by the compiler, with a
 * string, which is not. The two halves have to stay in step, so a new type needs both its own
 * RegisterClass body and an add line, and a new member needs an entry in the body of the type that
 * declares it.
 */
#include "Game/Characters/AppearanceLibrary.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/CharacterPortrait.h"
#include "Game/Characters/Equipment.h"
#include "Game/Characters/GrowingCharacter.h"
#include "Game/Ui/BoundView.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldRegistration.h"

namespace kvgame
{
// The handler types share one registration path: RegisterHandlerClass takes its type from the
// builder passed in, so the bodies are identical and no member is named by hand. CharacterHandler
// is the type of the diedHandler fields in CharacterSlot and CharacterPanel, which is why a change
// to it touches both.
void CharacterHandler::RegisterClass(srt::ClassBuilder<CharacterHandler>& c)
{
    RegisterHandlerClass(c);
}
void LootReceivedHandler::RegisterClass(srt::ClassBuilder<LootReceivedHandler>& c)
{
    RegisterHandlerClass(c);
}
void TileChosenHandler::RegisterClass(srt::ClassBuilder<TileChosenHandler>& c)
{
    RegisterHandlerClass(c);
}

// The type of CharacterPortrait::changedHandler. CharacterPortrait.h only forward-declares it, so
// code that creates or calls one needs the header with its full definition.
void AppearanceChangedHandler::RegisterClass(srt::ClassBuilder<AppearanceChangedHandler>& c)
{
    RegisterHandlerClass(c);
}

// The optional last argument of an entry carries its flags; entries without it take the builder's
// default. The C++ types are plain structs whose members the compiler lets everyone reach, as
// CharacterPortrait.h shows, so srt::Private here is the record of what is meant to stay inside
// the class. Changing a flag alters what the runtime is told and has no effect on which C++ code
// compiles.
void CharacterAppearance::RegisterClass(srt::ClassBuilder<CharacterAppearance>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&CharacterAppearance::renderers>("renderers", srt::Private);
    c.field<&CharacterAppearance::blinking>("blinking", srt::Private);
    c.field<&CharacterAppearance::blinkRoutine>("blinkRoutine", srt::Private);
    // An event is registered as a private field holding the handlers plus a public pair of
    // methods, here AddChangedHandler and RemoveChangedHandler. Subscribers are meant to go
    // through the pair; the same arrangement returns for the events of Character and PlayerMover.
    c.field<&CharacterAppearance::Changed>("Changed", srt::Private);
    c.method<&CharacterAppearance::Awake>("Awake", srt::Private);
    c.method<&CharacterAppearance::OnEnable>("OnEnable", srt::Private);
    c.method<&CharacterAppearance::OnDisable>("OnDisable", srt::Private);
    c.method<&CharacterAppearance::GetPart>("GetPart");
    c.method<&CharacterAppearance::SetPartSprite>("SetPartSprite");
    c.method<&CharacterAppearance::SetPartColor>("SetPartColor");
    c.method<&CharacterAppearance::GetSkinColor>("GetSkinColor");
    c.method<&CharacterAppearance::SetSkinColor>("SetSkinColor");
    c.method<&CharacterAppearance::GetHairColor>("GetHairColor");
    c.method<&CharacterAppearance::SetHairColor>("SetHairColor");
    c.method<&CharacterAppearance::IsBlinking>("IsBlinking");
    c.method<&CharacterAppearance::SetBlinking>("SetBlinking");
    c.method<&CharacterAppearance::SetAllBlack>("SetAllBlack");
    c.method<&CharacterAppearance::SetAllWhite>("SetAllWhite");
    c.method<&CharacterAppearance::IsOfKind>("IsOfKind");
    c.method<&CharacterAppearance::CopyFrom>("CopyFrom");
    c.method<&CharacterAppearance::GetPartSpriteIds>("GetPartSpriteIds");
    c.method<&CharacterAppearance::GetPartColors>("GetPartColors");
    c.method<&CharacterAppearance::ApplySaved>("ApplySaved");
    c.method<&CharacterAppearance::Write>("Write");
    c.method<&CharacterAppearance::Read>("Read");
    c.method<&CharacterAppearance::AddChangedHandler>("AddChangedHandler");
    c.method<&CharacterAppearance::RemoveChangedHandler>("RemoveChangedHandler");
    // Private, while IsBlinking and SetBlinking are not: outside code deals with the blinking
    // state and not with the routine.
    c.method<&CharacterAppearance::BlinkLoop>("BlinkLoop", srt::Private);
}

// A plain bundle of numbers and flags: no base is named and no methods are registered. Each of its
// fields also exists in Equipment under the same name, but in another order, so the two must be
// matched by name and never by position. For example, specialCount comes first here and in the
// middle of Equipment, and priceDiscount comes near the end here and near the start there.
void StatBonus::RegisterClass(srt::ClassBuilder<StatBonus>& c)
{
    c.field<&StatBonus::specialCount>("specialCount");
    c.field<&StatBonus::canEnterWater>("canEnterWater");
    c.field<&StatBonus::enterAnyLocation>("enterAnyLocation");
    c.field<&StatBonus::attackProof>("attackProof");
    c.field<&StatBonus::goldTakenOnWin>("goldTakenOnWin");
    c.field<&StatBonus::equipmentTakeChance>("equipmentTakeChance");
    c.field<&StatBonus::yearsDrained>("yearsDrained");
    c.field<&StatBonus::fleePenaltyDiscount>("fleePenaltyDiscount");
    c.field<&StatBonus::fightScoreBonus>("fightScoreBonus");
    c.field<&StatBonus::tileLootBonusA>("tileLootBonusA");
    c.field<&StatBonus::scoreLootBonus>("scoreLootBonus");
    c.field<&StatBonus::yearsTakenOnWin>("yearsTakenOnWin");
    c.field<&StatBonus::killScoreBonus>("killScoreBonus");
    c.field<&StatBonus::sellBonus>("sellBonus");
    c.field<&StatBonus::priceDiscount>("priceDiscount");
    c.field<&StatBonus::actionFlagA>("actionFlagA");
    c.field<&StatBonus::actionFlagB>("actionFlagB");
    c.field<&StatBonus::tileLootBonusB>("tileLootBonusB");
    c.field<&StatBonus::extraStrikeChance>("extraStrikeChance");
}

// Equipment carries every StatBonus field plus data that has no counterpart there, such as the
// power, attack and defense ranges, the map kinds and the holiday variants. A bonus added to one
// of the two types therefore needs a decision about the other, and a matching entry in both
// registrations if it belongs to both.
void Equipment::RegisterClass(srt::ClassBuilder<Equipment>& c)
{
    // The base has to agree with the C++ base of the struct. Item's own members are not repeated
    // below; just the ones Equipment adds or overrides are listed.
    c.extends<Item>();
    c.field<&Equipment::hideFlag>("hideFlag");
    // The ranges are stored as separate Min and Max fields, with nothing in the registration tying
    // them together. Code that fills them has to keep each pair ordered itself.
    c.field<&Equipment::powerMin>("powerMin");
    c.field<&Equipment::powerMax>("powerMax");
    c.field<&Equipment::attackMin>("attackMin");
    c.field<&Equipment::attackMax>("attackMax");
    c.field<&Equipment::attackScale>("attackScale");
    c.field<&Equipment::powerScale>("powerScale");
    c.field<&Equipment::priceDiscount>("priceDiscount");
    c.field<&Equipment::defenseMin>("defenseMin");
    c.field<&Equipment::defenseMax>("defenseMax");
    c.field<&Equipment::canEnterWater>("canEnterWater");
    c.field<&Equipment::enterAnyLocation>("enterAnyLocation");
    c.field<&Equipment::restricted>("restricted");
    c.field<&Equipment::attackProof>("attackProof");
    c.field<&Equipment::opensLockedLocations>("opensLockedLocations");
    c.field<&Equipment::actionFlagA>("actionFlagA");
    c.field<&Equipment::actionFlagB>("actionFlagB");
    c.field<&Equipment::goldTakenOnWin>("goldTakenOnWin");
    c.field<&Equipment::equipmentTakeChance>("equipmentTakeChance");
    c.field<&Equipment::specialCount>("specialCount");
    c.field<&Equipment::sellBonus>("sellBonus");
    c.field<&Equipment::fightScoreBonus>("fightScoreBonus");
    c.field<&Equipment::fleePenaltyDiscount>("fleePenaltyDiscount");
    c.field<&Equipment::tileLootBonusA>("tileLootBonusA");
    c.field<&Equipment::scoreLootBonus>("scoreLootBonus");
    c.field<&Equipment::killScoreBonus>("killScoreBonus");
    c.field<&Equipment::yearsDrained>("yearsDrained");
    c.field<&Equipment::yearsTakenOnWin>("yearsTakenOnWin");
    c.field<&Equipment::tileLootBonusB>("tileLootBonusB");
    c.field<&Equipment::extraStrikeChance>("extraStrikeChance");
    c.field<&Equipment::mapBonus>("mapBonus");
    c.field<&Equipment::mapKindA1>("mapKindA1");
    c.field<&Equipment::mapKindA2>("mapKindA2");
    c.field<&Equipment::mapKindB1>("mapKindB1");
    c.field<&Equipment::mapKindB2>("mapKindB2");
    c.field<&Equipment::mapKindC1>("mapKindC1");
    c.field<&Equipment::mapKindC2>("mapKindC2");
    c.field<&Equipment::descriptionKey>("descriptionKey");
    // Two parallel groups of four follow, one per holiday: a name key, a description key, a single
    // sprite and an array-style sprites entry. The ordinary description key stands just above
    // them. A further holiday would need the same four entries.
    c.field<&Equipment::halloweenNameKey>("halloweenNameKey");
    c.field<&Equipment::halloweenDescriptionKey>("halloweenDescriptionKey");
    c.field<&Equipment::halloweenSprite>("halloweenSprite");
    c.field<&Equipment::halloweenSprites>("halloweenSprites");
    c.field<&Equipment::christmasNameKey>("christmasNameKey");
    c.field<&Equipment::christmasDescriptionKey>("christmasDescriptionKey");
    c.field<&Equipment::christmasSprite>("christmasSprite");
    c.field<&Equipment::christmasSprites>("christmasSprites");
    // quest and linkedTile are the two fields of Equipment marked both Private and NotSerialized;
    // the fields around them, including isKey and coversPart after them, use the default flags.
    // Anything of these two that must outlast a session has to travel through Save and Load,
    // because the serializer is told to skip them.
    c.field<&Equipment::quest>("quest", srt::Private | srt::NotSerialized);
    c.field<&Equipment::linkedTile>("linkedTile", srt::Private | srt::NotSerialized);
    c.field<&Equipment::isKey>("isKey");
    c.field<&Equipment::coversPart>("coversPart");
    // op_Equality and op_Inequality are the standard .NET metadata names for the == and !=
    // operators, so these strings are fixed by convention and must not be changed to match a local
    // naming style. The two operators and Equals should be changed together, or the same two items
    // could be equal by one test and different by another.
    c.method<&Equipment::op_Equality>("op_Equality");
    c.method<&Equipment::op_Inequality>("op_Inequality");
    // Equals is the one virtual entry in these registrations whose C++ function has no _impl
    // ending. The others bind a function such as GetSprite_impl to the plain runtime name
    // GetSprite.
    c.virtual_method<&Equipment::Equals>("Equals");
    c.method<&Equipment::IsMainSlotKind>("IsMainSlotKind");
    c.virtual_method<&Equipment::GetSprite_impl>("GetSprite");
    c.method<&Equipment::GetWornSprite>("GetWornSprite");
    c.method<&Equipment::GetName>("GetName");
    c.method<&Equipment::GetDescription>("GetDescription");
    c.virtual_method<&Equipment::Save_impl>("Save");
    c.virtual_method<&Equipment::Load_impl>("Load");
}

// The root of the character classes: GrowingCharacter extends it and PlayerCharacter extends
// GrowingCharacter. Members registered here are not listed again further down unless a subclass
// overrides them, so a missing entry in a subclass means that the inherited one applies.
void Character::RegisterClass(srt::ClassBuilder<Character>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // The interfaces are declared once, on this class, and the subclasses do not repeat them. The
    // entries name no methods, so the methods that satisfy the interfaces must be found among
    // those registered below or the interface is claimed without being met.
    c.implements<ITurnTaker>();
    c.implements<IPropertyChangedSource>();
    c.field<&Character::initialized>("initialized", srt::Private);
    c.field<&Character::stageSize>("stageSize");
    c.field<&Character::isBoss>("isBoss");
    c.field<&Character::voice>("voice");
    // The basic stats, from score to gender, are Private without NotSerialized, whereas the
    // working references from controller to pendingSteps add NotSerialized. When adding a field,
    // choose by that line: a value that should be stored with the object goes with the first
    // group, one that is looked up or rebuilt at run time goes with the second.
    c.field<&Character::score>("score", srt::Private);
    c.field<&Character::gold>("gold", srt::Private);
    c.field<&Character::power>("power", srt::Private);
    c.field<&Character::attack>("attack", srt::Private);
    c.field<&Character::defense>("defense", srt::Private);
    c.field<&Character::gender>("gender", srt::Private);
    c.field<&Character::controller>("controller", srt::Private | srt::NotSerialized);
    c.field<&Character::animator>("animator", srt::Private | srt::NotSerialized);
    c.field<&Character::flipRoot>("flipRoot", srt::Private | srt::NotSerialized);
    c.field<&Character::walkRoutine>("walkRoutine", srt::Private | srt::NotSerialized);
    c.field<&Character::tile>("tile", srt::Private | srt::NotSerialized);
    c.field<&Character::pendingSteps>("pendingSteps", srt::Private | srt::NotSerialized);
    // Six events, each with its own Add and Remove method below. The pair for TurnEnded stands
    // apart from the rest, next to StartTurn, and the other five pairs are listed together after
    // GetPriceFor.
    c.field<&Character::LootReceived>("LootReceived", srt::Private);
    c.field<&Character::StepStarted>("StepStarted", srt::Private);
    c.field<&Character::StepFinished>("StepFinished", srt::Private);
    c.field<&Character::Died>("Died", srt::Private);
    c.field<&Character::TurnEnded>("TurnEnded", srt::Private);
    c.field<&Character::PropertyChanged>("PropertyChanged", srt::Private);
    // From here to destroyHandler every field is both Private and NotSerialized. That includes
    // values with gameplay meaning, such as price, rank and arrivalYear, so a value here that must
    // survive a save has to be written by the save methods and not left to the serializer.
    c.field<&Character::isMonster>("isMonster", srt::Private | srt::NotSerialized);
    c.field<&Character::headingForTarget>("headingForTarget", srt::Private | srt::NotSerialized);
    c.field<&Character::characterType>("characterType", srt::Private | srt::NotSerialized);
    c.field<&Character::statBonus>("statBonus", srt::Private | srt::NotSerialized);
    c.field<&Character::equipment>("equipment", srt::Private | srt::NotSerialized);
    c.field<&Character::price>("price", srt::Private | srt::NotSerialized);
    c.field<&Character::arrivalYear>("arrivalYear", srt::Private | srt::NotSerialized);
    c.field<&Character::rank>("rank", srt::Private | srt::NotSerialized);
    c.field<&Character::spriteGroup>("spriteGroup", srt::Private | srt::NotSerialized);
    c.field<&Character::appearance>("appearance", srt::Private | srt::NotSerialized);
    c.field<&Character::lifespan>("lifespan", srt::Private | srt::NotSerialized);
    c.field<&Character::mover>("mover", srt::Private | srt::NotSerialized);
    c.field<&Character::ownYearsDrained>("ownYearsDrained", srt::Private | srt::NotSerialized);
    c.field<&Character::yearsLeftHandler>("yearsLeftHandler", srt::Private | srt::NotSerialized);
    c.field<&Character::depletedHandler>("depletedHandler", srt::Private | srt::NotSerialized);
    c.field<&Character::dialogHandler>("dialogHandler", srt::Private | srt::NotSerialized);
    c.field<&Character::walkerHandler>("walkerHandler", srt::Private | srt::NotSerialized);
    c.field<&Character::destroyHandler>("destroyHandler", srt::Private | srt::NotSerialized);
    // Binds the ctor function as the runtime constructor. GrowingCharacter and PlayerCharacter
    // register their own ctor as well, so default values set in one of the three have to be
    // considered along with those set in the others.
    c.constructor<&Character::ctor>();
    // A virtual entry ties a C++ body ending in _impl to a plain runtime name. A subclass
    // overrides it by registering its own _impl under exactly the same string: GrowingCharacter
    // does so with GetHairColor_impl and "GetHairColor". If the string differed by one letter,
    // nothing in C++ would complain, since the compiler does not compare these names.
    c.virtual_method<&Character::GetSortingOrder_impl>("GetSortingOrder");
    c.virtual_method<&Character::SetSortingOrder_impl>("SetSortingOrder");
    c.virtual_method<&Character::GetHairColor_impl>("GetHairColor");
    c.virtual_method<&Character::SetHairColor_impl>("SetHairColor");
    // Awake and Start are marked Family, the .NET term for protected: subclasses may override and
    // call them while other classes may not. Initialize, between them, is open to callers.
    c.virtual_method<&Character::Awake_impl>("Awake", srt::Family);
    c.virtual_method<&Character::Initialize_impl>("Initialize");
    c.virtual_method<&Character::Start_impl>("Start", srt::Family);
    c.virtual_method<&Character::OnYearsLeftChanged_impl>("OnYearsLeftChanged");
    c.virtual_method<&Character::Die_impl>("Die");
    c.virtual_method<&Character::HasYearsLeft_impl>("HasYearsLeft");
    c.virtual_method<&Character::TakeTurn_impl>("TakeTurn");
    c.virtual_method<&Character::CloneVisual_impl>("CloneVisual");
    // Saving has two pairs, SaveRecord with LoadRecord and SaveState with LoadState, and the
    // subclasses override different ones. GrowingCharacter takes the record pair, while
    // PlayerCharacter takes both state methods but just LoadRecord, leaving SaveRecord to
    // GrowingCharacter. A change to what SaveRecord writes must therefore be checked against the
    // loaders of all three classes.
    c.virtual_method<&Character::SaveRecord_impl>("SaveRecord");
    c.virtual_method<&Character::LoadRecord_impl>("LoadRecord");
    c.virtual_method<&Character::SaveState_impl>("SaveState");
    c.virtual_method<&Character::LoadState_impl>("LoadState");
    c.method<&Character::CanAct>("CanAct");
    c.method<&Character::StartTurn>("StartTurn");
    c.method<&Character::AddTurnEndedHandler>("AddTurnEndedHandler");
    c.method<&Character::RemoveTurnEndedHandler>("RemoveTurnEndedHandler");
    c.method<&Character::EnsureInitialized>("EnsureInitialized");
    c.method<&Character::ApplyHolidayOutfit>("ApplyHolidayOutfit");
    c.method<&Character::GetWorldMap>("GetWorldMap");
    c.method<&Character::GetGridPosition>("GetGridPosition");
    // IsOutOfYears is an ordinary method while HasYearsLeft above is virtual, so a subclass can
    // change the answer of the second through an override but not that of the first.
    c.method<&Character::IsOutOfYears>("IsOutOfYears");
    c.method<&Character::GetAge>("GetAge");
    c.method<&Character::RefreshMover>("RefreshMover");
    c.method<&Character::GetScore>("GetScore");
    c.method<&Character::SetScore>("SetScore");
    c.method<&Character::GetGold>("GetGold");
    c.method<&Character::SetGold>("SetGold");
    c.method<&Character::GetPower>("GetPower");
    c.method<&Character::SetPower>("SetPower");
    c.method<&Character::GetAttack>("GetAttack");
    c.method<&Character::SetAttack>("SetAttack");
    c.method<&Character::GetDefense>("GetDefense");
    c.method<&Character::SetDefense>("SetDefense");
    c.method<&Character::GetGender>("GetGender");
    c.method<&Character::SetGender>("SetGender");
    c.method<&Character::GetName>("GetName");
    c.method<&Character::SetName>("SetName");
    c.method<&Character::GetTile>("GetTile");
    c.method<&Character::SetTile>("SetTile");
    c.method<&Character::NotifyAllProperties>("NotifyAllProperties");
    c.method<&Character::GetStat>("GetStat");
    c.method<&Character::AddStat>("AddStat");
    c.method<&Character::CanAfford>("CanAfford");
    c.method<&Character::Pay>("Pay");
    c.method<&Character::GetRankTitle>("GetRankTitle");
    c.method<&Character::GetRankValue>("GetRankValue");
    c.method<&Character::GetPriceFor>("GetPriceFor");
    c.method<&Character::AddLootReceivedHandler>("AddLootReceivedHandler");
    c.method<&Character::RemoveLootReceivedHandler>("RemoveLootReceivedHandler");
    c.method<&Character::AddStepStartedHandler>("AddStepStartedHandler");
    c.method<&Character::RemoveStepStartedHandler>("RemoveStepStartedHandler");
    c.method<&Character::AddStepFinishedHandler>("AddStepFinishedHandler");
    c.method<&Character::RemoveStepFinishedHandler>("RemoveStepFinishedHandler");
    c.method<&Character::AddDiedHandler>("AddDiedHandler");
    c.method<&Character::RemoveDiedHandler>("RemoveDiedHandler");
    c.method<&Character::AddPropertyChangedHandler>("AddPropertyChangedHandler");
    c.method<&Character::RemovePropertyChangedHandler>("RemovePropertyChangedHandler");
    // The four equipment slots have separate accessors numbered 0 to 3, while TakeEquipmentAt and
    // DropEquipmentAt are named for a position. A fifth slot would need another Get and Set pair
    // here as well as changes wherever a slot index is accepted, such as
    // CharacterPanel::DropEquipmentSlot.
    c.method<&Character::GetSlot0>("GetSlot0");
    c.method<&Character::GetSlot1>("GetSlot1");
    c.method<&Character::GetSlot2>("GetSlot2");
    c.method<&Character::GetSlot3>("GetSlot3");
    c.method<&Character::SetSlot0>("SetSlot0");
    c.method<&Character::SetSlot1>("SetSlot1");
    c.method<&Character::SetSlot2>("SetSlot2");
    c.method<&Character::SetSlot3>("SetSlot3");
    c.method<&Character::ReceiveItem>("ReceiveItem");
    c.method<&Character::GetFreeSlotFor>("GetFreeSlotFor");
    c.method<&Character::TakeEquipmentAt>("TakeEquipmentAt");
    c.method<&Character::DropEquipmentAt>("DropEquipmentAt");
    c.method<&Character::FindEquipment>("FindEquipment");
    c.method<&Character::HasEquipment>("HasEquipment");
    c.method<&Character::RecalculateBonuses>("RecalculateBonuses");
    c.method<&Character::EndTurn>("EndTurn");
    // Callbacks that are meant to be reached through a handler and not called directly are
    // registered Private: this one, OnWalkerStepFinished, DestroyOnYearChange and
    // OnLifespanDepleted. WalkRoutine and DeathFadeRoutine at the end of the list are Private too.
    c.method<&Character::OnDialogOpenChanged>("OnDialogOpenChanged", srt::Private);
    c.method<&Character::OnWalkerStepFinished>("OnWalkerStepFinished", srt::Private);
    c.method<&Character::TakeStep>("TakeStep");
    c.method<&Character::SetFacing>("SetFacing");
    c.method<&Character::IsFacingLeft>("IsFacingLeft");
    c.method<&Character::IsWalking>("IsWalking");
    c.method<&Character::SetWalking>("SetWalking");
    c.method<&Character::SetAnimatorTriggerA>("SetAnimatorTriggerA");
    c.method<&Character::SetAnimatorTriggerB>("SetAnimatorTriggerB");
    c.method<&Character::SetAnimatorTriggerC>("SetAnimatorTriggerC");
    c.method<&Character::DrainYearsAtTile>("DrainYearsAtTile");
    c.method<&Character::DestroyOnYearChange>("DestroyOnYearChange", srt::Private);
    c.method<&Character::OnLifespanDepleted>("OnLifespanDepleted", srt::Private);
    c.method<&Character::WalkRoutine>("WalkRoutine", srt::Private);
    c.method<&Character::DeathFadeRoutine>("DeathFadeRoutine", srt::Private);
}

// The base named here is GrowingCharacter and not Character, so the player inherits the stage and
// stored-part members as well as the stats, slots and events.
void PlayerCharacter::RegisterClass(srt::ClassBuilder<PlayerCharacter>& c)
{
    c.extends<GrowingCharacter>();
    c.field<&PlayerCharacter::levelTarget>("levelTarget", srt::Private | srt::NotSerialized);
    c.field<&PlayerCharacter::pendingItem>("pendingItem", srt::Private | srt::NotSerialized);
    c.field<&PlayerCharacter::homeTown>("homeTown", srt::Private | srt::NotSerialized);
    c.field<&PlayerCharacter::hintClosedHandler>("hintClosedHandler", srt::Private | srt::NotSerialized);
    c.field<&PlayerCharacter::itemChoiceHandler>("itemChoiceHandler", srt::Private | srt::NotSerialized);
    c.constructor<&PlayerCharacter::ctor>();
    // The overrides reach different levels. TakeTurn, SaveState and LoadState replace entries of
    // Character, since GrowingCharacter registers none of them, while SetStage and LoadRecord
    // replace entries of GrowingCharacter. An override that needs the inherited work has to call
    // the nearest body in that chain.
    c.virtual_method<&PlayerCharacter::TakeTurn_impl>("TakeTurn");
    c.virtual_method<&PlayerCharacter::SetStage_impl>("SetStage");
    c.virtual_method<&PlayerCharacter::LoadRecord_impl>("LoadRecord");
    c.virtual_method<&PlayerCharacter::SaveState_impl>("SaveState");
    c.virtual_method<&PlayerCharacter::LoadState_impl>("LoadState");
    c.method<&PlayerCharacter::GetHomeTown>("GetHomeTown");
    c.method<&PlayerCharacter::SetHomeTown>("SetHomeTown");
    c.method<&PlayerCharacter::GetLevelTarget>("GetLevelTarget");
    c.method<&PlayerCharacter::SetLevelTarget>("SetLevelTarget");
    c.method<&PlayerCharacter::MakePlayer>("MakePlayer");
    c.method<&PlayerCharacter::ResetStats>("ResetStats");
    c.method<&PlayerCharacter::HasTurnAction>("HasTurnAction");
    c.method<&PlayerCharacter::ResolvePendingItem>("ResolvePendingItem");
    c.method<&PlayerCharacter::StartCollect>("StartCollect");
    // OnHintClosed and the routines below keep the default flags, unlike the callbacks and
    // routines of Character, which are Private. Code outside the class may already use them, so
    // search for callers before narrowing their visibility.
    c.method<&PlayerCharacter::OnHintClosed>("OnHintClosed");
    c.method<&PlayerCharacter::InheritFrom>("InheritFrom");
    c.method<&PlayerCharacter::LevelUpRoutine>("LevelUpRoutine");
    c.method<&PlayerCharacter::CollectRoutine>("CollectRoutine");
    c.method<&PlayerCharacter::ModeThreeRoutine>("ModeThreeRoutine");
    c.method<&PlayerCharacter::EquipmentRoutineA>("EquipmentRoutineA");
    c.method<&PlayerCharacter::EquipmentRoutineB>("EquipmentRoutineB");
}

// Sits between Character and PlayerCharacter, so a change to its members reaches the player too.
// It adds the stage data and replaces several of Character's virtual methods.
void GrowingCharacter::RegisterClass(srt::ClassBuilder<GrowingCharacter>& c)
{
    c.extends<Character>();
    // These fields are Private without NotSerialized, in contrast to the extra fields of
    // PlayerCharacter, which have both flags.
    c.field<&GrowingCharacter::stage>("stage", srt::Private);
    c.field<&GrowingCharacter::stagePowerBonus>("stagePowerBonus", srt::Private);
    c.field<&GrowingCharacter::stageAges>("stageAges", srt::Private);
    c.field<&GrowingCharacter::hairColor>("hairColor", srt::Private);
    c.field<&GrowingCharacter::storedHead>("storedHead", srt::Private);
    c.field<&GrowingCharacter::storedBeard>("storedBeard", srt::Private);
    // The numbers 21 and 22 match the part21 and part22 lists of AppearanceSpriteSet by name.
    // Renumbering one side without the other would compile and still leave the names misleading.
    c.field<&GrowingCharacter::storedPart21>("storedPart21", srt::Private);
    c.field<&GrowingCharacter::storedPart22>("storedPart22", srt::Private);
    c.constructor<&GrowingCharacter::ctor>();
    // GetStage and SetStage first appear as virtual methods in this class, so a plain Character
    // has no stage. The hair color pair, by contrast, overrides entries that Character already
    // has.
    c.virtual_method<&GrowingCharacter::GetStage_impl>("GetStage");
    c.virtual_method<&GrowingCharacter::SetStage_impl>("SetStage");
    c.virtual_method<&GrowingCharacter::GetHairColor_impl>("GetHairColor");
    c.virtual_method<&GrowingCharacter::SetHairColor_impl>("SetHairColor");
    c.virtual_method<&GrowingCharacter::Awake_impl>("Awake", srt::Family);
    c.virtual_method<&GrowingCharacter::Initialize_impl>("Initialize");
    c.virtual_method<&GrowingCharacter::OnYearsLeftChanged_impl>("OnYearsLeftChanged");
    c.virtual_method<&GrowingCharacter::Die_impl>("Die");
    c.virtual_method<&GrowingCharacter::SaveRecord_impl>("SaveRecord");
    c.virtual_method<&GrowingCharacter::LoadRecord_impl>("LoadRecord");
    c.method<&GrowingCharacter::SetStoredPart>("SetStoredPart");
    c.method<&GrowingCharacter::GetStoredPart>("GetStoredPart");
    c.method<&GrowingCharacter::UpdateStage>("UpdateStage");
    c.method<&GrowingCharacter::ApplyStageLook>("ApplyStageLook");
    c.method<&GrowingCharacter::ApplyHairColor>("ApplyHairColor");
    c.method<&GrowingCharacter::PlayStageEffect>("PlayStageEffect");
}

// The base is SelectableIcon and not MonoBehaviour directly, which is what separates this class
// from CharacterPortrait and CharacterPanel and decides how its startup methods are registered.
void CharacterSlot::RegisterClass(srt::ClassBuilder<CharacterSlot>& c)
{
    c.extends<SelectableIcon>();
    c.field<&CharacterSlot::character>("character", srt::Private | srt::NotSerialized);
    c.field<&CharacterSlot::portrait>("portrait", srt::Private | srt::NotSerialized);
    c.field<&CharacterSlot::diedHandler>("diedHandler", srt::Private | srt::NotSerialized);
    // Awake and OnDestroy are virtual overrides with Family visibility here, whereas the portrait
    // and the panel register theirs as ordinary private methods. A type derived from CharacterSlot
    // has to keep to the virtual form, or its own version would stand beside this one instead of
    // replacing it.
    c.virtual_method<&CharacterSlot::Awake_impl>("Awake", srt::Family);
    c.virtual_method<&CharacterSlot::OnDestroy_impl>("OnDestroy", srt::Family);
    // GetCharacter is defined inline in CharacterPortrait.h. Taking its address makes the compiler
    // produce a real function that can be called through a pointer, so the inline body serves both
    // C++ callers and this entry.
    c.method<&CharacterSlot::GetCharacter>("GetCharacter");
    c.method<&CharacterSlot::SetCharacter>("SetCharacter");
    c.method<&CharacterSlot::OnCharacterDied>("OnCharacterDied");
}

// The path through the class is SetCharacter, OnAppearanceChanged, RefreshAtEndOfFrame and
// Refresh. Of these, the first and the last are open to other classes; the two in between are
// private.
void CharacterPortrait::RegisterClass(srt::ClassBuilder<CharacterPortrait>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // size is the one field here with default flags, which makes it the portrait's setting for
    // outside use. The rest is working state.
    c.field<&CharacterPortrait::size>("size");
    c.field<&CharacterPortrait::copyScale>("copyScale", srt::Private);
    c.field<&CharacterPortrait::character>("character", srt::Private);
    c.field<&CharacterPortrait::rect>("rect", srt::Private);
    c.field<&CharacterPortrait::shownCopy>("shownCopy", srt::Private);
    c.field<&CharacterPortrait::changedHandler>("changedHandler", srt::Private);
    // The ctor sets size to 160 and leaves the other fields alone, so a portrait that gets no
    // other value works with 160. CharacterSlot and CharacterPanel declare no ctor and therefore
    // register none.
    c.constructor<&CharacterPortrait::ctor>();
    c.method<&CharacterPortrait::Awake>("Awake", srt::Private);
    c.method<&CharacterPortrait::OnDestroy>("OnDestroy", srt::Private);
    c.method<&CharacterPortrait::GetCharacter>("GetCharacter");
    c.method<&CharacterPortrait::SetCharacter>("SetCharacter");
    c.method<&CharacterPortrait::OnAppearanceChanged>("OnAppearanceChanged", srt::Private);
    // Returns an srt::Enumerator, so calling it hands back a sequence to be stepped through and
    // not a finished refresh. Refresh is the void method to call when the work is wanted directly.
    c.method<&CharacterPortrait::RefreshAtEndOfFrame>("RefreshAtEndOfFrame", srt::Private);
    c.method<&CharacterPortrait::Refresh>("Refresh");
}

// Most of what the panel registers is private; other classes reach it through GetCharacter,
// SetCharacter and DropEquipmentSlot.
void CharacterPanel::RegisterClass(srt::ClassBuilder<CharacterPanel>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&CharacterPanel::character>("character", srt::Private);
    // An array of Ref<BoundView>, while the panel's other object fields are raw pointers or arrays
    // of them. BoundView is only forward-declared beside the struct, so this source file includes
    // BoundView.h to have the complete type.
    c.field<&CharacterPanel::views>("views", srt::Private);
    c.field<&CharacterPanel::portrait>("portrait", srt::Private);
    c.field<&CharacterPanel::equipmentIndicator>("equipmentIndicator", srt::Private);
    c.field<&CharacterPanel::slotIndicators>("slotIndicators", srt::Private);
    c.field<&CharacterPanel::propertyHandler>("propertyHandler", srt::Private);
    c.field<&CharacterPanel::diedHandler>("diedHandler", srt::Private);
    c.method<&CharacterPanel::Awake>("Awake", srt::Private);
    c.method<&CharacterPanel::OnDestroy>("OnDestroy", srt::Private);
    c.method<&CharacterPanel::GetCharacter>("GetCharacter");
    c.method<&CharacterPanel::SetCharacter>("SetCharacter");
    // Private here, though the method of the same name in CharacterSlot has default visibility.
    // Both take the dead character as their argument and fit a CharacterHandler.
    c.method<&CharacterPanel::OnCharacterDied>("OnCharacterDied", srt::Private);
    c.method<&CharacterPanel::OnPropertyChanged>("OnPropertyChanged", srt::Private);
    c.method<&CharacterPanel::DropEquipmentSlot>("DropEquipmentSlot");
}

// The base of the movement classes. Its virtual methods are the points where a subclass steps in;
// the plain methods after them, such as GetRandomStep, are shared helpers that subclasses use but
// do not replace.
void CharacterMover::RegisterClass(srt::ClassBuilder<CharacterMover>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&CharacterMover::character>("character", srt::Private | srt::NotSerialized);
    c.field<&CharacterMover::allowedDirections>("allowedDirections", srt::Private | srt::NotSerialized);
    c.field<&CharacterMover::nextTile>("nextTile", srt::Private | srt::NotSerialized);
    c.virtual_method<&CharacterMover::Awake_impl>("Awake", srt::Family);
    c.virtual_method<&CharacterMover::Start_impl>("Start", srt::Family);
    c.virtual_method<&CharacterMover::OnCharacterInitialized_impl>("OnCharacterInitialized");
    // PlanMove is the one method that all three subclasses override. CanMoveTo, BeforeStep and
    // AfterStep are virtual too, yet none of the subclasses registered here replaces them, so a
    // change to those three bodies affects every mover in this list.
    c.virtual_method<&CharacterMover::PlanMove_impl>("PlanMove");
    c.virtual_method<&CharacterMover::CanMoveTo_impl>("CanMoveTo");
    c.virtual_method<&CharacterMover::BeforeStep_impl>("BeforeStep");
    c.virtual_method<&CharacterMover::AfterStep_impl>("AfterStep");
    c.virtual_method<&CharacterMover::SaveState_impl>("SaveState");
    c.virtual_method<&CharacterMover::LoadState_impl>("LoadState");
    c.method<&CharacterMover::GetNextTile>("GetNextTile");
    c.method<&CharacterMover::SetNextTile>("SetNextTile");
    c.method<&CharacterMover::CanMove>("CanMove");
    c.method<&CharacterMover::GetRandomStep>("GetRandomStep");
    c.method<&CharacterMover::PickLeastCrowdedNeighbour>("PickLeastCrowdedNeighbour");
}

// Adds a destination to the basic mover and is in turn the base of TileKindWanderer, so its fields
// and save methods are part of that class as well.
void DestinationMover::RegisterClass(srt::ClassBuilder<DestinationMover>& c)
{
    c.extends<CharacterMover>();
    // The flag is kept apart from the destination, so code should test hasDestination before it
    // relies on the other field. The runtime names hasDestination, for the field, and
    // HasDestination, for the method below, differ only in the case of one letter.
    c.field<&DestinationMover::hasDestination>("hasDestination");
    c.field<&DestinationMover::destination>("destination");
    c.method<&DestinationMover::HasDestination>("HasDestination");
    c.method<&DestinationMover::SetHasDestination>("SetHasDestination");
    c.method<&DestinationMover::GetDestination>("GetDestination");
    c.method<&DestinationMover::SetDestination>("SetDestination");
    c.virtual_method<&DestinationMover::PlanMove_impl>("PlanMove");
    c.virtual_method<&DestinationMover::SaveState_impl>("SaveState");
    c.virtual_method<&DestinationMover::LoadState_impl>("LoadState");
}

// Extends CharacterMover directly, not DestinationMover, although it has an event called
// DestinationChosen. It has no hasDestination or destination field, and code that expects a
// DestinationMover cannot be given a PlayerMover.
void PlayerMover::RegisterClass(srt::ClassBuilder<PlayerMover>& c)
{
    c.extends<CharacterMover>();
    c.field<&PlayerMover::arrows>("arrows", srt::Private | srt::NotSerialized);
    c.field<&PlayerMover::DestinationChosen>("DestinationChosen", srt::Private);
    c.virtual_method<&PlayerMover::Awake_impl>("Awake", srt::Family);
    c.virtual_method<&PlayerMover::PlanMove_impl>("PlanMove");
    c.method<&PlayerMover::AddDestinationChosenHandler>("AddDestinationChosenHandler");
    c.method<&PlayerMover::RemoveDestinationChosenHandler>("RemoveDestinationChosenHandler");
    c.method<&PlayerMover::ChooseTile>("ChooseTile");
    c.method<&PlayerMover::Update>("Update", srt::Private);
}

// The deepest of the movers: it extends DestinationMover, which extends CharacterMover. PlanMove,
// SaveState and LoadState override the versions of DestinationMover, while OnCharacterInitialized
// and Start override those of CharacterMover, because the class between them registers neither.
void TileKindWanderer::RegisterClass(srt::ClassBuilder<TileKindWanderer>& c)
{
    c.extends<DestinationMover>();
    c.field<&TileKindWanderer::targets>("targets", srt::Private | srt::NotSerialized);
    c.field<&TileKindWanderer::player>("player", srt::Private | srt::NotSerialized);
    // targetKind and moveInterval have default flags and act as settings, while targets, player
    // and turnsLeft are private working state that the serializer is told to skip. For the
    // countdown to continue after a load, turnsLeft has to pass through SaveState and LoadState.
    c.field<&TileKindWanderer::targetKind>("targetKind");
    c.field<&TileKindWanderer::moveInterval>("moveInterval");
    c.field<&TileKindWanderer::turnsLeft>("turnsLeft", srt::Private | srt::NotSerialized);
    c.virtual_method<&TileKindWanderer::OnCharacterInitialized_impl>("OnCharacterInitialized");
    c.virtual_method<&TileKindWanderer::Start_impl>("Start", srt::Family);
    c.virtual_method<&TileKindWanderer::PlanMove_impl>("PlanMove");
    c.virtual_method<&TileKindWanderer::SaveState_impl>("SaveState");
    c.virtual_method<&TileKindWanderer::LoadState_impl>("LoadState");
    c.method<&TileKindWanderer::FindTargets>("FindTargets");
    c.method<&TileKindWanderer::RefreshTargets>("RefreshTargets");
    c.method<&TileKindWanderer::IsCountdownFull>("IsCountdownFull");
}


// A ScriptableObject, so it is a data asset and not a component on a game object. The part numbers
// follow neither numeric order nor an unbroken range: there is no part1 or part9, for instance.
// Code that walks over part numbers must allow for numbers without a list.
void AppearanceSpriteSet::RegisterClass(srt::ClassBuilder<AppearanceSpriteSet>& c)
{
    c.extends<KavelEngine::ScriptableObject>();
    c.field<&AppearanceSpriteSet::part2>("part2");
    c.field<&AppearanceSpriteSet::part25>("part25");
    c.field<&AppearanceSpriteSet::part23>("part23");
    c.field<&AppearanceSpriteSet::part3>("part3");
    c.field<&AppearanceSpriteSet::part27>("part27");
    c.field<&AppearanceSpriteSet::part14>("part14");
    c.field<&AppearanceSpriteSet::part13>("part13");
    c.field<&AppearanceSpriteSet::part11>("part11");
    c.field<&AppearanceSpriteSet::part12>("part12");
    c.field<&AppearanceSpriteSet::part22>("part22");
    c.field<&AppearanceSpriteSet::part4>("part4");
    c.field<&AppearanceSpriteSet::part10>("part10");
    c.field<&AppearanceSpriteSet::part5>("part5");
    c.field<&AppearanceSpriteSet::part8>("part8");
    c.field<&AppearanceSpriteSet::part18>("part18");
    c.field<&AppearanceSpriteSet::part21>("part21");
    c.field<&AppearanceSpriteSet::part7>("part7");
    c.field<&AppearanceSpriteSet::part6>("part6");
    // GetSprites and SetSprites stand next to one field per part, so a new part needs a field, an
    // entry above and handling in both methods.
    c.method<&AppearanceSpriteSet::GetSprites>("GetSprites");
    c.method<&AppearanceSpriteSet::SetSprites>("SetSprites");
}

// Abstract together with Sealed is how .NET metadata marks a static class: it can be neither
// created nor derived from. This fits the entries below, where every field is a static_field and
// there is no base and no constructor.
void AppearanceLibrary::RegisterClass(srt::ClassBuilder<AppearanceLibrary>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    // Static fields are shared by all callers and are not tied to the lifetime of any one
    // character or scene object. All of them are private, so the prefabs, the sprite set and the
    // lookup data are reached through the methods of the class.
    c.static_field<&AppearanceLibrary::spriteSet>("spriteSet", srt::Private);
    c.static_field<&AppearanceLibrary::characterPrefab>("characterPrefab", srt::Private);
    c.static_field<&AppearanceLibrary::kindPrefab>("kindPrefab", srt::Private);
    c.static_field<&AppearanceLibrary::poweredPrefab>("poweredPrefab", srt::Private);
    c.static_field<&AppearanceLibrary::fixedPrefab>("fixedPrefab", srt::Private);
    c.static_field<&AppearanceLibrary::kindSevenPrefab>("kindSevenPrefab", srt::Private);
    c.static_field<&AppearanceLibrary::generatedParts>("generatedParts", srt::Private);
    c.static_field<&AppearanceLibrary::spriteIds>("spriteIds", srt::Private);
    c.method<&AppearanceLibrary::CreatePlainCharacter>("CreatePlainCharacter");
    c.method<&AppearanceLibrary::CreateCharacterWithLook>("CreateCharacterWithLook");
    c.method<&AppearanceLibrary::CreateKindCharacter>("CreateKindCharacter");
    c.method<&AppearanceLibrary::CreatePoweredCharacter>("CreatePoweredCharacter");
    c.method<&AppearanceLibrary::CreateFixedCharacter>("CreateFixedCharacter");
    c.method<&AppearanceLibrary::RandomizeAppearance>("RandomizeAppearance");
    c.method<&AppearanceLibrary::BuildAppearance>("BuildAppearance");
    c.method<&AppearanceLibrary::GetSpritesWithPrefix>("GetSpritesWithPrefix");
    c.method<&AppearanceLibrary::ApplyRandomSprites>("ApplyRandomSprites");
    c.method<&AppearanceLibrary::FindSprite>("FindSprite");
    c.method<&AppearanceLibrary::GetSprite>("GetSprite");
    c.method<&AppearanceLibrary::GetSpriteId>("GetSpriteId");
    c.method<&AppearanceLibrary::GetStageSprite>("GetStageSprite");
    c.method<&AppearanceLibrary::RandomSkinColor>("RandomSkinColor");
    c.method<&AppearanceLibrary::RandomHairColor>("RandomHairColor");
}

// Adds the types described above, one line for each RegisterClass body. The string is the name the
// runtime knows a type by, and it is independent of the C++ name: renaming a struct leaves the
// runtime name as it was until this line is edited too.
void RegisterCharacterTypes(srt::ImageBuilder& image)
{
    image.add<CharacterHandler>("", "CharacterHandler");
    image.add<LootReceivedHandler>("", "LootReceivedHandler");
    image.add<TileChosenHandler>("", "TileChosenHandler");
    image.add<AppearanceChangedHandler>("", "AppearanceChangedHandler");
    image.add<CharacterAppearance>("", "CharacterAppearance");
    image.add<AppearanceSpriteSet>("", "AppearanceSpriteSet");
    image.add<StatBonus>("", "StatBonus");
    image.add<Equipment>("", "Equipment");
    image.add<Character>("", "Character");
    // PlayerCharacter is added before its base GrowingCharacter, so the list is not sorted with
    // bases first. The hierarchy is given by the extends calls and cannot be read from this order.
    image.add<PlayerCharacter>("", "PlayerCharacter");
    image.add<GrowingCharacter>("", "GrowingCharacter");
    image.add<CharacterPortrait>("", "CharacterPortrait");
    image.add<CharacterPanel>("", "CharacterPanel");
    image.add<CharacterSlot>("", "CharacterSlot");
    image.add<CharacterMover>("", "CharacterMover");
    image.add<DestinationMover>("", "DestinationMover");
    image.add<PlayerMover>("", "PlayerMover");
    image.add<TileKindWanderer>("", "TileKindWanderer");
    image.add<AppearanceLibrary>("", "AppearanceLibrary");
    // Generic types are registered per instantiation and without a name string, because each set
    // of template arguments is a separate C++ type. A list or dictionary with another element type
    // is not covered by these three lines.
    image.add_generic<srt::List<Character*>>();
    image.add_generic<srt::List<KavelEngine::Sprite*>>();
    // The values are int8_t, which ends at 127. Numbering sprites beyond that needs a wider value
    // type, both here and wherever this dictionary type is used.
    image.add_generic<srt::Dictionary<KavelEngine::Sprite*, int8_t>>();
}
} // namespace kvgame

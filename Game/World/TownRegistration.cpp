/*
 * Describes the town types, bonus tiles, tile influence, towns and map types to the script
 * runtime. A class's RegisterClass tells the builder its base, its fields and the methods that can
 * be reached by name; RegisterTownTypes then adds the classes to one image. The strings are more
 * than labels: the handlers in TownTile.cpp are bound by looking up a method's registered name and
 * its parameter count, so a renamed string must change there too. A virtual method pairs a plain
 * name with an _impl function, which lets a derived class such as HomeTile take over a step of the
 * town's logic.
 */
#include "Game/World/TownRegistration.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Items/Lifespan.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Core/MainGameController.h"
#include "Game/Quests/QuestKinds.h"
#include "Game/Tiles/Item.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/World/MapTypes.h"
#include "Game/World/TownTile.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Rendering/Renderer.h"

namespace kvgame
{
void TownType::RegisterClass(srt::ClassBuilder<TownType>& c)
{
    // A town type is an asset, not a component: LoadTownType fetches it by path, and SetTownType
    // compares pointers to see whether a town's type has changed.
    c.extends<KavelEngine::ScriptableObject>();
    c.field<&TownType::nameTerm>("nameTerm");
    c.field<&TownType::sprite>("sprite");
    c.field<&TownType::icon>("icon");
    // These three work together in SetTownType: one random entry of rewardItems is copied,
    // rewardAmount is applied if the copy is a Loot, and countdownYears sets how long the town's
    // reward countdown runs.
    c.field<&TownType::rewardItems>("rewardItems");
    c.field<&TownType::rewardAmount>("rewardAmount");
    c.field<&TownType::countdownYears>("countdownYears");
    c.field<&TownType::goods>("goods");
    c.field<&TownType::shownTileKinds>("shownTileKinds");
    c.field<&TownType::descriptionTerm>("descriptionTerm");
    c.field<&TownType::note>("note");
    c.field<&TownType::listed>("listed");
    c.field<&TownType::spare1>("spare1");
    c.field<&TownType::spare2>("spare2");
    // Shown in place of sprite during one particular holiday; a type without a holiday sprite
    // keeps its ordinary one.
    c.field<&TownType::holidaySprite>("holidaySprite");
    c.field<&TownType::holidayIcon>("holidayIcon");
    c.constructor<&TownType::ctor>();
    c.method<&TownType::GetName>("GetName");
    c.method<&TownType::GetDescription>("GetDescription");
}

// Carries the new TownType to the listeners of a town. SetTownType invokes it after the sprite and
// the reward countdown have been updated.
void TownTypeChangedHandler::RegisterClass(srt::ClassBuilder<TownTypeChangedHandler>& c)
{
    RegisterHandlerClass(c);
}
// Same pattern with an int32_t argument, for listeners to the number of candidates.
void CandidateCountChangedHandler::RegisterClass(srt::ClassBuilder<CandidateCountChangedHandler>& c)
{
    RegisterHandlerClass(c);
}

void WeddingBonusTile::RegisterClass(srt::ClassBuilder<WeddingBonusTile>& c)
{
    // The base and the class itself matter to the type check: BonusValue receives a MapTile and
    // asks the runtime whether it is this class before it reads bonusValue.
    c.extends<MapTile>();
    c.field<&WeddingBonusTile::bonusValue>("bonusValue");
}
void HeirBonusTile::RegisterClass(srt::ClassBuilder<HeirBonusTile>& c)
{
    // Kept apart from WeddingBonusTile although the field is the same, because a town adds kind 9
    // to weddingBonus and kind 10 to heirBonus.
    c.extends<MapTile>();
    c.field<&HeirBonusTile::bonusValue>("bonusValue");
}

// The component that makes a tile count for the towns beside it. A neighbour without it is passed
// over by the town's evaluation, whatever its kind.
void TileInfluence::RegisterClass(srt::ClassBuilder<TileInfluence>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&TileInfluence::weight>("weight");
    c.field<&TileInfluence::rank>("rank");
    // Index into the town's per-group counts. A value outside 0 to kGroupCount - 1 adds to no
    // group, yet the tile still counts for its kind.
    c.field<&TileInfluence::group>("group");
    c.field<&TileInfluence::variant>("variant");
    // Found again by Awake with GetComponent, so nothing of these references needs to be stored.
    c.field<&TileInfluence::tile>("tile", srt::Private | srt::NotSerialized);
    c.field<&TileInfluence::flasher>("flasher", srt::Private | srt::NotSerialized);
    c.field<&TileInfluence::lifespan>("lifespan", srt::Private | srt::NotSerialized);
    // The two delegates are created on first use and then kept, so that a second Awake would reuse
    // them.
    c.field<&TileInfluence::setUpHandler>("setUpHandler", srt::Private | srt::NotSerialized);
    c.field<&TileInfluence::depletedHandler>("depletedHandler", srt::Private | srt::NotSerialized);
    c.constructor<&TileInfluence::ctor>();
    c.method<&TileInfluence::Awake>("Awake", srt::Private);
    // OnDepleted and NotifyTowns are looked up by these strings in Awake, as instance methods with
    // one parameter.
    c.method<&TileInfluence::OnDepleted>("OnDepleted");
    c.method<&TileInfluence::NotifyTowns>("NotifyTowns");
    c.method<&TileInfluence::GetTileKind>("GetTileKind");
    c.method<&TileInfluence::GetLifespan>("GetLifespan");
    c.method<&TileInfluence::SetLifespan>("SetLifespan");
}

void TownTile::RegisterClass(srt::ClassBuilder<TownTile>& c)
{
    c.extends<MapTile>();
    // The one field of the town registered without Private and NotSerialized; the others are
    // filled in while the game runs.
    c.field<&TownTile::markerPrefab>("markerPrefab");
    // Taken from the controller in Awake. The evaluation compares champion with player, so this
    // must be the same object the controller hands out.
    c.field<&TownTile::player>("player", srt::Private | srt::NotSerialized);
    c.field<&TownTile::dialogManager>("dialogManager", srt::Private | srt::NotSerialized);
    c.field<&TownTile::champion>("champion", srt::Private | srt::NotSerialized);
    // INT32_MIN means that no champion has left yet; the link record stores that case as 0.
    c.field<&TownTile::championLeftYear>("championLeftYear", srt::Private | srt::NotSerialized);
    c.field<&TownTile::candidateSlots>("candidateSlots", srt::Private | srt::NotSerialized);
    // Like the bonuses, level and dominantGroup, this is worked out from the neighbours at each
    // evaluation, so the town's records leave it out.
    c.field<&TownTile::visitorSlots>("visitorSlots", srt::Private | srt::NotSerialized);
    c.field<&TownTile::questBonus>("questBonus", srt::Private | srt::NotSerialized);
    c.field<&TownTile::visitorsOnly>("visitorsOnly", srt::Private | srt::NotSerialized);
    c.field<&TownTile::candidateCountChanged>("candidateCountChanged", srt::Private | srt::NotSerialized);
    c.field<&TownTile::marker>("marker", srt::Private | srt::NotSerialized);
    // Saved with the town, as it cannot be derived from the neighbours. The evaluation clears it
    // once a counted tile of kind 9 lies beside the town.
    c.field<&TownTile::special>("special", srt::Private | srt::NotSerialized);
    c.field<&TownTile::accentColor>("accentColor", srt::Private | srt::NotSerialized);
    c.field<&TownTile::skinColor>("skinColor", srt::Private | srt::NotSerialized);
    c.field<&TownTile::townType>("townType", srt::Private | srt::NotSerialized);
    c.field<&TownTile::rewardCountdown>("rewardCountdown", srt::Private | srt::NotSerialized);
    // Set when a living type gives way to a different one chosen by rule; a plain type and the end
    // of a load clear it.
    c.field<&TownTile::typeChangePending>("typeChangePending", srt::Private | srt::NotSerialized);
    c.field<&TownTile::typeChanged>("typeChanged", srt::Private | srt::NotSerialized);
    c.field<&TownTile::auxValueA>("auxValueA", srt::Private | srt::NotSerialized);
    c.field<&TownTile::auxValueB>("auxValueB", srt::Private | srt::NotSerialized);
    c.field<&TownTile::dominantGroup>("dominantGroup", srt::Private | srt::NotSerialized);
    c.field<&TownTile::level>("level", srt::Private | srt::NotSerialized);
    c.field<&TownTile::candidates>("candidates", srt::Private | srt::NotSerialized);
    c.field<&TownTile::freeMarriage>("freeMarriage", srt::Private | srt::NotSerialized);
    c.field<&TownTile::weddingBonus>("weddingBonus", srt::Private | srt::NotSerialized);
    c.field<&TownTile::heirBonus>("heirBonus", srt::Private | srt::NotSerialized);
    // The handlers are held as fields because taking one off again needs the delegate that was
    // added.
    c.field<&TownTile::yearHandler>("yearHandler", srt::Private | srt::NotSerialized);
    c.field<&TownTile::championDiedHandler>("championDiedHandler", srt::Private | srt::NotSerialized);
    c.field<&TownTile::candidateDiedHandler>("candidateDiedHandler", srt::Private | srt::NotSerialized);
    c.field<&TownTile::hintClosedHandler>("hintClosedHandler", srt::Private | srt::NotSerialized);
    // True just during the evaluation inside LoadLinks, where it keeps the candidates read from
    // the record from being refreshed.
    c.field<&TownTile::restoringLinks>("restoringLinks", srt::Private | srt::NotSerialized);
    // The overrides, then the town's own slots in order.
    c.virtual_method<&TownTile::Awake_impl>("Awake");
    c.virtual_method<&TownTile::Setup_impl>("Setup");
    c.virtual_method<&TownTile::IsNotable_impl>("IsNotable");
    c.virtual_method<&TownTile::Interact_impl>("Interact");
    c.virtual_method<&TownTile::Enter_impl>("Enter");
    c.virtual_method<&TownTile::OnMapBuilt_impl>("OnMapBuilt");
    c.virtual_method<&TownTile::RandomizeSprite_impl>("RandomizeSprite");
    // Saving has two passes. Save and Load handle the town's own values; SaveLinks and LoadLinks
    // handle the champion and candidates, and finding the champion needs the tiles and their
    // occupants in place.
    c.virtual_method<&TownTile::Save_impl>("Save");
    c.virtual_method<&TownTile::Load_impl>("Load");
    c.virtual_method<&TownTile::SaveLinks_impl>("SaveLinks");
    c.virtual_method<&TownTile::LoadLinks_impl>("LoadLinks");
    c.virtual_method<&TownTile::CreateChampion_impl>("CreateChampion");
    c.virtual_method<&TownTile::OnYearChanged_impl>("OnYearChanged");
    // Called by the base evaluation with a flag that tells whether the present candidates should
    // give way.
    c.virtual_method<&TownTile::RefreshCandidates_impl>("RefreshCandidates");
    c.virtual_method<&TownTile::CreateCandidate_impl>("CreateCandidate");
    c.virtual_method<&TownTile::EvaluateTownType_impl>("EvaluateTownType");
    c.virtual_method<&TownTile::UpdateMarker_impl>("UpdateMarker");
    c.method<&TownTile::OnDestroy>("OnDestroy", srt::Private);
    // Bound by name in Awake, as OnCandidateDied and OnHintClosed are elsewhere. Each is looked up
    // with exactly one parameter.
    c.method<&TownTile::HandleYearChanged>("HandleYearChanged", srt::Private);
    c.method<&TownTile::OnChampionDied>("OnChampionDied");
    c.method<&TownTile::OnCandidateDied>("OnCandidateDied");
    c.method<&TownTile::OnHintClosed>("OnHintClosed");
    c.method<&TownTile::RefreshMarkerA>("RefreshMarkerA");
    c.method<&TownTile::RefreshMarkerB>("RefreshMarkerB");
    c.method<&TownTile::OnEnable>("OnEnable", srt::Private);
    c.method<&TownTile::OnDisable>("OnDisable", srt::Private);
    c.method<&TownTile::LoadTownType>("LoadTownType");
    c.method<&TownTile::AddTypeChangedHandler>("AddTypeChangedHandler");
    c.method<&TownTile::RemoveTypeChangedHandler>("RemoveTypeChangedHandler");
    c.method<&TownTile::SetTownType>("SetTownType");
    c.method<&TownTile::SetSpecial>("SetSpecial");
    c.method<&TownTile::IsSpecial>("IsSpecial");
    c.method<&TownTile::GetTownName>("GetTownName");
    c.method<&TownTile::GetChampion>("GetChampion");
    c.method<&TownTile::SetChampion>("SetChampion");
    c.method<&TownTile::GetTownType>("GetTownType");
    c.method<&TownTile::GetCandidates>("GetCandidates");
    c.method<&TownTile::SetCandidates>("SetCandidates");
    c.method<&TownTile::GetLevel>("GetLevel");
    c.method<&TownTile::SetLevel>("SetLevel");
    c.method<&TownTile::GetDominantGroup>("GetDominantGroup");
    c.method<&TownTile::SetDominantGroup>("SetDominantGroup");
    c.method<&TownTile::GetFreeMarriage>("GetFreeMarriage");
    c.method<&TownTile::SetFreeMarriage>("SetFreeMarriage");
    c.method<&TownTile::GetWeddingBonus>("GetWeddingBonus");
    c.method<&TownTile::SetWeddingBonus>("SetWeddingBonus");
    c.method<&TownTile::GetHeirBonus>("GetHeirBonus");
    c.method<&TownTile::SetHeirBonus>("SetHeirBonus");
    c.method<&TownTile::GetAuxValueA>("GetAuxValueA");
    c.method<&TownTile::SetAuxValueA>("SetAuxValueA");
    c.method<&TownTile::GetAuxValueB>("GetAuxValueB");
    c.method<&TownTile::SetAuxValueB>("SetAuxValueB");
}

void OuterMap::RegisterClass(srt::ClassBuilder<OuterMap>& c)
{
    // Adds no fields to WorldMap; what sets this map apart is its own Generate.
    c.extends<WorldMap>();
    c.virtual_method<&OuterMap::Generate_impl>("Generate");
}
void RivalHuntMap::RegisterClass(srt::ClassBuilder<RivalHuntMap>& c)
{
    c.extends<WorldMap>();
    c.virtual_method<&RivalHuntMap::Generate_impl>("Generate");
}
void WorldMapB::RegisterClass(srt::ClassBuilder<WorldMapB>& c)
{
    c.extends<WorldMap>();
    c.virtual_method<&WorldMapB::Generate_impl>("Generate");
}

void WorldMapLayoutA::RegisterClass(srt::ClassBuilder<WorldMapLayoutA>& c)
{
    // The three layouts are separate classes with the same shape, so the choice of class decides
    // which Generate runs.
    c.extends<WorldMap>();
    c.virtual_method<&WorldMapLayoutA::Generate_impl>("Generate");
}
void WorldMapLayoutB::RegisterClass(srt::ClassBuilder<WorldMapLayoutB>& c)
{
    c.extends<WorldMap>();
    c.virtual_method<&WorldMapLayoutB::Generate_impl>("Generate");
}
void WorldMapLayoutC::RegisterClass(srt::ClassBuilder<WorldMapLayoutC>& c)
{
    c.extends<WorldMap>();
    c.virtual_method<&WorldMapLayoutC::Generate_impl>("Generate");
}
void TutorialMap::RegisterClass(srt::ClassBuilder<TutorialMap>& c)
{
    c.extends<WorldMap>();
    // Awake is a plain method here, whereas the towns override a virtual one. Begin is overridden
    // as well, which the other maps in this group leave to WorldMap.
    c.method<&TutorialMap::Awake>("Awake", srt::Private);
    c.virtual_method<&TutorialMap::Generate_impl>("Generate");
    c.virtual_method<&TutorialMap::Begin_impl>("Begin");
}

void HomeTile::RegisterClass(srt::ClassBuilder<HomeTile>& c)
{
    // Being a TownTile, a home is also found by TileInfluence::NotifyTowns, and the town's
    // handlers, looked up on TownTile, can be bound to it.
    c.extends<TownTile>();
    c.field<&HomeTile::residentCount>("residentCount");
    c.constructor<&HomeTile::ctor>();
    c.method<&HomeTile::GetCountdown>("GetCountdown");
    c.method<&HomeTile::GetResidentCount>("GetResidentCount");
    c.method<&HomeTile::SetResidentCount>("SetResidentCount");
    c.virtual_method<&HomeTile::Awake_impl>("Awake");
    // A home replaces both the choice of type and the refresh of candidates, so a change to the
    // TownTile versions reaches homes just where these overrides call them.
    c.virtual_method<&HomeTile::EvaluateTownType_impl>("EvaluateTownType");
    c.virtual_method<&HomeTile::RefreshCandidates_impl>("RefreshCandidates");
}

// A class needs its RegisterClass above as well as its line here. TownTile stands ahead of
// HomeTile, which extends it; keep a base before its derived class when adding one.
void RegisterTownTypes(srt::ImageBuilder& image)
{
    image.add<TownType>("", "TownType");
    image.add<TownTypeChangedHandler>("", "TownTypeChangedHandler");
    image.add<CandidateCountChangedHandler>("", "CandidateCountChangedHandler");
    image.add<WeddingBonusTile>("", "WeddingBonusTile");
    image.add<HeirBonusTile>("", "HeirBonusTile");
    image.add<TileInfluence>("", "TileInfluence");
    image.add<TownTile>("", "TownTile");
    image.add<HomeTile>("", "HomeTile");
    image.add<OuterMap>("", "OuterMap");
    image.add<RivalHuntMap>("", "RivalHuntMap");
    image.add<WorldMapB>("", "WorldMapB");
    image.add<WorldMapLayoutA>("", "WorldMapLayoutA");
    image.add<WorldMapLayoutB>("", "WorldMapLayoutB");
    image.add<WorldMapLayoutC>("", "WorldMapLayoutC");
    image.add<TutorialMap>("", "TutorialMap");
}
} // namespace kvgame

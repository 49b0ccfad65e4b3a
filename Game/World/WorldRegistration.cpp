/*
 * Describes the map, fog, border and coordinate types to the script runtime and adds them, with
 * the tile and quest types, to an image. Each RegisterClass fills a ClassBuilder, pairing C++
 * member pointers with the names they carry on the script side. The Register...Types functions
 * then put the types into the ImageBuilder under their script names, along with some list
 * instantiations. The compiler checks the member pointers but not the name strings, so a misspelt
 * name still builds. The two methods that keep the manager's turns-finished handlers are here as
 * well.
 */
#include "Game/World/WorldRegistration.h"

#include "Game/Characters/Character.h"
#include "Game/Quests/MapQuests.h"
#include "Game/Quests/Quest.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/TileRegistration.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/World/GridCoord.h"
#include "Game/World/MapCamera.h"
#include "Game/World/MarketStall.h"
#include "Game/World/MarketScreen.h"
#include "Game/World/WorldLayout.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Audio/Audio.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Rendering/Texture.h"

namespace kvgame
{
void GridCoord::RegisterClass(srt::ClassBuilder<GridCoord>& c)
{
    // Marks the coordinate itself as serializable, since it is a plain value without an engine
    // base class to provide that.
    c.flags(srt::TypeSerializable);
    c.field<&GridCoord::x>("x");
    c.field<&GridCoord::y>("y");
    // InitOnly marks these shared values as read-only once initialised; code must not use them as
    // scratch coordinates.
    c.static_field<&GridCoord::Zero>("Zero", srt::Public | srt::InitOnly);
    c.static_field<&GridCoord::Left>("Left", srt::Public | srt::InitOnly);
    c.static_field<&GridCoord::Up>("Up", srt::Public | srt::InitOnly);
    c.static_field<&GridCoord::Right>("Right", srt::Public | srt::InitOnly);
    c.static_field<&GridCoord::Down>("Down", srt::Public | srt::InitOnly);
    // The static field and the accessor get_Neighbours are two separate entries, so a rename has
    // to touch both.
    c.static_field<&GridCoord::Neighbours>("Neighbours", srt::Public | srt::InitOnly);
    c.constructor<&GridCoord::ctor>();
    c.method<&GridCoord::get_Neighbours>("get_Neighbours");
    // The op_ names are the ones .NET gives to the operators +, -, == and !=. They have to keep
    // this exact spelling to be recognised as operators.
    c.method<&GridCoord::op_Addition>("op_Addition");
    c.method<&GridCoord::op_Subtraction>("op_Subtraction");
    c.method<&GridCoord::op_Equality>("op_Equality");
    c.method<&GridCoord::op_Inequality>("op_Inequality");
    // These three override the methods that every .NET object has. Equals and GetHashCode belong
    // together: coordinates that compare equal must give the same hash, or hashed collections lose
    // them. A change to one, or to op_Equality, has to be carried to the others.
    c.virtual_method<&GridCoord::Equals>("Equals");
    c.virtual_method<&GridCoord::GetHashCode>("GetHashCode");
    c.virtual_method<&GridCoord::ToString>("ToString");
    c.method<&GridCoord::SqrDistance>("SqrDistance");
    c.method<&GridCoord::DirectionOffset>("DirectionOffset");
    c.method<&GridCoord::TryGetDirection>("TryGetDirection");
    c.method<&GridCoord::Step>("Step");
    c.method<&GridCoord::StepBack>("StepBack");
}

void GridDirections::RegisterClass(srt::ClassBuilder<GridDirections>& c)
{
    // Abstract and sealed together are how .NET marks a static class: it can be neither
    // instantiated nor derived from, so it holds only static members.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.static_field<&GridDirections::All>("All", srt::Public | srt::InitOnly);
    c.method<&GridDirections::get_All>("get_All");
    c.method<&GridDirections::Opposite>("Opposite");
}

// The handler types share RegisterHandlerClass, so they are described alike and a change to that
// helper reaches all three here.
void TurnsFinishedCallback::RegisterClass(srt::ClassBuilder<TurnsFinishedCallback>& c)
{
    RegisterHandlerClass(c);
}
void TilePlacedCallback::RegisterClass(srt::ClassBuilder<TilePlacedCallback>& c)
{
    RegisterHandlerClass(c);
}
void MapStartedHandler::RegisterClass(srt::ClassBuilder<MapStartedHandler>& c)
{
    RegisterHandlerClass(c);
}

// The scene may override the serialized defaults per map.
void WorldMap::RegisterClass(srt::ClassBuilder<WorldMap>& c)
{
    // The base is named through extends, separately from the C++ inheritance, so a change of base
    // class has to be made in both places.
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&WorldMap::tiles>("tiles", srt::Private);
    c.field<&WorldMap::isLoaded>("isLoaded", srt::Public | srt::NotSerialized);
    c.field<&WorldMap::groundPrefab>("groundPrefab", srt::Private);
    // Entries without a flags argument take the builder's default. Passing flags replaces that
    // default, which is why the NotSerialized entries below that are public spell out Public too.
    c.field<&WorldMap::townCount>("townCount");
    c.field<&WorldMap::hasTilePair>("hasTilePair");
    c.field<&WorldMap::width>("width");
    c.field<&WorldMap::height>("height");
    // Kept out of serialization, so a saved scene does not supply it. HasFreeCell in the portal
    // code accepts a null list and reads it as no free cell.
    c.field<&WorldMap::freeCells>("freeCells", srt::Public | srt::NotSerialized);
    c.field<&WorldMap::singleStart>("singleStart", srt::Public | srt::NotSerialized);
    c.field<&WorldMap::onTurnsFinished>("onTurnsFinished", srt::Public | srt::NotSerialized);
    c.field<&WorldMap::onTilePlaced>("onTilePlaced", srt::Public | srt::NotSerialized);
    c.field<&WorldMap::pendingTurns>("pendingTurns", srt::Public | srt::NotSerialized);
    // This field and the next differ only in the case of their first letter. Both strings must
    // keep their spelling, or the class would have two fields of one name.
    c.field<&WorldMap::started>("started", srt::Private);
    c.field<&WorldMap::Started>("Started", srt::Private);
    c.field<&WorldMap::locationTiles>("locationTiles", srt::Private);
    c.field<&WorldMap::characters>("characters", srt::Private);
    c.field<&WorldMap::townSkin>("townSkin", srt::Private);
    c.field<&WorldMap::border>("border", srt::Private);
    c.field<&WorldMap::neighbours>("neighbours", srt::Private);
    c.field<&WorldMap::fog>("fog", srt::Private);
    c.field<&WorldMap::level>("level", srt::Private);
    c.field<&WorldMap::generationValue>("generationValue", srt::Private);
    c.field<&WorldMap::monsterCount>("monsterCount", srt::Private);
    c.field<&WorldMap::spawnLimit>("spawnLimit");
    c.field<&WorldMap::quests>("quests", srt::Private);
    c.field<&WorldMap::player>("player", srt::Private);
    // Private describes the access on the script side only. WorldLayout reads and replaces this
    // list directly from C++ when it places or relocates portals.
    c.field<&WorldMap::portalTiles>("portalTiles", srt::Private);
    c.field<&WorldMap::manager>("manager", srt::Private);
    // The handler fields here are marked NotSerialized, like onTurnsFinished and onTilePlaced
    // above, which keeps delegates to live objects out of the serialized data.
    c.field<&WorldMap::diedHandler>("diedHandler", srt::Private | srt::NotSerialized);
    c.field<&WorldMap::stepFinishedHandler>("stepFinishedHandler", srt::Private | srt::NotSerialized);
    c.field<&WorldMap::musicClip>("musicClip");
    c.constructor<&WorldMap::ctor>();
    c.method<&WorldMap::Awake>("Awake", srt::Private);
    c.method<&WorldMap::GetTile>("GetTile");
    c.method<&WorldMap::GetTileAt>("GetTileAt");
    // IsInBounds is overloaded, so its bare address would be ambiguous as a template argument; the
    // cast picks one version by its signature. Both go in under the same name and are told apart
    // by their parameters. The casts on GridToWorld, PlaceTile and CreateTileAt do the same.
    c.method<static_cast<bool (WorldMap::*)(GridCoord)>(&WorldMap::IsInBounds)>("IsInBounds");
    c.method<static_cast<bool (WorldMap::*)(int32_t, int32_t)>(&WorldMap::IsInBounds)>("IsInBounds");
    c.method<&WorldMap::WorldToGrid>("WorldToGrid");
    c.method<static_cast<KavelEngine::Vector3 (WorldMap::*)(int32_t, int32_t)>(&WorldMap::GridToWorld)>("GridToWorld");
    c.method<static_cast<KavelEngine::Vector3 (WorldMap::*)(GridCoord)>(&WorldMap::GridToWorld)>("GridToWorld");
    c.method<&WorldMap::GetTileAtWorldPosition>("GetTileAtWorldPosition");
    c.method<&WorldMap::GetTilesOfKind>("GetTilesOfKind");
    // One overload takes the cell as two integers, the other as a GridCoord. If a signature
    // changes in the class, the cast here must change with it or the build fails.
    c.method<static_cast<void (WorldMap::*)(MapTile*, int32_t, int32_t, bool)>(&WorldMap::PlaceTile)>("PlaceTile");
    c.method<static_cast<void (WorldMap::*)(MapTile*, GridCoord, bool)>(&WorldMap::PlaceTile)>("PlaceTile");
    c.method<static_cast<MapTile* (WorldMap::*)(int32_t, int32_t, int32_t, bool)>(&WorldMap::CreateTileAt)>(
        "CreateTileAt");
    c.method<static_cast<MapTile* (WorldMap::*)(int32_t, GridCoord, bool)>(&WorldMap::CreateTileAt)>("CreateTileAt");
    c.method<&WorldMap::GetCenterPoint>("GetCenterPoint");
    c.method<&WorldMap::IsStarted>("IsStarted");
    c.method<&WorldMap::SetStarted>("SetStarted");
    c.method<&WorldMap::AddStartedHandler>("AddStartedHandler");
    c.method<&WorldMap::RemoveStartedHandler>("RemoveStartedHandler");
    // Virtual entries point at the _impl member but carry the plain name. An override in a derived
    // class has to use that plain name, not the C++ one.
    c.virtual_method<&WorldMap::Generate_impl>("Generate");
    c.virtual_method<&WorldMap::RevealTile_impl>("RevealTile");
    c.virtual_method<&WorldMap::RevealLocations_impl>("RevealLocations");
    c.method<&WorldMap::AddCharacter>("AddCharacter");
    c.method<&WorldMap::AddCharacterAt>("AddCharacterAt");
    c.method<&WorldMap::RemoveCharacter>("RemoveCharacter");
    c.method<&WorldMap::OnCharacterDied>("OnCharacterDied");
    c.method<&WorldMap::SpawnCharacters>("SpawnCharacters");
    c.method<&WorldMap::CreatePlayer>("CreatePlayer");
    c.method<&WorldMap::StartTurns>("StartTurns");
    c.method<&WorldMap::OnCharacterStepFinished>("OnCharacterStepFinished");
    c.method<&WorldMap::PlanMoves>("PlanMoves");
    c.method<&WorldMap::RunTileTurns>("RunTileTurns");
    c.method<&WorldMap::RandomizeTileSprites>("RandomizeTileSprites");
    c.method<&WorldMap::RevealAround>("RevealAround");
    // The save passes.
    c.method<&WorldMap::SaveLayout>("SaveLayout");
    // Of the layout and contents passes only LoadContents is virtual, so a derived map can change
    // how contents are loaded but not how they are saved. Such an override still has to read what
    // SaveContents wrote.
    c.method<&WorldMap::LoadLayout>("LoadLayout");
    c.method<&WorldMap::SaveContents>("SaveContents");
    c.virtual_method<&WorldMap::LoadContents_impl>("LoadContents");
    c.method<&WorldMap::RelinkGates>("RelinkGates");
    c.method<&WorldMap::RevealAll>("RevealAll");
    c.method<&WorldMap::HideAll>("HideAll");
    c.virtual_method<&WorldMap::Begin_impl>("Begin");
    // Generation of a fresh map.
    c.method<&WorldMap::GetTowns>("GetTowns");
    c.method<&WorldMap::IsLoaded>("IsLoaded");
    c.method<&WorldMap::GetSizeClass>("GetSizeClass");
    c.method<&WorldMap::GetRival>("GetRival");
    c.method<&WorldMap::CreateRivalCharacter>("CreateRivalCharacter");
    c.method<&WorldMap::GetFogOfWar>("GetFogOfWar");
    c.method<&WorldMap::GetWorld>("GetWorld");
    // The portal code calls this with a count of 1 and takes a list of any other length than one
    // as a failure.
    c.method<&WorldMap::PlaceTilesOfKind>("PlaceTilesOfKind");
    c.method<&WorldMap::PlaceNumberedQuestTiles>("PlaceNumberedQuestTiles");
    c.method<&WorldMap::PlaceSharedQuestTiles>("PlaceSharedQuestTiles");
    c.method<&WorldMap::SpawnRival>("SpawnRival");
    c.method<&WorldMap::GetNeighbourTiles>("GetNeighbourTiles");
    // The portal code calls this with kind 0 to take a portal or the roaming tile off its cell.
    // PlaceTileOfKindAt has a name of its own, so neither needs the overload cast used for
    // CreateTileAt.
    c.method<&WorldMap::PlaceTileOfKind>("PlaceTileOfKind");
    c.method<&WorldMap::PlaceTileOfKindAt>("PlaceTileOfKindAt");
}

void MapBorder::RegisterClass(srt::ClassBuilder<MapBorder>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&MapBorder::map>("map", srt::Private);
    // Not serialized, unlike map and sides, so its contents have to be set up at run time.
    c.field<&MapBorder::spriteArrays>("spriteArrays", srt::Private | srt::NotSerialized);
    c.field<&MapBorder::sides>("sides", srt::Private);
    c.method<&MapBorder::Awake>("Awake", srt::Private);
    // The get_ and set_ prefixes are the .NET names of property accessors, so GetSides and
    // SetSides serve scripts as the property Sides. The C++ names do not show this; renaming the
    // strings would break the property.
    c.method<&MapBorder::GetSides>("get_Sides");
    c.method<&MapBorder::SetSides>("set_Sides");
    c.method<&MapBorder::Decorate>("Decorate");
    c.method<&MapBorder::RandomizeSprites>("RandomizeSprites");
    c.method<&MapBorder::CreateGate>("CreateGate");
    c.method<&MapBorder::Save>("Save");
    c.method<&MapBorder::Load>("Load");
}
void WorldLayout::RegisterClass(srt::ClassBuilder<WorldLayout>& c)
{
    // Extends the manager rather than MonoBehaviour directly. The inherited fields, such as maps,
    // are registered with WorldMapManager and are not repeated here.
    c.extends<WorldMapManager>();
    c.field<&WorldLayout::world>("world", srt::Private);
    c.field<&WorldLayout::worldWidth>("worldWidth", srt::Private);
    c.field<&WorldLayout::worldHeight>("worldHeight", srt::Private);
    c.field<&WorldLayout::frontier>("frontier", srt::Private);
    // The single record of the roaming tile: PlaceRoamingTile sets it, HasRoamingTile tests it and
    // RelocateRoamingTile clears it. The accessors below expose it as the property SpecialTile.
    c.field<&WorldLayout::specialTile>("specialTile", srt::Private);
    // Each numbered quest takes three entries: this field, a getter and a setter. A further quest
    // needs all three.
    c.field<&WorldLayout::quest1>("quest1", srt::Private);
    c.field<&WorldLayout::quest2>("quest2", srt::Private);
    c.field<&WorldLayout::quest3>("quest3", srt::Private);
    c.field<&WorldLayout::quest4>("quest4", srt::Private);
    c.constructor<&WorldLayout::ctor>();
    // The virtual entries repeat names from WorldMapManager and so override them. Save is absent
    // from this list, which leaves the manager's Save_impl in force for a layout.
    c.virtual_method<&WorldLayout::Awake_impl>("Awake");
    c.virtual_method<&WorldLayout::GenerateMaps_impl>("GenerateMaps");
    c.virtual_method<&WorldLayout::IsRevealedAtPosition_impl>("IsRevealedAtPosition");
    c.virtual_method<&WorldLayout::GetTileAtPosition_impl>("GetTileAtPosition");
    c.method<&WorldLayout::PlaceMap>("PlaceMap");
    c.method<&WorldLayout::AddFrontier>("AddFrontier");
    c.method<&WorldLayout::LinkNeighbours>("LinkNeighbours");
    c.method<&WorldLayout::CreateQuests>("CreateQuests");
    c.method<&WorldLayout::IsInWorld>("IsInWorld");
    c.method<&WorldLayout::GetSpecialTile>("get_SpecialTile");
    c.method<&WorldLayout::SetSpecialTile>("set_SpecialTile");
    c.method<&WorldLayout::GetQuest1>("get_Quest1");
    c.method<&WorldLayout::SetQuest1>("set_Quest1");
    c.method<&WorldLayout::GetQuest2>("get_Quest2");
    c.method<&WorldLayout::SetQuest2>("set_Quest2");
    c.method<&WorldLayout::GetQuest3>("get_Quest3");
    c.method<&WorldLayout::SetQuest3>("set_Quest3");
    c.method<&WorldLayout::GetQuest4>("get_Quest4");
    c.method<&WorldLayout::SetQuest4>("set_Quest4");
    c.method<&WorldLayout::GetRenownQuest>("GetRenownQuest");
    c.method<&WorldLayout::GetGateQuest>("GetGateQuest");
    c.method<&WorldLayout::HasPortals>("HasPortals");
    // A script caller gets null when no pair could be placed, so the result must be checked before
    // its two elements are read. The same holds for RelocatePortals, and for the single object
    // that the roaming tile methods return.
    c.method<&WorldLayout::PlacePortalPair>("PlacePortalPair");
    c.method<&WorldLayout::RelocatePortals>("RelocatePortals");
    c.method<&WorldLayout::HasRoamingTile>("HasRoamingTile");
    c.method<&WorldLayout::PlaceRoamingTile>("PlaceRoamingTile");
    c.method<&WorldLayout::RelocateRoamingTile>("RelocateRoamingTile");
    // The save passes.
    c.virtual_method<&WorldLayout::Load_impl>("Load");
    // The links have passes of their own beside Load, and the layout overrides both, so saving and
    // loading links must be kept in step with each other.
    c.virtual_method<&WorldLayout::SaveLinks_impl>("SaveLinks");
    c.virtual_method<&WorldLayout::LoadLinks_impl>("LoadLinks");
}
void FogCell::RegisterClass(srt::ClassBuilder<FogCell>& c)
{
    // Each fog type is a component of its own, attached to a game object, so it is registered with
    // MonoBehaviour as its base.
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&FogCell::pieces>("pieces", srt::Private);
    c.method<&FogCell::Awake>("Awake", srt::Private);
    c.method<&FogCell::IsRevealed>("IsRevealed");
    c.method<&FogCell::SetPieceActive>("SetPieceActive");
}
void FogOfWar::RegisterClass(srt::ClassBuilder<FogOfWar>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&FogOfWar::worldMap>("worldMap", srt::Private);
    c.field<&FogOfWar::cells>("cells", srt::Private);
    c.field<&FogOfWar::cellPrefab>("cellPrefab", srt::Private);
    c.method<&FogOfWar::Awake>("Awake", srt::Private);
    c.method<&FogOfWar::SetRevealed>("SetRevealed");
    // IsRevealed and IsRevealedAt are registered under different names, so neither needs an
    // overload cast.
    c.method<&FogOfWar::IsRevealed>("IsRevealed");
    c.method<&FogOfWar::IsRevealedAt>("IsRevealedAt");
}
void FogParticleFader::RegisterClass(srt::ClassBuilder<FogParticleFader>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&FogParticleFader::particleSystem>("particleSystem", srt::Private);
    c.field<&FogParticleFader::buffer>("buffer", srt::Private);
    c.field<&FogParticleFader::workColour>("workColour", srt::Private);
    c.field<&FogParticleFader::workAlpha>("workAlpha", srt::Private);
    // The one field here without Private; it takes the builder's default access, while the rest
    // stay internal to the fader.
    c.field<&FogParticleFader::fadeOutStep>("fadeOutStep");
    c.field<&FogParticleFader::mapManager>("mapManager", srt::Private);
    c.constructor<&FogParticleFader::ctor>();
    c.method<&FogParticleFader::Awake>("Awake", srt::Private);
    c.method<&FogParticleFader::Update>("Update", srt::Private);
    c.method<&FogParticleFader::EnsureBuffer>("EnsureBuffer");
}
void WorldMapManager::RegisterClass(srt::ClassBuilder<WorldMapManager>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&WorldMapManager::generated>("generated", srt::Private);
    c.field<&WorldMapManager::holidayTexture>("holidayTexture", srt::Private);
    c.field<&WorldMapManager::mapsPending>("mapsPending", srt::Private);
    // The delegate field is private, so scripts subscribe through AddTurnsFinishedHandler and
    // RemoveTurnsFinishedHandler, which replace its value.
    c.field<&WorldMapManager::TurnsFinished>("TurnsFinished", srt::Private);
    // The array that the portal and roaming tile code walks. That code allows for a null array and
    // for dead entries in it, so a new loop over it should do the same.
    c.field<&WorldMapManager::maps>("maps", srt::Private);
    c.field<&WorldMapManager::mapTurnsHandler>("mapTurnsHandler", srt::Private | srt::NotSerialized);
    c.method<&WorldMapManager::AddTurnsFinishedHandler>("AddTurnsFinishedHandler");
    c.method<&WorldMapManager::RemoveTurnsFinishedHandler>("RemoveTurnsFinishedHandler");
    c.method<&WorldMapManager::GetMaps>("get_Maps");
    c.method<&WorldMapManager::SetMaps>("set_Maps");
    // The virtual methods form the part that WorldLayout can replace; the plain ones below are
    // shared as they are.
    c.virtual_method<&WorldMapManager::Awake_impl>("Awake");
    c.virtual_method<&WorldMapManager::GenerateMaps_impl>("GenerateMaps");
    c.virtual_method<&WorldMapManager::IsRevealedAtPosition_impl>("IsRevealedAtPosition");
    c.virtual_method<&WorldMapManager::GetTileAtPosition_impl>("GetTileAtPosition");
    c.method<&WorldMapManager::GetMapIndex>("GetMapIndex");
    c.method<&WorldMapManager::StartTurns>("StartTurns");
    c.method<&WorldMapManager::OnMapTurnsFinished>("OnMapTurnsFinished");
    c.method<&WorldMapManager::PlanMoves>("PlanMoves");
    c.method<&WorldMapManager::RunTileTurns>("RunTileTurns");
    c.method<&WorldMapManager::HideAll>("HideAll");
    c.method<&WorldMapManager::PositionToCell>("PositionToCell");
    c.method<&WorldMapManager::CellToPosition>("CellToPosition");
    // The save passes.
    c.virtual_method<&WorldMapManager::Save_impl>("Save");
    c.virtual_method<&WorldMapManager::Load_impl>("Load");
    c.virtual_method<&WorldMapManager::SaveLinks_impl>("SaveLinks");
    c.virtual_method<&WorldMapManager::LoadLinks_impl>("LoadLinks");
}

void WorldMapManager::AddTurnsFinishedHandler(TurnsFinishedCallback* handler)
{
    // Delegates are immutable, so Combine returns a new one and the result has to be stored back;
    // without the assignment the handler would be lost. The cast restores the concrete type from
    // the general Delegate.
    TurnsFinished = static_cast<TurnsFinishedCallback*>(srt::Delegate::Combine(TurnsFinished, handler));
}

// The counterpart of AddTurnsFinishedHandler. Pass a handler equal to the one added, as a delegate
// for another target or method does not match.
void WorldMapManager::RemoveTurnsFinishedHandler(TurnsFinishedCallback* handler)
{
    TurnsFinished = static_cast<TurnsFinishedCallback*>(srt::Delegate::Remove(TurnsFinished, handler));
}

void RegisterWorldTypes(srt::ImageBuilder& image)
{
    // The string is the type's name on the script side and is independent of the C++ name, so
    // renaming the struct does not rename the script type.
    image.add<GridCoord>("", "GridCoord");
    image.add<GridDirections>("", "GridDirections");
    image.add<TurnsFinishedCallback>("", "TurnsFinishedCallback");
    image.add<TilePlacedCallback>("", "TilePlacedCallback");
    image.add<MapStartedHandler>("", "MapStartedHandler");
    image.add<MapBorder>("", "MapBorder");
    image.add<FogCell>("", "FogCell");
    image.add<FogOfWar>("", "FogOfWar");
    image.add<FogParticleFader>("", "FogParticleFader");
    // The manager is added ahead of WorldLayout, which extends it; keep base before derived when
    // adding types.
    image.add<WorldMapManager>("", "WorldMapManager");
    image.add<WorldLayout>("", "WorldLayout");
    image.add<WorldMap>("", "WorldMap");
    // Each element type makes List a distinct type, so every instantiation gets its own entry;
    // registering one does not cover another.
    image.add_generic<srt::List<GridCoord>>();
    image.add_generic<srt::List<WorldMap*>>();
    RegisterMapCamera(image);
}

void RegisterTileTypes(srt::ImageBuilder& image)
{
    RegisterTileClasses(image);
    // The list type that PlaceTilesOfKind returns and that the portal code creates for
    // portalTiles.
    image.add_generic<srt::List<MapTile*>>();
    image.add_generic<srt::List<LocationTile*>>();
}

// Takes in more than quests: the save slots and the market stall and screen are added here too, so
// leaving out this call would drop them as well.
void RegisterQuestTypes(srt::ImageBuilder& image)
{
    image.add<QuestHandler>("", "QuestHandler");
    image.add<Quest>("", "Quest");
    image.add<MapQuest>("", "MapQuest");
    image.add<ReachMapQuest>("", "ReachMapQuest");
    image.add<PlainQuest>("", "PlainQuest");
    image.add<BuildQuest>("", "BuildQuest");
    image.add<VisitMapsQuest>("", "VisitMapsQuest");
    image.add<UnlockLocationsQuest>("", "UnlockLocationsQuest");
    image.add<SaveSlots>("", "SaveSlots");
    image.add_generic<srt::List<Quest*>>();
    image.add_generic<srt::List<bool>>();
    RegisterMarketStall(image);
    RegisterMarketScreen(image);
}
} // namespace kvgame

// The map's frame: border pieces from the town skin, the gate pairs between
// neighbouring maps and the border tiles of the outer ring.
#include "Game/Core/SceneNames.h"
#include "Game/Tiles/MapTile.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <map>
#include <string>

namespace kvgame
{
using KavelEngine::Sprite;
using KavelEngine::SpriteRenderer;
using KavelEngine::Transform;

namespace
{
// The sprite renderers of a transform's children, in child order.
template <class F> void ForEachPiece(Transform* parent, F&& visit)
{
    // A missing parent is passed over silently, so a border without one of its sides is still
    // handled.
    if (kvapi::Ref<Transform>(parent) == nullptr)
        return;
    const int32_t count = parent->get_childCount();
    // Children without a renderer are skipped and not counted. Save and Load both rely on this
    // walk giving the same pieces in the same order, since no piece is named in the save.
    for (int32_t i = 0; i < count; ++i)
        if (kvapi::Ref<SpriteRenderer> renderer = parent->GetChild(i)->GetComponent<SpriteRenderer>())
            visit(renderer.object());
}

// A gate's piece on a side; a map dressed without sides has none.
Transform* PieceOf(MapBorder* border, int32_t direction, int32_t index)
{
    if (kvapi::Ref<MapBorder>(border) == nullptr || border->sides == nullptr)
        return nullptr;
    // Directions run from 1 to 4, the array from 0 to 3.
    Transform* side = (*border->sides)[direction - 1];
    if (kvapi::Ref<Transform>(side) == nullptr || index >= side->get_childCount())
        return nullptr;
    return side->GetChild(index).object();
}

void SetPieceSprite(Transform* piece, TownSkin* skin, int32_t index)
{
    // A missing piece or skin is passed over, but a living skin must have its gateSprites.
    if (piece == nullptr || kvapi::Ref<TownSkin>(skin) == nullptr)
        return;
    if (kvapi::Ref<SpriteRenderer> renderer = piece->GetComponent<SpriteRenderer>())
        renderer->set_sprite((*srt::Checked(skin->gateSprites))[index]);
}
} // namespace

void MapBorder::Awake()
{
    kvapi::Ref<Transform> self = get_transform();
    if (kvapi::Ref<Transform> parent = self->get_parent())
        map = parent->GetComponent<WorldMap>().object();
    // Slots 0 to 3 belong to directions 1 to 4: left, top, right, bottom, as the cells chosen in
    // CreateGate show.
    sides = kvapi::NewArray<Transform*>(4);
    for (int32_t i = 0; i < 4; ++i)
        (*sides)[i] = self->Find(srt::StringNew(names::kBorderSides[i])).object();
}

// The order matters: random border sprites, then gates, which overwrite their own piece, then
// border tiles in the ring cells still empty.
WorldMap* MapBorder::Decorate()
{
    kvapi::Ref<Transform> parent = get_transform()->get_parent();
    TownSkin* skin = parent != nullptr ? parent->GetComponent<TownSkin>().object() : nullptr;
    // A map without a skin keeps its pieces as they are but still gets its gates and border tiles.
    if (kvapi::Ref<TownSkin>(skin) != nullptr)
    {
        int32_t corner = 0;
        // The counter moves on with each renderer found, so cornerSprites must have an entry for
        // every corner piece, in child order.
        ForEachPiece(get_transform()->Find(srt::StringNew(names::kBorderCorners)).object(),
                     [&](SpriteRenderer* renderer) { renderer->set_sprite((*srt::Checked(skin->cornerSprites))[corner++]); });
        RandomizeSprites((*sides)[0], skin->sideSprites);
        RandomizeSprites((*sides)[1], skin->topSprites);
        RandomizeSprites((*sides)[2], skin->sideSprites);
        RandomizeSprites((*sides)[3], skin->bottomSprites);
    }
    // Just right and bottom, because CreateGate builds both ends. The left and top gates come from
    // the neighbours on those sides; asking for all four here would make a second pair on a shared
    // edge.
    CreateGate(3);
    CreateGate(4);
    WorldMap* own = srt::Checked(map);
    for (int32_t y = 0; y < own->height; ++y)
        for (int32_t x = 0; x < own->width; ++x)
        {
            const bool ring = x == 0 || y == 0 || x == own->width - 1 || y == own->height - 1;
            // Gate tiles, including ones a neighbour has placed here earlier, already fill their
            // cells and are left alone.
            if (ring && kvapi::Ref<MapTile>(own->GetTile(x, y)) == nullptr)
                (void)own->CreateTileAt(6, x, y, true);
        }
    return own;
}

// Pieces that carry a sprite already (a gate's, or the prefab's) keep it.
void MapBorder::RandomizeSprites(Transform* side, srt::Array<Sprite*>* sprites)
{
    // With no sprites to choose from the side stays as it is; the draw below needs at least one.
    if (sprites == nullptr || sprites->Length() == 0)
        return;
    ForEachPiece(side,
                 [&](SpriteRenderer* renderer)
                 {
                     if (renderer->get_sprite() == nullptr)
                         renderer->set_sprite((*sprites)[KavelEngine::Random::Range(0, sprites->Length())]);
                 });
}

void MapBorder::CreateGate(int32_t direction)
{
    WorldMap* own = srt::Checked(map);
    WorldMap* neighbour = own->neighbours != nullptr ? (*own->neighbours)[direction - 1] : nullptr;
    // At the edge of the world there is no neighbour and so no gate.
    if (kvapi::Ref<WorldMap>(neighbour) == nullptr)
        return;
    // Draws a cell from 1 to 8 along the edge. A border piece spans two cells: piece tells which
    // one and v which half has the gate. Cell 5 gives piece 2 and v 1, cell 6 gives piece 2 and v
    // 0.
    const int32_t b = KavelEngine::Random::Range(1, 9);
    const int32_t piece = (b - 1) / 2;
    const int32_t v = b % 2;
    // The far cell is worked out from this map's size too, which presumes that both maps are
    // equally large.
    const int32_t w = own->width;
    const int32_t h = own->height;
    GridCoord here{};
    GridCoord there{};
    int32_t hereSprite = v;
    int32_t thereSprite = v;
    // Gate sprites go by edge: 0 and 1 for left and right, 2 and 3 for top, 4 and 5 for bottom.
    // For direction 4 and cell 6, this map takes (6, 0) with sprite 4 and the neighbour (6, h - 1)
    // with sprite 2.
    switch (direction)
    {
    case 1: here = {0, b}; there = {w - 1, b}; break;
    case 2: here = {b, h - 1}; there = {b, 0}; hereSprite = v + 2; thereSprite = v + 4; break;
    case 3: here = {w - 1, b}; there = {0, b}; break;
    default: here = {b, 0}; there = {b, h - 1}; hereSprite = v + 4; thereSprite = v + 2; break;
    }
    // Each piece takes its own map's gate sprite.
    SetPieceSprite(PieceOf(this, direction, piece), own->townSkin, hereSprite);
    // The neighbour wears the gate on its facing side, at the same piece index, so the two
    // openings line up.
    SetPieceSprite(PieceOf(neighbour->GetBorder(), GridDirections::Opposite(direction), piece), neighbour->townSkin,
                   thereSprite);
    MapTile* made = own->CreateTileAt(7, here, true);
    MapTile* madeThere = neighbour->CreateTileAt(7, there, true);
    auto* gate = made != nullptr && srt::ObjectIsInstanceOf(made, srt::ClassOf<GateTile>()) ? static_cast<GateTile*>(made) : nullptr;
    auto* partner = madeThere != nullptr && srt::ObjectIsInstanceOf(madeThere, srt::ClassOf<GateTile>())
                        ? static_cast<GateTile*>(madeThere)
                        : nullptr;
    // Linked both ways or not at all, so no gate leads to one that does not lead back.
    if (kvapi::Ref<GateTile>(gate) != nullptr && kvapi::Ref<GateTile>(partner) != nullptr)
    {
        gate->SetPartner(partner);
        partner->SetPartner(gate);
    }
}

void MapBorder::GatherSpriteArrays()
{
    // Built on first use and then kept. It needs the map and its skin by then, which srt::Checked
    // insists on.
    if (spriteArrays != nullptr)
        return;
    TownSkin* skin = srt::Checked(srt::Checked(map)->townSkin);
    // These positions are the first byte of each saved piece, so changing their order would dress
    // old saves wrongly. They differ from the side order, where bottom is 3.
    spriteArrays = kvapi::NewArray<srt::Array<Sprite*>*>(4);
    (*spriteArrays)[0] = skin->sideSprites;
    (*spriteArrays)[1] = skin->topSprites;
    (*spriteArrays)[2] = skin->bottomSprites;
    (*spriteArrays)[3] = skin->gateSprites;
}

// Writes two bytes per piece, array and entry, with no count in front; a load must find as many
// pieces on every side.
void MapBorder::Save(srt::BinaryWriter* writer)
{
    GatherSpriteArrays();
    for (int32_t side = 0; side < 4; ++side)
        ForEachPiece((*srt::Checked(sides))[side],
                     [&](SpriteRenderer* renderer)
                     {
                         Sprite* sprite = renderer->get_sprite().object();
                         // The first match wins. A sprite found in two arrays is saved under the
                         // earlier one and loads as the same sprite.
                         for (int32_t a = 0; a < 4; ++a)
                         {
                             srt::Array<Sprite*>* sprites = (*spriteArrays)[a];
                             for (int32_t p = 0; sprites != nullptr && p < sprites->Length(); ++p)
                                 if ((*sprites)[p] == sprite)
                                 {
                                     writer->Write(static_cast<uint8_t>(a));
                                     writer->Write(static_cast<uint8_t>(p));
                                     // Leaves just the visitor, so the walk goes on with the next
                                     // piece.
                                     return;
                                 }
                         }
                         // A sprite of no array is a content fault; it cannot be named.
                         srt::RaiseInvalidOperation("A border piece wears a sprite of none of the skin's arrays.");
                     });
}

// A byte pair that names no array or entry raises the index error.
void MapBorder::Load(srt::BinaryReader* reader, int32_t version)
{
    GatherSpriteArrays();
    std::map<std::string, Sprite*> byName;
    // Saves up to version 2 name sprites by text instead of by byte pair. If two sprites share a
    // name, emplace keeps the first.
    if (version <= 2)
        for (int32_t a = 0; a < 4; ++a)
            for (int32_t p = 0; (*spriteArrays)[a] != nullptr && p < (*spriteArrays)[a]->Length(); ++p)
                if (Sprite* sprite = (*(*spriteArrays)[a])[p]; kvapi::Ref<Sprite>(sprite) != nullptr)
                    byName.emplace(srt::StringToUTF8(sprite->get_name()), sprite);
    for (int32_t side = 0; side < 4; ++side)
        ForEachPiece((*srt::Checked(sides))[side],
                     [&](SpriteRenderer* renderer)
                     {
                         if (version > 2)
                         {
                             const uint8_t a = reader->ReadByte();
                             const uint8_t p = reader->ReadByte();
                             renderer->set_sprite((*srt::Checked((*spriteArrays)[a]))[p]);
                             return;
                         }
                         // The string is read whether or not it is known, which keeps the stream
                         // in step; an unknown name clears the piece's sprite.
                         const auto found = byName.find(srt::StringToUTF8(reader->ReadString()));
                         renderer->set_sprite(found != byName.end() ? found->second : nullptr);
                     });
}
} // namespace kvgame

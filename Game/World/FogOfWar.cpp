// The fog over a map's cells and the soft edges of the cleared ground.
#include "Game/Core/SceneNames.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Core/Transform.h"

namespace kvgame
{
using KavelEngine::GameObject;
using KavelEngine::Transform;

// Builds the piece table: index 0 is the cover, and indexes 1 and up are the children of the edges
// object in child order. SetRevealed addresses the edges by direction number, so the first four
// children must stand in the order Left, Up, Right, Down.
void FogCell::Awake()
{
    kvapi::Ref<Transform> self = get_transform();
    kvapi::Ref<Transform> edges = self->Find(srt::StringNew(names::kFogEdges));
    kvapi::Ref<Transform> cover = self->Find(srt::StringNew(names::kFogCover));
    const int32_t count = srt::Checked(edges.object())->get_childCount();
    pieces = kvapi::NewArray<GameObject*>(count + 1);
    (*pieces)[0] = srt::Checked(cover.object())->get_gameObject().object();
    for (int32_t i = 0; i < count; ++i)
        (*pieces)[i + 1] = edges->GetChild(i)->get_gameObject().object();
}

// The cover's active flag is the only record of whether a cell is revealed; no separate flag has
// to be kept in step.
bool FogCell::IsRevealed()
{
    return !(*srt::Checked(pieces))[0]->get_activeSelf();
}

// A fully fogged cell shows no edge pieces.
void FogCell::SetPieceActive(int32_t index, bool active)
{
    if (index == 0 && active && !IsRevealed())
        for (int32_t i = 1; i <= 4; ++i)
            (*pieces)[i]->SetActive(false);
    (*srt::Checked(pieces))[index]->SetActive(active);
}

void FogOfWar::Awake()
{
    if (kvapi::Ref<Transform> parent = get_transform()->get_parent())
        worldMap = parent->GetComponent<WorldMap>().object();
    WorldMap* map = srt::Checked(worldMap);
    // Cells are stored column by column at x * height + y, the formula CellAt uses as well: with a
    // height of 10, cell (2, 3) is at 23. One factor is widened first so that the product is not
    // computed in 32 bits. The map's size must be known by now, as the array is sized once.
    cells = kvapi::NewArray<FogCell*>(static_cast<intptr_t>(map->width) * map->height);
    cellPrefab = KavelEngine::Resources::Load<GameObject>(srt::StringNew(names::kFogCellPrefabPath)).object();
    for (int32_t y = 0; y < map->height; ++y)
        for (int32_t x = 0; x < map->width; ++x)
        {
            kvapi::Ref<GameObject> made = kvapi::GenericCast<GameObject>(KavelEngine::Object::Instantiate(cellPrefab));
            // A cell that could not be made leaves a null entry, which CellAt passes on and its
            // callers test for.
            if (made == nullptr)
                continue;
            kvapi::Ref<Transform> place = made->get_transform();
            place->set_position(map->GridToWorld(x, y));
            place->SetParent(get_transform().object(), true);
            (*cells)[static_cast<intptr_t>(x) * map->height + y] = made->GetComponent<FogCell>().object();
        }
}

FogCell* FogOfWar::CellAt(GridCoord c)
{
    WorldMap* map = srt::Checked(worldMap);
    if (!map->IsInBounds(c) || cells == nullptr)
        return nullptr;
    return (*cells)[static_cast<intptr_t>(c.x) * map->height + c.y];
}

// Edges are drawn on a revealed cell towards fog or the map's border. Revealing (2, 3) beside a
// revealed (3, 3) takes direction 3: the cell's piece 3 and the neighbour's piece 1 both go off.
// Fogging the cell again turns off its own four edges and turns on the neighbour's piece 1.
void FogOfWar::SetRevealed(GridCoord c, bool revealed)
{
    FogCell* cell = CellAt(c);
    if (cell == nullptr || cell->IsRevealed() == revealed)
        return;
    cell->SetPieceActive(0, !revealed);
    for (int32_t d = 1; d <= 4; ++d)
    {
        FogCell* neighbour = CellAt(GridCoord::Step(c, d));
        if (neighbour != nullptr && neighbour->IsRevealed())
        {
            cell->SetPieceActive(d, false);
            neighbour->SetPieceActive(GridDirections::Opposite(d), !revealed);
        }
        else
            cell->SetPieceActive(d, revealed);
    }
}

bool FogOfWar::IsRevealed(GridCoord c)
{
    FogCell* cell = CellAt(c);
    // A cell outside the map counts as fogged.
    return cell != nullptr && cell->IsRevealed();
}

bool FogOfWar::IsRevealedAt(KavelEngine::Vector3 position)
{
    return IsRevealed(srt::Checked(worldMap)->WorldToGrid(position));
}

void FogParticleFader::ctor()
{
    MonoBehaviour::ctor();
    workColour = KavelEngine::Color32{255, 255, 255, 255};
    fadeOutStep = 18;
}

void FogParticleFader::Awake()
{
    particleSystem = GetComponent<KavelEngine::ParticleSystem>().object();
    kvapi::Ref<Transform> parent = get_transform()->get_parent();
    mapManager = parent ? parent->GetComponent<WorldMapManager>().object() : nullptr;
}

void FogParticleFader::EnsureBuffer()
{
    const int32_t capacity = srt::Checked(particleSystem)->get_maxParticles();
    // The buffer grows but never shrinks, so a new array is made only when the particle limit
    // rises above its length.
    if (buffer == nullptr || buffer->Length() < capacity)
        buffer = kvapi::NewArray<KavelEngine::ParticleSystem::Particle>(capacity);
}

// Fades particles out over revealed ground and back in over fog. The alpha is kept in the
// particle's own start colour, so no other state per particle is needed. The steps are per frame:
// with the default step of 18, alpha 255 reaches 0 in 15 frames, and 0 climbs back to 255 in 51.
void FogParticleFader::Update()
{
    EnsureBuffer();
    const int32_t count = particleSystem->GetParticles(buffer);
    kvapi::Ref<Transform> self = get_transform();
    for (int32_t i = 0; i < count; ++i)
    {
        KavelEngine::ParticleSystem::Particle& particle = (*buffer)[i];
        workColour = particle.get_startColor();
        const KavelEngine::Vector3 at = self->TransformPoint(particle.get_position());
        if (srt::Checked(mapManager)->IsRevealedAtPosition(at))
            workAlpha = workColour.a > fadeOutStep ? uint8_t(workColour.a - fadeOutStep) : uint8_t(0);
        else
            workAlpha = workColour.a < 250 ? uint8_t(workColour.a + 5) : uint8_t(255);
        workColour.a = workAlpha;
        particle.set_startColor(workColour);
    }
    // The loop changed entries of the buffer, so they have to be handed back to the system to take
    // effect.
    particleSystem->SetParticles(buffer, count);
}
} // namespace kvgame

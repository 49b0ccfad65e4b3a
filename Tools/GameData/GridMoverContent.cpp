// A scene for the rigid-body grid mover: a square of cells, each a box
// collider of one cell, whose outer ring lies on the blocking layer, and a
// mover gliding on a kinematic body in the middle.
#include "Tools/GameData/GameData.h"

#include <string>

namespace gamedata
{
ContentScene GridMoverScene()
{
    ContentScene scene;
    scene.path = kGridMoverScenePath;
    for (int y = 0; y < kGridMoverCells; ++y)
        for (int x = 0; x < kGridMoverCells; ++x)
        {
            ContentObject cell;
            cell.name = GridMoverCellName(x, y);
            cell.position = {static_cast<float>(x), static_cast<float>(y), 0};
            const bool wall = x == 0 || y == 0 || x == kGridMoverCells - 1 || y == kGridMoverCells - 1;
            cell.layer = wall ? kGridMoverWallLayer : 0;
            cell.boxCollider2D = tools::BoxCollider2DSource{};
            scene.objects.push_back(cell);
        }
    ContentObject mover;
    mover.name = kGridMoverObject;
    const float middle = static_cast<float>(kGridMoverCells / 2);
    mover.position = {middle, middle, 0};
    tools::Rigidbody2DSource body;
    body.isKinematic = true;
    body.gravityScale = 0.0f;
    mover.rigidbody2D = body;
    tools::BoxCollider2DSource box;
    box.size = {0.8f, 0.8f};
    mover.boxCollider2D = box;
    mover.behaviours.push_back({"RigidbodyGridMover",
                                {Float("moveTime", kGridMoverMoveTime), Int("blockingLayer", 1 << kGridMoverWallLayer)}});
    scene.objects.push_back(mover);
    return scene;
}

std::string GridMoverCellName(int x, int y)
{
    return "Cell " + std::to_string(x) + " " + std::to_string(y);
}
} // namespace gamedata

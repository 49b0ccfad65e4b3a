// The rigid-body grid mover on written data and the engine's 2D physics: a
// square of one box collider per cell whose outer ring blocks, and the mover
// on a kinematic body in the middle. A free step glides one cell over the
// frames, a step into the ring is refused with the blocking cell in the
// hit, and a step of nothing ends at once.
#include "Game/Autopilot/Tests/GamePlaySupport.h"
#include "Game/Characters/CompanionMovers.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/Physics.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace gd = gamedata;

// The game's content with the grid mover's scene in place of its scenes.
gd::GameContent GridMoverContent()
{
    gd::GameContent content = gd::MakeGameContent(false);
    content.lookups.clear();
    content.scenes = {gd::GridMoverScene()};
    return content;
}

KavelEngine::Vector3 PositionOf(kvgame::RigidbodyGridMover* mover)
{
    return mover->get_transform()->get_position();
}

} // namespace

TEST(GridMoverContent, EveryCellHasOneBoxColliderAndOnlyTheRingBlocks)
{
    const gd::ContentScene scene = gd::GridMoverScene();
    int cells = 0, walls = 0;
    for (const gd::ContentObject& o : scene.objects)
    {
        if (o.name == gd::kGridMoverObject)
            continue;
        ++cells;
        EXPECT_TRUE(o.boxCollider2D.has_value()) << o.name;
        walls += o.layer == static_cast<uint32_t>(gd::kGridMoverWallLayer) ? 1 : 0;
    }
    EXPECT_EQ(cells, gd::kGridMoverCells * gd::kGridMoverCells);
    EXPECT_EQ(walls, 4 * (gd::kGridMoverCells - 1));
    gd::GameContent content = GridMoverContent();
    EXPECT_EQ(gd::CheckGameContent(content), "");
}

TEST_F(GamePlay, TheGridMoverGlidesOneCellAndStopsAtTheBlockingRing)
{
    ExpectInFreshProcess(
        [this]
        {
            LogCapture log;
            const gd::GameContent content = GridMoverContent();
            StartGame(&content);
            if (::testing::Test::HasFatalFailure())
                return;
            Step();
            auto* mover = ScriptOn<kvgame::RigidbodyGridMover>(gd::kGridMoverObject);
            ASSERT_NE(mover, nullptr);
            ASSERT_NE(mover->collider, nullptr);
            ASSERT_NE(mover->body, nullptr);
            const float middle = static_cast<float>(gd::kGridMoverCells / 2);
            EXPECT_FLOAT_EQ(PositionOf(mover).x, middle);

            // A free step: the body glides, never past its end, and stands on it.
            KavelEngine::RaycastHit2D hit{};
            EXPECT_TRUE(mover->Move(1, 0, hit));
            EXPECT_EQ(hit.get_transform(), nullptr);
            std::vector<float> xs;
            for (int frame = 0; frame < 30; ++frame)
            {
                Step();
                xs.push_back(PositionOf(mover).x);
            }
            bool between = false;
            for (size_t i = 0; i < xs.size(); ++i)
            {
                EXPECT_LE(xs[i], middle + 1.0f) << "frame " << i;
                EXPECT_GE(xs[i], i == 0 ? middle : xs[i - 1]) << "frame " << i;
                between = between || (xs[i] > middle && xs[i] < middle + 1.0f);
            }
            EXPECT_TRUE(between) << "the step jumped instead of gliding";
            EXPECT_FLOAT_EQ(xs.back(), middle + 1.0f);
            EXPECT_FLOAT_EQ(PositionOf(mover).y, middle);
            EXPECT_TRUE(mover->collider->get_enabled());

            // The next cell to the right is the ring: refused, with that cell in the hit.
            EXPECT_FALSE(mover->Move(1, 0, hit));
            KavelEngine::Ref<KavelEngine::Transform> blocker = hit.get_transform();
            ASSERT_NE(blocker, nullptr);
            EXPECT_EQ(srt::StringToUTF8(blocker->get_gameObject()->get_name()),
                      gd::GridMoverCellName(gd::kGridMoverCells - 1, static_cast<int>(middle)));
            EXPECT_TRUE(mover->collider->get_enabled());
            for (int frame = 0; frame < 10; ++frame)
                Step();
            EXPECT_FLOAT_EQ(PositionOf(mover).x, middle + 1.0f);

            // A step of nothing glides to its own cell and ends there.
            EXPECT_TRUE(mover->Move(0, 0, hit));
            Step();
            EXPECT_FLOAT_EQ(PositionOf(mover).x, middle + 1.0f);
            EXPECT_FLOAT_EQ(PositionOf(mover).y, middle);

            // Two steps up at once: two glides to the same cell, which end on it.
            EXPECT_TRUE(mover->Move(0, 1, hit));
            EXPECT_TRUE(mover->Move(0, 1, hit));
            for (int frame = 0; frame < 30; ++frame)
                Step();
            EXPECT_FLOAT_EQ(PositionOf(mover).y, middle + 1.0f);
            // Nothing logged an error but the start-up's look-ups of absent types.
            for (const LogCapture::Line& line : log.lines())
                EXPECT_TRUE((line.kind != kConsoleError && line.kind != kConsoleAssert) ||
                            line.text.rfind("Unable to find ", 0) == 0)
                    << line.text;
            SettleBeforeTheQuit();
            Finish();
        });
}

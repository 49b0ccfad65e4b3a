/*
 * Checks a trail from its stored fields through the points it records to the strips drawn from
 * them. The fixture's clock drives the tests: a frame drops points past their time and records the
 * object when it has moved far enough, and BuildGeometry then turns object and points into
 * vertices written by jobs. The points sit in a ring that jobs may share, so several tests depend
 * on the exact times and order of moves and frames.
 */
#include "Runtime/Core/Geometry/TrailStrip.h"
#include "Runtime/Meshes/Tests/TrailRendererTestSupport.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
const ColorRGBA32 kWhite(255, 255, 255, 255);

// Covers the values of a bare object, the defaults of a new component, the type tree, and a round
// trip through the three readers.
TEST_F(TrailRendererTest, DefaultsFieldsAndEveryReader)
{
    // Produced without a game object and without a reset, so its fields are zero. The trail from
    // MakeTrail below has the component defaults instead.
    auto* bare = static_cast<TrailRenderer*>(Object::Produce(TrailRenderer::kClassID));
    EXPECT_EQ(bare->GetTime(), 0.0f);
    EXPECT_EQ(bare->GetMinVertexDistance(), 0.0f);
    EXPECT_EQ(bare->GetColors()[0], ColorRGBA32(0, 0, 0, 0));
    EXPECT_EQ(GetRendererType(bare->GetRendererData().flags), kRendererTrail);
    EXPECT_EQ(GetLightProbeUsage(bare->GetRendererData().flags), 0u);
    EXPECT_EQ(GetReflectionProbeUsage(bare->GetRendererData().flags), 0u);

    TrailRenderer& trail = MakeTrail();
    EXPECT_EQ(trail.GetTime(), 5.0f);
    EXPECT_EQ(trail.GetStartWidth(), 1.0f);
    EXPECT_EQ(trail.GetEndWidth(), 1.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(trail.GetColors()[i], kWhite);
    // The last key is white with zero alpha, so a new trail fades out towards its oldest end.
    EXPECT_EQ(trail.GetColors()[4], ColorRGBA32(255, 255, 255, 0));
    EXPECT_EQ(trail.GetMinVertexDistance(), 0.1f);
    EXPECT_FALSE(trail.GetAutodestruct());

    const auto tree = BuildObjectTree(trail);
    std::vector<std::string> tail;
    bool after = false;
    // Collects fields from m_Time on, so the renderer's own fields before it can change without
    // touching this test.
    for (TypeTreeIterator child = tree->Root().Children(); child; child = child.Next())
    {
        after = after || std::string(child.Name()) == "m_Time";
        if (after)
            tail.push_back(std::string(child.Name()) + ":" + child.Type() + ":" + std::to_string(child->m_MetaFlag));
    }
    EXPECT_EQ(tail, (std::vector<std::string>{"m_Time:float:2048", "m_StartWidth:float:2048", "m_EndWidth:float:2048",
                                              "m_Colors:Gradient:2048", "m_MinVertexDistance:float:0",
                                              "m_Autodestruct:bool:0"}));
    TypeTreeIterator colors = FindChild(tree->Root(), "m_Colors");
    int index = 0;
    // The five colours are separate named children, m_Color[0] to m_Color[4], and not an array
    // with a size. The count is checked after the loop.
    for (TypeTreeIterator c = colors.Children(); c; c = c.Next(), ++index)
    {
        EXPECT_EQ(std::string(c.Name()), "m_Color[" + std::to_string(index) + "]");
        EXPECT_EQ(std::string(c.Type()), "ColorRGBA");
        EXPECT_EQ(c->m_Version, 2);
        TypeTreeIterator rgba = c.Children();
        EXPECT_EQ(std::string(rgba.Name()) + ":" + rgba.Type(), "rgba:unsigned int");
        EXPECT_EQ(rgba->m_ByteSize, 4);
        EXPECT_NE(rgba->m_MetaFlag & kMetaHideInEditor, 0u);
    }
    EXPECT_EQ(index, 5);

    trail.SetTime(2.5f);
    trail.SetStartWidth(0.5f);
    trail.SetColor(2, ColorRGBA32(1, 2, 3, 4));
    trail.SetMinVertexDistance(0.25f);
    trail.SetAutodestruct(true);
    // Leaves the game object reference out of the data, since the trails that read it below have
    // no game object.
    constexpr uint32_t kFlags = kTransferSkipGameObjectReference;
    const StoredBytes stored = StoreObject(trail, kFlags);
    const StoredBytes swapped = StoreObject(trail, kFlags | kTransferSwapEndianness);
    // A separate tree, built with the same flags as the bytes. The converting reader needs a
    // description that matches the stored data field by field.
    TypeTree storedTree;
    TypeTreeBuilder builder(kFlags, storedTree, nullptr, 0);
    trail.TransferBuildTypeTree(builder);
    for (int reader = 0; reader < 3; ++reader)
    {
        SCOPED_TRACE(reader);
        auto* read = Produce<TrailRenderer>();
        if (reader == 0)
            EXPECT_EQ(ReadObject(*read, stored, kFlags), stored.Size());
        else if (reader == 1)
            EXPECT_EQ(ReadObject(*read, swapped, kFlags | kTransferSwapEndianness), swapped.Size());
        else
            ReadObjectConverting(*read, storedTree, stored, kFlags);
        EXPECT_EQ(read->GetTime(), 2.5f);
        EXPECT_EQ(read->GetStartWidth(), 0.5f);
        EXPECT_EQ(read->GetColors()[2], ColorRGBA32(1, 2, 3, 4));
        EXPECT_EQ(read->GetMinVertexDistance(), 0.25f);
        EXPECT_TRUE(read->GetAutodestruct());
        // The copy is stored unswapped whichever reader was used, so all three are held against
        // the same bytes.
        EXPECT_EQ(StoreObject(*read, kFlags).Bytes(), stored.Bytes());
    }
}

// Times one recorded point to just before and just after its end of life, with a move below the
// minimum distance of 0.1, one above it, and a trail with no lifetime at all.
TEST_F(TrailRendererTest, PointsAreRecordedPastTheMinimumDistanceAndExpire)
{
    struct Case
    {
        float time;
        float move;
        uint32_t afterMove;   // points after the move's update
        uint32_t afterExpiry; // after a still frame past the first point's life
    };
    // With a lifetime of 0 the old point is dropped in the same update that records the new one.
    // The count therefore stays at 1 after the move and falls to 0 on the next still frame.
    for (const Case& c : {Case{0.5f, 0.05f, 1, 0}, Case{0.5f, 0.2f, 2, 1}, Case{0.0f, 0.2f, 1, 0}})
    {
        SCOPED_TRACE(c.move);
        TrailRenderer& trail = MakeTrail();
        trail.SetTime(c.time);
        Frame(0.1);
        ASSERT_EQ(trail.GetPointCount(), 1u) << "the first update records the object";
        // Taken from the time manager, since later cases start with the clock already advanced.
        const double first = Now();
        MoveTo(trail, Vector3f(c.move, 0, 0));
        Frame(0.1);
        EXPECT_EQ(trail.GetPointCount(), c.afterMove);
        if (c.time > 0.0f)
        {
            // Still: nothing new, and the first point lives m_Time.
            Frame(0.2);
            // Brings the time to 0.01 before the first point's end. For a lifetime of 0.5 that is
            // 0.39 after the move, split into 0.2 and 0.19 because one frame may not exceed a
            // third of a second.
            Frame(first + c.time - Now() - 0.01);
            EXPECT_EQ(trail.GetPointCount(), c.afterMove) << "not past its time yet";
        }
        Frame(0.02);
        // In the second case the point recorded 0.1 later is still alive. In the others the trail
        // is empty, and a still object is not recorded again.
        EXPECT_EQ(trail.GetPointCount(), c.afterExpiry);
        const MinMaxAABB& bounds = trail.GetAccumulatedBounds();
        EXPECT_EQ(bounds.m_Min, Vector3f(-0.5f, -0.5f, -0.5f)) << "expiry keeps the extent";
        // Half the width of 1 is added around the points, so a move of 0.2 gives 0.7. A move of
        // 0.05 was not recorded and leaves 0.5.
        EXPECT_EQ(bounds.m_Max.x, (c.move > 0.1f ? c.move : 0.0f) + 0.5f);
        trail.RemoveFromScene();
        DestroyObjectImmediate(trail.GetGameObjectPtr());
        // The trail has just been destroyed, so it must not stay tracked when the next case
        // begins.
        m_Tracked.clear();
    }
}

// Follows the accumulated box over two points: it takes in the world origin even when the trail
// starts far away, and a new point can extend it but not shrink it.
TEST_F(TrailRendererTest, BoundsHoldTheOriginAndOnlyGrow)
{
    TrailRenderer& trail = MakeTrail(Vector3f(5, 6, 7));
    trail.SetStartWidth(2.0f);
    Frame(0.1);
    EXPECT_EQ(trail.GetAccumulatedBounds().m_Min, Vector3f(0, 0, 0));
    // The point (5, 6, 7) with half the width of 2 around it ends at (6, 7, 8). The minimum is the
    // origin and not (4, 5, 6).
    EXPECT_EQ(trail.GetAccumulatedBounds().m_Max, Vector3f(6, 7, 8));
    MoveTo(trail, Vector3f(-1, 6, 7));
    Frame(0.1);
    // Only x passes the old box: -1 - 1 = -2. The upper corner stays where the first point put it.
    EXPECT_EQ(trail.GetAccumulatedBounds().m_Min, Vector3f(-2, 0, 0));
    EXPECT_EQ(trail.GetAccumulatedBounds().m_Max, Vector3f(6, 7, 8));
    const AABB& world = trail.GetWorldAABB();
    EXPECT_EQ(world.m_Center, Vector3f(2, 3.5f, 4));
    EXPECT_EQ(world.m_Extent, Vector3f(4, 3.5f, 4));
    // Local bounds: the world box seen from the object.
    EXPECT_EQ(trail.GetLocalAABB().m_Center, Vector3f(3, -2.5f, -3));
}

// Brings the ring of points to a wrapped state, then adds a point while another holder shares it.
// The new block must come out larger and in order from its start.
TEST_F(TrailRendererTest, AFullRingGrowsInOrderAndSharedPointsAreCopiedFirst)
{
    TrailRenderer& trail = MakeTrail();
    // With 0.25 seconds to live, a point survives two frames of 0.1 and expires on the third,
    // which frees a slot just when the fourth point comes in.
    trail.SetTime(0.25f);
    for (int i = 1; i <= 3; ++i)
    {
        Frame(0.1);
        MoveTo(trail, Vector3f(float(i), 0, 0));
    }
    // Points at x 0, 1, 2 recorded at 0.1, 0.2, 0.3; the next frame drops x 0.
    Frame(0.1);
    const TrailPoints& before = trail.GetPoints();
    ASSERT_EQ(before.count, 3u);
    ASSERT_EQ(before.GetLength(), 3u);
    EXPECT_EQ(before.tail, 1u);
    // The slots now hold x 3, 1, 2: the new point took the slot of the expired x 0.
    EXPECT_EQ(before.head, 0u) << "the ring wrapped";

    // A job still reads this block: the next point goes into a copy.
    before.AddRef();
    MoveTo(trail, Vector3f(4, 0, 0));
    // The short step matters: the point at x 1 is 0.22 old and still lives, so four points have to
    // fit. A step of 0.1 would expire it and no growth would be needed.
    Frame(0.02);
    const TrailPoints& after = trail.GetPoints();
    EXPECT_NE(&after, &before);
    EXPECT_EQ(before.count, 3u);
    // The trail gave up its reference when it moved to the copy, so the test's own is the last
    // one.
    EXPECT_EQ(before.GetRefCount(), 1);
    ASSERT_EQ(after.GetLength(), 4u);
    EXPECT_EQ(after.tail, 0u);
    EXPECT_EQ(after.head, 3u);
    std::vector<float> xs;
    for (const TrailPoint& p : after.points)
        xs.push_back(p.position.x);
    // The copy unrolls the ring from oldest to newest, which is why tail is 0 and head is 3.
    EXPECT_EQ(xs, (std::vector<float>{1, 2, 3, 4}));
    before.Release();
}

// An emptied trail destroys its game object through a delayed call, but only if autodestruct is on
// and it held two points before. Reading data with autodestruct off clears that memory.
TEST_F(TrailRendererTest, AutodestructOnlyAfterHoldingTwoPoints)
{
    struct Case
    {
        const char* name;
        int moves; // points recorded: moves + 1
        bool autodestruct;
        bool readBack; // data read with m_Autodestruct false before emptying
        bool destroyed;
    };
    for (const Case& c : {Case{"two points", 1, true, false, true}, Case{"one point", 0, true, false, false},
                          Case{"off", 1, false, false, false}, Case{"read with it off", 1, true, true, false}})
    {
        SCOPED_TRACE(c.name);
        TrailRenderer& trail = MakeTrail();
        trail.SetTime(0.2f);
        trail.SetAutodestruct(c.autodestruct);
        // Kept as an ID because the object may be gone at the end, when a pointer to it could no
        // longer be used.
        const InstanceID gameObject = trail.GetGameObjectPtr()->GetInstanceID();
        Frame(0.1);
        for (int i = 0; i < c.moves; ++i)
        {
            MoveTo(trail, Vector3f(float(i + 1), 0, 0));
            Frame(0.1);
        }
        if (c.readBack)
        {
            trail.SetAutodestruct(false);
            const StoredBytes stored = StoreObject(trail, kTransferSkipGameObjectReference);
            ReadObject(trail, stored, kTransferSkipGameObjectReference);
            EXPECT_FALSE(trail.GetEmptiedTrigger());
            // Turned on again after the read, so what prevents the destruction is the cleared
            // trigger and not the setting.
            trail.SetAutodestruct(true);
        }
        // Past both points' time in one step: no update sees two points again.
        Frame(0.3);
        Frame(0.1);
        EXPECT_EQ(trail.GetPointCount(), 0u);
        // The update only queues the call; the object lives until the delayed calls run below.
        // That is why the trail can still be asked for its points above.
        EXPECT_EQ(m_Calls->HasDelayedCall(gameObject, &DestroyDelayedObjectCall), c.destroyed);
        m_Calls->Update(kRunAfterUpdate);
        EXPECT_EQ(Object::IDToPointer(gameObject) == nullptr, c.destroyed);
        if (!c.destroyed)
        {
            trail.RemoveFromScene();
            DestroyObjectImmediate(trail.GetGameObjectPtr());
        }
        m_Tracked.clear();
    }
}

// Builds strips for three trails, checks the vertices of one, then shows when a second request is
// answered from the first build and what a render node takes from it.
TEST_F(TrailRendererTest, StripsAreSharedPerCameraViewAndNodesDrawThem)
{
    TrailRenderer& empty = MakeTrail();
    // It never updates: no points.
    empty.SetPendingRegistration(false);
    TrailRenderer& a = MakeTrail();
    TrailRenderer& b = MakeTrail(Vector3f(0, 2, 0));
    a.SetColor(3, ColorRGBA32(0, 0, 0, 0));
    a.SetColor(4, ColorRGBA32(255, 255, 255, 255));
    Frame(0.1);
    MoveTo(a, Vector3f(1, 0, 0));
    Frame(0.1);
    MoveTo(a, Vector3f(2, 0, 0));
    Frame(0.1);
    MoveTo(a, Vector3f(3, 0, 0)); // ahead of its newest point
    ASSERT_EQ(a.GetPointCount(), 3u);
    ASSERT_EQ(empty.GetPointCount(), 0u);
    ASSERT_EQ(b.GetPointCount(), 1u);

    Matrix4x4f clip = TrailTestView();
    TrailRenderer* trails[] = {&empty, &a, &b};
    // Empty trails may be passed in and are skipped.
    TrailRenderer::BuildGeometry(trails, 3, TrailTestView(), clip, 1);
    ASSERT_EQ(m_Device.jobCounts.size(), 2u) << "one job per trail with points";
    // Two vertices per position, with the object as an extra position: 2 * (3 + 1) = 8 for a and 2
    // * (1 + 1) = 4 for b.
    EXPECT_EQ(m_Device.jobCounts[0].first, 8u);
    EXPECT_EQ(m_Device.jobCounts[1].first, 4u);
    EXPECT_EQ(a.GetStripRecord().vertexOffset, 0u);
    // Offsets count bytes from the start of the chunk that both strips share.
    EXPECT_EQ(b.GetStripRecord().vertexOffset, 48u * 4);
    EXPECT_EQ(a.GetStripRecord().chunk.id, b.GetStripRecord().chunk.id);

    // The strip: the object first (x 3), then the points newest to oldest.
    const KeptChunks::Chunk& chunk = *m_Device.chunks->chunks.at(size_t(a.GetStripRecord().chunk.id));
    std::vector<TrailVertex> vertices(8);
    std::memcpy(vertices.data(), chunk.vertices.data(), 8 * sizeof(TrailVertex));
    // The trail runs along x and the camera looks down z, so the two vertices of a pair differ in
    // y and have the same x.
    const float expectedX[] = {3, 3, 2, 2, 1, 1, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(vertices[size_t(i)].position.x, expectedX[i]) << i;
    EXPECT_EQ(vertices[0].u, 0.0f);
    EXPECT_EQ(vertices[7].u, 1.0f);
    // At t = 1: 255/256 of the way from colour 3 (black) to colour 4 (white).
    EXPECT_EQ(vertices[7].color, ColorRGBA32(254, 254, 254, 254));

    // Another camera with the same view this frame: no job.
    TrailRenderer::BuildGeometry(trails, 3, TrailTestView(), clip, 1);
    EXPECT_EQ(m_Device.jobCounts.size(), 2u);
    // A different mask, or a moved view, builds again.
    TrailRenderer::BuildGeometry(trails, 3, TrailTestView(), clip, 3);
    TrailRenderer::BuildGeometry(trails, 3, TrailTestView(1), clip, 3);
    // Two rebuilds of two trails each: 2 + 4 = 6 jobs.
    EXPECT_EQ(m_Device.jobCounts.size(), 6u);

    EXPECT_EQ(Build({&a, &b, &empty}), 2u) << "no node without points";
    const auto* node = static_cast<const TrailNodeData*>(m_Queue.GetNode(1).customData);
    EXPECT_EQ(node->vertexCount, 4u) << "one point and the object";
    EXPECT_EQ(node->vertexOffset, 48u * 4);
    EXPECT_EQ(node->cullingMask, 3u);
    // The draw below goes through the node's callback, which must issue one draw with just b's
    // four vertices out of the shared chunk.
    EXPECT_EQ(m_Queue.GetNode(1).drawFlags, 1u);
    const size_t drawsBefore = m_Device.chunks->draws.size();
    ShaderChannelBindings channels;
    channels.Bind(0, 0);
    m_Queue.GetNode(1).drawCallback(m_Queue, 1, &channels, 0);
    ASSERT_EQ(m_Device.chunks->draws.size(), drawsBefore + 1);
    EXPECT_EQ(m_Device.chunks->draws.back().ranges.at(0).vertexCount, 4u);
}
// Runs of trails of different lengths built together: each strip, at its
// record's offset, is what the strip builder makes of the object and the
// points, newest first.
TEST_F(TrailRendererTest, StripsBuiltInRunsMatchTheStripBuilder)
{
    constexpr int kTrails = 11;
    std::vector<TrailRenderer*> trails;
    for (int i = 0; i < kTrails; ++i)
    {
        TrailRenderer& trail = MakeTrail(Vector3f(float(i), 0, 0));
        // Width and colour differ from trail to trail, so a strip built with a neighbour's
        // settings does not match.
        trail.SetEndWidth(0.25f * float(i + 1));
        trail.SetColor(2, ColorRGBA32(uint8_t(20 * i), 0, 255, 128));
        trails.push_back(&trail);
    }
    for (int frame = 1; frame <= 5; ++frame)
    {
        // Trail i stops after (i * 3) % 5 + 1 moves: lengths go up and down.
        for (int i = 0; i < kTrails; ++i)
            if (frame <= (i * 3) % 5 + 1)
                MoveTo(*trails[size_t(i)], Vector3f(float(i), float(frame), std::sin(float(frame + i))));
        // The moves come before the update, so a trail has as many points as moves: trail 0 has
        // one and trail 3 has five. The run takes 0.5 seconds, well within the default lifetime of
        // 5. The newest point is where the object stands, so the first two positions of a strip
        // coincide.
        Frame(0.1);
    }
    const Matrix4x4f view = TrailTestView(0.5f);
    Matrix4x4f clip = view;
    // Makes clip differ from the view. The expected strips are built without it, so the vertices
    // must not depend on it.
    clip.m_Data[0] = 2.0f;
    TrailRenderer::BuildGeometry(trails.data(), kTrails, view, clip, 1);
    ASSERT_LT(m_Device.jobCounts.size(), size_t(kTrails)) << "some jobs write several trails";

    Matrix4x4f cameraToWorld;
    ASSERT_TRUE(view.InvertAffine(cameraToWorld));
    for (TrailRenderer* trail : trails)
    {
        const TrailPoints& ring = trail->GetPoints();
        std::vector<Vector3f> positions(ring.count + 1);
        positions[0] = trail->GetGameObjectPtr()->QueryTransform()->GetPosition();
        // Walks the ring from the newest point backwards and wraps from slot 0 to the last one.
        // Slot order alone would be wrong for a wrapped ring.
        for (uint32_t i = 0, at = ring.head; i < ring.count; ++i, at = at == 0 ? ring.GetLength() - 1 : at - 1)
            positions[i + 1] = ring.points[at].position;
        std::vector<TrailVertex> expected(2 * positions.size());
        // Starts as an inverted, empty box that any point replaces. The strip builder wants a
        // place for bounds, but they are not compared here.
        MinMaxAABB bounds(Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY));
        TrailStripParams params{};
        params.vertices = expected.data();
        params.bounds = &bounds;
        std::memcpy(params.gradientKeys, trail->GetColors(), sizeof(params.gradientKeys));
        params.worldToCamera = view;
        params.cameraToWorld = cameraToWorld;
        params.startWidth = trail->GetStartWidth();
        params.endWidth = trail->GetEndWidth();
        params.useGradient = 1;
        BuildTrailStrip(params, positions.data(), int(positions.size()));

        const TrailRenderer::StripRecord& record = trail->GetStripRecord();
        const KeptChunks::Chunk& chunk = *m_Device.chunks->chunks.at(size_t(record.chunk.id));
        // Checked before the comparison, which would otherwise read past the end of the chunk.
        ASSERT_LE(record.vertexOffset + expected.size() * sizeof(TrailVertex), chunk.vertices.size());
        // Compares bytes and not near values: building several trails in one job has to give
        // exactly the floats of the single builder.
        EXPECT_EQ(std::memcmp(chunk.vertices.data() + record.vertexOffset, expected.data(),
                              expected.size() * sizeof(TrailVertex)),
                  0)
            << ring.count << " points";
    }
}
} // namespace

#include "Runtime/Camera/LegacyDeferredRenderLoop.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Geometry/AABB.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The order is decided by the first field that differs; each row makes one
// field decide and a later field point the other way.
TEST(PrepassObjectOrderTest, FieldsDecideInTurn)
{
    struct Case
    {
        const char* what;
        bool distanceBuckets;
        void (*change)(RenderNode& na, RenderNode& nb, RenderObject& a, RenderObject& b);
        bool aFirst;
    };
    const Case cases[] = {
        {"sorting key", true,
         [](RenderNode& na, RenderNode& nb, RenderObject& a, RenderObject& b)
         {
             na.sortingKey = 1, nb.sortingKey = 0x80000000u;
             a.queue = 2001, b.queue = 2000;
         },
         true},
        {"queue, signed", true,
         [](RenderNode&, RenderNode& nb, RenderObject& a, RenderObject& b)
         {
             a.queue = -5, b.queue = 2000;
             nb.lightmapIndex = 7;
         },
         true},
        {"distance bucket", true,
         [](RenderNode&, RenderNode& nb, RenderObject& a, RenderObject& b)
         {
             a.sortDistance = 1.0f, b.sortDistance = 4.0f;
             nb.lightmapIndex = 7;
         },
         true},
        {"no buckets: the larger distance first", false,
         [](RenderNode&, RenderNode&, RenderObject& a, RenderObject& b)
         { a.sortDistance = 1.0f, b.sortDistance = 4.0f; },
         false},
        {"dynamic lightmap in the high half", true,
         [](RenderNode& na, RenderNode& nb, RenderObject&, RenderObject&)
         {
             na.lightmapIndex = 9, na.dynamicLightmapIndex = 1;
             nb.lightmapIndex = 0, nb.dynamicLightmapIndex = 2;
             na.staticBatchID = 1, nb.staticBatchID = 5;
         },
         true},
        {"static batch, higher first", true,
         [](RenderNode& na, RenderNode& nb, RenderObject& a, RenderObject&)
         {
             na.staticBatchID = 5, nb.staticBatchID = 3;
             a.materialID = 9;
         },
         true},
        {"material, signed", true,
         [](RenderNode&, RenderNode&, RenderObject& a, RenderObject& b)
         {
             a.materialID = -4, b.materialID = 2;
             b.meshSubsetKey = 9;
         },
         true},
        {"mesh, higher first", true,
         [](RenderNode&, RenderNode&, RenderObject& a, RenderObject& b)
         {
             a.meshSubsetKey = 0x80000000u, b.meshSubsetKey = 3;
             b.sortDistance = 1.5f;
         },
         true},
        {"distance within a bucket, larger first", true,
         [](RenderNode& na, RenderNode& nb, RenderObject& a, RenderObject& b)
         {
             a.sortDistance = 1.5f, b.sortDistance = 1.25f;
             na.secondarySortValue = 1, nb.secondarySortValue = 2;
         },
         true},
        {"secondary sort value, higher first", true,
         [](RenderNode& na, RenderNode& nb, RenderObject&, RenderObject&)
         { na.secondarySortValue = 0x8000, nb.secondarySortValue = 3; },
         true},
    };
    for (const Case& c : cases)
    {
        RenderNodeQueue queue(kMemTempAlloc);
        RenderNode node{};
        node.lightmapIndex = 0xFFFF;
        node.dynamicLightmapIndex = 0xFFFF;
        queue.GetNodeArray().push_back(node);
        queue.GetNodeArray().push_back(node);
        queue.SetNodeCounts(2, 0);
        RenderObject a{};
        a.queue = 2000;
        a.sortDistance = 1.0f;
        RenderObject b = a;
        b.nodeIndex = 1;
        c.change(queue.GetNode(0), queue.GetNode(1), a, b);
        const PrepassObjectOrder order = {&queue, c.distanceBuckets};
        EXPECT_EQ(PrepassObjectLess(order, a, b), c.aFirst) << c.what;
        EXPECT_EQ(PrepassObjectLess(order, b, a), !c.aFirst) << c.what;
        EXPECT_FALSE(PrepassObjectLess(order, a, a)) << c.what;
    }
}

TEST(PrepassObjectOrderTest, EqualObjectsAreEquivalent)
{
    RenderNodeQueue queue(kMemTempAlloc);
    RenderNode node{};
    queue.GetNodeArray().push_back(node);
    queue.GetNodeArray().push_back(node);
    queue.SetNodeCounts(2, 0);
    RenderObject a{};
    RenderObject b{};
    b.nodeIndex = 1;
    const PrepassObjectOrder order = {&queue, true};
    EXPECT_FALSE(PrepassObjectLess(order, a, b));
    EXPECT_FALSE(PrepassObjectLess(order, b, a));
}

TEST(PrepassShadowDistanceTest, DepthAndReachAlongTheViewAxis)
{
    struct Case
    {
        float cameraDepth;
        Vector3f extents;
        bool within;
    };
    // Distance 10; the view axis row is (0.6, 0, -0.8), so the reach of
    // extents (1, 1, 1) is 1.4.
    const Case cases[] = {
        {10.0f, Vector3f(0, 0, 0), true},   // at the distance
        {10.5f, Vector3f(0, 0, 0), false},  // beyond, no extents
        {11.0f, Vector3f(1, 1, 1), true},   // its bounds reach back inside
        {11.5f, Vector3f(1, 1, 1), false},  // reach 1.4 is not enough
        {11.5f, Vector3f(0, 5, 0), false},  // y does not count on this axis
        {-20.0f, Vector3f(0, 0, 0), true},  // behind the camera
    };
    Matrix4x4f worldToCamera;
    worldToCamera.SetIdentity();
    worldToCamera.Get(2, 0) = 0.6f;
    worldToCamera.Get(2, 1) = 0.0f;
    worldToCamera.Get(2, 2) = -0.8f;
    for (const Case& c : cases)
    {
        RenderNode node{};
        node.worldAABB.m_Extent = c.extents;
        RenderObject object{};
        object.cameraDepth = c.cameraDepth;
        EXPECT_EQ(PrepassWithinShadowDistance(object, node, worldToCamera, 10.0f), c.within) << c.cameraDepth;
    }
}

// Objects without a pre-pass sub-shader go to the leftovers in draw order;
// only those that receive shadows within the distance grow the bounds.
TEST(PrepassLeftoversTest, ForwardOnlyObjectsInSortedOrder)
{
    struct Object
    {
        int16_t subShader; // -1: no pre-pass sub-shader, no shader
        int32_t materialID;
        bool receives;
        float cameraDepth;
        float x;
    };
    const Object objects[] = {
        {-1, 40, true, 50.0f, 9.0f}, // beyond the shadow distance
        {0, 10, true, 1.0f, 7.0f},   // drawn by the pre-pass
        {-1, 30, false, 1.0f, 5.0f}, // does not receive
        {-1, 20, true, 1.0f, 3.0f},
        {1, 5, false, 1.0f, 1.0f},
    };
    RenderNodeQueue queue(kMemTempAlloc);
    dynamic_array<RenderObject> list(kMemTempAlloc);
    for (const Object& o : objects)
    {
        RenderNode node{};
        node.flags = o.receives ? kReceiveShadowsFlag : 0u;
        node.worldAABB.m_Center = Vector3f(o.x, 0, 0);
        node.worldAABB.m_Extent = Vector3f(0.5f, 0.5f, 0.5f);
        queue.GetNodeArray().push_back(node);
        RenderObject object{};
        object.nodeIndex = static_cast<uint32_t>(list.size());
        object.subShaderIndex = o.subShader;
        object.materialID = o.materialID;
        object.cameraDepth = o.cameraDepth;
        object.queue = 2000;
        list.push_back(object);
    }
    queue.SetNodeCounts(static_cast<uint32_t>(list.size()), 0);
    SortPrepassObjects(list, PrepassObjectOrder{&queue, true});
    Matrix4x4f worldToCamera;
    worldToCamera.SetIdentity();

    dynamic_array<RenderObject> leftovers(kMemTempAlloc);
    PrepassReceiverBounds bounds;
    EXPECT_TRUE(bounds.IsEmpty());
    SplitPrepassLeftovers(queue, list, worldToCamera, 10.0f, leftovers, bounds);

    ASSERT_EQ(leftovers.size(), 3u);
    EXPECT_EQ(leftovers[0].materialID, 20);
    EXPECT_EQ(leftovers[1].materialID, 30);
    EXPECT_EQ(leftovers[2].materialID, 40);
    EXPECT_TRUE(bounds.forwardReceivers);
    EXPECT_FALSE(bounds.IsEmpty());
    EXPECT_FLOAT_EQ(bounds.box.m_Min.x, 2.5f);
    EXPECT_FLOAT_EQ(bounds.box.m_Max.x, 3.5f);

    // No forward receivers: the flag is cleared, the bounds stay empty.
    list.resize_uninitialized(2); // materials 5 and 10, both pre-pass
    leftovers.clear();
    PrepassReceiverBounds none;
    none.forwardReceivers = true;
    SplitPrepassLeftovers(queue, list, worldToCamera, 10.0f, leftovers, none);
    EXPECT_EQ(leftovers.size(), 0u);
    EXPECT_FALSE(none.forwardReceivers);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(std::isinf(none.box.m_Min.x));
}
} // namespace

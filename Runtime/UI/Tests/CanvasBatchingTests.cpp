/*
 * Checks how canvas elements are grouped into draws, working on hand-made elements and without a
 * canvas or a device. Quad and SetBounds make the elements, Build runs the batching over them, and
 * Depths turns the entries back into one depth per element. The tests then compare depths,
 * sub-batch counts, vertex ranges and shader properties. Elements share one mesh object and refer
 * to materials by instance ID, so the fixture has to set up both before Quad is called.
 */
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/CanvasBatching.h"
#include "Runtime/UI/Tests/UITestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace ui_test;
using namespace UI;

namespace
{
class CanvasBatchingTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        m_Mesh = new SharedMeshData();
        // Elements hold instance IDs, so the materials have to be real objects for the batching to
        // find them.
        for (int i = 0; i < 3; ++i)
            m_Materials[i] = static_cast<Material*>(Object::Produce(Material::kClassID))->GetInstanceID();
    }
    void TearDown() override
    {
        // Gives up the fixture's own reference to the mesh. The elements carry the plain pointer,
        // so none may be used after this.
        ThreadSharedObject::ReleaseAndDelete(m_Mesh);
        UITest::TearDown();
    }
    void RegisterMoreClasses() override
    {
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, nullptr, nullptr, nullptr);
    }

    // A flat quad element of the given canvas rect, material slot and texture.
    CanvasRenderElement Quad(float x, float y, float w, float h, int material, TextureID texture, uint32_t vertices = 4)
    {
        CanvasRenderElement e;
        e.materials[0] = m_Materials[material];
        e.subMeshes[0].vertexCount = vertices;
        // Four vertices make a quad of two triangles, or six indices: 10000 vertices give 15000
        // indices. The vertex count should be a multiple of 4.
        e.subMeshes[0].indexCount = vertices / 4 * 6;
        e.drawCount = 1;
        e.textureID = texture;
        e.meshData = m_Mesh;
        SetBounds(e, Vector3f(x, y, 0), Vector3f(x + w, y + h, 0));
        return e;
    }
    static void SetBounds(CanvasRenderElement& e, const Vector3f& lo, const Vector3f& hi)
    {
        e.canvasBounds = MinMaxAABB(lo, hi);
        // Negating the far sides lets one componentwise comparison of an element's rectA with
        // another's rectB express overlap: low below high, and negative high below negative low.
        // For x ranges 0 to 10 and 10 to 20 the second part compares -10 with -10, which is not
        // less, so touching edges stay apart.
        e.rectA = Vector4f(lo.x, lo.y, -hi.x, -hi.y);
        e.rectB = Vector4f(hi.x, hi.y, -lo.x, -lo.y);
        // Flat means both z limits lie within 0.001 of the canvas plane. A test that changes the
        // bounds must go through here, or the flag no longer fits them.
        e.flat = std::fabs(lo.z) <= 0.001f && std::fabs(hi.z) <= 0.001f;
    }
    static CanvasBatchResult Build(const std::vector<CanvasRenderElement>& elements,
                                   CanvasBatchSettings settings = CanvasBatchSettings(), float alpha = 1.0f)
    {
        CanvasBatchResult result;
        BuildCanvasBatches(elements.data(), elements.size(), settings, alpha, false, result);
        return result;
    }
    // Depth of each element (by its first entry) in element order.
    static std::vector<int32_t> Depths(const CanvasBatchResult& result, size_t elements)
    {
        // An element that produced no entry keeps -1, which tells it apart from depth 0.
        std::vector<int32_t> depths(elements, -1);
        for (const CanvasBatchEntry& entry : result.entries)
            depths[static_cast<size_t>(entry.index)] = entry.depth;
        return depths;
    }

    SharedMeshData* m_Mesh = nullptr;
    InstanceID m_Materials[3] = {};
};

// Depths and draw counts of small scenes: A at (0, 0), T over A, B over T or
// beside A. Material 0 with textures 1 and 2; touching edges do not overlap.
TEST_F(CanvasBatchingTest, OverlapDepthsDecideWhatSharesADraw)
{
    struct Case
    {
        const char* name;
        std::vector<CanvasRenderElement> elements;
        std::vector<int32_t> depths;
        size_t draws;
    };
    // In "B over T over A" the ranges are 0 to 10, 5 to 15 and 8 to 18. T covers A with another
    // texture and gets 1; B covers T and gets 2, so it cannot join A's draw although the texture
    // is the same. Moved to x 40, B covers nothing, drops to 0 and shares A's draw. Two
    // overlapping elements with the same material and texture stay at one depth, since one draw
    // keeps their order.
    const Case cases[] = {
        {"two apart", {Quad(0, 0, 10, 10, 0, 1), Quad(20, 0, 10, 10, 0, 1)}, {0, 0}, 1},
        {"touching at an edge", {Quad(0, 0, 10, 10, 0, 1), Quad(10, 0, 10, 10, 0, 2)}, {0, 0}, 2},
        {"B over T over A",
         {Quad(0, 0, 10, 10, 0, 1), Quad(5, 5, 10, 10, 0, 2), Quad(8, 8, 10, 10, 0, 1)},
         {0, 1, 2},
         3},
        {"B beside A", {Quad(0, 0, 10, 10, 0, 1), Quad(5, 5, 10, 10, 0, 2), Quad(40, 0, 10, 10, 0, 1)}, {0, 1, 0}, 2},
        {"same material and texture over each other", {Quad(0, 0, 10, 10, 0, 1), Quad(5, 5, 10, 10, 0, 1)}, {0, 0}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CanvasBatchResult result = Build(c.elements);
        EXPECT_EQ(Depths(result, c.elements.size()), c.depths);
        EXPECT_EQ(result.subBatches.size(), c.draws);
    }
}

TEST_F(CanvasBatchingTest, ARotatedRendererSeparatesWhatComesBeforeAndAfter)
{
    CanvasRenderElement rotated = Quad(100, 100, 10, 10, 1, 5);
    // The z range of -3 to 3 clears the flat flag. From then on the element's place in the order
    // counts, not its overlap: the last quad touches nothing and still gets depth 2.
    SetBounds(rotated, Vector3f(100, 100, -3), Vector3f(110, 110, 3));
    const std::vector<CanvasRenderElement> elements = {Quad(0, 0, 10, 10, 0, 1), rotated, Quad(50, 0, 10, 10, 0, 1)};
    const CanvasBatchResult result = Build(elements);
    EXPECT_EQ(Depths(result, 3), (std::vector<int32_t>{0, 1, 2}));
    // The same material and texture before and after cannot share a draw.
    EXPECT_EQ(result.subBatches.size(), 3u);
}

TEST_F(CanvasBatchingTest, WhatIsNotDrawnGivesNoEntries)
{
    struct Case
    {
        const char* name;
        std::function<void(CanvasRenderElement&)> change;
        float inheritedAlpha;
    };
    // Each case spoils one property of a quad that would otherwise be drawn, so an empty result
    // can be put down to that property. The last case leaves the element alone and passes the
    // alpha 0 from outside.
    const Case cases[] = {
        {"colour alpha 0", [](CanvasRenderElement& e) { e.color.a = 0; }, 1},
        {"group alpha 0", [](CanvasRenderElement& e) { e.groupAlpha = 0; }, 1},
        {"culled", [](CanvasRenderElement& e) { e.cull = true; }, 1},
        {"no mesh", [](CanvasRenderElement& e) { e.meshData = nullptr; }, 1},
        {"material not loaded", [](CanvasRenderElement& e) { e.materials[0] = 987654; }, 1},
        {"no material slot", [](CanvasRenderElement& e) { e.drawCount = 0; }, 1},
        {"degenerate rect", [](CanvasRenderElement& e) { SetBounds(e, Vector3f(0, 0, 0), Vector3f(0, 0, 0)); }, 1},
        {"more vertices than 16-bit indices reach", [](CanvasRenderElement& e) { e.subMeshes[0].vertexCount = 70000; },
         1},
        {"inherited alpha 0", [](CanvasRenderElement&) {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CanvasRenderElement> elements = {Quad(0, 0, 10, 10, 0, 1)};
        c.change(elements[0]);
        const CanvasBatchResult result = Build(elements, CanvasBatchSettings(), c.inheritedAlpha);
        EXPECT_TRUE(result.entries.empty());
        EXPECT_TRUE(result.subBatches.empty());
        EXPECT_EQ(result.vertexCount, 0u);
        // Bounds must stay empty too, not collapse to a point at the origin, which would still
        // count as a place.
        EXPECT_TRUE(IsEmptyBounds(result.bounds));
    }
}

TEST_F(CanvasBatchingTest, SubBatchesHoldAtMost65535VerticesAndRunOnAcrossTheCanvas)
{
    std::vector<CanvasRenderElement> elements;
    // Six quads of 10000 vertices fit below 65535 and the seventh would make 70000, so it opens a
    // second sub-batch. Material and texture are the same, so it remains one batch.
    for (int i = 0; i < 7; ++i)
        elements.push_back(Quad(static_cast<float>(i) * 20, 0, 10, 10, 0, 1, 10000));
    const CanvasBatchResult result = Build(elements);
    ASSERT_EQ(result.batches.size(), 1u);
    ASSERT_EQ(result.subBatches.size(), 2u);
    EXPECT_EQ(result.subBatches[0].vertexCount, 60000u);
    EXPECT_EQ(result.subBatches[1].firstVertex, 60000u);
    EXPECT_EQ(result.subBatches[1].vertexCount, 10000u);
    // Indices run on like vertices: the first sub-batch holds 60000 / 4 * 6 = 90000, and the
    // second starts there.
    EXPECT_EQ(result.subBatches[1].firstIndex, result.subBatches[0].indexCount);
    EXPECT_EQ(result.draws.back().subBatchFirstVertex, 60000u);
    EXPECT_EQ(result.vertexCount, 70000u);
}

TEST_F(CanvasBatchingTest, PropertiesFollowTheTextureAndClipping)
{
    CanvasRenderElement alphaOnly = Quad(0, 0, 10, 10, 0, 1);
    alphaOnly.alphaOnly = true;
    alphaOnly.alphaTextureID = 4;
    // The alpha texture differs from the first element's, 9 against 4, yet both are expected in
    // one sub-batch of 8 vertices.
    CanvasRenderElement otherAlphaTexture = Quad(20, 0, 10, 10, 0, 1);
    otherAlphaTexture.alphaOnly = true;
    otherAlphaTexture.alphaTextureID = 9;
    CanvasRenderElement clipped = Quad(40, 0, 10, 10, 0, 2);
    clipped.clipping = true;
    clipped.clipRect = Rectf(1, 2, 3, 4);
    const CanvasBatchResult result = Build({alphaOnly, otherAlphaTexture, clipped});
    ASSERT_EQ(result.subBatches.size(), 2u);
    const float inf = std::numeric_limits<float>::infinity();
    const CanvasSubBatchProperties& a = result.subBatches[0].properties;
    // An alpha-only texture adds 1 to the sampled colour channels and 0 to alpha, so the colour
    // comes out white and the shape comes from alpha.
    EXPECT_EQ(std::vector<float>(a.textureSampleAdd, a.textureSampleAdd + 4), (std::vector<float>{1, 1, 1, 0}));
    // Without clipping the rectangle is infinite and the use flag is 0.
    EXPECT_EQ(std::vector<float>(a.clipRect, a.clipRect + 4), (std::vector<float>{-inf, -inf, inf, inf}));
    EXPECT_EQ(a.useClipRect, 0.0f);
    EXPECT_EQ(result.subBatches[0].vertexCount, 8u);
    const CanvasSubBatchProperties& c = result.subBatches[1].properties;
    // The properties hold minimum and maximum corners, not a size: x 1 with width 3 gives 4, and y
    // 2 with height 4 gives 6.
    EXPECT_EQ(std::vector<float>(c.clipRect, c.clipRect + 4), (std::vector<float>{1, 2, 4, 6}));
    EXPECT_EQ(c.useClipRect, 1.0f);
    EXPECT_EQ(std::vector<float>(c.textureSampleAdd, c.textureSampleAdd + 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(CanvasBatchingTest, HostileBucketSizesAndBoundsKeepTheDepths)
{
    // A 5 x 5 world canvas: a bucket size below 1 and hostile normalized sizes.
    for (float normalized : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), 1e-30f})
    {
        SCOPED_TRACE(normalized);
        CanvasBatchSettings settings;
        settings.screenSpace = false;
        settings.bucketSize = 0;
        settings.normalizedBucketSize = normalized;
        const std::vector<CanvasRenderElement> elements = {Quad(0, 0, 3, 3, 0, 1), Quad(1, 1, 3, 3, 0, 2),
                                                           Quad(2, 2, 3, 3, 0, 1)};
        EXPECT_EQ(Depths(Build(elements, settings), 3), (std::vector<int32_t>{0, 1, 2}));
    }
    CanvasRenderElement broken = Quad(0, 0, 10, 10, 0, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SetBounds(broken, Vector3f(nan, 0, 0), Vector3f(10, 10, 0));
    // With the flat flag set, it is the NaN in the bounds and not the z range that makes this
    // element a separator. The quad at x 20 therefore gets depth 2, although it overlaps neither
    // of the others.
    broken.flat = true;
    const CanvasBatchResult result = Build({Quad(0, 0, 10, 10, 0, 1), broken, Quad(20, 0, 10, 10, 0, 1)});
    EXPECT_EQ(Depths(result, 3), (std::vector<int32_t>{0, 1, 2}));
}
} // namespace

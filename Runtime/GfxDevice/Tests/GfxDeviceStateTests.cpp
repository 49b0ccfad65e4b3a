/*
 * Checks the state a graphics device keeps for itself: the transforms and what is derived from
 * them, cached cull and winding modes, stored values and the lists of live buffers. Tests call
 * setters on a fresh fake device and read back through getters or directly from the builtin shader
 * values, where the view matrix itself is kept. View-projection is up to date right after a
 * setter, while world-view waits behind dirty bits until it is read. The graphics caps are
 * process-wide, so the test that changes them restores them.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Sixteen different values, so a swapped or misplaced element shows up. Storage is by column:
// MatrixFrom(1) has 1, 2, 3, 4 in column 0.
Matrix4x4f MatrixFrom(float first)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = first + static_cast<float>(i);
    return m;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// Compares bits, so 0 and -0 count as different and rounding must match exactly. Expected products
// therefore have to be computed with the same operands in the same order as the device does.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(Matrix4x4f)) == 0;
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}
} // namespace

TEST(GfxDeviceState, Construction)
{
    FakeThreadableDevice device;
    const BuiltinShaderValues& values = device.GetBuiltinValues();
    for (int i = 0; i < kBuiltinVectorCount; ++i)
    {
        // Vectors 8 to 15 and the projection sign start with x = 1; the others start at zero.
        const float x = (i >= 8 && i <= 15) || i == kBuiltinVectorProjectionSign ? 1.0f : 0.0f;
        EXPECT_EQ(values.vectors[i].x, x) << i;
        EXPECT_EQ(values.vectors[i].y, 0.0f) << i;
        EXPECT_EQ(values.vectors[i].w, 0.0f) << i;
    }
    // The builtin matrices start as zeros, not as identity.
    for (const Matrix4x4f& matrix : values.matrices)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(matrix[i], 0.0f);
    for (const BuiltinTextureEntry& entry : values.textures)
    {
        EXPECT_EQ(entry.textureID, 0u);
        EXPECT_EQ(entry.second, 0);
        EXPECT_EQ(entry.dimension, 6);
        EXPECT_EQ(entry.fourth, -1);
    }
    EXPECT_EQ(device.GetCubemapFace(), -1);
    EXPECT_EQ(device.GetDepthSlice(), 0);
    EXPECT_EQ(device.GetForceCullMode(), -1);
    EXPECT_FALSE(device.GetInvertProjection());
    EXPECT_FALSE(device.GetBackfaceMode());
    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_EQ(device.GetGlobalDepthBias(), 0.0f);
    EXPECT_EQ(device.GetStencilRefBits(), 0);
    EXPECT_EQ(device.GetBackBufferColorSurface(), nullptr);
    // -1 means that no shader parameter is bound to the matrix.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        EXPECT_EQ(device.GetBuiltinMatrixParamIndices(static_cast<ShaderType>(stage))->location, -1);
    EXPECT_EQ(device.GetFrameStats().screen.screenMemory, 49152);
}

TEST(GfxDeviceState, SetViewMatrixResetsTheWorldAndDerivesTheViewMatrices)
{
    FakeThreadableDevice device;
    // A world that is not identity, so the reset done by SetViewMatrix can be seen. Callers must
    // set the view first and the world after it.
    device.SetWorldMatrix(Translation(7, 8, 9));
    const Matrix4x4f view = Translation(1, 2, 3);
    device.SetViewMatrix(view);

    EXPECT_TRUE(SameMatrix(device.GetWorldMatrix(), Identity()));
    EXPECT_TRUE(SameMatrix(device.GetViewMatrix(), view));
    EXPECT_TRUE(SameMatrix(device.GetWorldViewMatrix(), view));
    // Approximate, unlike the checks around it, because inverting a matrix may round.
    EXPECT_TRUE(CompareApproximately(device.GetBuiltinValues().matrices[kBuiltinMatrixInverseView],
                                     Translation(-1, -2, -3), 1e-6f));
    // View-projection = device projection times view.
    const Matrix4x4f& values = device.GetBuiltinValues().matrices[kBuiltinMatrixViewProjection];
    EXPECT_TRUE(SameMatrix(values, device.GetDeviceProjectionMatrix() * view));
}

TEST(GfxDeviceState, CalculateDeviceProjection)
{
    const Matrix4x4f source = MatrixFrom(1.0f);
    struct Case
    {
        int32_t flags;
        bool invert;
    };
    // Bit 0 of the flags decides whether the matrix is changed. Flags 2 behave like 0 and flags 3
    // like 1, so bit 1 makes no difference here.
    for (const Case c : {Case{1, false}, Case{1, true}, Case{3, true}, Case{0, false}, Case{0, true}, Case{2, true}})
    {
        FakeThreadableDevice device;
        Matrix4x4f m = source;
        device.CalculateDeviceProjection(m, c.flags, c.invert);
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
            {
                float expected = source.Get(row, column);
                // With bit 0 set the matrix is left untouched, even when an inversion is
                // requested.
                if ((c.flags & 1) == 0)
                {
                    if (row == 1 && c.invert)
                        expected = -expected;
                    // Moves clip depth from the range -w..w to 0..w: z = -w gives 0 and z = w
                    // gives w. Column 0 of the source has 3 in row 2 and 4 in row 3, so row 2
                    // becomes 0.5 * 3 + 0.5 * 4 = 3.5.
                    if (row == 2)
                        expected = 0.5f * source.Get(2, column) + 0.5f * source.Get(3, column);
                }
                EXPECT_EQ(m.Get(row, column), expected)
                    << "flags " << c.flags << " invert " << c.invert << " at " << row << "," << column;
            }
    }
}

TEST(GfxDeviceState, SetProjectionMatrixKeepsTheCallersMatrixAndAdjustsTheDevicesOwn)
{
    FakeThreadableDevice device;
    const Matrix4x4f projection = MatrixFrom(2.0f);
    device.SetProjectionMatrix(projection);
    EXPECT_TRUE(SameMatrix(device.GetProjectionMatrix(), projection));
    Matrix4x4f adjusted = projection;
    // Flag 1 says that clip depth already runs from -1 to 1, in which case the device matrix
    // equals the caller's. The expected value follows the current caps, so the test holds under
    // either convention.
    const int32_t flags = GetGraphicsCaps().clipDepthMinusOneToOne ? 1 : 0;
    device.CalculateDeviceProjection(adjusted, flags, false);
    EXPECT_TRUE(SameMatrix(device.GetDeviceProjectionMatrix(), adjusted));
    EXPECT_NE(device.GetTransformDirtyFlags() & kProjectionChanged, 0u);
}

TEST(GfxDeviceState, InvertProjectionNegatesTheYRowOnceAndRestoresIt)
{
    FakeThreadableDevice device;
    device.SetProjectionMatrix(MatrixFrom(1.0f));
    // A copy, because the device's own matrix changes below and this one is needed again at the
    // end.
    const Matrix4x4f before = device.GetDeviceProjectionMatrix();

    device.SetInvertProjection(true);
    // Repeating the same value must do nothing; a second negation would restore the original
    // signs.
    device.SetInvertProjection(true);
    const Matrix4x4f& inverted = device.GetDeviceProjectionMatrix();
    for (int i = 0; i < 16; ++i)
    {
        // An index is column * 4 + row: 5 is 1 * 4 + 1 and 13 is 3 * 4 + 1.
        const bool negated = i == 5 || i == 13; // row 1 of columns 1 and 3
        EXPECT_EQ(inverted[i], negated ? -before[i] : before[i]) << i;
    }
    EXPECT_EQ(device.GetBuiltinValues().vectors[kBuiltinVectorProjectionSign].x, -1.0f);
    // The flip also refreshes view-projection, without waiting for another view or projection to
    // be set.
    EXPECT_TRUE(SameMatrix(device.GetBuiltinValues().matrices[kBuiltinMatrixViewProjection],
                           inverted * device.GetViewMatrix()));

    device.SetInvertProjection(false);
    EXPECT_TRUE(SameMatrix(device.GetDeviceProjectionMatrix(), before));
    EXPECT_EQ(device.GetBuiltinValues().vectors[kBuiltinVectorProjectionSign].x, 1.0f);
}

TEST(GfxDeviceState, WorldViewIsRecomputedOnlyWhenWorldOrViewChanged)
{
    FakeThreadableDevice device;
    const Matrix4x4f view = Translation(0, 0, -5);
    device.SetViewMatrix(view);
    const Matrix4x4f world = Translation(1, 0, 0);
    // Set after the view, which would otherwise reset it to identity.
    device.SetWorldMatrix(world);
    EXPECT_EQ(device.GetTransformDirtyFlags() & (kWorldChanged | kViewChanged), kWorldChanged | kViewChanged);
    const Matrix4x4f expected = view * world;
    EXPECT_TRUE(SameMatrix(device.GetWorldViewMatrix(), expected));
    // Reading the world-view matrix above did the multiplication and cleared both bits.
    EXPECT_EQ(device.GetTransformDirtyFlags() & (kWorldChanged | kViewChanged), 0u);

    // A view written behind the device's back is not seen until a bit is set.
    device.GetBuiltinValues().matrices[kBuiltinMatrixView] = Translation(0, 3, 0);
    // Marks only the projection as changed, which world-view does not depend on, so the cached
    // product is returned and the planted view stays unnoticed.
    device.SetProjectionMatrix(MatrixFrom(1.0f));
    EXPECT_TRUE(SameMatrix(device.GetWorldViewMatrix(), expected));
    // Setting an equal world still raises its bit, as the values are not compared, and the next
    // read picks up the planted view.
    device.SetWorldMatrix(world);
    EXPECT_TRUE(SameMatrix(device.GetWorldViewMatrix(), Translation(0, 3, 0) * world));
}

TEST(GfxDeviceState, NegativeScaleFlipsTheWinding)
{
    FakeThreadableDevice device;
    const Matrix4x4f world = Translation(4, 5, 6);
    // The matrix is a pure translation, so the winding follows the type flag passed in and not the
    // matrix. The extra bit 1 does not affect it.
    device.SetWorldMatrixAndType(world, kTransformOddNegativeScale | 1);
    EXPECT_TRUE(device.invertWinding);
    EXPECT_TRUE(SameMatrix(device.GetWorldMatrix(), world));
    device.SetWorldMatrixAndType(world, 1);
    EXPECT_FALSE(device.invertWinding);
    EXPECT_EQ(device.log, (std::vector<std::string>{"SetInvertWinding", "SetInvertWinding"}));
}

TEST(GfxDeviceState, FrontFaceWinding)
{
    // Clockwise when both switches agree: one flips the winding, and two cancel each other out.
    const struct
    {
        bool backface;
        bool invertWinding;
        bool clockwise;
    } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases)
    {
        FakeThreadableDevice device;
        device.SetBackfaceMode(c.backface);
        device.SetInvertWinding(c.invertWinding);
        EXPECT_EQ(device.FrontFaceClockwise(), c.clockwise) << c.backface << c.invertWinding;
    }
}

TEST(GfxDeviceState, InvalidateStateAndPluginEventsForgetTheCachedModes)
{
    FakeThreadableDevice device;
    for (const int step : {0, 1, 2})
    {
        // Set again in each round, since the previous one reset both modes.
        device.SetBackfaceMode(true);
        device.SetForceCullMode(kCullFront);
        // Drops the entries logged so far, so the count below covers just the call under test.
        // Both plugin events go through InvalidateState exactly once.
        device.ClearLog();
        if (step == 0)
            device.InvalidateState();
        else if (step == 1)
            device.BeginPluginEvent();
        else
            device.EndPluginEvent();
        EXPECT_FALSE(device.GetBackfaceMode()) << step;
        EXPECT_EQ(device.GetForceCullMode(), -1) << step;
        EXPECT_EQ(device.Count("InvalidateState"), 1) << step;
    }
}

TEST(GfxDeviceState, StoredValues)
{
    FakeThreadableDevice device;
    device.SetStencilRefBits(0x60);
    device.SetDeviceSetting(7);
    device.SetGlobalDepthBias(1.5f, -2.0f);
    device.SetPassStencilRef(3);
    EXPECT_EQ(device.GetStencilRefBits(), 0x60);
    EXPECT_EQ(device.GetDeviceSetting(), 7);
    EXPECT_EQ(device.GetGlobalDepthBias(), 1.5f);
    EXPECT_EQ(device.GetGlobalSlopeDepthBias(), -2.0f);
    EXPECT_EQ(device.GetPassStencilRef(), 3);
    EXPECT_EQ(device.GetDeviceLevel(), 0);

    GraphicsCaps& caps = GetGraphicsCaps();
    // The tier lives in the global caps, not in the device, so it is saved here and put back
    // below. The check in between is an EXPECT, which lets the restore run even when it fails.
    const int32_t tier = caps.activeTier.load();
    device.SetGraphicsTier(1);
    EXPECT_EQ(caps.activeTier.load(), 1);
    caps.activeTier.store(tier);
}

TEST(GfxDeviceState, BuffersAreListedWhileTheyLive)
{
    FakeThreadableDevice device;
    // The list is circular and its head is a bare node, not a buffer. The walk stops on returning
    // to the head, so the head is never cast, and an empty list is a head whose next is itself.
    auto listed = [&device](GfxBufferKind kind)
    {
        std::vector<const GfxBuffer*> buffers;
        const GfxBufferListNode& head = device.GetBufferList(kind);
        for (const GfxBufferListNode* node = head.next; node != &head; node = node->next)
            buffers.push_back(static_cast<const GfxBuffer*>(node));
        return buffers;
    };
    VertexBuffer* vb1 = device.CreateVertexBuffer();
    VertexBuffer* vb2 = device.CreateVertexBuffer();
    IndexBuffer* ib = device.CreateIndexBuffer();
    EXPECT_EQ(listed(kGfxBufferVertex).size(), 2u);
    EXPECT_EQ(listed(kGfxBufferIndex), (std::vector<const GfxBuffer*>{ib}));

    // Adding a listed buffer again moves it rather than listing it twice.
    device.AddBuffer(*vb1);
    EXPECT_EQ(listed(kGfxBufferVertex).size(), 2u);

    // Deleting also unlinks the buffer, so its neighbours do not keep a pointer to freed memory.
    device.DeleteBuffer(vb1);
    EXPECT_EQ(listed(kGfxBufferVertex), (std::vector<const GfxBuffer*>{vb2}));
    // Null is accepted.
    device.DeleteBuffer(nullptr);
    device.DeleteBuffer(vb2);
    device.DeleteBuffer(ib);
    EXPECT_TRUE(listed(kGfxBufferVertex).empty());
    EXPECT_TRUE(listed(kGfxBufferIndex).empty());
}

TEST(GfxDeviceState, FlipRectVertically)
{
    // The new y is height - (y + rect height): 100 - (20 + 30) = 50. A result below zero is cut
    // off: y 90 with height 20 gives -10, so y becomes 0 and the height 10; a rect wholly outside
    // ends with height 0. Nothing is cut at the other end, as 80 + 30 shows. A negative height is
    // turned round: edges 10 and 5 become 90 and 95, giving y 90 and height 5.
    const struct
    {
        RectInt rect;
        int32_t height;
        RectInt flipped;
    } cases[] = {
        {{0, 0, 10, 10}, 100, {0, 90, 10, 10}}, {{5, 20, 10, 30}, 100, {5, 50, 10, 30}},
        {{0, 90, 10, 20}, 100, {0, 0, 10, 10}}, {{0, -10, 10, 30}, 100, {0, 80, 10, 30}},
        {{0, 120, 10, 10}, 100, {0, 0, 10, 0}}, {{0, 0, 10, 0}, 50, {0, 50, 10, 0}},
        {{0, 10, 10, -5}, 100, {0, 90, 10, 5}},
    };
    for (const auto& c : cases)
    {
        RectInt rect = c.rect;
        FlipRectVertically(rect, c.height);
        EXPECT_EQ(rect.x, c.flipped.x);
        EXPECT_EQ(rect.y, c.flipped.y) << c.rect.y << "+" << c.rect.height << " in " << c.height;
        EXPECT_EQ(rect.width, c.flipped.width);
        EXPECT_EQ(rect.height, c.flipped.height) << c.rect.y << "+" << c.rect.height << " in " << c.height;
    }
}

TEST(GfxDeviceState, ThreadableDevicesRefuseMainThreadShaders)
{
    FakeThreadableDevice device;
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* parameters[kShaderTypeCount] = {};
    LogCapture log;
    device.SetShadersMainThread(programs, parameters, nullptr);
    EXPECT_TRUE(log.Contains("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"));
    // The call is dropped after the message rather than forwarded to the threadable version.
    EXPECT_EQ(device.Count("SetShadersThreadable"), 0);
}

TEST(GfxDeviceState, DestroyGpuProgramDeletesThroughTheBase)
{
    struct CountingProgram : GpuProgram
    {
        // Keeps a reference to the caller's counter, because the count has to be read after the
        // program is gone.
        explicit CountingProgram(int& deleted) : deleted(deleted) {}
        ~CountingProgram() override { ++deleted; }
        int& deleted;
    };
    FakeThreadableDevice device;
    int deleted = 0;
    // The device receives a GpuProgram pointer, so the counter moves only if deletion goes through
    // the virtual destructor.
    device.DestroyGpuProgram(new CountingProgram(deleted));
    device.DestroyGpuProgram(nullptr);
    EXPECT_EQ(deleted, 1);
}

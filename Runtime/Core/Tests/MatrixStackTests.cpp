#include "Runtime/Core/Math/MatrixStack.h"
#include "Runtime/Core/Tests/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
Matrix4x4f IdentityMatrix()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// A distinct matrix per n.
Matrix4x4f Translation(float n)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(n, 2.0f * n, -n));
    return m;
}

bool Same(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}
} // namespace

TEST(MatrixStack, StartsAtDepthOneWithTheIdentityAndPopsInReverseOrder)
{
    MatrixStack stack;
    EXPECT_EQ(stack.GetDepth(), 1);
    EXPECT_TRUE(Same(stack.GetMatrix(), IdentityMatrix()));

    const Matrix4x4f a = Translation(1.0f);
    const Matrix4x4f b = Translation(2.0f);
    stack.Push(a);
    stack.Push(b);
    EXPECT_EQ(stack.GetDepth(), 3);
    // The slot above the last push was never written: it still holds a defined value.
    EXPECT_TRUE(Same(stack.GetMatrix(), IdentityMatrix()));
    stack.Pop();
    EXPECT_TRUE(Same(stack.GetMatrix(), b));
    stack.Pop();
    EXPECT_TRUE(Same(stack.GetMatrix(), a));

    stack.Push(b);
    stack.Reset();
    EXPECT_EQ(stack.GetDepth(), 1);
    EXPECT_TRUE(Same(stack.GetMatrix(), IdentityMatrix()));
}

TEST(MatrixStack, FifteenPushesFitAndTheLimitsLogErrorsWithoutChangingTheStack)
{
    LogCapture capture;
    MatrixStack stack;

    stack.Pop();
    EXPECT_EQ(capture.Count("Matrix stack empty"), 1);
    EXPECT_TRUE(capture.Contains("Matrix stack empty", kConsoleError));
    EXPECT_EQ(stack.GetDepth(), 1);
    EXPECT_TRUE(Same(stack.GetMatrix(), IdentityMatrix()));

    for (int i = 1; i <= 15; ++i)
        stack.Push(Translation(static_cast<float>(i)));
    EXPECT_EQ(stack.GetDepth(), MatrixStack::kMaxDepth);
    EXPECT_FALSE(capture.Contains("Matrix stack full depth reached"));

    stack.Push(Translation(99.0f));
    EXPECT_EQ(capture.Count("Matrix stack full depth reached"), 1);
    EXPECT_TRUE(capture.Contains("Matrix stack full depth reached", kConsoleError));
    EXPECT_EQ(stack.GetDepth(), MatrixStack::kMaxDepth);
    // The refused push stored nothing, not even in the last slot.
    EXPECT_TRUE(Same(stack.GetMatrix(), IdentityMatrix()));
    stack.Pop();
    EXPECT_TRUE(Same(stack.GetMatrix(), Translation(15.0f)));
}

// The immediate-mode binding keeps one stack per device matrix: its push saves
// the device's current world, view and projection matrices, its pop pops all
// three and loads what is then on top, so the n-th pop restores what the n-th
// push saved.
namespace
{
struct DeviceMatrices
{
    Matrix4x4f world, view, projection;
};

struct MatrixBinding
{
    MatrixStack world, view, projection;

    void PushMatrix(const DeviceMatrices& device)
    {
        world.Push(device.world);
        view.Push(device.view);
        projection.Push(device.projection);
    }
    void PopMatrix(DeviceMatrices& device)
    {
        world.Pop();
        view.Pop();
        projection.Pop();
        device.world = world.GetMatrix();
        device.view = view.GetMatrix();
        device.projection = projection.GetMatrix();
    }
};

DeviceMatrices Level(int n)
{
    const float f = static_cast<float>(n);
    return {Translation(f), Translation(100.0f + f), Translation(200.0f + f)};
}

bool Same(const DeviceMatrices& a, const DeviceMatrices& b)
{
    return Same(a.world, b.world) && Same(a.view, b.view) && Same(a.projection, b.projection);
}
} // namespace

TEST(MatrixStack, BindingPopsRestoreWhatTheMatchingPushesSaved)
{
    LogCapture capture;
    MatrixBinding binding;
    DeviceMatrices device = Level(0);

    for (int n = 0; n < 15; ++n)
    {
        binding.PushMatrix(device);
        device = Level(n + 1);
    }
    binding.PushMatrix(device); // the sixteenth: refused by each stack
    EXPECT_EQ(capture.Count("Matrix stack full depth reached"), 3);

    for (int n = 14; n >= 0; --n)
    {
        binding.PopMatrix(device);
        EXPECT_TRUE(Same(device, Level(n))) << n;
    }
    EXPECT_FALSE(capture.Contains("Matrix stack empty"));
}

TEST(MatrixStack, BindingPopWithoutAPushLogsOncePerStackAndLoadsTheIdentity)
{
    LogCapture capture;
    MatrixBinding binding;
    DeviceMatrices device = Level(7);
    binding.PopMatrix(device);
    EXPECT_EQ(capture.Count("Matrix stack empty"), 3);
    EXPECT_TRUE(Same(device, DeviceMatrices{IdentityMatrix(), IdentityMatrix(), IdentityMatrix()}));
}

/*
 * Each callback here appends its letter and its argument to one shared trace string, so comparing
 * that string shows both which callbacks ran and in what order. The fixture tests register,
 * unregister and invoke on an array of their own and then read the trace. Two later tests stand
 * apart: one lets a callback register another while the array is being invoked, and the other
 * checks that GlobalCallbacks is laid out as a row of equally sized arrays.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Tests/LogCapture.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>

namespace
{
std::string g_Trace;

void A(int value)
{
    g_Trace += "A" + std::to_string(value);
}
void B(int value)
{
    g_Trace += "B" + std::to_string(value);
}
void C(int value)
{
    g_Trace += "C" + std::to_string(value);
}
void WithUserData(const void* userData, int value)
{
    g_Trace += static_cast<const char*>(userData) + std::to_string(value);
}

// The framework builds a new fixture object for each test, so the array starts empty, but the
// trace is global and would carry over without the clear.
class CallbackArrayTest : public testing::Test
{
protected:
    void SetUp() override { g_Trace.clear(); }
    CallbackArray<int> array;
};
} // namespace

TEST_F(CallbackArrayTest, InvokesInRegistrationOrderWithUserData)
{
    array.Invoke(0); // empty: nothing happens
    EXPECT_EQ(g_Trace, "");

    static const char kTag[] = "U";
    array.Register(&A);
    array.Register(nullptr, &WithUserData, kTag);
    array.Register(&B);
    array.Invoke(1);
    EXPECT_EQ(g_Trace, "A1U1B1");
}

TEST_F(CallbackArrayTest, UnregisterRemovesFirstMatchAndKeepsOrder)
{
    array.Register(&A);
    array.Register(&B);
    array.Register(&A);
    array.Register(&C);
    array.Unregister(&A);
    array.Invoke(2);
    EXPECT_EQ(g_Trace, "B2A2C2");

    g_Trace.clear();
    array.Unregister(&WithUserData); // no match: nothing changes
    array.Unregister(&C);
    array.Invoke(3);
    EXPECT_EQ(g_Trace, "B3A3");
    EXPECT_EQ(array.GetNumRegistered(), 2u);
}

TEST_F(CallbackArrayTest, SixtyFifthRegistrationIsRefusedAndLogged)
{
    LogCapture capture;
    for (uint32_t i = 0; i < CallbackArrayBase::kMaxCallback; ++i)
        array.Register(&A);
    EXPECT_FALSE(capture.Contains("Callback registration failed"));

    // The array is full at 64 entries, so B is dropped: the count stays at 64 and the trace holds
    // no B.
    array.Register(&B);
    EXPECT_EQ(array.GetNumRegistered(), 64u);
    EXPECT_EQ(capture.Count("Callback registration failed. Increase kMaxCallback."), 1);
    EXPECT_TRUE(capture.Contains("Callback registration failed", kConsoleError));
    array.Invoke(0);
    EXPECT_EQ(g_Trace.find('B'), std::string::npos);

    // Removing one A leaves 63 entries and makes room for B at the end, so the trace must now end
    // in B0.
    array.Unregister(&A);
    array.Register(&B);
    g_Trace.clear();
    array.Invoke(0);
    EXPECT_EQ(g_Trace.substr(g_Trace.size() - 2), "B0");
}

namespace
{
// RegistersLate takes no arguments, so it reaches the array under test through this pointer, which
// must be set before Invoke.
CallbackArray<>* g_Reentrant = nullptr;
int g_LateCalls = 0;
void Late()
{
    ++g_LateCalls;
}
void RegistersLate()
{
    g_Reentrant->Register(&Late);
}
} // namespace

TEST(CallbackArray, EntryRegisteredDuringInvokeRunsInTheSamePass)
{
    CallbackArray<> array;
    g_Reentrant = &array;
    array.Register(&RegistersLate);
    array.Invoke();
    EXPECT_EQ(g_LateCalls, 1);
    EXPECT_EQ(array.GetNumRegistered(), 2u);
}

TEST(GlobalCallbacks, MembersSitAtTheirPositions)
{
    const size_t stride = sizeof(CallbackArray<>);
    struct Case
    {
        size_t offset;
        size_t position;
    };
    // Positions count whole arrays from the start of the struct. Element 5 of
    // rendererTypeCallbacks is at 39, so that member itself starts at 34.
    const Case cases[] = {
        {offsetof(GlobalCallbacks, sceneUnloaded), 2},
        {offsetof(GlobalCallbacks, sceneLoaded), 6},
        {offsetof(GlobalCallbacks, collectUnusedAssetRoots), 7},
        {offsetof(GlobalCallbacks, playerPause), 23},
        {offsetof(GlobalCallbacks, playerQuit), 25},
        {offsetof(GlobalCallbacks, firstLevelLoadStarting), 30},
        {offsetof(GlobalCallbacks, rendererTypeCallbacks) + 5 * stride, 39},
        {offsetof(GlobalCallbacks, logMessage), 44},
        {offsetof(GlobalCallbacks, activeSceneChanged), 45},
        {offsetof(GlobalCallbacks, gfxDeviceEvent), 47},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.offset, c.position * stride) << c.position;
    EXPECT_EQ(sizeof(GlobalCallbacks), 48 * stride);
    EXPECT_EQ(&GlobalCallbacks::Get(), &GlobalCallbacks::Get());
}

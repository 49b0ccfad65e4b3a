/*
 * Records a display list and a second one that calls it, replays them 300 times from a sheet that
 * changes before each call, and compares the updates the real device received. FinishRendering has
 * to run before those updates are read or cleared.
 */
#include "Runtime/GfxDevice/Tests/GfxDisplayListTestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

TEST_F(DisplayListTest, ARenderThreadReplaysEveryCallWithItsOwnValuesAndDropsTheLastReference)
{
    GfxDeviceClient& client = Make(true, true);
    const FastPropertyName value = Name("value");
    GfxDisplayList* inner = nullptr;
    ASSERT_TRUE(client.BeginRecording());
    RecordPatchedVector(value);
    ASSERT_TRUE(client.EndRecording(&inner, nullptr));
    // The outer list calls the inner one with no sheet: zeros, then its own value.
    GfxDisplayList* outer = nullptr;
    ASSERT_TRUE(client.BeginRecording());
    inner->Call(nullptr);
    RecordPatchedVector(value);
    ASSERT_TRUE(client.EndRecording(&outer, nullptr));
    client.FinishRendering();
    Real().updates.clear();

    constexpr int kCalls = 300;
    ShaderPropertySheet sheet(kMemDefault);
    for (int i = 0; i < kCalls; ++i)
    {
        // The one sheet is overwritten each time, so a call that read it late would show a later
        // i. Call 1 goes to the outer list and gives zeros, then {1, 0, 0, 0}.
        sheet.SetVector(value, Vector4f(float(i), 0, 0, 0), 0);
        (i % 2 == 0 ? inner : outer)->Call(&sheet);
    }
    // The render thread may still replay them: its references keep them alive.
    inner->ReleaseWithLabel(kMemGfxDevice);
    outer->ReleaseWithLabel(kMemGfxDevice);
    client.FinishRendering();

    std::vector<std::vector<float>> expected;
    for (int i = 0; i < kCalls; ++i)
    {
        if (i % 2 != 0)
            expected.push_back({0, 0, 0, 0});
        expected.push_back({float(i), 0, 0, 0});
    }
    EXPECT_EQ(Real().updates, expected);
    EXPECT_EQ(client.GetWorker()->GetDisplayListDepth(), 0);
}

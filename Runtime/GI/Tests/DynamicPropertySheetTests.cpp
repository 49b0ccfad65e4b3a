/*
 * Checks how builtin shader values are recorded in a dynamic property sheet and later handed to
 * the graphics device. Recording writes the value to the device's builtin block at once and
 * appends an entry to the context's sheet; ApplyDynamicProperties then folds the entries into
 * properties, sends one set to the device and empties the sheet. The fixture installs a fake
 * device that turns a received set into text, so order and values can be compared as strings.
 */
#include "Runtime/GI/DynamicPropertySheet.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Spells out each property set it receives: "name=x" per vector, in order.
class SheetRecordingDevice : public FakeThreadableDevice
{
public:
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        std::string text;
        // Properties are grouped by type: starts[type] up to starts[type + 1] is the index range
        // of one type. Outside the vector range only the name is written.
        const int32_t* starts = sheet.GetTypeStarts();
        for (int32_t i = 0; i < sheet.GetPropertyCount(); ++i)
        {
            const uint32_t desc = sheet.GetDescs()[i];
            text += text.empty() ? "" : " ";
            text += sheet.GetNames()[i].GetName();
            if (i >= starts[kShaderPropertyVector] && i < starts[kShaderPropertyVector + 1])
                text += "=" + std::to_string(static_cast<int>(
                                  sheet.GetValueAt<Vector4f>(static_cast<int32_t>(desc & kShaderPropOffsetMask)).x));
        }
        sets.push_back(text);
    }
    std::vector<std::string> sets;
};

class DynamicPropertySheetTest : public ::testing::Test
{
protected:
    // The device has to be installed before a test body runs and removed before this member is
    // destroyed, or a pointer to a dead object would stay set.
    void SetUp() override { SetGfxDevice(&device); }
    void TearDown() override { SetGfxDevice(nullptr); }

    RuntimeForTest m_Runtime;
    SheetRecordingDevice device;
};

TEST_F(DynamicPropertySheetTest, RecordingWritesTheDeviceBlockAndAppendsEntries)
{
    DynamicPropertySheetContext context(device);
    EXPECT_EQ(context.m_Device, &device);
    EXPECT_EQ(context.m_Builtins, &device.GetBuiltinValues());
    EXPECT_FALSE(context.m_Sheet.HasDynamicEntries());
    EXPECT_EQ(context.m_Sheet.GetPropertyCount(), 0);

    context.SetBuiltinVector(63, Vector4f(1, 2, 3, 4));
    ASSERT_TRUE(context.m_Sheet.HasDynamicEntries());
    context.SetBuiltinVector(64, Vector4f(5, 6, 7, 8));
    Matrix4x4f m;
    m.SetIdentity();
    context.SetBuiltinMatrix(2, m);
    const dynamic_array<DynamicPropertyEntry>& entries = context.m_Sheet.GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    // Each row is type, id and byte offset. Vector ids carry 0x40000000, so 63 becomes 0x4000003F;
    // the matrix id carries 0x80000000. Offsets grow by the 16 bytes of a vector.
    const int32_t want[3][3] = {{1, 0x4000003F, 0}, {1, 0x40000040, 16}, {2, static_cast<int32_t>(0x80000002u), 32}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(entries[i].type, want[i][0]) << i;
        EXPECT_EQ(entries[i].id.index, want[i][1]) << i;
        EXPECT_EQ(entries[i].offset, want[i][2]) << i;
    }
    EXPECT_EQ(device.GetBuiltinValues().vectors[64].z, 7.0f);
    // Entries are not properties until applied.
    EXPECT_EQ(context.m_Sheet.GetPropertyCount(), 0);
}

TEST_F(DynamicPropertySheetTest, ApplyFoldsPerTypeAfterTheSheetsOwnPropertiesAndClears)
{
    DynamicPropertySheetContext context(device);
    FastPropertyName own;
    own.Init("_OwnVector");
    context.m_Sheet.SetVector(own, Vector4f(9, 0, 0, 0), 0);
    context.SetBuiltinVector(63, Vector4f(1, 0, 0, 0));
    context.SetBuiltinVector(65, Vector4f(2, 0, 0, 0));
    // A value recorded again replaces the first: each name reaches the device once.
    context.SetBuiltinVector(63, Vector4f(3, 0, 0, 0));
    ApplyDynamicProperties(context);
    ASSERT_EQ(device.sets.size(), 1u);
    // Vector 63 keeps its first place but shows its last value, 3; vector 65 follows with 2.
    EXPECT_EQ(device.sets[0], "_OwnVector=9 kavel_SHAr=3 kavel_SHAb=2");
    EXPECT_FALSE(context.m_Sheet.HasDynamicEntries());
    EXPECT_EQ(context.m_Sheet.GetPropertyCount(), 0);
    // Reading the capacity after the sheet was emptied shows that clearing keeps the memory; three
    // distinct vectors of 16 bytes need at least 48.
    const size_t capacity = context.m_Sheet.GetValueCapacity();
    EXPECT_GE(capacity, 48u);

    // The second apply sends only what came in between, in the kept memory.
    context.SetBuiltinVector(66, Vector4f(4, 0, 0, 0));
    ApplyDynamicProperties(context);
    ASSERT_EQ(device.sets.size(), 2u);
    EXPECT_EQ(device.sets[1], "kavel_SHBr=4");
    EXPECT_EQ(context.m_Sheet.GetValueCapacity(), capacity);
    EXPECT_EQ(context.m_Sheet.GetEntries().capacity() >= 1, true);
}
} // namespace

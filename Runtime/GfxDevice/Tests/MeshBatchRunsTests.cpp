/*
 * Feeds short lists of draw entries to PlanMeshBatchRuns and compares the runs it returns with
 * expected splits. SmallMesh and StaticMesh build entries that can batch, Plan fixes the channel
 * mask, and Describe turns the runs into text such as "dynamic[0,2) " for exact comparison. The
 * tests change one property or one count at a time, so a different split points at a single rule.
 * The last test checks two small helpers apart from planning.
 */
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/MeshBatchRuns.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Only the address matters: entries pointing here count as sharing a vertex buffer, and the value
// is not read by these tests.
const int kBuffer = 0;

// A small batchable mesh: position, normal and uv0 in one 32-byte stream.
MeshBatchEntry SmallMesh(uint32_t vertices = 24, uint32_t indices = 36)
{
    MeshBatchEntry entry;
    entry.hasMesh = true;
    entry.vertexCount = vertices;
    entry.indexCount = indices;
    entry.streamBuffers[0] = &kBuffer;
    entry.streamStrides[0] = 32;
    // The offsets follow from the sizes: three floats take 12 bytes, so the second channel starts
    // at 12 and the third at 24, where two floats end exactly at the 32-byte stride.
    entry.channels.channels[0] = {0, 0, kChannelFormatFloat32, 3};
    entry.channels.channels[1] = {0, 12, kChannelFormatFloat32, 3};
    entry.channels.channels[3] = {0, 24, kChannelFormatFloat32, 2};
    // Bits 0, 1 and 3, matching the three channels filled in above; the two must be changed
    // together.
    entry.meshChannelMask = 0x0B;
    entry.canDynamicBatch = true;
    return entry;
}

MeshBatchEntry StaticMesh(uint32_t batch, uint32_t indices)
{
    MeshBatchEntry entry = SmallMesh(100, indices);
    entry.staticBatchIndex = batch;
    // Cleared so that a static entry cannot fall back to a dynamic run when it fails to join its
    // neighbour.
    entry.canDynamicBatch = false;
    return entry;
}

std::vector<MeshBatchRun> Plan(const std::vector<MeshBatchEntry>& entries, bool mayBatch = true)
{
    // The run's mask equals the mask of SmallMesh, so an unchanged entry supplies each channel the
    // run asks for.
    return PlanMeshBatchRuns(entries.data(), entries.size(), mayBatch, 0x0B);
}

std::string Describe(const std::vector<MeshBatchRun>& runs)
{
    // Indexed directly by run.kind, so the order must match the values of the enumerators.
    static const char* kNames[] = {"skip", "static", "dynamic", "alone"};
    std::string text;
    for (const MeshBatchRun& run : runs)
        text += std::string(kNames[run.kind]) + "[" + std::to_string(run.first) + "," + std::to_string(run.end) + ") ";
    return text;
}
} // namespace

TEST(MeshBatchRuns, DynamicBatchesStopAtTheFirstEntryThatCannotJoin)
{
    const struct
    {
        const char* what;
        std::function<void(MeshBatchEntry&)> change;
    } breakers[] = {
        {"excluded", [](MeshBatchEntry& e) { e.excludedFromBatching = true; }},
        {"static", [](MeshBatchEntry& e) { e.staticBatchIndex = 3; }},
        {"no mesh", [](MeshBatchEntry& e) { e.hasMesh = false; }},
        {"skinned", [](MeshBatchEntry& e) { e.deformed = true; }},
        {"other topology", [](MeshBatchEntry& e) { e.topology = kPrimitiveLines; }},
        {"too big", [](MeshBatchEntry& e) { e.canDynamicBatch = false; }},
        {"other stride", [](MeshBatchEntry& e) { e.streamStrides[0] = 36; }},
        {"uv moved", [](MeshBatchEntry& e) { e.channels.channels[3].offset = 28; }},
        {"half uv", [](MeshBatchEntry& e) { e.channels.channels[3].format = kChannelFormatFloat16; }},
        {"no normal", [](MeshBatchEntry& e) { e.meshChannelMask = 0x09; }},
    };
    for (const auto& breaker : breakers)
    {
        // Entries 0 and 1 stay joinable and only entry 2 is changed, so the first run must be
        // dynamic and end at 2, whatever becomes of the remaining entries.
        std::vector<MeshBatchEntry> entries(4, SmallMesh());
        breaker.change(entries[2]);
        const std::vector<MeshBatchRun> runs = Plan(entries);
        // Has to abort the test on failure, since runs[0] is read next.
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs[0].kind, kMeshBatchDynamic) << breaker.what;
        EXPECT_EQ(runs[0].end, 2u) << breaker.what << ": " << Describe(runs);
    }
    // Channels outside the run's mask do not matter.
    std::vector<MeshBatchEntry> entries(3, SmallMesh());
    // Bit 7 is outside 0x0B, and so is channel 2, whose layout is changed below; neither
    // difference may split the run.
    entries[1].meshChannelMask |= 0x80;
    entries[1].channels.channels[2] = {0, 32, kChannelFormatUNorm8, 4};
    EXPECT_EQ(Describe(Plan(entries)), "dynamic[0,3) ");
}

TEST(MeshBatchRuns, RunLimitsOfDynamicBatches)
{
    // The pairs sit on either side of a limit: 65000 + 536 = 65536 vertices is one too many, and
    // so is 16000 + 16001 = 32001 indices. Strips pay for joining, so 15998 + 15999 + 4 = 32001
    // splits although the plain sum would fit.
    const struct
    {
        GfxPrimitiveType topology;
        uint32_t vertices[2];
        uint32_t indices[2];
        const char* expected;
    } cases[] = {
        {kPrimitiveTriangles, {65000, 535}, {30, 30}, "dynamic[0,2) "}, // 65535 vertices
        {kPrimitiveTriangles, {65000, 536}, {30, 30}, "alone[0,1) alone[1,2) "},
        {kPrimitiveTriangles, {10, 10}, {16000, 16000}, "dynamic[0,2) "}, // 32000 indices
        {kPrimitiveTriangles, {10, 10}, {16000, 16001}, "alone[0,1) alone[1,2) "},
        {kPrimitiveTriangleStrip, {10, 10}, {15998, 15998}, "dynamic[0,2) "}, // + 1 + 3
        {kPrimitiveTriangleStrip, {10, 10}, {15998, 15999}, "alone[0,1) alone[1,2) "},
        {kPrimitiveTriangles, {10, 10}, {32000, 3}, "alone[0,1) alone[1,2) "}, // the first alone is too big
        {kPrimitiveTriangles, {10, 10}, {31999, 1}, "dynamic[0,2) "},
        {kPrimitiveTriangleStrip, {10, 10}, {31999, 1}, "alone[0,1) alone[1,2) "},
        {kPrimitiveLineStrip, {10, 10}, {10, 10}, "alone[0,1) alone[1,2) "},
    };
    for (const auto& c : cases)
    {
        std::vector<MeshBatchEntry> entries;
        for (int i = 0; i < 2; ++i)
        {
            entries.push_back(SmallMesh(c.vertices[i], c.indices[i]));
            entries.back().topology = c.topology;
        }
        EXPECT_EQ(Describe(Plan(entries)), c.expected)
            << "topology " << c.topology << ", indices " << c.indices[0] << "+" << c.indices[1];
    }
}

TEST(MeshBatchRuns, StaticBatchesJoinWithinTheirIndexLimit)
{
    // The last case shows that only neighbours join: both outer entries have batch 1, but the
    // dynamic run between them keeps them in separate runs.
    const struct
    {
        std::vector<MeshBatchEntry> entries;
        const char* expected;
    } cases[] = {
        {{StaticMesh(1, 30000), StaticMesh(1, 19152)}, "static[0,2) "}, // 49152 indices
        {{StaticMesh(1, 30000), StaticMesh(1, 19153)}, "static[0,1) static[1,2) "},
        {{StaticMesh(1, 6), StaticMesh(2, 6), StaticMesh(2, 6)}, "static[0,1) static[1,3) "},
        {{StaticMesh(1, 6), SmallMesh(), SmallMesh(), StaticMesh(1, 6)}, "static[0,1) dynamic[1,3) static[3,4) "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(Plan(c.entries)), c.expected);

    std::vector<MeshBatchEntry> strips = {StaticMesh(1, 24574), StaticMesh(1, 24575)};
    for (MeshBatchEntry& entry : strips)
        entry.topology = kPrimitiveTriangleStrip;
    EXPECT_EQ(Describe(Plan(strips)), "static[0,2) "); // 24574 + 24575 + 3 = 49152
    // One index more than before: 24574 + 24576 + 3 = 49153, just over the limit.
    strips[1].indexCount = 24576;
    EXPECT_EQ(Describe(Plan(strips)), "static[0,1) static[1,2) ");
    // Other buffers: another static batch in all but its number.
    strips[1].indexCount = 6;
    // A separate object with the same value as kBuffer still has its own address, which is what
    // makes it another buffer.
    static const int otherBuffer = 0;
    strips[1].streamBuffers[0] = &otherBuffer;
    EXPECT_EQ(Describe(Plan(strips)), "static[0,1) static[1,2) ");
}

TEST(MeshBatchRuns, NodesThatMayNotStartABatchAreDrawnAloneOrSkipped)
{
    const struct
    {
        const char* what;
        bool mayBatch;
        std::function<void(MeshBatchEntry&)> change;
        const char* expected;
    } cases[] = {
        {"batching allowed", true, [](MeshBatchEntry&) {}, "dynamic[0,2) "},
        {"run may not batch", false, [](MeshBatchEntry&) {}, "alone[0,1) alone[1,2) "},
        {"material says no", true, [](MeshBatchEntry& e) { e.materialDisablesBatching = true; },
         "alone[0,1) alone[1,2) "},
        {"skinned", true, [](MeshBatchEntry& e) { e.deformed = true; }, "alone[0,1) alone[1,2) "},
        {"no mesh", true, [](MeshBatchEntry& e) { e.hasMesh = false; }, "skip[0,1) alone[1,2) "},
    };
    for (const auto& c : cases)
    {
        std::vector<MeshBatchEntry> entries(2, SmallMesh());
        // Only the first entry is changed. The second could batch but has no partner left, so it
        // is drawn alone too.
        c.change(entries[0]);
        EXPECT_EQ(Describe(Plan(entries, c.mayBatch)), c.expected) << c.what;
    }
}

TEST(MeshBatchRuns, ChannelMaskAndTransformFlags)
{
    ShaderChannelBindings channels;
    channels.Bind(0, 0);
    channels.Bind(2, 1);
    channels.Bind(5, 4);
    // The first arguments 0, 2 and 5 alone would give 0x25; the expected 0x3D also holds bits 3
    // and 4, so the mask is more than the set of those numbers.
    EXPECT_EQ(GetMeshBatchChannelMask(channels), 0x3Du);
    // Pairs of input and expected result. Only the input bit of value 2 has an effect: 1 and 4
    // vanish, and 6 = 4 + 2 gives the same as 2.
    const uint32_t flags[][2] = {
        {0, 0}, {1, 0}, {2, kBatchTransformNonUniformScale}, {4, 0}, {6, kBatchTransformNonUniformScale}};
    for (const auto& f : flags)
        EXPECT_EQ(GetBatchTransformFlags(f[0]), f[1]) << f[0];
}

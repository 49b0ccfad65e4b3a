/*
 * Gives the counters of a GfxDeviceStats object distinct numbers, runs one operation on it and
 * checks which groups changed and which kept their old numbers. Filled builds such an object from
 * a base, and ExpectGroupsFrom uses base plus offset to tell which of two objects a value came
 * from. The other tests follow the screen memory estimate, the frame timing, and a save and
 * restore pair on a fake device, where only counts made before the save survive.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Every counter of every group set to a value of its own.
GfxDeviceStats Filled(int32_t base)
{
    // The offsets 1 to 14 all differ, so a value that lands in the wrong field is noticed. Arrays
    // are sampled by one or two elements, and ExpectGroupsFrom has to use the same elements and
    // offsets.
    GfxDeviceStats stats;
    stats.draw.renderTargetChanges = base + 1;
    stats.draw.furtherCounters[3] = base + 2;
    stats.draw.drawCalls = base + 3;
    stats.draw.dynamicBatchingTime = base + 4;
    stats.draw.setPassCalls = base + 5;
    stats.draw.otherCounters[14] = base + 6;
    stats.draw.timedCounter = base + 7;
    stats.frameCounters[0] = base + 8;
    stats.frameCounters[1] = base + 9;
    stats.screen.width = base + 10;
    stats.memory[3].bytes = base + 11;
    stats.timing.startTime = base + 12;
    stats.timing.renderTime = static_cast<float>(base + 13);
    stats.timing.secondTime = static_cast<float>(base + 14);
    return stats;
}

struct Groups
{
    // The tests fill these flags by position, so reordering them would silently change what is
    // expected.
    bool draw;  // the draw counters but the timed one
    bool timed; // the timed counter
    bool frame; // the frame's 64-bit counters
    bool screen;
    bool memory;
    bool renderTime;
    bool secondTime;
    bool startTime;
};

// Which groups of `stats` hold the values of Filled(base).
void ExpectGroupsFrom(const GfxDeviceStats& stats, int32_t base, int32_t otherBase, const Groups& from,
                      const char* what)
{
    // With base 100 and otherBase 200, drawCalls must be 103 if its group was copied and 203 if it
    // was left alone.
    auto value = [&](bool fromBase, int32_t offset) { return (fromBase ? base : otherBase) + offset; };
    EXPECT_EQ(stats.draw.renderTargetChanges, value(from.draw, 1)) << what;
    EXPECT_EQ(stats.draw.furtherCounters[3], value(from.draw, 2)) << what;
    EXPECT_EQ(stats.draw.drawCalls, value(from.draw, 3)) << what;
    EXPECT_EQ(stats.draw.dynamicBatchingTime, value(from.draw, 4)) << what;
    EXPECT_EQ(stats.draw.setPassCalls, value(from.draw, 5)) << what;
    EXPECT_EQ(stats.draw.otherCounters[14], value(from.draw, 6)) << what;
    EXPECT_EQ(stats.draw.timedCounter, value(from.timed, 7)) << what;
    EXPECT_EQ(stats.frameCounters[0], value(from.frame, 8)) << what;
    EXPECT_EQ(stats.frameCounters[1], value(from.frame, 9)) << what;
    EXPECT_EQ(stats.screen.width, value(from.screen, 10)) << what;
    EXPECT_EQ(stats.memory[3].bytes, value(from.memory, 11)) << what;
    EXPECT_EQ(stats.timing.startTime, value(from.startTime, 12)) << what;
    EXPECT_EQ(stats.timing.renderTime, value(from.renderTime, 13)) << what;
    EXPECT_EQ(stats.timing.secondTime, value(from.secondTime, 14)) << what;
}
} // namespace

TEST(GfxDeviceStats, ScreenMemoryEstimate)
{
    GfxDeviceStats stats;
    EXPECT_EQ(stats.screen.screenMemory, 49152);
    // Passing -1 selects a default: back buffer bytes become 4 and samples 0. The total is 5000
    // pixels times 12 bytes, which fits 4 + 1 * (4 + 4), so zero samples weigh as one.
    stats.SetScreenParams(100, 50, -1, -1, -1, -1);
    EXPECT_EQ(stats.screen.backBytesPerPixel, 4);
    EXPECT_EQ(stats.screen.samples, 0);
    EXPECT_EQ(stats.screen.screenMemory, 60000);
    // Four samples multiply only the bracketed part: 4 + 4 * (4 + 4) = 36 bytes per pixel.
    stats.SetScreenParams(100, 50, -1, -1, -1, 4);
    EXPECT_EQ(stats.screen.screenMemory, 100 * 50 * 36);
    // Explicit values, zeros included, are taken as given: 3 bytes for each of 100 pixels.
    stats.SetScreenParams(10, 10, 2, 1, 0, 0);
    EXPECT_EQ(stats.screen.screenMemory, 10 * 10 * (1 + 1 * (2 + 0)));
}

TEST(GfxDeviceStats, OperationsTouchExactlyTheirGroups)
{
    {
        GfxDeviceStats stats = Filled(100);
        stats.ClearFrame();
        // The draw, frame and memory counters only.
        EXPECT_EQ(stats.draw.drawCalls, 0);
        EXPECT_EQ(stats.draw.timedCounter, 0);
        EXPECT_EQ(stats.draw.dynamicBatchingTime, 0);
        EXPECT_EQ(stats.frameCounters[1], 0);
        EXPECT_EQ(stats.memory[3].bytes, 0);
        EXPECT_EQ(stats.screen.width, 110);
        EXPECT_EQ(stats.timing.renderTime, 113.0f);
        EXPECT_EQ(stats.timing.secondTime, 114.0f);
    }
    {
        GfxDeviceStats stats = Filled(100);
        // The timed counter lives in stats.draw but is cleared with the timing, while drawCalls
        // beside it keeps 103.
        stats.ClearTiming();
        EXPECT_EQ(stats.draw.timedCounter, 0);
        EXPECT_EQ(stats.frameCounters[0], 0);
        EXPECT_EQ(stats.timing.renderTime, 0.0f);
        EXPECT_EQ(stats.draw.drawCalls, 103);
        EXPECT_EQ(stats.draw.otherCounters[14], 106);
        EXPECT_EQ(stats.memory[3].bytes, 111);
        EXPECT_EQ(stats.timing.secondTime, 114.0f);
    }
    {
        GfxDeviceStats destination = Filled(200);
        GfxDeviceStats::CopyDrawStats(destination, Filled(100));
        // Draw counters, memory and secondTime come from the source; timedCounter stays 207 and
        // renderTime 213.
        ExpectGroupsFrom(destination, 100, 200, {true, false, false, false, true, false, true, false}, "CopyDrawStats");
    }
    {
        GfxDeviceStats destination = Filled(200);
        GfxDeviceStats::CopyTiming(destination, Filled(100));
        // Timed counter, frame counters and renderTime come from the source. Neither copy carries
        // the screen values or startTime.
        ExpectGroupsFrom(destination, 100, 200, {false, true, true, false, false, true, false, false}, "CopyTiming");
    }
}

TEST(GfxDeviceStats, EndFrameTimingAddsEachTime)
{
    GfxDeviceStats stats;
    stats.BeginFrameTiming();
    EXPECT_TRUE(stats.timing.inFrame);
    const double start = stats.timing.startTime;
    // Guarantees a measurable interval, so that the first time is above zero.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    stats.EndFrameTiming();
    EXPECT_FALSE(stats.timing.inFrame);
    const float once = stats.timing.renderTime;
    EXPECT_GT(once, 0.0f);
    stats.EndFrameTiming(); // from the same start again
    EXPECT_EQ(stats.timing.startTime, start);
    // The second interval has the same start and a later end, so it is at least as long as the
    // first, and the sum is at least twice the first.
    EXPECT_GE(stats.timing.renderTime, 2.0f * once);
}

TEST(GfxDeviceStats, SaveAndRestoreBracketAPass)
{
    FakeThreadableDevice device;
    device.ResetFrameStats();
    device.AddSetPassCall();
    device.GetFrameStats().draw.drawCalls = 4;
    device.SaveStats();
    // A pass that must not count.
    device.AddSetPassCall();
    device.GetFrameStats().draw.drawCalls += 10;
    device.GetFrameStats().SetScreenParams(8, 8, -1, -1, -1, -1);
    // Before this call the counters stand at 2 set passes and 14 draw calls; restoring brings back
    // 1 and 4.
    device.RestoreStats();
    EXPECT_EQ(device.GetFrameStats().draw.setPassCalls, 1);
    EXPECT_EQ(device.GetFrameStats().draw.drawCalls, 4);
    EXPECT_EQ(device.GetFrameStats().screen.width, 8); // not part of the bracket
    // Restoring copies the saved values and leaves them in place.
    EXPECT_EQ(device.GetSavedStats().draw.drawCalls, 4);

    device.BeginFrameStats();
    EXPECT_TRUE(device.GetFrameStats().timing.inFrame);
    device.EndFrameStats();
    EXPECT_FALSE(device.GetFrameStats().timing.inFrame);
    device.ResetFrameStats();
    EXPECT_EQ(device.GetFrameStats().draw.setPassCalls, 0);
}

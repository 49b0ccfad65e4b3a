#pragma once

#include <cstdint>

// A device's per-frame rendering statistics. Every device keeps two: the live
// record that draws add to, and a saved copy that brackets passes which must
// not count.
class GfxDeviceStats
{
public:
    // Draw counters, cleared each frame.
    struct DrawCounters
    {
        int32_t renderTargetChanges = 0;
        int32_t furtherCounters[4] = {};
        // The 25-counter block.
        int32_t drawCalls = 0;
        int32_t triangles = 0;
        int32_t vertices = 0;
        int32_t dynamicBatches = 0;
        int32_t dynamicBatchedDrawCalls = 0;
        int32_t dynamicBatchedTriangles = 0;
        int32_t dynamicBatchedVertices = 0;
        int64_t dynamicBatchingTime = 0; // monotonic clock units
        int32_t setPassCalls = 0;
        int32_t otherCounters[15] = {}; // filled by the back ends and render loops
        int32_t timedCounter = 0;       // the block's last; travels with the timing
    };
    // Estimate of the screen buffers' memory; not cleared.
    struct ScreenParams
    {
        int32_t width = 64;
        int32_t height = 64;
        int32_t frontBytesPerPixel = 4;
        int32_t backBytesPerPixel = 4;
        int32_t depthBytesPerPixel = 4;
        int32_t samples = 0;
        int32_t screenMemory = 49152;
        int64_t reserved = 0;
    };
    struct MemoryCounter
    {
        int64_t count = 0;
        int64_t bytes = 0;
    };
    struct FrameTiming
    {
        double startTime = 0.0;  // seconds
        float renderTime = 0.0f; // accumulated
        float secondTime = 0.0f;
        bool inFrame = false;
    };

    GfxDeviceStats() = default;
    GfxDeviceStats(const GfxDeviceStats&) = default;
    GfxDeviceStats& operator=(const GfxDeviceStats&) = default;

    // Width and height always; each of the others only when 0 or more.
    virtual void SetScreenParams(int32_t width, int32_t height, int32_t backBytesPerPixel, int32_t frontBytesPerPixel,
                                 int32_t depthBytesPerPixel, int32_t samples);
    virtual ~GfxDeviceStats() = default;

    // Zeroes the draw counters, the frame's 64-bit counters and the memory counters.
    void ClearFrame();
    // Zeroes what CopyTiming copies.
    void ClearTiming();
    void BeginFrameTiming();
    // Adds the time since the last BeginFrameTiming; twice adds twice.
    void EndFrameTiming();

    // The draw counters but the timed one, the memory counters and the second time.
    static void CopyDrawStats(GfxDeviceStats& destination, const GfxDeviceStats& source);
    // The timed counter, the frame's 64-bit counters and the render time.
    static void CopyTiming(GfxDeviceStats& destination, const GfxDeviceStats& source);

    static int32_t ComputeScreenMemory(const ScreenParams& params);

    DrawCounters draw;
    int64_t frameCounters[2] = {};
    ScreenParams screen;
    MemoryCounter memory[4];
    FrameTiming timing;
};
static_assert(sizeof(GfxDeviceStats) == 280);

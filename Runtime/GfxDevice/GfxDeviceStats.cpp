/*
 * Keeps a device's rendering statistics and splits them into two groups that are copied
 * separately. CopyDrawStats and CopyTiming share no field, so one group can be restored without
 * disturbing the other; neither touches the screen estimate, the start time or the in-frame mark.
 * Frame timing needs BeginFrameTiming before EndFrameTiming, and the render time adds up until
 * ClearTiming.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include "Runtime/Core/Platform/PlatformInfo.h"

#include <algorithm>
#include <iterator>

void GfxDeviceStats::SetScreenParams(int32_t width, int32_t height, int32_t backBytesPerPixel,
                                     int32_t frontBytesPerPixel, int32_t depthBytesPerPixel, int32_t samples)
{
    screen.width = width;
    screen.height = height;
    if (backBytesPerPixel >= 0)
        screen.backBytesPerPixel = backBytesPerPixel;
    if (frontBytesPerPixel >= 0)
        screen.frontBytesPerPixel = frontBytesPerPixel;
    if (depthBytesPerPixel >= 0)
        screen.depthBytesPerPixel = depthBytesPerPixel;
    if (samples >= 0)
        screen.samples = samples;
    // Computed last, since it reads the merged record, including values kept because their
    // argument was negative.
    screen.screenMemory = ComputeScreenMemory(screen);
}

int32_t GfxDeviceStats::ComputeScreenMemory(const ScreenParams& params)
{
    // 32-bit arithmetic that wraps like the device's own, without overflow traps.
    const uint32_t samples = static_cast<uint32_t>(std::max(params.samples, 1));
    // Back and depth buffers count once per sample, the front buffer once. The defaults give 64 *
    // 64 * (4 + 1 * (4 + 4)) = 49152, with 0 samples raised to 1; four samples give 36 bytes per
    // pixel and 147456.
    const uint32_t perPixel =
        static_cast<uint32_t>(params.frontBytesPerPixel) +
        samples * (static_cast<uint32_t>(params.backBytesPerPixel) + static_cast<uint32_t>(params.depthBytesPerPixel));
    return static_cast<int32_t>(static_cast<uint32_t>(params.width) * static_cast<uint32_t>(params.height) * perPixel);
}

void GfxDeviceStats::ClearFrame()
{
    // This also zeroes the timed counter, but the timing record, with its render time, stays.
    draw = DrawCounters();
    std::fill(std::begin(frameCounters), std::end(frameCounters), 0);
    std::fill(std::begin(memory), std::end(memory), MemoryCounter());
}

void GfxDeviceStats::ClearTiming()
{
    draw.timedCounter = 0;
    std::fill(std::begin(frameCounters), std::end(frameCounters), 0);
    timing.renderTime = 0.0f;
}

void GfxDeviceStats::BeginFrameTiming()
{
    timing.inFrame = true;
    timing.startTime = GetTimeSinceStartup();
}

void GfxDeviceStats::EndFrameTiming()
{
    timing.inFrame = false;
    // Subtracted as doubles and narrowed afterwards, so a short frame keeps its precision even
    // when the time since start-up is large.
    timing.renderTime += static_cast<float>(GetTimeSinceStartup() - timing.startTime);
}

void GfxDeviceStats::CopyDrawStats(GfxDeviceStats& destination, const GfxDeviceStats& source)
{
    // The assignment below replaces the whole block, so the destination's timed counter, which
    // belongs to CopyTiming, is set aside and put back.
    const int32_t keptTimedCounter = destination.draw.timedCounter;
    destination.draw = source.draw;
    destination.draw.timedCounter = keptTimedCounter;
    std::copy(std::begin(source.memory), std::end(source.memory), std::begin(destination.memory));
    destination.timing.secondTime = source.timing.secondTime;
}

void GfxDeviceStats::CopyTiming(GfxDeviceStats& destination, const GfxDeviceStats& source)
{
    destination.draw.timedCounter = source.draw.timedCounter;
    std::copy(std::begin(source.frameCounters), std::end(source.frameCounters), std::begin(destination.frameCounters));
    destination.timing.renderTime = source.timing.renderTime;
}

/*
 * Feeds 10000 acceleration samples from a second thread while the main thread runs touch frames,
 * then checks that the event list seen in a frame stayed within its limit and that the last sample
 * is the current one.
 */
#include "Runtime/Platform/iOS/TouchInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Samples arrive on the sensor thread while the main thread runs frames.
TEST(AccelerationThreads, SamplesQueueDuringFrames)
{
    InitializeTouches();
    std::atomic<bool> done{false};
    std::thread sensor(
        [&done]
        {
            for (int i = 1; i <= 10000; ++i)
                AddAccelerationEvent(static_cast<float>(i), 0.0f, 1.0f, i * 0.001);
            done = true;
        });
    size_t largest = 0;
    while (!done)
    {
        UpdateTouches();
        largest = std::max(largest, GetAccelerationEvents().size());
        float current[3];
        GetCurrentAcceleration(current);
        // Each sample has z 1, so 0 is accepted for frames before the first one arrives.
        EXPECT_TRUE(current[2] == 0.0f || current[2] == 1.0f);
    }
    sensor.join();
    EXPECT_LE(largest, static_cast<size_t>(kMaxAccelerationEvents));
    float current[3];
    GetCurrentAcceleration(current);
    EXPECT_EQ(current[0], 10000.0f);
    ShutdownTouches();
}

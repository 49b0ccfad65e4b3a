#include "Runtime/Platform/iOS/DeviceInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// Graphics set-up and analytics ask for device facts from their own threads
// while the main thread does too; every caller sees the same whole values.
TEST(DeviceInfoThreads, QueriesFromSeveralThreadsAgree)
{
    std::vector<std::thread> threads;
    std::vector<std::string> models(6);
    std::vector<float> dpis(6);
    for (size_t i = 0; i < models.size(); ++i)
    {
        threads.emplace_back(
            [&, i]
            {
                for (int round = 0; round < 50; ++round)
                {
                    models[i] = GetDeviceModel();
                    dpis[i] = GetDeviceDPI();
                    (void)GetDeviceGeneration();
                    (void)GetAdvertisingIdentifier();
                    (void)GetDeviceSystemName();
                    (void)GetVendorIdentifier();
                    (void)GetCPUCount();
                    (void)IsIPhoneDevice();
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < models.size(); ++i)
    {
        EXPECT_EQ(models[i], GetDeviceModel());
        EXPECT_EQ(dpis[i], GetDeviceDPI());
    }
}

#include "Runtime/Shaders/FastPropertyName.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// A loading thread turns material property names into ids while the main
// thread registers others: every name gets one id, and reading names back
// meanwhile sees whole entries.
TEST(FastPropertyNameThreads, LoadingThreadAndMainThreadRegisterTogether)
{
    CleanupPropertyNameRegistry();
    InitializePropertyNameRegistry();
    constexpr int kNames = 2000;
    std::vector<std::string> shared, mainOnly;
    for (int i = 0; i < kNames; ++i)
    {
        shared.push_back("_Shared" + std::to_string(i));
        mainOnly.push_back("_Main" + std::to_string(i));
    }
    std::vector<FastPropertyName> loaded(kNames), registered(kNames), mainIds(kNames);
    std::thread loader([&] {
        for (int i = 0; i < kNames; ++i)
        {
            loaded[i].Init(shared[i].c_str());
            EXPECT_EQ(shared[i], loaded[i].GetName());
        }
    });
    for (int i = 0; i < kNames; ++i)
    {
        mainIds[i].Init(mainOnly[i].c_str());
        registered[kNames - 1 - i].Init(shared[kNames - 1 - i].c_str());
        FindPropertyIdByNameHash(ComputePropertyNameHash(mainOnly[i].c_str()), mainIds[i]);
    }
    loader.join();
    for (int i = 0; i < kNames; ++i)
    {
        EXPECT_EQ(loaded[i], registered[i]) << i;
        EXPECT_TRUE(loaded[i].IsUserProperty());
        EXPECT_EQ(mainOnly[i], mainIds[i].GetName());
    }
    CleanupPropertyNameRegistry();
}

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/RuntimeInitialize.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<const char*> g_Events;

void InitStatic(void*)
{
    // Runtime statics may use the file system: it exists before they run.
    g_Events.push_back(GetFileSystem() != nullptr ? "init with fs" : "init without fs");
}

void CleanupStatic(void*)
{
    g_Events.push_back(GetFileSystem() != nullptr ? "cleanup with fs" : "cleanup without fs");
}
}

TEST(RuntimeInitialize, OrdersStaticsAroundTheFileSystemAndRunsOnce)
{
    RuntimeStaticRegistry::Add(&InitStatic, &CleanupStatic, 0, nullptr);

    RuntimeInitialize();
    RuntimeInitialize();
    ASSERT_NE(GetFileSystem(), nullptr);
    EXPECT_TRUE(IsMainThread());
    // The main thread's temporary allocator serves TempAlloc from now on.
    void* temp = MallocWithLabel(64, 16, kMemTempAlloc, 0, "", __LINE__);
    ASSERT_NE(temp, nullptr);
    FreeWithLabel(temp, kMemTempAlloc);

    RuntimeCleanup();
    RuntimeCleanup();
    EXPECT_EQ(GetFileSystem(), nullptr);

    const std::vector<const char*> expected = {"init with fs", "cleanup with fs"};
    ASSERT_EQ(g_Events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_STREQ(g_Events[i], expected[i]);

    // After shutdown allocation still works, through the fallback allocator.
    void* p = MallocWithLabel(32, 16, kMemDefault, 0, "", __LINE__);
    ASSERT_NE(p, nullptr);
    FreeWithLabel(p, kMemDefault);
}

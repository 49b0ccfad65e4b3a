/*
 * Checks the life cycle of the process-wide file system: what it offers right after creation, how
 * the memory file system joins it, and that destruction returns its memory. The tests create the
 * file system themselves, because they look at the state before it exists.
 */
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/MemoryFileSystem.h"

#include <gtest/gtest.h>

namespace
{
class FileSystemRootTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The main thread's ID and the memory manager come first, since creating the file system
        // allocates from that manager.
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize(0x100000);
    }
    void TearDown() override
    {
        // Also runs after a test that has already destroyed the file system, so a second destroy
        // has to be harmless.
        DestroyFileSystem();
        GetMemoryManager().ThreadCleanup();
    }
};
} // namespace

TEST_F(FileSystemRootTest, AfterConstructionEveryPathGoesToTheLocalHandler)
{
    EXPECT_EQ(GetFileSystem(), nullptr);
    CreateFileSystem();
    FileSystem* fileSystem = GetFileSystem();
    ASSERT_NE(fileSystem, nullptr);
    FileSystemHandler* local = fileSystem->GetLocalFileSystem();
    ASSERT_NE(local, nullptr);
    EXPECT_STREQ(local->GetName(), "Local");
    EXPECT_EQ(fileSystem->GetRootHandler(), local);
    EXPECT_TRUE(fileSystem->GetMountedHandlers().empty());
    ASSERT_NE(fileSystem->GetMemoryFileSystem(), nullptr);

    // "mem:/" waits for the memory file system to be mounted.
    EXPECT_EQ(fileSystem->FindHandler("mem:/x"), local);
    EXPECT_EQ(FileSystemEntry("/data/x").handler, local);
    MemoryFileSystem* memory = fileSystem->MountMemoryFileSystem();
    EXPECT_EQ(memory, fileSystem->GetMemoryFileSystem());
    EXPECT_EQ(fileSystem->FindHandler("mem:/x"), memory);
    // Mounting again returns the same object and adds no second entry to the list.
    EXPECT_EQ(fileSystem->MountMemoryFileSystem(), memory);
    EXPECT_EQ(fileSystem->GetMountedHandlers().size(), 1u);
}

TEST_F(FileSystemRootTest, ConstructAndDestroyLeaveNothingBehind)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemFile);
    ASSERT_NE(allocator, nullptr);
    // Compared again after destruction: an equal count means that no allocation under this label
    // was left over.
    const int before = allocator->GetAllocationCount();
    CreateFileSystem();
    EXPECT_GT(allocator->GetAllocationCount(), before);
    DestroyFileSystem();
    EXPECT_EQ(GetFileSystem(), nullptr);
    EXPECT_EQ(allocator->GetAllocationCount(), before);
}

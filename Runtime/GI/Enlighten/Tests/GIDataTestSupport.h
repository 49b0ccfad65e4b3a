/*
 * Gives each GI data test its own folder under /tmp and an allocator that counts the lighting
 * kit's live blocks. SetUp makes the folder and installs the allocator, and TearDown undoes both,
 * so a test has to free its kit objects before its body ends.
 */
#pragma once

// A scratch GI data folder for the GI tests, removed afterwards.

#include "Platform/LightingKit/GeoBase.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Files/Tests/FileTestSupport.h"
#include "Tools/GIData/GIDataWriter.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

inline Hash128 GITestHash(uint8_t first, uint8_t second = 0xcd, uint8_t last = 0x01)
{
    Hash128 h{};
    h.bytes[0] = first;
    h.bytes[1] = second;
    h.bytes[15] = last;
    return h;
}

// Counts the kit's live blocks, so a test can see that an entry freed all.
class GICountingAllocator : public Geo::IAllocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        void* p = m_Inner.Allocate(size, alignment);
        // A failed allocation and a Free of null are not counted, so zero means that every block
        // handed out came back.
        if (p)
            ++outstanding;
        return p;
    }
    void Free(void* memory) override
    {
        if (memory)
            --outstanding;
        m_Inner.Free(memory);
    }
    std::atomic<long> outstanding{0};

private:
    Geo::AnsiAllocator m_Inner;
};

class GIDataFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/gi-data-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        folder = root + "/Scene/GI/Scene";
        Geo::InstallAllocator(&allocator);
    }
    void TearDown() override
    {
        // The allocator is a member of the fixture and ends with it, so the kit must let go of it
        // first.
        Geo::InstallAllocator(nullptr);
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    bool Has(LogCapture& log, ConsoleKind kind, const std::string& text)
    {
        for (const LogCapture::Line& line : log.lines())
            if (line.kind == kind && line.text == text)
                return true;
        return false;
    }

    FileSystemScope fileSystem;
    std::string root;
    std::string folder;
    GICountingAllocator allocator;
};

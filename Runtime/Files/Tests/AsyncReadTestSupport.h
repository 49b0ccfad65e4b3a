#pragma once

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/Tests/FileTestSupport.h"

#include <string>
#include <vector>

// Byte i of the test file with the given seed.
inline uint8_t PatternByte(size_t seed, uint64_t position)
{
    return static_cast<uint8_t>((position * 7 + seed * 61 + (position >> 8)) & 0xFF);
}

inline std::string Pattern(size_t seed, size_t length)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(PatternByte(seed, i));
    return bytes;
}

// Whether the bytes are those of the file with the seed from the position on.
inline bool MatchesPattern(const std::vector<uint8_t>& bytes, size_t seed, uint64_t position)
{
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] != PatternByte(seed, position + i))
            return false;
    }
    return true;
}

// The file system, a temporary folder, a running asynchronous read manager
// and captured log output for one test.
class AsyncReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.ok());
        CreateAsyncReadManager();
    }
    void TearDown() override { DestroyAsyncReadManager(); }

    std::string MakeFile(const std::string& name, size_t seed, size_t length)
    {
        const std::string path = m_Folder / name;
        EXPECT_TRUE(WriteTextFile(path, Pattern(seed, length)));
        return path;
    }

    FileSystemScope m_Scope;
    TempFolder m_Folder;
    LogCapture m_Log;
};

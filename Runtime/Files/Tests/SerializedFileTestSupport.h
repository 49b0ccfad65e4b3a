#pragma once

// Opens serialized files built in memory with the tools' builder through the
// engine's reader, over memory blocks as a cached file presents them.

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/SerializedFile/SerializedFileReader.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

using Bytes = std::vector<uint8_t>;

// The bytes of a file and the blocks a memory cache presents them in. The
// bytes must stay put while a reader uses them.
class SerializedFileBytes
{
public:
    explicit SerializedFileBytes(Bytes bytes, size_t blockSize = 256)
        : m_Bytes(std::move(bytes)), m_BlockSize(blockSize)
    {
        for (size_t at = 0; at < m_Bytes.size() || at == 0; at += blockSize)
            m_Blocks.push_back(m_Bytes.data() + at);
    }
    SerializedFileBytes(const SerializedFileBytes&) = delete;
    SerializedFileBytes& operator=(const SerializedFileBytes&) = delete;

    // A cache over the bytes, for a reader to own.
    CacheReaderBase* NewCache()
    {
        return KavelNew<MemoryCacherReadBlocks>(kMemFile, m_Blocks.data(), m_Bytes.size(), m_BlockSize);
    }
    const Bytes& bytes() const { return m_Bytes; }

private:
    Bytes m_Bytes;
    size_t m_BlockSize;
    std::vector<uint8_t*> m_Blocks;
};

// Each test opens at most a few files; the readers are released at the end.
class SerializedFileTest : public ::testing::Test
{
protected:
    ~SerializedFileTest() override
    {
        for (SerializedFileReader* r : m_Readers)
            r->Release();
    }

    // Parses bytes as a file starting at fileStart; the result of the reader's
    // initialization. The reader stays available as reader().
    int32_t Open(Bytes bytes, uint32_t options = 0, size_t fileStart = 0, size_t readEnd = SIZE_MAX,
                 size_t blockSize = 256)
    {
        m_Files.push_back(std::make_unique<SerializedFileBytes>(std::move(bytes), blockSize));
        m_Readers.push_back(KavelNew<SerializedFileReader>(kMemSerialization));
        return m_Readers.back()->InitializeRead(m_Files.back()->NewCache(), fileStart, readEnd, options);
    }
    int32_t Open(const tools::SerializedFileBuilder& builder, uint32_t options = 0)
    {
        return Open(builder.Build(), options);
    }
    SerializedFileReader& reader() { return *m_Readers.back(); }

    RuntimeForTest m_Runtime;
    LogCapture m_Log;

private:
    std::vector<std::unique_ptr<SerializedFileBytes>> m_Files;
    std::vector<SerializedFileReader*> m_Readers;
};

#pragma once

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Serialization/Cache/CacheReaderBase.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Reads a file through two block buffers filled on the asynchronous read
// manager's thread: while the cursor works in one block, the next one is
// already being read. Used by one thread at a time; callers hold at most one
// locked block and unlock it before locking another.
//
// A block read that fails or comes back short (the file shrank or could not
// be read) gives an empty block, and the file then counts as ending where that
// block starts, so the cursor over it reports the file as corrupted instead of
// handing out stale bytes.
class FileCacherRead : public CacheReaderBase
{
public:
    // The file's length is measured once, here. blockSize must not be 0.
    FileCacherRead(const std::string& path, size_t blockSize);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int32_t block) override;
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return m_Path.c_str(); }
    size_t GetFileSize() const override { return m_FileSize; }

private:
    struct Slot
    {
        uint8_t* buffer = nullptr;
        int32_t block = -1;
        bool locked = false;
    };

    // Gives the slot block b and starts reading it; nothing for a block at or
    // past the end of the file.
    void RequestBlock(int slot, int32_t block);
    // Marks the file as ending at the position: what lies beyond could not be
    // read.
    void TruncateAt(uint64_t position);

    size_t m_BlockSize;
    size_t m_FileSize;
    std::string m_Path;
    Slot m_Slots[2];
    AsyncReadCommand m_Commands[2];
    AsyncReadCommand m_DirectCommand;
};

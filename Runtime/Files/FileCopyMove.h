#pragma once

#include "Runtime/Files/FileSystemEntry.h"

#include <cstdint>

// Flags of copy and move: bit 0 deletes the destination first; the value 2 in
// bits 0-1 keeps an existing destination as "<destination>.bak" while a move
// copies, and puts it back when the move fails.
enum FileMoveFlags : uint32_t
{
    kFileMoveDeleteDestination = 0x1,
    kFileMoveBackupDestination = 0x2,
};

// Copies a file or a whole folder between any two handlers.
bool CopyFileOrDirectory(FileSystemEntry& from, FileSystemEntry& to, uint32_t flags);
// Renames within one handler; across handlers (or volumes) copies, then
// deletes the source, rolling back on failure.
bool MoveFileOrDirectory(FileSystemEntry& from, FileSystemEntry& to, uint32_t flags);

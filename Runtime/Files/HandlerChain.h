#pragma once

#include "Runtime/Files/FileSystemHandler.h"

#include <vector>

// Puts several handlers behind one: the last pushed is asked first. A
// successful Open leaves the entry attached to the member that opened it, so
// the chain's own per-file slots are never reached for an open entry. Does
// not own its members; filled before use and never changed afterwards.
class HandlerChain : public FileSystemHandler
{
public:
    void Push(FileSystemHandler* handler) { m_Handlers.push_back(handler); }
    const std::vector<FileSystemHandler*>& GetHandlers() const { return m_Handlers; }

    bool Open(FileSystemEntry& entry, FilePermission permission, uint32_t behaviour) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data,
                 uint64_t& bytesWritten) override;
    bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Close(FileSystemEntry& entry) override;
    bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t GetPosition(FileSystemEntry& entry) override;
    bool SetLength(FileSystemEntry& entry, uint64_t length) override;
    uint64_t GetLength(FileSystemEntry& entry) override;

    bool CanHandle(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void AttachEntry(FileSystemEntry& entry) override;
    void DetachEntry(FileSystemEntry& entry) override;
    const char* GetName() const override { return "Chain"; }
    bool GetParentDirectory(const char* path, std::string& parent) override;
    const char* GetLastPathComponent(const char* path) override;
    bool IsDirectory(FileSystemEntry& entry) override;
    bool ReservedQuery(FileSystemEntry& entry) override;
    bool IsSymLink(FileSystemEntry& entry) override;
    DateTime GetModificationDate(FileSystemEntry& entry) override;
    bool IsLocked(FileSystemEntry& entry) override;
    bool ReservedSetter(FileSystemEntry& entry, bool value) override;
    bool SetFileFlags(FileSystemEntry& entry, uint32_t mask, uint32_t flags) override;
    bool CreateAsFile(FileSystemEntry& entry) override;
    bool CreateAsDirectory(FileSystemEntry& entry) override;
    bool Delete(FileSystemEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileSystemEntry& entry) override;
    bool ResolveSymLink(FileSystemEntry& entry, FileSystemEntry& target) override;
    bool Lock(FileSystemEntry& entry, FileLockMode mode) override;
    bool Copy(FileSystemEntry& from, FileSystemEntry& to) override;
    bool Move(FileSystemEntry& from, FileSystemEntry& to) override;
    FileSystemReservedValue ReservedValueQuery(FileSystemEntry& entry) override;
    bool ReservedCheck(FileSystemEntry& entry, uint32_t flag) override;
    bool Enumerate(FileSystemEntry& entry, FileEntryInfoArray& list, bool recursive, void* userData,
                   uint32_t filterFlags) override;
    bool ReservedOperation(FileSystemEntry& entry) override;
    bool Exists(FileSystemEntry& entry) override;

private:
    // The member that has the entry (its Exists answers true), newest first.
    FileSystemHandler* FindOwner(FileSystemEntry& entry);
    // True at the first member, newest first, for which the call answers true.
    template <class Call> bool FirstTrue(Call call);

    std::vector<FileSystemHandler*> m_Handlers;
};

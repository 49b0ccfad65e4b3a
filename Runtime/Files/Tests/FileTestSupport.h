/*
 * Shared support for file tests: a temporary folder, a scope that runs the process-wide file
 * system, small stdio helpers and a scriptable handler. The folder and the scope do their work in
 * constructors and destructors, so a test holds them as members or locals. The stdio helpers
 * bypass the file system under test, which lets a test prepare or inspect files independently. The
 * stub records calls, takes its answers from fields that the test fills, and serves reads and
 * writes from one string and one position.
 */
#pragma once

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

// A fresh folder made with mkdtemp under a base folder, removed with all its
// contents when the object goes.
class TempFolder
{
public:
    // When mkdtemp fails the path stays empty, which ok() reports and the destructor takes as
    // nothing to remove.
    explicit TempFolder(const char* base = "/tmp")
    {
        std::string pattern = std::string(base) + "/kavel-files-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs a writable buffer with its own
        // terminator.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr)
            m_Path = buffer.data();
    }
    ~TempFolder()
    {
        // FTW_DEPTH visits the contents before their folder, which remove() needs because it can't
        // delete a folder that isn't empty. FTW_PHYS keeps the walk from following symbolic links,
        // so their targets outside the folder survive.
        if (!m_Path.empty())
            nftw(m_Path.c_str(), &RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool ok() const { return !m_Path.empty(); }
    const std::string& path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    static int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
    {
        remove(path);
        // Zero tells nftw to go on, so one entry that can't be removed doesn't stop the rest.
        return 0;
    }
    std::string m_Path;
};

// The process-wide file system for the length of a test, started after the
// memory manager as the runtime does.
class FileSystemScope
{
public:
    FileSystemScope()
    {
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize(0x100000);
        CreateFileSystem();
        // Starts each scope with an empty current directory and keeps the earlier one for the
        // destructor.
        m_PreviousDirectory = SetCurrentDirectory("");
    }
    ~FileSystemScope()
    {
        // The file system goes before the memory manager's thread cleanup, the reverse of the
        // constructor's order.
        DestroyFileSystem();
        SetCurrentDirectory(m_PreviousDirectory);
        GetMemoryManager().ThreadCleanup();
    }
    FileSystemScope(const FileSystemScope&) = delete;
    FileSystemScope& operator=(const FileSystemScope&) = delete;

private:
    std::string m_PreviousDirectory;
};

inline bool WriteTextFile(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts because buffered bytes may only reach the file here.
    return fclose(file) == 0 && ok;
}

// A file that can't be opened gives "<missing>", which keeps it apart from an empty file.
inline std::string ReadTextFile(const std::string& path)
{
    std::string text;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return "<missing>";
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, count);
    fclose(file);
    return text;
}

inline bool PathIsThere(const std::string& path)
{
    // access follows symbolic links, so a link whose target is gone counts as not there.
    return access(path.c_str(), F_OK) == 0;
}

// A handler whose answers a test sets, recording each call as "name.Slot
// path". It claims paths that begin with its prefix (none when empty).
// Per-file operations keep a byte string as the one open file's content.
class StubHandler : public FileSystemHandler
{
public:
    // Several stubs can be given one list, which then shows the order of calls between them. The
    // list belongs to the caller and has to outlive the stubs.
    StubHandler(std::string name, std::string prefix, std::vector<std::string>* calls = nullptr)
        : m_Name(std::move(name)), m_Prefix(std::move(prefix)), m_Calls(calls != nullptr ? calls : &m_OwnCalls)
    {
    }

    // The answer of a bool slot, by slot name; false when unset.
    std::map<std::string, bool> answers;
    std::set<std::string> existing;    // paths whose Exists is true
    std::set<std::string> directories; // paths whose IsDirectory is true
    std::vector<std::string> listing;  // what Enumerate appends
    std::string absolute;              // ToAbsolute's answer; the input when empty
    std::string content;               // the open file's bytes
    uint64_t length = 0;               // GetLength's answer
    uint64_t writeLimit = UINT64_MAX;  // Write stores at most this many bytes per call
    // Counts attempts, including those that Open refuses.
    int openCount = 0;
    // When set, decides every bool slot in place of the answers map.
    std::function<bool(const std::string& slot, const std::string& path)> decide;

    std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return *m_Calls;
    }
    void ClearCalls()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Calls->clear();
    }

    // Success makes this stub the entry's handler, accessor and open file, and rewinds the
    // position. A refusal leaves the entry untouched.
    bool Open(FileSystemEntry& entry, FilePermission, uint32_t) override
    {
        ++openCount;
        if (!Answer("Open", entry.path))
            return false;
        entry.handler = this;
        entry.accessor = this;
        entry.file = this;
        m_Position = 0;
        return true;
    }
    // Moves the shared position and is recorded as "Read", so the call list doesn't tell the two
    // apart.
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& count) override
    {
        m_Position = position;
        return Read(entry, size, buffer, count);
    }
    // A read near the end is short but still succeeds: with 10 bytes of content, position 8 and
    // size 4, count is 2. At the end itself count is 0 and the answer is still true.
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& count) override
    {
        count = 0;
        if (!Answer("Read", entry.path))
            return false;
        if (m_Position < content.size())
            count = std::min<uint64_t>(size, content.size() - m_Position);
        std::memcpy(buffer, content.data() + m_Position, count);
        m_Position += count;
        return true;
    }
    bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t& count) override
    {
        m_Position = position;
        return Write(entry, size, data, count);
    }
    // Appends to content whatever the position. With a writeLimit of 3, a 5-byte write stores 3
    // bytes, sets count to 3 and returns true, which lets a test provoke partial writes. The
    // record carries the requested size, as in "name.Write path 5".
    bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t& count) override
    {
        count = std::min(size, writeLimit);
        Record("Write", entry.path + (" " + std::to_string(size)));
        if (!(decide ? decide("Write", entry.path) : answers["Write"]))
            return false;
        content.append(static_cast<const char*>(data), count);
        return true;
    }
    bool Close(FileSystemEntry& entry) override
    {
        // The entry loses its file even when the answer is false.
        entry.file = nullptr;
        return Answer("Close", entry.path);
    }
    bool Seek(FileSystemEntry& entry, int64_t, FileOrigin) override { return Answer("Seek", entry.path); }
    uint64_t GetPosition(FileSystemEntry& entry) override
    {
        Record("GetPosition", entry.path);
        return m_Position;
    }
    bool SetLength(FileSystemEntry& entry, uint64_t) override { return Answer("SetLength", entry.path); }
    uint64_t GetLength(FileSystemEntry& entry) override
    {
        Record("GetLength", entry.path);
        return length;
    }

    // Not recorded, so handler lookups leave no trace in the call list.
    bool CanHandle(const char* path) override
    {
        return !m_Prefix.empty() && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
    }
    std::string ToAbsolute(const char* path) override
    {
        Record("ToAbsolute", path);
        return absolute.empty() ? std::string(path) : absolute;
    }
    bool IsAbsolute(const char* path) override { return Answer("IsAbsolute", path); }
    void AttachEntry(FileSystemEntry& entry) override
    {
        entry.handler = this;
        entry.accessor = this;
    }
    const char* GetName() const override { return m_Name.c_str(); }
    bool GetParentDirectory(const char* path, std::string&) override { return Answer("GetParentDirectory", path); }
    // Answers from the directories set alone; neither decide nor the answers map has a say here or
    // in Exists.
    bool IsDirectory(FileSystemEntry& entry) override
    {
        Record("IsDirectory", entry.path);
        return directories.count(entry.path) != 0;
    }
    bool IsLocked(FileSystemEntry& entry) override { return Answer("IsLocked", entry.path); }
    bool SetFileFlags(FileSystemEntry& entry, uint32_t, uint32_t) override
    {
        return Answer("SetFileFlags", entry.path);
    }
    bool CreateAsFile(FileSystemEntry& entry) override { return Answer("CreateAsFile", entry.path); }
    bool CreateAsDirectory(FileSystemEntry& entry) override { return Answer("CreateAsDirectory", entry.path); }
    bool Delete(FileSystemEntry& entry, bool) override
    {
        const bool deleted = Answer("Delete", entry.path);
        // Keeps Exists in step: a path that was deleted successfully no longer exists.
        if (deleted)
            existing.erase(entry.path);
        return deleted;
    }
    bool ResolveSymLink(FileSystemEntry& entry, FileSystemEntry&) override
    {
        return Answer("ResolveSymLink", entry.path);
    }
    bool Lock(FileSystemEntry& entry, FileLockMode) override { return Answer("Lock", entry.path); }
    bool Copy(FileSystemEntry& from, FileSystemEntry&) override { return Answer("Copy", from.path); }
    bool Move(FileSystemEntry& from, FileSystemEntry& to) override
    {
        const bool moved = Answer("Move", from.path);
        // The target starts to exist only if the source was listed as existing.
        if (moved && existing.erase(from.path) != 0)
            existing.insert(to.path);
        return moved;
    }
    bool ReservedCheck(FileSystemEntry& entry, uint32_t) override { return Answer("ReservedCheck", entry.path); }
    bool Enumerate(FileSystemEntry& entry, FileEntryInfoArray& list, bool, void*, uint32_t) override
    {
        // The items are appended before the answer is looked up, so a refused call still fills the
        // list.
        for (const std::string& item : listing)
            AppendFileEntryInfo(list, item.c_str());
        return Answer("Enumerate", entry.path);
    }
    bool Exists(FileSystemEntry& entry) override
    {
        Record("Exists", entry.path);
        return existing.count(entry.path) != 0;
    }

private:
    void Record(const char* slot, const std::string& path)
    {
        // Calls can come from other threads, such as those of asynchronous reads, while the test
        // copies the list.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Calls->push_back(m_Name + "." + slot + " " + path);
    }
    bool Answer(const char* slot, const std::string& path)
    {
        Record(slot, path);
        // A set decide function takes precedence over the map. Otherwise operator[] yields false
        // for an unset slot and adds that entry to the map.
        return decide ? decide(slot, path) : answers[slot];
    }

    std::string m_Name;
    std::string m_Prefix;
    std::vector<std::string> m_OwnCalls;
    std::vector<std::string>* m_Calls;
    mutable std::mutex m_Mutex;
    // One position for the whole stub: entries opened at the same time share it, and each
    // successful Open resets it.
    uint64_t m_Position = 0;
};

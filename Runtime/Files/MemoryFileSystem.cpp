/*
 * Keeps files and folders in one sorted map from a normalized key to a node, where a node without
 * data is a folder. Open builds a MemoryFile over the node's data and stores it in the entry;
 * reads, writes and seeks then go straight to that object without the mutex, until Close deletes
 * it. Operations that work by path turn it into a key with GetKey and look it up in the map under
 * the mutex. The root lives under the empty key from construction on, and Delete and Move refuse
 * to remove it.
 */
#include "Runtime/Files/MemoryFileSystem.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/MemoryFileData.h"

#include <cstring>
#include <string_view>

namespace
{
// The cast is unchecked, so entry.file must be null or a file that Open stored here. Null means
// the entry is not open, and the callers answer that with false, 0 or a lookup by path.
MemoryFile* FileOf(const FileSystemEntry& entry)
{
    return static_cast<MemoryFile*>(entry.file);
}

// The caller stores the result in a node, which from then on owns that reference until
// ReleaseNodeData or a move takes it away.
MemoryFileData* NewFileData()
{
    return KavelNew<MultiBlocksMemoryFileData>(kMemFile, kMemFile, kMemoryFileBlockSize);
}

// A text shorter than the prefix compares as different, so no length check is needed. An empty
// prefix matches every text, which Enumerate uses to list from the root.
bool StartsWithText(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}
} // namespace

MemoryFileSystem::MemoryFileSystem(const char* prefix) : m_Prefix(prefix != nullptr ? prefix : "")
{
    // ToAbsolute and Enumerate put the separator back themselves, so "mem:/data/" is kept as
    // "mem:/data".
    if (!m_Prefix.empty() && m_Prefix.back() == '/')
        m_Prefix.pop_back();
    // The root folder must exist before any call: listing the top level needs its node, and
    // IsEmpty counts it.
    m_Nodes.emplace(std::string(), MemoryFileNode());
}

MemoryFileSystem::~MemoryFileSystem()
{
    // Nodes hold a plain pointer and have no destructor, so the map's references must be given
    // back by hand.
    for (auto& item : m_Nodes)
        ReleaseNodeData(item.second);
}

// With the prefix "mem:/data", the path "x/mem:/data//Dir/A.txt/" has the prefix at 2, leaves
// "//Dir/A.txt/" and becomes "dir/a.txt". A path without the prefix is taken whole, as relative to
// the root, and a null path gives the root's key. Only m_Prefix is read, which stays fixed after
// construction, so no lock is needed.
std::string MemoryFileSystem::GetKey(const char* path) const
{
    if (path == nullptr)
        return std::string();
    const std::string_view text(path);
    std::string_view rest = text;
    const size_t found = text.find(m_Prefix);
    if (found != std::string_view::npos)
        rest = text.substr(found + m_Prefix.size());
    while (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    return ToLower(std::string(rest));
}

// Call with m_Mutex held. The pointer stays good when other nodes are added, because std::map does
// not move its elements, but not after its own node is erased.
MemoryFileNode* MemoryFileSystem::FindNode(const std::string& key)
{
    auto it = m_Nodes.find(key);
    return it != m_Nodes.end() ? &it->second : nullptr;
}

// Clearing the pointer makes the node look like a folder, so a caller must erase it or give it new
// data before the mutex is released.
void MemoryFileSystem::ReleaseNodeData(MemoryFileNode& node)
{
    if (node.data != nullptr)
    {
        node.data->ReleaseWithLabel(kMemFile);
        node.data = nullptr;
    }
}

// The node is looked up, created and marked under the mutex, so two threads cannot both become the
// writer of one file. The entry receives its handler and file only after everything has succeeded.
bool MemoryFileSystem::Open(FileSystemEntry& entry, FilePermission permission, uint32_t)
{
    MemoryFile* file = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        const std::string key = GetKey(entry.path);
        if (permission == kFilePermissionRead)
        {
            MemoryFileNode* node = FindNode(key);
            // A reader is turned away while the file is marked as open for writing; folders are
            // exempt from that test.
            if (node != nullptr && !(!node->IsFolder() && node->openState == MemoryFileNode::kOpenForWriting))
            {
                node->openState = MemoryFileNode::kOpenForReading;
                // A folder has no data: it opens as an empty file of its own.
                file = KavelNew<MemoryFile>(kMemFile, kMemFile, node->data, kFilePermissionRead);
            }
        }
        else if (permission >= kFilePermissionWrite && permission <= kFilePermissionAppend)
        {
            if (entry.pathTooLong)
            {
                entry.state = kFileSystemErrorFailure;
                return false;
            }
            MemoryFileNode* node = FindNode(key);
            // A missing file is created by any of the writing permissions. Its parent folder is
            // not looked for, so "a/b" can exist without a node "a".
            if (node == nullptr)
            {
                node = &m_Nodes[key];
                node->data = NewFileData();
            }
            // Only another writer blocks a writer: a file in the state kOpenForReading passes and
            // its state changes to writing.
            if (!node->IsFolder() && node->openState != MemoryFileNode::kOpenForWriting)
            {
                node->openState = MemoryFileNode::kOpenForWriting;
                file = KavelNew<MemoryFile>(kMemFile, kMemFile, node->data, permission);
                // Plain writing empties the file and appending starts at its end; any other
                // permission in the range keeps the content and the starting position.
                const bool positioned =
                    permission == kFilePermissionWrite
                        ? file->SetLength(0)
                        : (permission == kFilePermissionAppend ? file->Seek(0, kFileOriginEnd) : true);
                // Closing here makes the IsOpen test below delete the file and report the failure
                // through entry.state.
                if (!positioned)
                    file->Close();
            }
        }
    }
    if (file == nullptr)
        return false;
    if (!file->IsOpen())
    {
        KavelDelete(file, kMemFile);
        entry.state = kFileSystemErrorFailure;
        return false;
    }
    entry.handler = this;
    entry.accessor = this;
    entry.file = file;
    return true;
}

// This and the other calls on an open file forward to the MemoryFile without taking m_Mutex, so
// callers that share data between threads must order their accesses themselves.
bool MemoryFileSystem::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer,
                              uint64_t& bytesRead)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool MemoryFileSystem::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool MemoryFileSystem::WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data,
                               uint64_t& bytesWritten)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr && file->WriteAt(position, size, data, bytesWritten);
}

bool MemoryFileSystem::Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr && file->Write(size, data, bytesWritten);
}

// The file is deleted before the reference count is read, so that its own reference is gone by
// then. With two readers the first close still sees 2, the node's and the other reader's, and
// leaves the state alone; the second sees 1 and sets kNotOpen. A folder has no shared data to
// count, so any close resets it. The node may have been deleted or moved meanwhile, and closing
// still succeeds.
bool MemoryFileSystem::Close(FileSystemEntry& entry)
{
    MemoryFile* file = FileOf(entry);
    if (file == nullptr)
        return false;
    KavelDelete(file, kMemFile);
    entry.file = nullptr;
    entry.state = kFileSystemErrorNone;
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(GetKey(entry.path));
    if (node != nullptr && (node->IsFolder() || node->data->GetRefCount() == 1))
        node->openState = MemoryFileNode::kNotOpen;
    return true;
}

bool MemoryFileSystem::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t MemoryFileSystem::GetPosition(FileSystemEntry& entry)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr ? file->GetPosition() : 0;
}

bool MemoryFileSystem::SetLength(FileSystemEntry& entry, uint64_t length)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr && file->SetLength(length);
}

// An open entry asks its file; otherwise the size comes from the node. A folder and an unknown
// path both give 0.
uint64_t MemoryFileSystem::GetLength(FileSystemEntry& entry)
{
    if (MemoryFile* file = FileOf(entry))
        return file->GetLength();
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(GetKey(entry.path));
    return node != nullptr && node->data != nullptr ? node->data->GetSize() : 0;
}

// The prefix may stand anywhere in the path, matching the search in GetKey, but its case must
// agree. An empty prefix accepts every path that is not null.
bool MemoryFileSystem::CanHandle(const char* path)
{
    return path != nullptr && std::strstr(path, m_Prefix.c_str()) != nullptr;
}

std::string MemoryFileSystem::ToAbsolute(const char* path)
{
    return JoinPath(m_Prefix, path != nullptr ? path : "");
}

// Unlike CanHandle, this wants the prefix at the very start. Enumerate uses the answer to choose
// the form of the paths it returns.
bool MemoryFileSystem::IsAbsolute(const char* path)
{
    return path != nullptr && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

// Sets the same two links as Open but leaves entry.file alone, so an attached entry is not thereby
// open.
void MemoryFileSystem::AttachEntry(FileSystemEntry& entry)
{
    entry.handler = this;
    entry.accessor = this;
}

void MemoryFileSystem::DetachEntry(FileSystemEntry&) {}

// The parent is written even when the result is false; the result only tells whether a node exists
// for it.
bool MemoryFileSystem::GetParentDirectory(const char* path, std::string& parent)
{
    parent = RemoveLastPathComponent(path != nullptr ? path : "");
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(GetKey(parent.c_str())) != nullptr;
}

const char* MemoryFileSystem::GetLastPathComponent(const char* path)
{
    return GetLastPathComponentOf(path);
}

bool MemoryFileSystem::IsDirectory(FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(GetKey(entry.path));
    return node != nullptr && node->IsFolder();
}

bool MemoryFileSystem::ReservedQuery(FileSystemEntry&)
{
    return false;
}

bool MemoryFileSystem::IsSymLink(FileSystemEntry&)
{
    return false;
}

DateTime MemoryFileSystem::GetModificationDate(FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(GetKey(entry.path));
    return node != nullptr ? node->modificationDate : DateTime();
}

// Only writing counts as a lock: a file with nothing but readers reports false, and so does a
// folder.
bool MemoryFileSystem::IsLocked(FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(GetKey(entry.path));
    return node != nullptr && !node->IsFolder() && node->openState == MemoryFileNode::kOpenForWriting;
}

bool MemoryFileSystem::ReservedSetter(FileSystemEntry&, bool)
{
    return false;
}

bool MemoryFileSystem::SetFileFlags(FileSystemEntry&, uint32_t, uint32_t)
{
    return false;
}

// Any existing node with this key, file or folder, makes the call fail, so names that differ only
// in case collide.
bool MemoryFileSystem::CreateAsFile(FileSystemEntry& entry)
{
    if (entry.pathTooLong)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    const std::string key = GetKey(entry.path);
    if (FindNode(key) != nullptr)
        return false;
    m_Nodes[key].data = NewFileData();
    return true;
}

bool MemoryFileSystem::CreateAsDirectory(FileSystemEntry& entry)
{
    if (entry.pathTooLong)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    const std::string key = GetKey(entry.path);
    if (FindNode(key) != nullptr)
        return false;
    // A default node has no data, and that alone makes it a folder.
    m_Nodes.emplace(key, MemoryFileNode());
    return true;
}

// The open state is not consulted: an open file can be deleted, and its handle goes on with its
// own reference to the data.
bool MemoryFileSystem::Delete(FileSystemEntry& entry, bool recursive)
{
    if (entry.pathTooLong)
        return false;
    const std::string key = GetKey(entry.path);
    // An empty key is the root, which has to stay.
    if (key.empty())
        return false;
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;
    if (!it->second.IsFolder())
    {
        ReleaseNodeData(it->second);
        m_Nodes.erase(it);
        return true;
    }
    // The descendants' keys sort together, right from the folder key and '/'.
    const std::string below = key + "/";
    // For the folder "a" the search starts at "a/". Among the keys "a", "a-b", "a/x", "a/y/z" and
    // "ab" it covers "a/x" and "a/y/z": '-' sorts before '/', and "ab" ends the run.
    auto first = m_Nodes.lower_bound(below);
    auto last = first;
    while (last != m_Nodes.end() && StartsWithText(last->first, below))
        ++last;
    // Refused before anything is released, so a failed call leaves the folder complete.
    if (first != last && !recursive)
        return false;
    for (auto child = first; child != last; ++child)
        ReleaseNodeData(child->second);
    m_Nodes.erase(first, last);
    m_Nodes.erase(key);
    return true;
}

bool MemoryFileSystem::DeleteRecursive(FileSystemEntry&)
{
    return false;
}

bool MemoryFileSystem::ResolveSymLink(FileSystemEntry&, FileSystemEntry&)
{
    return false;
}

bool MemoryFileSystem::Lock(FileSystemEntry&, FileLockMode)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Copy(FileSystemEntry&, FileSystemEntry&)
{
    return false;
}

// Moves one file by handing its data pointer to another node, so nothing is copied and the
// reference count stays the same. Folders are refused.
bool MemoryFileSystem::Move(FileSystemEntry& from, FileSystemEntry& to)
{
    if (from.pathTooLong || to.pathTooLong)
        return false;
    const std::string fromKey = GetKey(from.path);
    const std::string toKey = GetKey(to.path);
    // Equal keys mean one node. Going on would release the very data that is to be moved; renaming
    // "A.txt" to "a.txt" therefore fails too.
    if (fromKey.empty() || fromKey == toKey)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    auto source = m_Nodes.find(fromKey);
    if (source == m_Nodes.end() || source->second.IsFolder())
        return false;
    if (MemoryFileNode* target = FindNode(toKey))
    {
        if (target->IsFolder() || target->openState == MemoryFileNode::kOpenForWriting)
            return false;
        // Open readers of the old file keep their own reference to its data.
        ReleaseNodeData(*target);
        target->data = source->second.data;
    }
    else
    {
        // Inserting into a std::map leaves the source iterator valid, so it can still be read and
        // erased afterwards.
        MemoryFileNode& created = m_Nodes[toKey];
        created.data = source->second.data;
        created.modificationDate = source->second.modificationDate;
    }
    // The reference now belongs to the target node, so the source must let go of it without
    // releasing it.
    source->second.data = nullptr;
    m_Nodes.erase(source);
    return true;
}

FileSystemReservedValue MemoryFileSystem::ReservedValueQuery(FileSystemEntry&)
{
    return FileSystemReservedValue();
}

bool MemoryFileSystem::ReservedCheck(FileSystemEntry&, uint32_t)
{
    return false;
}

// Walks the sorted keys below the folder while holding the mutex. A path that names a file
// succeeds and adds nothing, since no key starts with the file's key and '/'.
bool MemoryFileSystem::Enumerate(FileSystemEntry& entry, FileEntryInfoArray& list, bool recursive, void*,
                                 uint32_t filterFlags)
{
    const bool absolute = IsAbsolute(entry.path);
    std::string key = GetKey(entry.path);
    // GetKey takes off a single trailing '/', so "a//" arrives here as "a/" and needs one more
    // removed to match the node "a".
    if (!key.empty() && key.back() == '/')
        key.pop_back();

    Mutex::AutoLock lock(m_Mutex);
    if (FindNode(key) == nullptr)
        return false;
    // The root has no "/" in front of its children, so an empty text is used there and the walk
    // covers the whole map.
    const std::string below = key.empty() ? std::string() : key + "/";
    for (auto it = m_Nodes.lower_bound(below); it != m_Nodes.end() && StartsWithText(it->first, below); ++it)
    {
        const std::string& itemKey = it->first;
        if (itemKey.empty())
            continue; // the root
        // The search starts behind the folder's part: below "a/", the key "a/x" has no further '/'
        // and is listed, while "a/y/z" lies deeper and is skipped.
        if (!recursive && itemKey.find('/', below.size()) != std::string::npos)
            continue;
        const bool isDirectory = it->second.IsFolder();
        if (IsFilteredOut(GetLastPathComponentOf(itemKey.c_str()), isDirectory, false, filterFlags))
            continue;
        // Paths are built from the keys, so they come back in lower case whatever the spelling at
        // creation.
        const std::string itemPath = absolute ? m_Prefix + "/" + itemKey : itemKey;
        FileEntryInfo& record = AppendFileEntryInfo(list, itemPath.c_str());
        record.modificationDate = it->second.modificationDate;
        record.isDirectory = isDirectory;
    }
    return true;
}

bool MemoryFileSystem::ReservedOperation(FileSystemEntry&)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Exists(FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(GetKey(entry.path)) != nullptr;
}

bool MemoryFileSystem::IsEmpty()
{
    Mutex::AutoLock lock(m_Mutex);
    // The root node is always there, so a size of 1 means no other file or folder.
    return m_Nodes.size() == 1;
}

MemoryFileNode::OpenState MemoryFileSystem::GetOpenState(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(GetKey(path));
    return node != nullptr ? node->openState : MemoryFileNode::kNotOpen;
}

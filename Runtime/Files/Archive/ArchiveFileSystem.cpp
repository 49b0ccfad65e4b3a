/*
 * Presents the nodes of archives as a read-only file system. Adding an archive fills m_Nodes,
 * which maps mount prefix plus node path to a reader and its node; m_Mutex guards that map and the
 * archive list. Open looks a path up there and hangs an ArchiveReadFile on the entry, and later
 * reads, seeks and Close use that object without taking this lock. Every open file holds its own
 * reference to the reader, so removing an archive does not pull the reader from under it.
 */
#include "Runtime/Files/Archive/ArchiveFileSystem.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"

#include <algorithm>
#include <cstring>

// Takes a reference and opens the reader's file, both given back by Close. m_FileOpen remembers
// whether the open worked, so that CloseFile is called only to match a successful OpenFile.
ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node) : m_Reader(reader), m_Node(node)
{
    m_Reader->AddRef();
    m_FileOpen = m_Reader->OpenFile();
}

ArchiveReadFile::~ArchiveReadFile()
{
    Close();
}

// The nulled m_Reader makes a repeated call harmless, such as the destructor's after an explicit
// Close. The file is closed before the reference is dropped, since that drop may destroy the
// reader.
bool ArchiveReadFile::Close()
{
    if (m_Reader == nullptr)
        return true;
    if (m_FileOpen)
        m_Reader->CloseFile();
    m_FileOpen = false;
    m_Reader->ReleaseWithLabel(kMemFile);
    m_Reader = nullptr;
    return true;
}

bool ArchiveReadFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    // A position exactly at the end is accepted and reads 0 bytes with success; one beyond it
    // fails.
    if (m_Reader == nullptr || position > m_Node->size)
        return false;
    // Clamped to the node, so a read never runs into the neighbouring data: with size 100, asking
    // for 50 bytes at 90 gets 10.
    const uint64_t want = std::min(size, m_Node->size - position);
    if (want == 0)
        return true;
    // A node that claims to reach past 2^64 reads nothing rather than wrapping.
    if (m_Node->offset > UINT64_MAX - position)
        return false;
    const bool ok = m_Reader->Read(m_Node->offset + position, want, buffer, bytesRead);
    // Positional reads move the cursor too; Read relies on this to advance.
    if (ok)
        m_Position = position + bytesRead;
    return ok;
}

bool ArchiveReadFile::Read(uint64_t size, void* buffer, uint64_t& bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool ArchiveReadFile::WriteAt(uint64_t, uint64_t, const void*, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    return false;
}

bool ArchiveReadFile::Write(uint64_t, const void*, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    return false;
}

// Accepts targets from 0 to size - 1. kFileOriginEnd counts the offset backwards: with size 100,
// an offset of 10 lands on 90. From position 10, an offset of -20 wraps to a huge value and is
// refused, leaving the position unchanged.
bool ArchiveReadFile::Seek(int64_t offset, FileOrigin origin)
{
    uint64_t target;
    switch (origin)
    {
    case kFileOriginBegin:
        target = uint64_t(offset);
        break;
    case kFileOriginCurrent:
        target = m_Position + uint64_t(offset);
        break;
    case kFileOriginEnd:
        target = m_Node->size - uint64_t(offset);
        break;
    default:
        return false;
    }
    // Unsigned, so a target before the start is refused as well.
    if (target >= m_Node->size)
        return false;
    m_Position = target;
    return true;
}

uint64_t ArchiveReadFile::GetLength()
{
    return m_Node->size;
}

// One trailing slash is dropped because KeyOf skips the separator itself and Enumerate puts it
// back.
ArchiveFileSystem::ArchiveFileSystem(const char* mountPoint) : m_MountPoint(mountPoint != nullptr ? mountPoint : "")
{
    if (!m_MountPoint.empty() && m_MountPoint.back() == '/')
        m_MountPoint.pop_back();
}

// Gives back the references taken by MountArchive. Readers passed to AddArchive are not released
// here.
ArchiveFileSystem::~ArchiveFileSystem()
{
    for (auto& owned : m_OwnedArchives)
        owned.second->ReleaseWithLabel(kMemFile);
}

// The reader is initialized before the lock is taken, so lookups don't wait for it. On success
// m_OwnedArchives keeps the creation reference; a path that is already mounted adds no nodes, and
// the new reader is released.
bool ArchiveFileSystem::MountArchive(const char* archivePath, const char* prefix)
{
    ArchiveStorageReader* reader = KavelNew<ArchiveStorageReader>(kMemFile);
    if (reader->Initialize(archivePath, 0) != kArchiveOpenSucceeded)
    {
        reader->ReleaseWithLabel(kMemFile);
        return false;
    }
    reader->SetMountPrefix(prefix != nullptr ? prefix : "");
    bool added;
    {
        Mutex::AutoLock lock(m_Mutex);
        added = m_OwnedArchives.emplace(archivePath, reader).second;
        if (added)
            AddNodes(reader);
    }
    reader->CloseFile();
    if (!added)
        reader->ReleaseWithLabel(kMemFile);
    return added;
}

// Takes no reference: the caller must keep the reader alive until it has been removed.
bool ArchiveFileSystem::AddArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    AddNodes(reader);
    return true;
}

// Needs m_Mutex held. When two archives supply the same key, the one added later wins. The map
// stores pointers into the reader's node list, so that list must not change while the archive is
// registered.
void ArchiveFileSystem::AddNodes(ArchiveStorageReader* reader)
{
    m_Archives.push_back(reader);
    for (const ArchiveNode& node : reader->GetNodes())
        m_Nodes[reader->GetMountPrefix() + node.path] = NodeRef{reader, &node};
}

// A reader that isn't registered counts as success. The keys are rebuilt from the mount prefix,
// which therefore must be the same as when the archive was added. No reference is dropped here.
bool ArchiveFileSystem::RemoveArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    auto it = std::find(m_Archives.begin(), m_Archives.end(), reader);
    if (it == m_Archives.end())
        return true;
    for (const ArchiveNode& node : reader->GetNodes())
        m_Nodes.erase(reader->GetMountPrefix() + node.path);
    m_Archives.erase(it);
    return true;
}

bool ArchiveFileSystem::HasArchives()
{
    Mutex::AutoLock lock(m_Mutex);
    return !m_Archives.empty();
}

// Reduces a path to its key in m_Nodes: the mount point, if it leads the path, goes first, then
// one slash. With mount point "m:", both "m:/a/b" and "a/b" become "a/b". Null becomes the empty
// key.
std::string ArchiveFileSystem::KeyOf(const char* path, bool* hadMountPoint) const
{
    const char* p = path != nullptr ? path : "";
    const bool mounted = std::strncmp(p, m_MountPoint.c_str(), m_MountPoint.size()) == 0;
    if (mounted)
        p += m_MountPoint.size();
    if (*p == '/')
        ++p;
    if (hadMountPoint != nullptr)
        *hadMountPoint = mounted;
    return p;
}

// Needs m_Mutex held, and for as long as the result is used, since removing an archive erases the
// entry it points to.
const ArchiveFileSystem::NodeRef* ArchiveFileSystem::Find(const char* path) const
{
    auto it = m_Nodes.find(KeyOf(path));
    return it == m_Nodes.end() ? nullptr : &it->second;
}

ArchiveReadFile* ArchiveFileSystem::FileOf(FileSystemEntry& entry)
{
    return static_cast<ArchiveReadFile*>(entry.file);
}

bool ArchiveFileSystem::Open(FileSystemEntry& entry, FilePermission permission, uint32_t)
{
    if (permission != kFilePermissionRead)
        return false;
    ArchiveReadFile* file = nullptr;
    {
        // The file is built under the lock so that its constructor takes the reader reference
        // before another thread can remove the archive.
        Mutex::AutoLock lock(m_Mutex);
        const NodeRef* ref = Find(entry.path);
        if (ref == nullptr)
            return false;
        file = KavelNew<ArchiveReadFile>(kMemFile, ref->reader, ref->node);
    }
    if (!file->IsOpen())
    {
        // The entry never sees a file whose archive could not be opened; deleting it drops the
        // reader reference.
        KavelDelete(file, kMemFile);
        entry.state = kFileSystemErrorFailure;
        return false;
    }
    entry.handler = this;
    entry.accessor = this;
    entry.file = file;
    return true;
}

bool ArchiveFileSystem::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer,
                               uint64_t& bytesRead)
{
    bytesRead = 0;
    ArchiveReadFile* file = FileOf(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool ArchiveFileSystem::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    ArchiveReadFile* file = FileOf(entry);
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool ArchiveFileSystem::WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    return false;
}

bool ArchiveFileSystem::Write(FileSystemEntry&, uint64_t, const void*, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    return false;
}

bool ArchiveFileSystem::Close(FileSystemEntry& entry)
{
    ArchiveReadFile* file = FileOf(entry);
    if (file == nullptr)
        return false;
    // The ArchiveReadFile destructor closes the archive file and drops the reader reference.
    KavelDelete(file, kMemFile);
    entry.file = nullptr;
    entry.state = kFileSystemErrorNone;
    return true;
}

bool ArchiveFileSystem::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    ArchiveReadFile* file = FileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t ArchiveFileSystem::GetPosition(FileSystemEntry& entry)
{
    ArchiveReadFile* file = FileOf(entry);
    return file != nullptr ? file->GetPosition() : 0;
}

bool ArchiveFileSystem::SetLength(FileSystemEntry&, uint64_t)
{
    return false;
}

uint64_t ArchiveFileSystem::GetLength(FileSystemEntry& entry)
{
    // An open file knows its length without a lookup; otherwise the path is searched, and an
    // unknown one gives 0.
    if (ArchiveReadFile* file = FileOf(entry))
        return file->GetLength();
    Mutex::AutoLock lock(m_Mutex);
    const NodeRef* ref = Find(entry.path);
    return ref != nullptr ? ref->node->size : 0;
}

bool ArchiveFileSystem::CanHandle(const char* path)
{
    return path != nullptr && std::strstr(path, m_MountPoint.c_str()) != nullptr;
}

std::string ArchiveFileSystem::ToAbsolute(const char* path)
{
    return JoinPath(m_MountPoint, path != nullptr ? path : "");
}

bool ArchiveFileSystem::IsAbsolute(const char* path)
{
    return path != nullptr && std::strncmp(path, m_MountPoint.c_str(), m_MountPoint.size()) == 0;
}

void ArchiveFileSystem::AttachEntry(FileSystemEntry& entry)
{
    entry.handler = this;
    entry.accessor = this;
}

void ArchiveFileSystem::DetachEntry(FileSystemEntry&) {}

// The parent is written even when the result is false, which means that no archive has a node for
// it.
bool ArchiveFileSystem::GetParentDirectory(const char* path, std::string& parent)
{
    parent = RemoveLastPathComponent(path != nullptr ? path : "");
    Mutex::AutoLock lock(m_Mutex);
    return Find(parent.c_str()) != nullptr;
}

bool ArchiveFileSystem::IsDirectory(FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const NodeRef* ref = Find(entry.path);
    return ref != nullptr && (ref->node->flags & kArchiveNodeDirectory) != 0;
}

bool ArchiveFileSystem::Exists(FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return Find(entry.path) != nullptr;
}

// Lists what lies below a directory, or everything from the first node for the root, whose key is
// empty. The scan depends on m_Nodes being sorted, and holds the lock throughout because it walks
// the map itself.
bool ArchiveFileSystem::Enumerate(FileSystemEntry& entry, FileEntryInfoArray& list, bool recursive, void*,
                                  uint32_t filterFlags)
{
    bool hadMountPoint = false;
    std::string key = KeyOf(entry.path, &hadMountPoint);
    // Directory nodes are looked up without a trailing slash, so "a/" finds "a".
    if (!key.empty() && key.back() == '/')
        key.pop_back();
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_Nodes.begin();
    size_t prefixLength = 0;
    if (!key.empty())
    {
        it = m_Nodes.find(key);
        if (it == m_Nodes.end())
            return false;
        // Steps over the directory's own node.
        ++it;
        prefixLength = key.size() + 1;
    }
    for (; it != m_Nodes.end() && it->first.compare(0, key.size(), key) == 0; ++it)
    {
        const std::string& name = it->first;
        // A further slash after the prefix means a deeper level. For key "a" the search starts at
        // index 2: "a/b" is listed, "a/b/c" only when recursive.
        if (!recursive && name.find('/', prefixLength) != std::string::npos)
            continue;
        const bool isDirectory = (it->second.node->flags & kArchiveNodeDirectory) != 0;
        // Results are spelled like the request: the mount point is put back only if the caller
        // used it.
        const std::string path = hadMountPoint ? m_MountPoint + "/" + name : name;
        if (IsFilteredOut(GetLastPathComponentOf(path.c_str()), isDirectory, false, filterFlags))
            continue;
        FileEntryInfo& info = AppendFileEntryInfo(list, path.c_str());
        info.isDirectory = isDirectory;
    }
    return true;
}

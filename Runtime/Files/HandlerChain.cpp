/*
 * Answers file-system calls by passing them on to the member handlers, walking m_Handlers from the
 * back so that a later push hides an earlier one. Actions and several yes/no questions go through
 * FirstTrue and end at the first member that succeeds. Questions about an existing file first find
 * its owner through FindOwner, and that member's answer is final even when it is false. Calls that
 * return text, a pointer or a value have loops of their own, because "no answer" looks different
 * for each type.
 */
#include "Runtime/Files/HandlerChain.h"

#include <cstring>

// Stops at the first success, so older members are not called after it; an empty chain gives
// false. The members asked in turn share the same arguments, so what a failing one writes into an
// entry is seen by the next.
template <class Call> bool HandlerChain::FirstTrue(Call call)
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        if (call(*it))
            return true;
    }
    return false;
}

// Separates "no" from "not mine". If a newer member has a plain file and an older one a folder at
// the same path, IsDirectory must answer false; FirstTrue would go on to the folder and answer
// true.
FileSystemHandler* HandlerChain::FindOwner(FileSystemEntry& entry)
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        if ((*it)->Exists(entry))
            return *it;
    }
    return nullptr;
}

// The chain does not attach itself here: the member that succeeds sets the entry's accessor, as
// LocalFileSystemPosix::Open does, and later reads go straight to it.
bool HandlerChain::Open(FileSystemEntry& entry, FilePermission permission, uint32_t behaviour)
{
    return FirstTrue([&](FileSystemHandler* member) { return member->Open(entry, permission, behaviour); });
}

bool HandlerChain::ReadAt(FileSystemEntry&, uint64_t, uint64_t, void*, uint64_t&)
{
    return false;
}

bool HandlerChain::Read(FileSystemEntry&, uint64_t, void*, uint64_t&)
{
    return false;
}

bool HandlerChain::WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t&)
{
    return false;
}

bool HandlerChain::Write(FileSystemEntry&, uint64_t, const void*, uint64_t&)
{
    return false;
}

// The chain holds no stream of its own, so there is nothing that could fail to close.
bool HandlerChain::Close(FileSystemEntry&)
{
    return true;
}

bool HandlerChain::Seek(FileSystemEntry&, int64_t, FileOrigin)
{
    return false;
}

uint64_t HandlerChain::GetPosition(FileSystemEntry&)
{
    return 0;
}

bool HandlerChain::SetLength(FileSystemEntry&, uint64_t)
{
    return false;
}

// Gives 0 both for an empty file and for one that no member has.
uint64_t HandlerChain::GetLength(FileSystemEntry& entry)
{
    FileSystemHandler* owner = FindOwner(entry);
    return owner != nullptr ? owner->GetLength(entry) : 0;
}

bool HandlerChain::CanHandle(const char* path)
{
    return FirstTrue([&](FileSystemHandler* member) { return member->CanHandle(path); });
}

// A member signals "no answer" by returning the text unchanged. For "a.txt", a newer member
// returning "a.txt" is passed over and an older one returning "/data/a.txt" decides. The path must
// not be null, since strcmp and the final copy read it.
std::string HandlerChain::ToAbsolute(const char* path)
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        std::string result = (*it)->ToAbsolute(path);
        if (std::strcmp(result.c_str(), path) != 0)
            return result;
    }
    return std::string(path);
}

bool HandlerChain::IsAbsolute(const char* path)
{
    return FirstTrue([&](FileSystemHandler* member) { return member->IsAbsolute(path); });
}

void HandlerChain::AttachEntry(FileSystemEntry& entry)
{
    entry.handler = this;
    entry.accessor = this;
}

void HandlerChain::DetachEntry(FileSystemEntry&) {}

bool HandlerChain::GetParentDirectory(const char* path, std::string& parent)
{
    return FirstTrue([&](FileSystemHandler* member) { return member->GetParentDirectory(path, parent); });
}

const char* HandlerChain::GetLastPathComponent(const char* path)
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        if (const char* component = (*it)->GetLastPathComponent(path))
            return component;
    }
    return nullptr;
}

bool HandlerChain::IsDirectory(FileSystemEntry& entry)
{
    FileSystemHandler* owner = FindOwner(entry);
    return owner != nullptr && owner->IsDirectory(entry);
}

bool HandlerChain::ReservedQuery(FileSystemEntry& entry)
{
    FileSystemHandler* owner = FindOwner(entry);
    return owner != nullptr && owner->ReservedQuery(entry);
}

bool HandlerChain::IsSymLink(FileSystemEntry& entry)
{
    FileSystemHandler* owner = FindOwner(entry);
    return owner != nullptr && owner->IsSymLink(entry);
}

DateTime HandlerChain::GetModificationDate(FileSystemEntry& entry)
{
    FileSystemHandler* owner = FindOwner(entry);
    return owner != nullptr ? owner->GetModificationDate(entry) : DateTime();
}

// Asks beyond the owner: a lock reported by an older member counts even when a newer one has the
// same path.
bool HandlerChain::IsLocked(FileSystemEntry& entry)
{
    return FirstTrue([&](FileSystemHandler* member) { return member->IsLocked(entry); });
}

bool HandlerChain::ReservedSetter(FileSystemEntry& entry, bool value)
{
    return FirstTrue([&](FileSystemHandler* member) { return member->ReservedSetter(entry, value); });
}

bool HandlerChain::SetFileFlags(FileSystemEntry& entry, uint32_t mask, uint32_t flags)
{
    return FirstTrue([&](FileSystemHandler* member) { return member->SetFileFlags(entry, mask, flags); });
}

bool HandlerChain::CreateAsFile(FileSystemEntry& entry)
{
    return FirstTrue([&](FileSystemHandler* member) { return member->CreateAsFile(entry); });
}

bool HandlerChain::CreateAsDirectory(FileSystemEntry& entry)
{
    return FirstTrue([&](FileSystemHandler* member) { return member->CreateAsDirectory(entry); });
}

// Ends after one successful removal, so the same path in an older member stays and can become
// visible again.
bool HandlerChain::Delete(FileSystemEntry& entry, bool recursive)
{
    return FirstTrue([&](FileSystemHandler* member) { return member->Delete(entry, recursive); });
}

bool HandlerChain::DeleteRecursive(FileSystemEntry& entry)
{
    return Delete(entry, true);
}

bool HandlerChain::ResolveSymLink(FileSystemEntry& entry, FileSystemEntry& target)
{
    return FirstTrue([&](FileSystemHandler* member) { return member->ResolveSymLink(entry, target); });
}

bool HandlerChain::Lock(FileSystemEntry& entry, FileLockMode mode)
{
    return FirstTrue([&](FileSystemHandler* member) { return member->Lock(entry, mode); });
}

// Both entries go to the same member, which must be able to handle source and target; the chain
// does not carry data from one member to another.
bool HandlerChain::Copy(FileSystemEntry& from, FileSystemEntry& to)
{
    return FirstTrue([&](FileSystemHandler* member) { return member->Copy(from, to); });
}

bool HandlerChain::Move(FileSystemEntry& from, FileSystemEntry& to)
{
    return FirstTrue([&](FileSystemHandler* member) { return member->Move(from, to); });
}

// Zero stands for "no answer" here, so a member cannot report a real zero ahead of an older
// member's value.
FileSystemReservedValue HandlerChain::ReservedValueQuery(FileSystemEntry& entry)
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        const FileSystemReservedValue value = (*it)->ReservedValueQuery(entry);
        if (!value.IsZero())
            return value;
    }
    return FileSystemReservedValue();
}

bool HandlerChain::ReservedCheck(FileSystemEntry& entry, uint32_t flag)
{
    return FirstTrue([&](FileSystemHandler* member) { return member->ReservedCheck(entry, flag); });
}

// FirstTrue would stop at the first listing, hence the separate loop. Newer members' items come
// first, and a path that two members list is not merged here.
bool HandlerChain::Enumerate(FileSystemEntry& entry, FileEntryInfoArray& list, bool recursive, void* userData,
                             uint32_t filterFlags)
{
    // Every member lists what it has; the results accumulate.
    bool any = false;
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        if ((*it)->Enumerate(entry, list, recursive, userData, filterFlags))
            any = true;
    }
    return any;
}

bool HandlerChain::ReservedOperation(FileSystemEntry&)
{
    return false;
}

bool HandlerChain::Exists(FileSystemEntry& entry)
{
    return FirstTrue([&](FileSystemHandler* member) { return member->Exists(entry); });
}

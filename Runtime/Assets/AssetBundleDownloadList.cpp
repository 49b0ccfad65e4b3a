/*
 * Feeds the pieces of a web download into a stream load and keeps the entries in one circular list
 * around a sentinel. Constructing an entry sets up its operation and appends the entry. The
 * receiving thread then calls Feed, and the last piece, if nothing has failed, finishes the load
 * and queues it for the main thread. Update, or WaitForCompletion, then marks the entry completed
 * and unlinks it. One mutex guards the links and reference counts, while progress crosses threads
 * through atomic flags.
 */
#include "Runtime/Assets/AssetBundleDownloadList.h"

#include "Runtime/Assets/AssetBundleCache.h"
#include "Runtime/Assets/AssetBundleLoadFromStream.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Core/Utilities/SHA1.h"

namespace
{
// Guards the links and the reference counts; recursive, since Update
// completes entries while it holds it.
Mutex& DownloadListMutex()
{
    // Allocated once and never deleted, so an entry released after Destroy can still lock it.
    static Mutex* mutex = new Mutex();
    return *mutex;
}

AssetBundleDownload* g_DownloadListHead = nullptr;

void DownloadListCreateStatic(void*)
{
    AssetBundleDownloadList::Create();
}

void DownloadListDestroyStatic(void*)
{
    AssetBundleDownloadList::Destroy();
}

const RuntimeStaticRegistration g_DownloadListRegistration(&DownloadListCreateStatic, &DownloadListDestroyStatic);
} // namespace

void* AssetBundleDownload::operator new(size_t size)
{
    return KAVEL_MALLOC_ALIGNED(kMemFile, size, 16);
}

void AssetBundleDownload::operator delete(void* pointer)
{
    KAVEL_FREE(kMemFile, pointer);
}

AssetBundleDownload::AssetBundleDownload(const char* url, uint64_t hashLow, uint64_t hashHigh, uint32_t crc,
                                         int useCache)
{
    const std::string path = url != nullptr ? url : "";
    m_Operation = new AssetBundleLoadFromStreamAsyncOperation(path);
    // Only a caching download names a cache entry; Feed later reads that name back to decide
    // whether the entry counts as cached.
    if (useCache != 0)
    {
        Hash128 version;
        version.u64[0] = hashLow;
        version.u64[1] = hashHigh;
        m_Operation->SetCacheEntryName(GetCacheEntryFolderName(path, version));
    }
    m_Operation->SetCRC(crc);
    m_Operation->SetThreadedConversion(true);
    // Appended last, once the operation is set up: an Update on another thread may visit the entry
    // at once.
    AssetBundleDownloadList::Append(*this);
}

AssetBundleDownload::~AssetBundleDownload()
{
    if (m_Operation != nullptr)
    {
        // The entry holds both of the operation's first references.
        m_Operation->Release();
        m_Operation->Release();
    }
    if (m_Owner != nullptr)
        m_Owner->Release();
}

void AssetBundleDownload::Retain()
{
    Mutex::AutoLock lock(DownloadListMutex());
    ++m_ReferenceCount;
}

void AssetBundleDownload::Release()
{
    {
        Mutex::AutoLock lock(DownloadListMutex());
        if (--m_ReferenceCount > 0)
            return;
        // Unlinked under the lock, so that no list walk can reach the entry any more. The delete
        // comes after this scope, since the destructor calls Release on the operation and the
        // owner.
        Unlink();
    }
    delete this;
}

int32_t AssetBundleDownload::GetReferenceCount() const
{
    Mutex::AutoLock lock(DownloadListMutex());
    return m_ReferenceCount;
}

bool AssetBundleDownload::IsListed() const
{
    Mutex::AutoLock lock(DownloadListMutex());
    // In the circular list even the last entry has a next link, the sentinel, so null means
    // unlinked.
    return m_Next != nullptr;
}

// Under the list mutex.
void AssetBundleDownload::Unlink()
{
    if (m_Next == nullptr)
        return;
    m_Previous->m_Next = m_Next;
    m_Next->m_Previous = m_Previous;
    m_Previous = nullptr;
    m_Next = nullptr;
}

void AssetBundleDownload::Feed(const void* data, int32_t size, bool last)
{
    if (m_Operation == nullptr)
        return;
    // A negative size carries no data.
    const uint64_t count = size > 0 ? uint64_t(size) : 0;
    m_BytesFed.fetch_add(int64_t(count), std::memory_order_acq_rel);
    bool failed = m_Failed.load(std::memory_order_acquire);
    // After a failure, pieces are still passed on and counted, but the first error is kept. Its
    // text is written before the flag's release store, so that GetError, which acquires the flag,
    // reads the finished text.
    if (!m_Operation->Feed(data, count) && !failed)
    {
        m_Error = m_Operation->GetErrorMessage();
        m_Failed.store(true, std::memory_order_release);
        failed = true;
    }
    if (!failed && last)
    {
        if (m_Operation->Finish())
        {
            m_Cached.store(!m_Operation->GetCacheEntryName().empty(), std::memory_order_release);
            // The finished load still has to create and register its bundle
            // on the main thread.
            GetPreloadManager().AddToQueue(m_Operation);
        }
        else
        {
            m_Error = m_Operation->GetErrorMessage();
            m_Failed.store(true, std::memory_order_release);
        }
    }
    // Stored last, so that a thread which sees it also sees the final failed and cached flags and
    // the error.
    if (last)
        m_AllDataReceived.store(true, std::memory_order_release);
}

std::string AssetBundleDownload::GetError() const
{
    return m_Failed.load(std::memory_order_acquire) ? m_Error : std::string();
}

bool AssetBundleDownload::IsDone() const
{
    // A failure counts as done at once. A success needs the last piece and also TryComplete, so it
    // waits for the next Update or a WaitForCompletion.
    return m_Failed.load(std::memory_order_acquire) ||
           (m_AllDataReceived.load(std::memory_order_acquire) && m_Completed.load(std::memory_order_acquire));
}

uint64_t AssetBundleDownload::GetArchiveSize() const
{
    return m_Operation != nullptr ? m_Operation->GetArchiveSize() : 0;
}

void AssetBundleDownload::SetPriority(int priority)
{
    if (m_Operation != nullptr)
        m_Operation->SetPriority(priority);
}

void AssetBundleDownload::WaitForCompletion()
{
    // Polls with sleeps of a millisecond. Unless the last piece is already in, it must come from
    // another thread, or this loop never ends.
    while (!m_AllDataReceived.load(std::memory_order_acquire))
        Thread::Sleep(0.001);
    TryComplete();
}

void AssetBundleDownload::TryComplete()
{
    // All data received is tested first: the failed flag is final by then.
    if (!m_AllDataReceived.load(std::memory_order_acquire) || m_Failed.load(std::memory_order_acquire) ||
        m_Operation == nullptr)
        return;
    m_Completed.store(true, std::memory_order_release);
    Mutex::AutoLock lock(DownloadListMutex());
    Unlink();
}

void AssetBundleDownloadList::Append(AssetBundleDownload& entry)
{
    Mutex::AutoLock lock(DownloadListMutex());
    // After shutdown nothing is listed any more.
    if (g_DownloadListHead == nullptr)
        return;
    // Inserts before the sentinel, which is the tail: with A listed, appending B gives sentinel,
    // A, B and back to the sentinel.
    entry.m_Next = g_DownloadListHead;
    entry.m_Previous = g_DownloadListHead->m_Previous;
    entry.m_Previous->m_Next = &entry;
    g_DownloadListHead->m_Previous = &entry;
}

void AssetBundleDownloadList::Update()
{
    Mutex::AutoLock lock(DownloadListMutex());
    if (g_DownloadListHead == nullptr)
        return;
    for (AssetBundleDownload* entry = g_DownloadListHead->m_Next; entry != g_DownloadListHead;)
    {
        // Read before TryComplete, which may unlink the entry and clear its m_Next.
        AssetBundleDownload* next = entry->m_Next;
        entry->TryComplete();
        entry = next;
    }
}

void AssetBundleDownloadList::Create()
{
    Mutex::AutoLock lock(DownloadListMutex());
    if (g_DownloadListHead != nullptr)
        return;
    // The default constructor gives the sentinel no operation or owner and does not append it.
    // Linked to itself, it is the empty list.
    g_DownloadListHead = new AssetBundleDownload();
    g_DownloadListHead->m_Previous = g_DownloadListHead;
    g_DownloadListHead->m_Next = g_DownloadListHead;
}

void AssetBundleDownloadList::Destroy()
{
    Mutex::AutoLock lock(DownloadListMutex());
    if (g_DownloadListHead == nullptr)
        return;
    // The list holds no reference of its own: the entries' owners still do.
    for (AssetBundleDownload* entry = g_DownloadListHead->m_Next; entry != g_DownloadListHead;)
    {
        AssetBundleDownload* next = entry->m_Next;
        entry->m_Previous = nullptr;
        entry->m_Next = nullptr;
        entry = next;
    }
    delete g_DownloadListHead;
    g_DownloadListHead = nullptr;
}

std::string ComputeSHA1Hex(const void* data, size_t size)
{
    return SHA1HexDigest(data, size);
}

/*
 * Downloads over HTTP into a growing buffer and, when the body begins as an archive, hands the
 * same bytes to an AssetBundleDownload while they arrive. Create builds and starts the request;
 * the connection's thread then drives the upload and download handlers while callers poll for
 * state, progress and errors. The two sides meet in atomics and in the partial-data lock, which
 * FeedAssetBundleStream takes itself, so the handlers call it with the lock released. Once a
 * stream exists, it decides when the download counts as done. The coroutine part polls through the
 * delayed-call manager and holds a reference while its poll is registered.
 */
#include "Runtime/Network/Web/WWW.h"

#include "Runtime/Assets/AssetBundleDownloadList.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/IFileAdapter.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/MemoryFileData.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/Player.h"

#include <cstring>

namespace
{
// Whether the bytes begin with a NUL-terminated archive signature, tested
// through a memory file as the archive code reads any file.
bool WWWStartsWithArchiveSignature(const uint8_t* data, size_t size)
{
    auto* fileData = KavelNew<SingleBlockMemoryFileData>(kMemTempAlloc, kMemTempAlloc, nullptr, size, false);
    if (size != 0)
        fileData->Write(0, size, data);
    auto* file = KavelNew<MemoryFile>(kMemTempAlloc, kMemTempAlloc, fileData, kFilePermissionRead);
    fileData->ReleaseWithLabel(kMemTempAlloc); // the file holds it now
    FileSystemEntry entry = CreateIFileAdapterEntry(kMemTempAlloc, file, true);
    FileAccessor accessor;
    // The accessor's copy of the entry closes the adapter (and the file).
    if (!accessor.Open(entry, kFilePermissionRead))
    {
        // A failed open leaves the entry with this function, so it is closed here directly.
        entry.accessor->Close(entry);
        return false;
    }
    const bool archive = IsArchiveStorageFile(accessor);
    accessor.Close();
    return archive;
}

// The second flag holds even a finished download back, so the coroutine is not resumed in the
// frame that began the wait.
constexpr int32_t kWWWWaitMode = kRunAfterUpdate | kNotBeforeNextFrame; // 10

struct WWWCoroutineWait
{
    WWW* www;
    WWWResumeFunction resume;
    Object* behaviour;
    void* coroutine;
    WWWCleanupFunction cleanup;
    InstanceID instanceID;
};

// Pointer identity picks out one wait, so other waits registered under the same instance ID stay.
bool WWWWaitIsRecord(void* userData, void* record)
{
    return userData == record;
}

bool WWWWaitIsOfCoroutine(void* userData, void* coroutine)
{
    return static_cast<WWWCoroutineWait*>(userData)->coroutine == coroutine;
}

// A null www counts as done and resumes on the first poll. The cancel comes after the resume
// because it ends the repeating poll, and WWWWaitCleanup then frees the record.
int32_t WWWWaitPoll(Object*, void* userData)
{
    auto* wait = static_cast<WWWCoroutineWait*>(userData);
    if (wait->www != nullptr && !wait->www->IsDone())
        return 0;
    wait->resume(wait->behaviour, wait->coroutine);
    if (auto* manager = static_cast<DelayedCallManager*>(GetManagerPtrFromContext(ManagerContext::kDelayedCallManager)))
        manager->CancelCallDelayed(wait->instanceID, &WWWWaitPoll, &WWWWaitIsRecord, wait);
    return 0;
}

void WWWWaitCleanup(void* userData)
{
    auto* wait = static_cast<WWWCoroutineWait*>(userData);
    if (wait->www != nullptr)
        wait->www->Release();
    // Runs before the delete because both the function and its argument are read from the record.
    wait->cleanup(wait->coroutine);
    KavelDelete(wait, kMemWebRequest);
}
} // namespace

const char* GetWebRequestEngineVersion()
{
    return GetPlayerEngineVersion();
}

// ---- WWW --------------------------------------------------------------------

WWW::WWW(bool cached, const Hash128& cacheHash, uint32_t crc) : m_Cached(cached), m_CacheHash(cacheHash), m_CRC(crc) {}

WWW::~WWW()
{
    if (AssetBundleDownload* stream = m_Stream.exchange(nullptr))
        stream->Release();
}

WWW* WWW::Create(const char* url, const void* postData, int32_t postLength, const HeaderMap& headers, bool cached,
                 const Hash128& cacheHash, uint32_t crc)
{
    // The version header goes into a copy, leaving the caller's map as it was; an entry of exactly
    // that name is replaced.
    HeaderMap copy = headers;
    const char* text = url != nullptr ? url : "";
    // Secure URLs start with the same four letters.
    if (std::strlen(text) >= 4 && std::strncmp(text, "http", 4) == 0)
        copy["X-Kavel-Version"] = GetWebRequestEngineVersion();
    auto* www = KavelNew<iPhoneWWW>(kMemWebRequest, text, postData, postLength, copy, cached, cacheHash, crc);
    // Starting is kept out of the constructor because callbacks on the connection's thread make
    // virtual calls on the object, which must be fully built by then.
    www->Start();
    return www;
}

void WWW::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last reference. The
    // acquire-release order makes other threads' earlier writes visible before the delete.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        KavelDelete(this, kMemWebRequest);
}

bool WWW::IsDone()
{
    if (AssetBundleDownload* stream = GetAssetBundleStream())
        return stream->IsFailed() || stream->IsDone();
    return IsDownloadingDone();
}

std::optional<std::string> WWW::GetError()
{
    Mutex::AutoLock lock(m_ErrorMutex);
    // A stream failure is turned into text on the first read and kept in m_Error. A message
    // already stored there takes precedence over the stream's.
    AssetBundleDownload* stream = GetAssetBundleStream();
    if (m_Error.empty() && stream != nullptr && stream->IsFailed())
        m_Error = stream->GetError() + " URL: " + GetUrl();
    if (m_Error.empty())
        return std::nullopt;
    return m_Error;
}

void WWW::SetError(const std::string& error)
{
    Mutex::AutoLock lock(m_ErrorMutex);
    m_Error = error;
}

bool WWW::IsCached()
{
    if (AssetBundleDownload* stream = GetAssetBundleStream())
        return stream->IsCached();
    return m_Cached;
}

void WWW::SetThreadPriority(int32_t priority)
{
    // Remembered even without a stream, since FeedAssetBundleStream applies it to one created
    // later.
    m_ThreadPriority = priority;
    if (AssetBundleDownload* stream = GetAssetBundleStream())
        stream->SetPriority(priority);
}

// Passes on only the bytes not fed yet. With 1000 bytes fed and 1500 present, the stream gets 500
// bytes from offset 1000. The last call may carry no new bytes but still delivers the finished
// flag.
void WWW::FeedAssetBundleStream(bool finished)
{
    LockPartialData();
    if (!m_StreamCheckDone)
    {
        // Decided once, on whatever has arrived by the first call.
        m_StreamCheckDone = true;
        if (WWWStartsWithArchiveSignature(GetPartialData(), GetPartialSize()))
        {
            const std::string url = GetUrl();
            auto* stream = new AssetBundleDownload(url.c_str(), m_CacheHash.u64[0], m_CacheHash.u64[1], m_CRC,
                                                   m_Cached ? 1 : 0);
            stream->SetPriority(m_ThreadPriority);
            stream->Retain();
            // Published after its priority is set; the release store pairs with the acquire load
            // in GetAssetBundleStream, so other threads see a fully prepared stream.
            m_Stream.store(stream, std::memory_order_release);
        }
    }
    if (AssetBundleDownload* stream = GetAssetBundleStream())
    {
        const size_t size = GetPartialSize();
        // Progress is kept as an offset, not a pointer, so it stays valid if the growing buffer
        // moves.
        const size_t fed = static_cast<size_t>(m_BytesFed);
        stream->Feed(GetPartialData() + fed, static_cast<int32_t>(size - fed), finished);
        m_BytesFed = static_cast<int32_t>(size);
    }
    UnlockPartialData();
}

// ---- iPhoneWWW --------------------------------------------------------------

void iPhoneWWWUploadHandler::OnBytesSent(uint64_t count)
{
    // The count is used as a running total: 50 of 200 bytes gives 0.25. A zero length reports 0
    // instead of dividing by zero.
    const float length = static_cast<float>(GetLength());
    m_Owner.m_UploadProgress.store(length > 0.0f ? static_cast<float>(count) / length : 0.0f);
}

uint32_t iPhoneWWWDownloadBuffer::ReceiveData(const void* bytes, uint32_t length)
{
    m_Owner.m_DataArrived.store(true, std::memory_order_release);
    m_Owner.LockPartialData();
    const uint32_t accepted = DownloadHandlerBuffer::ReceiveData(bytes, length);
    m_Owner.UnlockPartialData();

    const double received = static_cast<double>(GetDataLength());
    const double expected = static_cast<double>(GetContentLength());
    // Elapsed time is held to at least 0.1 s, so the first bytes neither divide by zero nor give a
    // wild rate. With 200 of 1000 bytes after 2 s, the rate is 100 per second and the estimate 8
    // s. An unknown expected length of 0 yields an estimate of 0.
    double elapsed = GetTimeSinceStartup() - m_Owner.m_StartTime;
    if (elapsed < 0.1)
        elapsed = 0.1;
    const double rate = received / elapsed;
    const double remaining = expected > received ? expected - received : 0.0;
    m_Owner.m_EstimatedSeconds.store(rate > 0.0 ? remaining / rate : 0.0);

    // Called after the unlock because it takes the partial-data lock itself.
    m_Owner.FeedAssetBundleStream(false);
    return accepted;
}

void iPhoneWWWDownloadBuffer::ReceiveContentLength(uint64_t length)
{
    // Zero stands for an unknown length; the archive's own size replaces it if a stream already
    // exists, otherwise it stays 0.
    if (length == 0)
    {
        AssetBundleDownload* stream = m_Owner.GetAssetBundleStream();
        length = stream != nullptr ? stream->GetArchiveSize() : 0;
    }
    // Stored before the base handler runs, so GetContentLength already returns the adjusted value
    // there.
    m_ExpectedContentLength.store(length, std::memory_order_release);
    m_Owner.LockPartialData();
    DownloadHandlerBuffer::ReceiveContentLength(length);
    m_Owner.UnlockPartialData();
}

void iPhoneWWWDownloadBuffer::OnCompleteContent()
{
    // The final feed precedes SetDone, so a reader that sees the handler done can rely on the
    // stream having received its last bytes.
    m_Owner.FeedAssetBundleStream(true);
    SetDone();
}

// The handlers keep a reference to this object and report back into it. In the header loop,
// "Accept" sorts before "accept" because capitals have lower byte values, so its value is the one
// sent.
iPhoneWWW::iPhoneWWW(const char* url, const void* postData, int32_t postLength, const HeaderMap& headers, bool cached,
                     const Hash128& cacheHash, uint32_t crc)
    : WWW(cached, cacheHash, crc), m_StartTime(GetTimeSinceStartup())
{
    if (postData != nullptr && postLength > 0)
        m_Upload = KavelNew<iPhoneWWWUploadHandler>(kMemWebRequest, *this, postData, uint64_t(postLength));
    m_Response.GetUrl() = url;
    // Of names that differ only in case, the first in byte order stays.
    for (const auto& [name, value] : headers)
        if (!m_RequestHeaders.GetHeader(name))
            m_RequestHeaders.SetHeaderUnchecked(name, value);
    m_Download = KavelNew<iPhoneWWWDownloadBuffer>(kMemWebRequest, *this);
}

void iPhoneWWW::Start()
{
    // A failure shows later through the error message and the done state.
    (void)m_Transport.Begin(m_Response.GetUrl(), TransportiPhone::kCompleteOnFinish,
                            m_Upload != nullptr ? TransportiPhone::kPOST : TransportiPhone::kGET, std::string(), true,
                            true, &m_RequestHeaders, m_Upload, m_Download, &m_Response, false);
}

// The transport holds plain pointers to both handlers and to m_Response, so the connection is
// cancelled before the handlers are released. The upload handler exists only with post data; the
// download handler is always there.
iPhoneWWW::~iPhoneWWW()
{
    // No callback runs once the connection is cancelled.
    m_Transport.CancelConnection();
    if (m_Upload != nullptr)
        m_Upload->Release();
    m_Download->Release();
    m_Transport.ReleaseConnection();
}

double iPhoneWWW::GetETA()
{
    // The stored estimate dates from the last received chunk, so it is overridden with 0 once the
    // body is complete.
    return m_Download->IsDone() ? 0.0 : m_EstimatedSeconds.load();
}

float iPhoneWWW::GetProgress()
{
    LockPartialData();
    const float progress = m_Download->GetProgress();
    UnlockPartialData();
    return progress;
}

float iPhoneWWW::GetUploadProgress()
{
    // Response bytes count as proof that the upload is over, even if the last progress report fell
    // short of the full length.
    if (m_DataArrived.load(std::memory_order_acquire))
        return 1.0f;
    return static_cast<float>(m_UploadProgress.load());
}

std::optional<std::string> iPhoneWWW::GetError()
{
    std::string message = m_Transport.GetErrorMessage();
    if (message.empty())
        return std::nullopt;
    return message;
}

std::string iPhoneWWW::GetResponseHeaders()
{
    // The connection's thread writes the response record, so the text is built under its lock and
    // returned as a separate string.
    std::lock_guard<std::mutex> lock(m_Transport.GetResponseMutex());
    return m_Response.GetResponseHeaders().ToString();
}

void iPhoneWWW::BlockUntilDone()
{
    // The stream is looked up only after the transfer ends, because it may be created while data
    // is still arriving.
    m_Transport.WaitForCompletion();
    if (AssetBundleDownload* stream = GetAssetBundleStream())
        stream->WaitForCompletion();
}

bool iPhoneWWW::IsDownloadingDone()
{
    if (m_Transport.IsAborted())
        return true;
    // No platform connection could be made: nothing will ever arrive.
    if (!m_Transport.HasConnection())
        return true;
    if (!m_Transport.IsDone())
        return false;
    // A finished transport is not enough: the handler becomes done only after OnCompleteContent
    // has made the final feed.
    return m_Download->IsDone();
}

// ---- Waiting in a coroutine ---------------------------------------------------

void WaitForWWWInCoroutine(WWW* www, WWWResumeFunction resume, Object* behaviour, void* coroutine,
                           WWWCleanupFunction cleanup)
{
    // This reference keeps the download alive until WWWWaitCleanup, even if the caller releases
    // its own meanwhile.
    if (www != nullptr)
        www->Retain();
    // The instance ID is stored in the record so that the poll later cancels under the same ID it
    // was registered with; 0 stands for no behaviour.
    auto* wait = KavelNew<WWWCoroutineWait>(kMemWebRequest);
    *wait = WWWCoroutineWait{www, resume, behaviour, coroutine, cleanup,
                             behaviour != nullptr ? behaviour->GetInstanceID() : 0};
    GetDelayedCallManager().CallDelayed(&WWWWaitPoll, wait->instanceID, wait, &WWWWaitCleanup, kWWWWaitMode, 0.0f,
                                        -1.0f);
}

void CancelWWWWaitsOfCoroutine(Object* behaviour, void* coroutine)
{
    // The behaviour must be the one given to WaitForWWWInCoroutine, since its ID selects the calls
    // to test before the coroutine pointer is compared. Without a manager nothing happens.
    auto* manager = static_cast<DelayedCallManager*>(GetManagerPtrFromContext(ManagerContext::kDelayedCallManager));
    if (manager != nullptr)
        manager->CancelCallDelayed(behaviour != nullptr ? behaviour->GetInstanceID() : 0, &WWWWaitPoll,
                                   &WWWWaitIsOfCoroutine, coroutine);
}

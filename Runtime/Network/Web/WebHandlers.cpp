/*
 * Supplies request bodies and takes in response bodies for a web exchange, with atomic reference
 * counts deciding when a handler is deleted. A raw upload copies its bytes once and hands them out
 * from a moving position. On the download side, Prepare comes first, ReceiveData takes each chunk
 * and OnCompleteContent closes the body. The buffer kinds collect chunks in a mutex-guarded
 * DownloadBuffer, which the texture kind decodes at the end. The asset bundle kind keeps no body
 * of its own: it feeds chunks to a load operation, and its atomic stream state decides whether
 * they are used, dropped or refused.
 */
#include "Runtime/Network/Web/WebHandlers.h"

#include "Runtime/Assets/AssetBundleCache.h"
#include "Runtime/Assets/AssetBundleLoadFromStream.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Textures/Texture/ImageDecoder.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <algorithm>
#include <cstring>

// ---- Script wrappers --------------------------------------------------------

ScriptingObjectPtr WebScriptWrapperHandle::Get() const
{
    return m_Handle != 0 ? ScriptingGCHandleGetTarget(m_Handle) : nullptr;
}

void WebScriptWrapperHandle::Pin(ScriptingObjectPtr wrapper)
{
    // Freeing first means one wrapper at most is pinned at a time; a null wrapper leaves the
    // handle unset.
    Free();
    if (wrapper != nullptr)
        m_Handle = ScriptingGCHandleNew(wrapper);
}

void WebScriptWrapperHandle::Free()
{
    if (m_Handle != 0)
        ScriptingGCHandleFree(m_Handle);
    // Zeroing makes a repeated Free harmless, which matters because the destructor calls it again
    // after an explicit one.
    m_Handle = 0;
}

// ---- Upload handlers --------------------------------------------------------

void UploadHandler::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means the last reference has just
    // gone. The acquire-release order makes writes by other threads, done before their own
    // releases, visible before the delete.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        KavelDelete(this, kMemWebRequest);
}

UploadHandlerRaw::UploadHandlerRaw(const void* bytes, uint64_t length)
{
    // Leaves the handler without data, which Read reports as kNoData.
    if (bytes == nullptr || length == 0)
        return;
    m_Data = static_cast<uint8_t*>(KAVEL_MALLOC_ALIGNED(kMemWebRequest, length, 16));
    std::memcpy(m_Data, bytes, length);
    m_Length = length;
}

UploadHandlerRaw::~UploadHandlerRaw()
{
    KAVEL_FREE(kMemWebRequest, m_Data);
}

// Copies up to size * count bytes and advances the position. A 10-byte body read with size 1 and
// count 8 gives 8, then 2, then 0 at the end. kNoData is a separate answer for a handler that
// never had a body.
uint64_t UploadHandlerRaw::Read(void* destination, uint64_t size, uint64_t count)
{
    if (m_Data == nullptr || m_Length == 0)
        return kNoData;
    const uint64_t position = m_Position.load(std::memory_order_relaxed);
    if (position >= m_Length)
        return 0;
    const uint64_t n = std::min(size * count, m_Length - position);
    std::memcpy(destination, m_Data + position, n);
    // Relaxed order is enough because the position is the only thing that changes; the bytes are
    // fixed at construction.
    m_Position.store(position + n, std::memory_order_relaxed);
    return n;
}

uint64_t UploadHandlerRaw::GetRemainingBytes() const
{
    const uint64_t position = m_Position.load(std::memory_order_relaxed);
    return position < m_Length ? m_Length - position : 0;
}

float UploadHandlerRaw::GetProgress() const
{
    // An empty body counts as fully sent, which also avoids dividing by zero.
    if (m_Length == 0)
        return 1.0f;
    return static_cast<float>(m_Position.load(std::memory_order_relaxed)) / static_cast<float>(m_Length);
}

// ---- Download handlers ------------------------------------------------------

void DownloadHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        KavelDelete(this, kMemWebRequest);
}

void DownloadBuffer::Append(const void* bytes, uint32_t length)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const size_t needed = m_Bytes.size() + length;
    // Grows to twice the capacity or to the exact need, whichever is larger. With 900 of 1000
    // bytes used, adding 200 reserves 2000, while adding 1500 reserves 2400. Growing moves the
    // bytes, so a pointer from Data() must not be kept across an Append.
    if (needed > m_Bytes.capacity())
        m_Bytes.reserve(std::max(m_Bytes.capacity() * 2, needed));
    const auto* first = static_cast<const uint8_t*>(bytes);
    m_Bytes.insert(m_Bytes.end(), first, first + length);
}

void DownloadBuffer::Announce(uint64_t length)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Announced = length;
    // An announced 100 MiB reserves only 16 MiB, yet progress is still measured against the full
    // 100 MiB.
    const uint64_t reservation = std::min(length, kMaxReservation);
    if (reservation > m_Bytes.capacity())
        m_Bytes.reserve(static_cast<size_t>(reservation));
}

uint64_t DownloadBuffer::Size() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Bytes.size();
}

uint64_t DownloadBuffer::Capacity() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Bytes.capacity();
}

uint64_t DownloadBuffer::Announced() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Announced;
}

float DownloadBuffer::Progress(bool done) const
{
    if (done)
        return 1.0f;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // With 12 MiB announced, 3 MiB received gives 0.25. Without an announcement the capacity
    // stands in, so the value can fall when the buffer grows: 1000 of 1000 is 1.0, but 1200 of
    // 2000 is 0.6.
    const uint64_t total = m_Announced != 0 ? m_Announced : m_Bytes.capacity();
    if (total == 0)
        return 0.0f;
    return std::min(1.0f, static_cast<float>(m_Bytes.size()) / static_cast<float>(total));
}

uint32_t DownloadHandlerBuffer::ReceiveData(const void* bytes, uint32_t length)
{
    m_Buffer.Append(bytes, length);
    // Counted after the append, so a thread that sees the new count finds the bytes already
    // buffered.
    AddReceived(length);
    return length;
}

uint64_t DownloadHandlerBuffer::GetContentLength() const
{
    const uint64_t announced = m_Buffer.Announced();
    return announced != 0 ? announced : m_Buffer.Capacity();
}

void DownloadHandlerTexture::OnCompleteContent()
{
    // A texture that already exists is kept, so a second call does not decode again.
    if (m_Texture != nullptr || m_Buffer.Size() == 0)
        return;
    Texture2D* texture = nullptr;
    CreateTextureFromImageData(m_Buffer.Data(), static_cast<size_t>(m_Buffer.Size()), m_MarkNonReadable, texture);
    // Stored before SetDone, whose release store pairs with the acquire load in IsDone: a thread
    // that sees done also sees the texture.
    m_Texture = texture;
    SetDone();
}

DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(const std::string& url, uint32_t crc)
    : m_Operation(new AssetBundleLoadFromStreamAsyncOperation(url))
{
    m_Operation->SetCRC(crc);
}

DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(const std::string& url, uint64_t hashLow, uint64_t hashHigh,
                                                       uint32_t crc)
    : DownloadHandlerAssetBundle(url, crc)
{
    Hash128 version;
    version.u64[0] = hashLow;
    version.u64[1] = hashHigh;
    // Prepare tries the cache only when this name is not empty; the constructor without a hash
    // does not set one.
    m_Operation->SetCacheEntryName(GetCacheEntryFolderName(url, version));
}

DownloadHandlerAssetBundle::~DownloadHandlerAssetBundle()
{
    AsyncOperation::ReleaseAndDelete(m_Operation);
}

void DownloadHandlerAssetBundle::FailStream()
{
    LogMessage(FormatString("Error while downloading Asset Bundle: %s", m_Operation->GetErrorMessage().c_str()).c_str(),
               0, __FILE__, __LINE__, kLogModeError);
    // From here on ReceiveData refuses every chunk by returning 0.
    m_State.store(kStreamFailed, std::memory_order_release);
}

// Opens the stream, or skips it on a cache hit. A hit goes straight to kStreamFinished, so chunks
// that still arrive are accepted but not fed. ReceiveData feeds the operation only in kStreaming,
// so this must run before the first chunk.
WebRequestErrorCode DownloadHandlerAssetBundle::Prepare()
{
    if (m_Operation != nullptr && !m_Operation->GetCacheEntryName().empty() && m_Operation->TryLoadFromCache())
    {
        m_State.store(kStreamFinished, std::memory_order_release);
        return kWebErrorOKCached;
    }
    m_State.store(kStreaming, std::memory_order_release);
    return kWebErrorOK;
}

uint32_t DownloadHandlerAssetBundle::ReceiveData(const void* bytes, uint32_t length)
{
    if (m_Operation == nullptr)
        return 0;
    const int8_t state = m_State.load(std::memory_order_acquire);
    if (state == kStreamFailed)
        return 0;
    if (state != kStreaming)
        return length; // served already: the bytes are not needed
    if (!m_Operation->Feed(bytes, length))
    {
        FailStream();
        return 0;
    }
    AddReceived(length);
    return length;
}

void DownloadHandlerAssetBundle::OnCompleteContent()
{
    // Only an open stream is finished; a cached or failed one keeps its state.
    if (m_Operation == nullptr || m_State.load(std::memory_order_acquire) != kStreaming)
        return;
    if (!m_Operation->Finish())
        FailStream();
    else
        m_State.store(kStreamFinished, std::memory_order_release);
}

uint64_t DownloadHandlerAssetBundle::GetContentLength() const
{
    return m_Operation != nullptr ? m_Operation->GetArchiveSize() : 0;
}

float DownloadHandlerAssetBundle::GetProgress() const
{
    return m_Operation != nullptr ? m_Operation->GetProgress() : 0.0f;
}

void DownloadHandlerAssetBundle::OnAbort()
{
    AsyncOperation::ReleaseAndDelete(m_Operation);
    // Cleared so that the destructor does not release the same operation again, and so that the
    // null checks in the other methods take effect.
    m_Operation = nullptr;
}

bool DownloadHandlerAssetBundle::IsDone() const
{
    // Follows the load operation instead of the base class's done flag, which this class never
    // sets.
    return m_Operation != nullptr && m_Operation->IsDone();
}

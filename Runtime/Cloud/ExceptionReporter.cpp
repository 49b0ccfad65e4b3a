#include "Runtime/Cloud/ExceptionReporter.h"

#include "Runtime/Cloud/CloudPlatform.h"
#include "Runtime/Cloud/JSONWrite.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Network/Web/KavelWebRequest.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>

namespace KavelEngine::CloudWebService
{
namespace
{
ReadWriteLock& ReporterLock()
{
    static ReadWriteLock lock;
    return lock;
}
ExceptionReporter* g_Reporter = nullptr; // under ReporterLock()
std::atomic<bool> g_TrampolinesRegistered{false};

uint64_t FirstSpookyHalf(const std::string& text, size_t limit)
{
    uint64_t first = 0;
    uint64_t second = 0;
    SpookyHash128(text.data(), std::min(text.size(), limit), &first, &second);
    return first;
}

void LogTrampoline(const std::string& message, const std::string& stackTrace, LogType type, bool)
{
    // Only exceptions go further: the lock queues readers behind a waiting
    // writer, and a writer's work may log errors of its own.
    if (type != kLogTypeException)
        return;
    ReadWriteLock::AutoReadLock lock(ReporterLock());
    if (g_Reporter != nullptr)
        g_Reporter->OnLogMessage(message, stackTrace, type);
}

void QuitTrampoline()
{
    ReadWriteLock::AutoReadLock lock(ReporterLock());
    if (g_Reporter != nullptr)
        g_Reporter->Flush();
}
} // namespace

std::string CutAtWholeUtf8Sequence(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // When the cut falls inside a sequence, end before its lead byte; stray
    // continuation bytes have no sequence to keep whole.
    size_t lead = maxBytes;
    while (lead > 0 && maxBytes - lead < 3 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
        --lead;
    const unsigned char first = static_cast<unsigned char>(text[lead]);
    const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    const size_t end = lead < maxBytes && length > maxBytes - lead ? lead : maxBytes;
    return text.substr(0, end);
}

std::pair<uint64_t, uint64_t> ExceptionReporter::MakeKey(const std::string& message, const std::string& stackTrace)
{
    return {FirstSpookyHalf(message, kMessageKeyLength), FirstSpookyHalf(stackTrace, kStackTraceKeyLength)};
}

ExceptionReporter::ExceptionReporter(const std::string& eventUrl, const std::string& projectId)
    : m_Url(eventUrl + "/" + projectId), m_ProjectId(projectId)
{
}

ExceptionReporter::~ExceptionReporter()
{
    Shutdown();
}

void ExceptionReporter::OnLogMessage(const std::string& message, const std::string& stackTrace, LogType type)
{
    if (type != kLogTypeException || !IsEnabled())
        return;
    const auto key = MakeKey(message, stackTrace);
    Mutex::AutoLock lock(m_Mutex);
    if (!IsEnabled())
        return;
    auto it = m_Table.find(key);
    if (it == m_Table.end())
    {
        CloudPlatformFacts& facts = GetCloudPlatformFacts();
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        Entry entry;
        entry.record.project_id = m_ProjectId;
        entry.record.message = CutAtWholeUtf8Sequence(message, kMaxMessageLength);
        entry.record.stack_trace = CutAtWholeUtf8Sequence(stackTrace, kMaxStackTraceLength);
        entry.record.version = settings != nullptr ? settings->bundleVersion : std::string();
        entry.record.os = facts.operatingSystem();
        entry.record.cpu = facts.processorType();
        entry.record.gfx = GetGraphicsCaps().deviceName;
        entry.record.counter = 1;
        Post(entry.record);
        m_Table.emplace(key, std::move(entry));
        if (m_Table.size() >= kMaxDistinctExceptions)
            Shutdown();
    }
    else if (++it->second.repeats > kMaxRepeats)
        Shutdown();
}

int32_t ExceptionReporter::Flush()
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t posted = 0;
    for (auto& [key, entry] : m_Table)
    {
        if (entry.repeats == 0)
            continue;
        entry.record.counter = static_cast<uint32_t>(entry.repeats);
        Post(entry.record);
        entry.repeats = 0;
        ++posted;
    }
    m_Table.clear();
    return posted;
}

void ExceptionReporter::Shutdown()
{
    // The trampolines stay registered; they find no reporter once it is removed.
    if (!m_Enabled.exchange(false, std::memory_order_acq_rel))
        return;
    Flush();
}

size_t ExceptionReporter::GetEntryCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Table.size();
}

void ExceptionReporter::Post(const CrashReportRecord& record)
{
    JSONWrite writer(0, nullptr);
    const_cast<CrashReportRecord&>(record).Transfer(writer);
    std::string json;
    writer.OutputToString(json, false);

    KavelWebRequest* request = KavelWebRequest::Create();
    if (request == nullptr)
        return; // no web requests in this process: the report is lost, as any undelivered one
    auto* upload = new UploadHandlerRaw(json.data(), json.size());
    upload->SetContentType("application/json");
    if (request->GetState() == KavelWebRequest::kStateNew)
    {
        request->SetUrl(m_Url);
        request->SetCustomMethod(std::string());
        request->SetMethod(TransportiPhone::kPOST);
    }
    request->GetRequestHeaders().SetHeader("Content-Type", "application/json");
    request->SetUploadHandler(upload);
    upload->Release();
    request->Begin();
    request->Release();
}

void InstallExceptionReporter(ExceptionReporter* reporter)
{
    if (!g_TrampolinesRegistered.exchange(true))
    {
        GlobalCallbacks::Get().logMessage.Register(&LogTrampoline);
        GlobalCallbacks::Get().playerQuit.Register(&QuitTrampoline);
    }
    ReadWriteLock::AutoWriteLock lock(ReporterLock());
    g_Reporter = reporter;
}

ExceptionReporter* RemoveExceptionReporter()
{
    ReadWriteLock::AutoWriteLock lock(ReporterLock());
    ExceptionReporter* reporter = g_Reporter;
    g_Reporter = nullptr;
    return reporter;
}

ExceptionReporter* GetInstalledExceptionReporter()
{
    ReadWriteLock::AutoReadLock lock(ReporterLock());
    return g_Reporter;
}
} // namespace KavelEngine::CloudWebService

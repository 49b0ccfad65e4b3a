#include "Runtime/Cloud/RestClient.h"

#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FolderFunctions.h"
#include "Runtime/Network/Web/WWW.h"

namespace KavelEngine::CloudWebService
{
WWWRestClient::~WWWRestClient()
{
    ReleaseWWW();
}

void WWWRestClient::ReleaseWWW()
{
    if (WWW* www = m_WWW.exchange(nullptr, std::memory_order_acq_rel))
        www->Release();
}

void WWWRestClient::Reset()
{
    m_Status = 0;
    m_Result = kNotParsed;
    m_ResponseHeaders.clear();
    ReleaseWWW();
    if (m_Downloader != nullptr)
        m_Downloader->Reset();
}

bool WWWRestClient::Send()
{
    Reset();
    WWW* www;
    {
        std::lock_guard<std::mutex> lock(m_RequestMutex);
        const int32_t length = m_Body != nullptr ? static_cast<int32_t>(m_BodyLength) : -1;
        www = WWW::Create(m_Url.c_str(), m_Body, length, m_RequestHeaders);
    }
    m_WWW.store(www, std::memory_order_release);
    return www != nullptr;
}

bool WWWRestClient::IsDone()
{
    WWW* www = m_WWW.load(std::memory_order_acquire);
    return www != nullptr && www->IsDone();
}

void WWWRestClient::Poll()
{
    WWW* www = m_WWW.load(std::memory_order_acquire);
    if (m_Downloader == nullptr || www == nullptr)
        return;
    if (!www->IsDone() && !www->GetError().has_value())
        return;
    ParseResponse();
    RestDownloader* downloader = m_Downloader;
    if (m_Result == kSuccess)
    {
        www->LockPartialData();
        downloader->Write(www->GetData(), www->GetSize());
        www->UnlockPartialData();
        ReleaseWWW();
        downloader->OnSuccess();
    }
    else
    {
        ReleaseWWW();
        downloader->OnFailure();
    }
}

int32_t WWWRestClient::GetResponseCode()
{
    ParseResponse();
    return m_Status;
}

const WWWRestHeaderMap& WWWRestClient::GetResponseHeaders()
{
    ParseResponse();
    return m_ResponseHeaders;
}

void WWWRestClient::ParseResponse()
{
    // The WWW first: the worker resets the result before it publishes one.
    WWW* www = m_WWW.load(std::memory_order_acquire);
    if (www == nullptr || m_Result != kNotParsed)
        return;
    const std::optional<std::string> error = www->GetError();
    if (!www->IsDone() && !error.has_value())
        return;
    ParseResponseText(www->GetResponseHeaders(), error ? &*error : nullptr, m_Status, m_Result, m_ResponseHeaders);
}

void WWWRestClient::ParseResponseText(const std::string& headerText, const std::string* errorText, int32_t& status,
                                      int32_t& result, WWWRestHeaderMap& headers)
{
    headers.clear();
    bool haveStatus = false;
    bool headerSinceStatus = false;
    status = 0;
    size_t start = 0;
    while (start < headerText.size())
    {
        size_t end = headerText.find('\n', start);
        if (end == std::string::npos)
            end = headerText.size();
        const std::string_view line(headerText.data() + start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        if (line.compare(0, 4, "HTTP") == 0 && !headerSinceStatus)
        {
            // The second space-separated token, as a decimal number.
            size_t token = line.find(' ');
            while (token != std::string_view::npos && token < line.size() && line[token] == ' ')
                ++token;
            int64_t value = 0;
            bool digits = false;
            while (token != std::string_view::npos && token < line.size() && line[token] >= '0' &&
                   line[token] <= '9' && value < 100000000)
            {
                value = value * 10 + (line[token++] - '0');
                digits = true;
            }
            if (digits)
            {
                status = static_cast<int32_t>(value);
                haveStatus = true;
                headerSinceStatus = false;
            }
            continue;
        }
        const size_t colon = line.find(": ");
        if (colon == std::string_view::npos)
            continue;
        std::string name(line.substr(0, colon));
        for (char& c : name)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        headers[name] = std::string(line.substr(colon + 2));
        headerSinceStatus = true;
    }
    if (errorText != nullptr)
    {
        int64_t value = 0;
        for (size_t i = 0; i < errorText->size() && (*errorText)[i] >= '0' && (*errorText)[i] <= '9' &&
                           value < 100000000;
             ++i)
            value = value * 10 + ((*errorText)[i] - '0');
        status = static_cast<int32_t>(value);
    }
    else if (!haveStatus)
        status = 200;
    result = status >= 200 && status <= 204 ? kSuccess : kFailure;
}

void RestDownloader::OnSuccess()
{
    m_Failed.store(0, std::memory_order_relaxed);
    m_Done.store(1, std::memory_order_release);
    if (m_Listener != nullptr)
        m_Listener->OnRestDownloaderDone(this);
}

void RestDownloader::OnFailure()
{
    m_Failed.store(1, std::memory_order_relaxed);
    m_Done.store(1, std::memory_order_release);
    if (m_Listener != nullptr)
        m_Listener->OnRestDownloaderDone(this);
}

void RestDownloader::Reset()
{
    m_Done.store(0, std::memory_order_relaxed);
    m_Failed.store(0, std::memory_order_relaxed);
}

RestFileDownloader::~RestFileDownloader()
{
    CloseFile();
}

void RestFileDownloader::CloseFile()
{
    if (m_Opened)
        m_File.Close();
    m_Opened = false;
}

bool RestFileDownloader::SetFilePath(const std::string& path)
{
    CloseFile();
    m_PathPrepared = false;
    m_OpenFailed = false;
    m_BytesWritten = 0;
    m_FilePath = path;
    const std::string parent = RemoveLastPathComponent(path);
    if (!CreateDirectoryRecursive(parent) || !EnsureFileExists(path))
        return false;
    m_PathPrepared = true;
    return true;
}

size_t RestFileDownloader::Write(const void* bytes, size_t length)
{
    if (m_OpenFailed)
        return 0;
    if (!m_Opened)
    {
        // A path that could not be prepared names no file to write.
        if (!m_PathPrepared)
        {
            m_OpenFailed = true;
            return 0;
        }
        SetFileFlags(m_FilePath.c_str(), 0x0A, 0x0A);
        if (!m_File.OpenPath(m_FilePath.c_str(), kFilePermissionWrite))
        {
            m_OpenFailed = true;
            return 0;
        }
        m_Opened = true;
    }
    if (length == 0)
        return 0;
    uint64_t written = 0;
    m_File.Write(length, bytes, written);
    m_BytesWritten += written;
    return static_cast<size_t>(written);
}

void RestFileDownloader::OnSuccess()
{
    CloseFile();
    RestDownloader::OnSuccess();
}

void RestFileDownloader::OnFailure()
{
    CloseFile();
    RestDownloader::OnFailure();
}

} // namespace KavelEngine::CloudWebService

#pragma once

// The cloud services' small REST layer: a client interface, its header
// handling, a client that carries each request with one WWW, and the
// downloaders that receive the end of a request.

#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystemEntry.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class WWW;

namespace KavelEngine::CloudWebService
{
class RestDownloader;

class IRestDownloaderListener
{
public:
    virtual void OnRestDownloaderDone(RestDownloader* downloader) = 0;
    virtual ~IRestDownloaderListener() = default;
};

// Byte-wise ordered text map.
using WWWRestHeaderMap = std::map<std::string, std::string>;

class IRestClient
{
public:
    virtual void SetUrl(const std::string& url) = 0;
    // The bytes are not copied: they must outlive the request.
    virtual void SetBody(const void* bytes, size_t length) = 0;
    virtual void Reset() = 0;
    virtual bool Get() = 0;
    virtual bool Post() = 0;
    virtual bool IsDone() = 0;
    virtual void Abort() = 0;
    virtual bool NeedsPolling() = 0;
    virtual void Poll() = 0;
    virtual int32_t GetResponseCode() = 0;
    virtual void SetDownloader(RestDownloader* downloader) = 0;
    virtual void SetRequestHeader(const std::string& name, const std::string& value) = 0;
    // Copies: the maps may change on another thread between requests.
    virtual bool GetRequestHeader(const std::string& name, std::string& value) = 0;
    virtual bool GetResponseHeader(const std::string& name, std::string& value) = 0;
    virtual ~IRestClient() = default;
};

template <class HeaderMap> class RestClient : public IRestClient
{
public:
    void SetUrl(const std::string& url) override
    {
        std::lock_guard<std::mutex> lock(m_RequestMutex);
        m_Url = url;
    }
    void SetBody(const void* bytes, size_t length) override
    {
        std::lock_guard<std::mutex> lock(m_RequestMutex);
        m_Body = bytes;
        m_BodyLength = length;
    }
    bool NeedsPolling() override { return false; }
    void Poll() override {}
    void SetDownloader(RestDownloader* downloader) override { m_Downloader = downloader; }
    void SetRequestHeader(const std::string& name, const std::string& value) override
    {
        std::lock_guard<std::mutex> lock(m_RequestMutex);
        m_RequestHeaders[name] = value;
    }
    bool GetRequestHeader(const std::string& name, std::string& value) override
    {
        std::lock_guard<std::mutex> lock(m_RequestMutex);
        const auto it = m_RequestHeaders.find(name);
        if (it == m_RequestHeaders.end())
            return false;
        value = it->second;
        return true;
    }
    bool GetResponseHeader(const std::string& name, std::string& value) override
    {
        const HeaderMap& headers = GetResponseHeaders();
        auto it = headers.find(name);
        if (it == headers.end())
        {
            std::string upper = name;
            for (char& c : upper)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            it = headers.find(upper);
        }
        if (it == headers.end())
            return false;
        value = it->second;
        return true;
    }
    // Replaces every request header.
    void SetRequestHeaders(const HeaderMap& headers)
    {
        std::lock_guard<std::mutex> lock(m_RequestMutex);
        m_RequestHeaders = headers;
    }
    HeaderMap GetRequestHeaders()
    {
        std::lock_guard<std::mutex> lock(m_RequestMutex);
        return m_RequestHeaders;
    }
    virtual const HeaderMap& GetResponseHeaders() = 0;
    RestDownloader* GetDownloader() const { return m_Downloader; }

protected:
    // The worker builds requests while the main thread may replace the
    // headers (new dispatch settings): the request fields share a lock.
    std::mutex m_RequestMutex;
    std::string m_Url;
    const void* m_Body = nullptr;
    size_t m_BodyLength = 0;
    RestDownloader* m_Downloader = nullptr;
    HeaderMap m_RequestHeaders;
};

class WWWRestClient : public RestClient<WWWRestHeaderMap>
{
public:
    enum Result : int32_t
    {
        kNotParsed = 0,
        kSuccess = 1,
        kFailure = 2,
    };

    WWWRestClient() = default;
    ~WWWRestClient() override;
    WWWRestClient(const WWWRestClient&) = delete;
    WWWRestClient& operator=(const WWWRestClient&) = delete;

    void Reset() override;
    bool Get() override { return Send(); }
    bool Post() override { return Send(); }
    bool IsDone() override;
    void Abort() override {}
    bool NeedsPolling() override { return true; }
    void Poll() override;
    int32_t GetResponseCode() override;
    const WWWRestHeaderMap& GetResponseHeaders() override;

    bool Send();
    int32_t GetResult() const { return m_Result; }

    // The status, result and response headers of a finished exchange, from
    // its header text and error text (an error text carries the status).
    static void ParseResponseText(const std::string& headerText, const std::string* errorText, int32_t& status,
                                  int32_t& result, WWWRestHeaderMap& headers);

private:
    void ParseResponse();
    void ReleaseWWW();

    // Sent on the cloud worker, polled on the main thread: published with
    // release once created.
    std::atomic<WWW*> m_WWW{nullptr};
    int32_t m_Status = 0;
    int32_t m_Result = kNotParsed;
    WWWRestHeaderMap m_ResponseHeaders;
};

class RestDownloader
{
public:
    RestDownloader() = default;
    virtual ~RestDownloader() = default;
    RestDownloader(const RestDownloader&) = delete;
    RestDownloader& operator=(const RestDownloader&) = delete;

    // The count of bytes taken.
    virtual size_t Write(const void* bytes, size_t length) { return (void)bytes, length; }
    virtual void Reserved(uint64_t value) { (void)value; }
    virtual void OnSuccess();
    virtual void OnFailure();
    virtual bool IsDone() { return m_Done.load(std::memory_order_acquire) != 0; }
    virtual bool IsFailed() { return m_Failed.load(std::memory_order_acquire) != 0; }
    virtual void Reset();

    void SetListener(IRestDownloaderListener* listener) { m_Listener = listener; }

protected:
    std::atomic<uint8_t> m_Done{0};
    std::atomic<uint8_t> m_Failed{0};
    IRestDownloaderListener* m_Listener = nullptr;
};

class RestFileDownloader : public RestDownloader
{
public:
    RestFileDownloader() = default;
    ~RestFileDownloader() override;

    size_t Write(const void* bytes, size_t length) override;
    void Reserved(uint64_t value) override { m_Reserved = value; }
    void OnSuccess() override;
    void OnFailure() override;
    virtual bool SetFilePath(const std::string& path);

    const std::string& GetFilePath() const { return m_FilePath; }
    uint64_t GetBytesWritten() const { return m_BytesWritten; }
    bool HasOpenFailed() const { return m_OpenFailed; }

private:
    void CloseFile();

    bool m_PathPrepared = false;
    bool m_Opened = false;
    bool m_OpenFailed = false;
    std::string m_FilePath;
    FileAccessor m_File;
    uint64_t m_BytesWritten = 0;
    uint64_t m_Reserved = 0;
};

template <class Client, class HeaderMap> class WebFileDownloader : public RestFileDownloader
{
public:
    bool SetFilePath(const std::string& path) override
    {
        m_FileName = path;
        return RestFileDownloader::SetFilePath(path);
    }
    // Sets the URL, takes the client's end, prepares folder + file name.
    bool Start(const std::string& folder, const std::string& fileName, const std::string& url)
    {
        m_Client.SetUrl(url);
        m_Client.SetDownloader(this);
        m_FileName = fileName;
        return RestFileDownloader::SetFilePath(JoinPath(folder, fileName));
    }

    Client& GetClient() { return m_Client; }
    std::string m_EntityTag;
    bool m_Modified = true;
    std::string m_FileName;

private:
    Client m_Client;
};

using WWWFileDownloader = WebFileDownloader<WWWRestClient, WWWRestHeaderMap>;
} // namespace KavelEngine::CloudWebService

#pragma once

// A scripted platform connection for the web suite: each connection plays
// the next queued answer through the transport callbacks, from a thread of
// its own, with the shell's contract (the error before the response for
// statuses of 400 and more, "Status: HTTP/1.1 ..." header text, no callback
// after an abort returns). Test code only.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace web_test
{
struct ScriptedStep
{
    enum Kind
    {
        kResponse, // status, headers, expected length
        kData,     // bytes
        kError,    // platform code, message; ends the connection with finish
        kFinish,   // success
        kRedirectEnd, // a waiting start ends after a redirect: no finish
        kHang,     // blocks until aborted
        kSent,     // upload progress: count
    };
    Kind kind;
    int64_t number = 0;
    std::string text;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct ScriptedAnswer
{
    std::vector<ScriptedStep> steps;
};

// Builders of the usual answers.
ScriptedAnswer Answer(int64_t status, const std::string& body,
                      std::vector<std::pair<std::string, std::string>> headers = {}, int64_t expected = -2);
ScriptedAnswer Redirect(int64_t status, const std::string& location);
ScriptedAnswer Failure(int32_t code, const std::string& message);

// What one connection was asked to send.
struct SentRequest
{
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool started = false;
    bool wait = false;

    const std::string* Header(const std::string& name) const;
};

class ScriptedTransport
{
public:
    // Installs the scripted entry points and forgets earlier answers.
    static ScriptedTransport& Install();
    static ScriptedTransport& Get();

    void Queue(ScriptedAnswer answer);
    // Also answers when the queue is empty (default: 200 with no body).
    void SetDefault(ScriptedAnswer answer);
    // Waits until every connection's thread has ended.
    void Drain();

    std::vector<SentRequest> Sent();
    int32_t Created();
    int32_t Live();
    // Runs in each data step before the callback, on the connection's thread.
    std::function<void()> beforeData;

    // The connection plumbing, used by the entry points.
    struct Connection;
    Connection* Create(void* transport, const char* method, const void* headers, const char* url);
    void Send(Connection* connection, const void* body, uint32_t length, bool wait);
    void Destroy(Connection* connection);

private:
    void Play(Connection* connection);

    std::mutex m_Mutex;
    std::deque<ScriptedAnswer> m_Answers;
    ScriptedAnswer m_Default;
    std::vector<SentRequest> m_Sent;
    int32_t m_Created = 0;
    int32_t m_Live = 0;
    int32_t m_Running = 0;
    std::condition_variable m_Idle;
};

// Polls the condition (with short sleeps) for up to about a minute.
bool WaitUntil(const std::function<bool()>& condition);

// A 1x1 PNG image.
std::string TinyPng();
} // namespace web_test

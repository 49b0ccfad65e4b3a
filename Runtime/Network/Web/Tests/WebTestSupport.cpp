/*
 * Plays scripted answers in place of a platform connection. Install points the entry point table
 * at one process-wide transport. Create pairs a connection with the front queued answer, or with a
 * copy of the default, and Send starts a thread on which Play turns the steps into
 * WebTransportCallbacks calls. m_Mutex guards the queue, the log and the counters, while a
 * connection has one lock for its callbacks and another for its done flag. Answers have to be
 * queued before the request creates its connection, and Destroy must follow in the end, since it
 * joins the thread.
 */
#include "Runtime/Network/Web/Tests/WebTestSupport.h"

#include "Runtime/Network/Web/TransportiPhone.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace web_test
{
namespace
{
struct ScriptedHeaders
{
    std::vector<std::pair<std::string, std::string>> entries;
};

const char* ScriptedStatusText(int64_t status)
{
    switch (status)
    {
    case 100: return "continue";
    case 200: return "no error";
    case 301: return "moved permanently";
    case 302: return "found";
    case 303: return "see other";
    case 307: return "temporarily redirected";
    case 404: return "not found";
    case 500: return "internal server error";
    default: return "unknown";
    }
}
} // namespace

struct ScriptedTransport::Connection
{
    void* transport = nullptr;
    // Position in m_Sent, kept instead of a pointer because the vector may reallocate when another
    // connection is logged.
    size_t index = 0;
    ScriptedAnswer answer;
    std::thread thread;
    // Held across every callback: an abort returns only once none runs.
    std::recursive_mutex callMutex;
    std::mutex doneMutex;
    std::condition_variable doneCondition;
    bool done = false;
    std::atomic<bool> aborted{false};

    // Sets the flag under the lock, so a waiter cannot miss it between its test and its sleep.
    // Both Play and Abort come here, and a second call changes nothing.
    void End()
    {
        {
            std::lock_guard<std::mutex> lock(doneMutex);
            done = true;
        }
        doneCondition.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(doneMutex);
        doneCondition.wait(lock, [this] { return done; });
    }
    void Abort()
    {
        // The flag goes first: a callback that gets callMutex after this sees it and is dropped.
        aborted.store(true);
        {
            // Waits out a callback that is already running. The mutex is recursive, so a callback
            // may abort its own connection without blocking on itself.
            std::lock_guard<std::recursive_mutex> lock(callMutex);
        }
        End();
    }
};

// Matches the name exactly, case included, and returns the first of several equal names. The
// pointer leads into this request's headers and lasts no longer than they do.
const std::string* SentRequest::Header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (key == name)
            return &value;
    return nullptr;
}

ScriptedAnswer Answer(int64_t status, const std::string& body, std::vector<std::pair<std::string, std::string>> headers,
                      int64_t expected)
{
    ScriptedAnswer answer;
    ScriptedStep response{ScriptedStep::kResponse, status, std::string(), std::move(headers)};
    // For a response step the text holds the expected length in decimal. With the default of -2 it
    // is the body's size, so Answer(200, "body") gives "4"; another value goes in unchanged and
    // may differ from the body.
    response.text = std::to_string(expected == -2 ? int64_t(body.size()) : expected);
    answer.steps.push_back(response);
    if (!body.empty())
        answer.steps.push_back(ScriptedStep{ScriptedStep::kData, 0, body, {}});
    answer.steps.push_back(ScriptedStep{ScriptedStep::kFinish});
    return answer;
}

ScriptedAnswer Redirect(int64_t status, const std::string& location)
{
    ScriptedAnswer answer;
    std::vector<std::pair<std::string, std::string>> headers;
    if (!location.empty())
        headers.emplace_back("Location", location);
    ScriptedStep response{ScriptedStep::kResponse, status, "0", headers};
    answer.steps.push_back(response);
    // A redirect body, which must never reach a handler.
    answer.steps.push_back(ScriptedStep{ScriptedStep::kData, 0, "redirect body", {}});
    answer.steps.push_back(ScriptedStep{ScriptedStep::kRedirectEnd});
    return answer;
}

// Has no response step, so the transport hears of an error and a finish but never of a status
// line.
ScriptedAnswer Failure(int32_t code, const std::string& message)
{
    ScriptedAnswer answer;
    answer.steps.push_back(ScriptedStep{ScriptedStep::kError, code, message, {}});
    return answer;
}

ScriptedTransport& ScriptedTransport::Get()
{
    static ScriptedTransport transport;
    return transport;
}

ScriptedTransport& ScriptedTransport::Install()
{
    ScriptedTransport& self = Get();
    // Before the lock: threads still playing need m_Mutex to count themselves out, and they read
    // beforeData without it.
    self.Drain();
    {
        std::lock_guard<std::mutex> lock(self.m_Mutex);
        self.m_Answers.clear();
        self.m_Default = Answer(200, "");
        self.m_Sent.clear();
        // m_Live is not reset, because a connection left over from earlier still takes one off
        // when it is destroyed.
        self.m_Created = 0;
        self.beforeData = nullptr;
    }
    WebConnectionEntryPoints entries;
    entries.createHeaders = [](int32_t) -> void* { return new ScriptedHeaders; };
    entries.setHeader = [](void* headers, const char* name, const char* value)
    { static_cast<ScriptedHeaders*>(headers)->entries.emplace_back(name, value); };
    entries.destroyHeaders = [](void* headers) { delete static_cast<ScriptedHeaders*>(headers); };
    entries.create = [](void* transport, const char* method, const void* headers, const char* url) -> void*
    { return Get().Create(transport, method, headers, url); };
    entries.send = [](void* connection, const void* body, uint32_t length, bool wait)
    { Get().Send(static_cast<Connection*>(connection), body, length, wait); };
    entries.isDone = [](void* connection)
    {
        auto* c = static_cast<Connection*>(connection);
        std::lock_guard<std::mutex> lock(c->doneMutex);
        return c->done;
    };
    entries.wait = [](void* connection) { static_cast<Connection*>(connection)->Wait(); };
    entries.abort = [](void* connection) { static_cast<Connection*>(connection)->Abort(); };
    entries.destroy = [](void* connection) { Get().Destroy(static_cast<Connection*>(connection)); };
    SetWebConnectionEntryPoints(entries);
    return self;
}

void ScriptedTransport::Queue(ScriptedAnswer answer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Answers.push_back(std::move(answer));
}

void ScriptedTransport::SetDefault(ScriptedAnswer answer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Default = std::move(answer);
}

// Counts connections whose Play is under way, not those created but never sent. A hang step that
// nobody aborts keeps this waiting for ever.
void ScriptedTransport::Drain()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Idle.wait(lock, [this] { return m_Running == 0; });
}

std::vector<SentRequest> ScriptedTransport::Sent()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Sent;
}

int32_t ScriptedTransport::Created()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Created;
}

int32_t ScriptedTransport::Live()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Live;
}

ScriptedTransport::Connection* ScriptedTransport::Create(void* transport, const char* method, const void* headers,
                                                         const char* url)
{
    auto* connection = new Connection;
    connection->transport = transport;
    std::lock_guard<std::mutex> lock(m_Mutex);
    SentRequest sent;
    sent.method = method;
    sent.url = url;
    if (headers != nullptr)
        sent.headers = static_cast<const ScriptedHeaders*>(headers)->entries;
    connection->index = m_Sent.size();
    m_Sent.push_back(sent);
    ++m_Created;
    ++m_Live;
    // The answer is fixed here: a later SetDefault does not reach this connection. The default is
    // copied, so it serves repeatedly.
    if (!m_Answers.empty())
    {
        connection->answer = std::move(m_Answers.front());
        m_Answers.pop_front();
    }
    else
        connection->answer = m_Default;
    return connection;
}

void ScriptedTransport::Send(Connection* connection, const void* body, uint32_t length, bool wait)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        SentRequest& sent = m_Sent[connection->index];
        // Copied, because Begin frees the body as soon as send returns.
        if (body != nullptr)
            sent.body.assign(static_cast<const char*>(body), length);
        sent.started = true;
        sent.wait = wait;
        // Counted before the thread exists, so a Drain right after Send cannot find zero while the
        // answer is still to play.
        ++m_Running;
    }
    connection->thread = std::thread([this, connection] { Play(connection); });
    if (wait)
        connection->Wait();
}

void ScriptedTransport::Play(Connection* c)
{
    // Runs one callback unless aborted; false once aborted.
    auto call = [c](const std::function<void()>& callback)
    {
        std::lock_guard<std::recursive_mutex> lock(c->callMutex);
        if (c->aborted.load())
            return false;
        callback();
        return true;
    };
    int64_t expected = 0;
    for (const ScriptedStep& step : c->answer.steps)
    {
        if (c->aborted.load())
            break;
        if (step.kind == ScriptedStep::kResponse)
        {
            std::string text = "Status: HTTP/1.1 " + std::to_string(step.number) + " " +
                               ScriptedStatusText(step.number) + "\n";
            for (const auto& [name, value] : step.headers)
                text += name + ": " + value + "\n";
            const int64_t length = std::stoll(step.text);
            // A redirect or a length below 1 is reported as 0. A 200 with "4" gives 4, a 302 with
            // "4" gives 0, and a 200 with "-1" gives 0.
            expected = length >= 1 && (step.number < 300 || step.number > 399) ? length : 0;
            if (step.number >= 400)
                call([&] { WebTransportCallbacks::OnError(c->transport, int32_t(step.number), ScriptedStatusText(step.number)); });
            call([&] { WebTransportCallbacks::OnResponse(c->transport, step.number, expected, text.c_str()); });
        }
        else if (step.kind == ScriptedStep::kData)
        {
            // Runs outside callMutex, so an abort returns even while the hook blocks; Destroy
            // still has to wait for the hook when it joins.
            if (beforeData)
                beforeData();
            call([&] {
                WebTransportCallbacks::OnReceiveData(c->transport, step.text.data(), uint32_t(step.text.size()),
                                                     uint32_t(expected));
            });
        }
        else if (step.kind == ScriptedStep::kSent)
            call([&] { WebTransportCallbacks::OnBytesSent(c->transport, uint32_t(step.number)); });
        else if (step.kind == ScriptedStep::kError)
        {
            call([&] { WebTransportCallbacks::OnError(c->transport, int32_t(step.number), step.text.c_str()); });
            call([&] { WebTransportCallbacks::OnFinished(c->transport); });
            break;
        }
        else if (step.kind == ScriptedStep::kFinish)
        {
            call([&] { WebTransportCallbacks::OnFinished(c->transport); });
            break;
        }
        else if (step.kind == ScriptedStep::kRedirectEnd)
            break;
        else if (step.kind == ScriptedStep::kHang)
        {
            // Play calls End only after the loop, so here the flag comes from Abort, and the loop
            // then ends.
            std::unique_lock<std::mutex> lock(c->doneMutex);
            c->doneCondition.wait(lock, [c] { return c->done; });
        }
    }
    c->End();
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (--m_Running == 0)
        m_Idle.notify_all();
}

void ScriptedTransport::Destroy(Connection* connection)
{
    // Wakes a hanging step, without which the join below might never return. m_Mutex must not be
    // held during the join, as Play takes it on its way out.
    connection->Abort();
    if (connection->thread.joinable())
        connection->thread.join();
    delete connection;
    std::lock_guard<std::mutex> lock(m_Mutex);
    --m_Live;
}

// A bound against a hang only: under the sanitizers on a loaded machine a
// thousand posts to the local server took longer than ten seconds.
bool WaitUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 60000; ++i)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

std::string TinyPng()
{
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
        0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
        0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
        0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The length is given because the bytes include zeros, at which a plain C string would end.
    return std::string(reinterpret_cast<const char*>(kPng), sizeof(kPng));
}
} // namespace web_test

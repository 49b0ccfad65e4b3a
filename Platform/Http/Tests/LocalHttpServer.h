#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A server on 127.0.0.1 that answers each connection with one response,
// fixed or made by a handler from the request text, keeping the requests it
// read. Connections are served at the same time, each on a thread. For tests.
class LocalHttpServer
{
public:
    using Handler = std::function<std::string(const std::string& request)>;
    // Writes the answer itself, piece by piece (false once the client is gone).
    using PieceSender = std::function<bool(const std::string& piece)>;
    using Writer = std::function<void(const std::string& request, const PieceSender& send)>;

    explicit LocalHttpServer(std::string response) : m_Response(std::move(response)) { Start(); }
    explicit LocalHttpServer(Handler handler) : m_Handler(std::move(handler)) { Start(); }
    explicit LocalHttpServer(Writer writer) : m_Writer(std::move(writer)) { Start(); }
    ~LocalHttpServer()
    {
        m_Stop = true;
        ::shutdown(m_Socket, SHUT_RDWR);
        ::close(m_Socket);
        m_Thread.join();
        for (std::thread& client : m_Clients)
            client.join();
    }
    int Port() const { return m_Port; }
    std::string Url(const std::string& path = "/") const
    {
        return "http://127.0.0.1:" + std::to_string(m_Port) + path;
    }
    // Every request read so far, one after another.
    std::string Requests() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }

private:
    void Start()
    {
        m_Socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        ::listen(m_Socket, 64);
        m_Thread = std::thread([this] { Serve(); });
    }

    void Serve()
    {
        while (!m_Stop)
        {
            const int client = ::accept(m_Socket, nullptr, nullptr);
            if (client < 0)
                return;
            m_Clients.emplace_back([this, client] { Answer(client); });
        }
    }

    void Answer(int client)
    {
        std::string request;
        char buffer[4096];
        size_t expected = std::string::npos;
        while (expected == std::string::npos || request.size() < expected)
        {
            const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<size_t>(got));
            const size_t end = request.find("\r\n\r\n");
            if (end != std::string::npos && expected == std::string::npos)
            {
                const size_t field = request.find("Content-Length: ");
                const size_t body = field != std::string::npos && field < end
                                        ? std::stoul(request.substr(field + 16))
                                        : 0;
                expected = end + 4 + body;
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Requests += request;
        }
        if (m_Writer)
            m_Writer(request, [client](const std::string& piece) { return SendAll(client, piece); });
        else if (m_Handler)
        {
            const std::string response = m_Handler(request);
            Send(client, response);
        }
        else
            Send(client, m_Response);
        ::close(client);
    }

    static bool SendAll(int client, const std::string& piece)
    {
        size_t sent = 0;
        while (sent < piece.size())
        {
            const ssize_t n = ::send(client, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    static void Send(int client, const std::string& response) { SendAll(client, response); }

    std::string m_Response;
    Handler m_Handler;
    Writer m_Writer;
    int m_Socket = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    mutable std::mutex m_Mutex;
    std::string m_Requests;
    std::vector<std::thread> m_Clients; // touched by the serving thread only, until it is joined
    std::thread m_Thread;
};

#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

// A server on 127.0.0.1 that answers each connection with one fixed
// response, keeping the requests it read. For tests.
class LocalHttpServer
{
public:
    explicit LocalHttpServer(std::string response) : m_Response(std::move(response))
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
        ::listen(m_Socket, 8);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~LocalHttpServer()
    {
        m_Stop = true;
        ::shutdown(m_Socket, SHUT_RDWR);
        ::close(m_Socket);
        m_Thread.join();
    }
    std::string Url(const std::string& path = "/") const
    {
        return "http://127.0.0.1:" + std::to_string(m_Port) + path;
    }
    // Valid once the requests have been answered.
    const std::string& Requests() const { return m_Requests; }

private:
    void Serve()
    {
        while (!m_Stop)
        {
            const int client = ::accept(m_Socket, nullptr, nullptr);
            if (client < 0)
                return;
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
            m_Requests += request;
            ::send(client, m_Response.data(), m_Response.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    std::string m_Response;
    int m_Socket = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::string m_Requests;
    std::thread m_Thread;
};

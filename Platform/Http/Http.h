#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace http
{
struct Request
{
    std::string url;
    std::string method = "GET";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double timeoutSeconds = 60.0;
};

struct Response
{
    // The URL answered last, after redirects.
    std::string url;
    int32_t statusCode = 0;
    // False for an answer that is no HTTP response (a file's contents).
    bool isHttp = true;
    // In the order received; names as the server wrote them.
    std::vector<std::pair<std::string, std::string>> headers;
};

struct Error
{
    // 0: none; else the transfer's error number.
    int32_t code = 0;
    std::string message;
};

// Performs the request and blocks until it is done. Returns the body; the
// response and the error are filled as far as the transfer got. Callable
// from any thread.
std::string SendSynchronousRequest(const Request& request, Response& response, Error& error);
} // namespace http

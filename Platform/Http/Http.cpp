#include "Platform/Http/Http.h"

#include "Platform/Http/CurlGlobal.h"
#include "Platform/Http/Headers.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace http
{
void EnsureCurlGlobalInit()
{
    // libcurl's global set-up is not thread-safe; once per process.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace
{
size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

size_t WriteHeader(char* data, size_t size, size_t count, void* user)
{
    static_cast<ResponseHeaderParser*>(user)->Feed(data, size * count);
    return size * count;
}
} // namespace

std::string SendSynchronousRequest(const Request& request, Response& response, Error& error)
{
    EnsureCurlGlobalInit();
    response = Response();
    error = Error();
    std::string body;
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
    {
        error.code = CURLE_FAILED_INIT;
        error.message = curl_easy_strerror(CURLE_FAILED_INIT);
        return body;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 16L);
    // Only web addresses: a URL must not reach files or other protocols.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(0.0, request.timeoutSeconds) * 1000.0));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &WriteHeader);
    ResponseHeaderParser parser;
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &parser);
    if (request.method == "HEAD")
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else if (request.method != "GET" || !request.body.empty())
    {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }

    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response.statusCode = static_cast<int32_t>(status);
    response.headers = parser.Current().headers;
    const char* effective = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr)
        response.url = effective;
    if (result != CURLE_OK)
    {
        error.code = static_cast<int32_t>(result);
        error.message = errorText[0] != 0 ? errorText : curl_easy_strerror(result);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return body;
}
} // namespace http

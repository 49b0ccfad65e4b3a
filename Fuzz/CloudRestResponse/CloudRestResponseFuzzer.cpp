// The REST client's parse of a response header text and an optional error
// text (the input's first byte says whether there is one; a NUL separates
// the two texts). The result must follow the status, and every header name
// must be upper-cased and free of line ends.

#include "Runtime/Cloud/RestClient.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool hasError = (data[0] & 1) != 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t split = rest.find('\0');
    const std::string headers = rest.substr(0, split);
    const std::string error = split == std::string::npos ? std::string() : rest.substr(split + 1);
    int32_t status = -1;
    int32_t result = 0;
    KavelEngine::CloudWebService::WWWRestHeaderMap map;
    KavelEngine::CloudWebService::WWWRestClient::ParseResponseText(headers, hasError ? &error : nullptr, status,
                                                                    result, map);
    using KavelEngine::CloudWebService::WWWRestClient;
    if (status < 0 || result != (status >= 200 && status <= 204 ? WWWRestClient::kSuccess : WWWRestClient::kFailure))
        std::abort();
    for (const auto& [name, value] : map)
    {
        if (name.find_first_of("abcdefghijklmnopqrstuvwxyz\n") != std::string::npos ||
            value.find('\n') != std::string::npos)
            std::abort();
    }
    return 0;
}

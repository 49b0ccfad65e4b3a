// Writes the seed corpus of the REST response fuzz target:
//   MakeCloudRestResponseCorpus Fuzz/CloudRestResponse/corpus
// A flag byte (1: an error text follows the NUL), the header text, then the
// error text: the platform's header form, a status line form and failures.
#include "Fuzz/CorpusFiles.h"

#include <cstdio>
#include <string>

namespace
{
std::vector<uint8_t> RestSeed(bool hasError, const std::string& headers, const std::string& error)
{
    std::vector<uint8_t> bytes;
    bytes.push_back(hasError ? 1 : 0);
    bytes.insert(bytes.end(), headers.begin(), headers.end());
    if (hasError)
    {
        bytes.push_back(0);
        bytes.insert(bytes.end(), error.begin(), error.end());
    }
    return bytes;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeCloudRestResponseCorpus <folder>\n");
        return 2;
    }
    const struct
    {
        const char* name;
        bool hasError;
        const char* headers;
        const char* error;
    } seeds[] = {
        {"seed-rest-platform-ok", false, "Content-Type: text/plain\r\nETag: \"v1\"\r\nStatus: HTTP/1.1 200 OK\r\n", ""},
        {"seed-rest-status-line", false, "HTTP/1.1 404 Not Found\nContent-Type: text/plain\n", ""},
        {"seed-rest-error-code", true, "Status: HTTP/1.1 503 Service Unavailable\r\n", "503 Service Unavailable"},
        {"seed-rest-error-words", true, "", "The request timed out."},
        {"seed-rest-no-space", false, "Name:value\nA: 1\nA: 2\n", ""},
    };
    for (const auto& seed : seeds)
        if (!WriteCorpusFile(argv[1], seed.name, RestSeed(seed.hasError, seed.headers, seed.error)))
            return 1;
    return 0;
}

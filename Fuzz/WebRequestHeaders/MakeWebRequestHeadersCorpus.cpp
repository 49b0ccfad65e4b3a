// Writes the seed corpus of the web request header fuzz target:
//   MakeWebRequestHeadersCorpus Fuzz/WebRequestHeaders/corpus
// Response header texts as the connection delivers them, then a 0xFF byte
// and a name and a value (0xFF between them) to set.
#include "Fuzz/CorpusFiles.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> WebHeaderSeed(const std::string& text, const std::string& name, const std::string& value)
{
    std::string seed = text + '\xFF' + name + '\xFF' + value;
    return std::vector<uint8_t>(seed.begin(), seed.end());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeWebRequestHeadersCorpus <folder>\n");
        return 2;
    }
    const struct
    {
        const char* file;
        std::string text;
        std::string name;
        std::string value;
    } seeds[] = {
        {"seed-response", "Status: HTTP/1.1 200 OK\nContent-Type: text/plain\nContent-Length: 5\n", "Accept",
         "*/*"},
        {"seed-redirect", "Status: HTTP/1.1 302 Found\nLocation: http://127.0.0.1/next\n", "X-Folded", "a\r\n b"},
        {"seed-dropped-lines", "\r\n\r\nno colon\nA:   padded  \r\nB:\n", "X-Quoted", "\"say \\\"hi\\\"\""},
        {"seed-system-name", "Set-Cookie: a=b; Path=/\nset-cookie: c=d\n", "User-Agent", "mine"},
        {"seed-comment", "X: (c)\n", "X-Comment", "(comment)"},
        {"seed-utf8", "X-Name: caf\xC3\xA9\n", "Na me", "caf\xC3\xA9"},
    };
    for (const auto& seed : seeds)
        if (!WriteCorpusFile(argv[1], seed.file, WebHeaderSeed(seed.text, seed.name, seed.value)))
            return 1;
    return 0;
}

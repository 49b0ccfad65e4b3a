// The web layer beside bare libcurl on a loopback server: a 16 MiB download
// through WWW and through a web request with a buffer handler, each beside an
// easy transfer appending into a vector reserved to the announced length
// (one copy on each side); 100 concurrent 1 KiB requests beside 16 threads
// of blocking easy transfers on fresh handles without connection reuse; and
// the header parse of a 2 KiB block beside the same rules into a std::map
// with a case-insensitive comparator.

#include "Platform/Http/Tests/LocalHttpServer.h"
#include "Runtime/Network/Web/KavelWebRequest.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/Network/Web/WebRequestCommon.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
// 16u << 20 is 16 × 1,048,576 = 16,777,216 bytes. The announced length, the body and the
// short-download checks all use this constant, so changing it here keeps them in step.
constexpr size_t kWebDownloadBytes = 16u << 20;
constexpr int kWebRequestCount = 100;

LocalHttpServer& WebDownloadServer()
{
    // The local static is built on the first call and keeps the whole response in memory. The
    // download benchmarks ask for the URL before their loops, so filling 16 MiB is not timed.
    static LocalHttpServer server("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                                  std::to_string(kWebDownloadBytes) + "\r\n\r\n" +
                                  std::string(kWebDownloadBytes, 'd'));
    return server;
}

LocalHttpServer& WebSmallServer()
{
    // The announced length, the body's 1024 and the literal 1024 in both concurrent benchmarks
    // must change together, or good answers count as short.
    static LocalHttpServer server("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1024\r\n\r\n" +
                                  std::string(1024, 's'));
    return server;
}

void InstallWebForBenchmarks()
{
    // The initialiser of a local static runs once per process, so each engine benchmark can call
    // this first, whatever the order or filter they run under.
    static const bool installed = []
    {
        InstallWebConnectionEntryPoints();
        InitializeWebRequestModule();
        CreateWebRequestJobQueue();
        return true;
    }();
    (void)installed;
}

// A started request that downloads into a buffer.
KavelWebRequest* BeginWebBufferRequest(const std::string& url)
{
    KavelWebRequest* request = KavelWebRequest::Create();
    request->SetUrl(url);
    auto* download = new DownloadHandlerBuffer();
    request->SetDownloadHandler(download);
    // This gives up the creation reference and must follow SetDownloadHandler; before it, the
    // handler would be gone by the time the request got it.
    download->Release();
    request->Begin();
    // The caller owns the request and releases it. Both callers first wait for IsDone, so that the
    // byte count they read is final.
    return request;
}

void BM_WWWDownload(benchmark::State& state)
{
    InstallWebForBenchmarks();
    const std::string url = WebDownloadServer().Url("/big");
    for (auto _ : state)
    {
        WWW* www = WWW::Create(url.c_str(), nullptr, -1, {});
        www->BlockUntilDone();
        // The size is read between the lock and unlock of the partial data, the pairing used for
        // looking at a WWW's received bytes.
        www->LockPartialData();
        const size_t size = www->GetSize();
        www->UnlockPartialData();
        www->Release();
        if (size != kWebDownloadBytes)
            state.SkipWithError("short download");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWebDownloadBytes));
}
// Real time makes the rate follow the wall clock. The benchmark thread's CPU time would leave out
// work done by the server and by other threads.
BENCHMARK(BM_WWWDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WebRequestDownload(benchmark::State& state)
{
    InstallWebForBenchmarks();
    const std::string url = WebDownloadServer().Url("/big");
    for (auto _ : state)
    {
        KavelWebRequest* request = BeginWebBufferRequest(url);
        // Yielding instead of sleeping keeps a fixed sleep interval from being added to the
        // measured time.
        while (!request->IsDone())
            std::this_thread::yield();
        if (request->GetBytesDownloaded() != kWebDownloadBytes)
            state.SkipWithError("short download");
        request->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWebDownloadBytes));
}
BENCHMARK(BM_WebRequestDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference's body: a vector reserved to the announced length.
struct WebCurlBody
{
    std::vector<uint8_t> bytes;
};

// libcurl takes any result other than size * count as a write error and ends the transfer, so the
// full amount is returned.
size_t WebCurlAppend(char* data, size_t size, size_t count, void* user)
{
    auto& body = static_cast<WebCurlBody*>(user)->bytes;
    // Once WebCurlHeader has reserved the length, this append is the one copy and does not
    // reallocate. Without the header the vector still grows correctly, only slower.
    body.insert(body.end(), data, data + size * count);
    return size * count;
}

// libcurl passes one header line per call, not null-terminated, so the length is checked before
// the prefix is compared.
size_t WebCurlHeader(char* data, size_t size, size_t count, void* user)
{
    // sizeof counts the terminator, so the prefix is sizeof - 1 = 16 characters. For
    // "Content-Length: 1024\r\n" the number is read from offset 16 and stops at the '\r', giving
    // 1024.
    static const char kLength[] = "Content-Length: ";
    const size_t n = size * count;
    if (n > sizeof(kLength) - 1 && strncasecmp(data, kLength, sizeof(kLength) - 1) == 0)
        static_cast<WebCurlBody*>(user)->bytes.reserve(std::strtoull(data + sizeof(kLength) - 1, nullptr, 10));
    return n;
}

// Gives the number of body bytes received, so a transfer that fails part way shows as a short
// count, which the callers compare with the expected size. Each call makes and frees its own
// handle, so no connection passes from one call to the next.
size_t WebCurlTransfer(const std::string& url, bool reuse)
{
    WebCurlBody body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WebCurlAppend);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &WebCurlHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &body);
    if (!reuse)
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return body.bytes.size();
}

void BM_CurlDownloadReference(benchmark::State& state)
{
    // The same server instance as in the engine's download benchmarks, so both sides bear the same
    // serving cost.
    const std::string url = WebDownloadServer().Url("/big");
    for (auto _ : state)
        if (WebCurlTransfer(url, true) != kWebDownloadBytes)
            state.SkipWithError("short download");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWebDownloadBytes));
}
BENCHMARK(BM_CurlDownloadReference)->Unit(benchmark::kMillisecond)->UseRealTime();
// bench-target: BM_WWWDownload >= 0.8x BM_CurlDownloadReference
// bench-target: BM_WebRequestDownload >= 0.8x BM_CurlDownloadReference

void BM_WebRequestsConcurrent(benchmark::State& state)
{
    InstallWebForBenchmarks();
    std::vector<std::string> urls;
    for (int i = 0; i < kWebRequestCount; ++i)
        urls.push_back(WebSmallServer().Url("/r" + std::to_string(i)));
    for (auto _ : state)
    {
        std::vector<KavelWebRequest*> requests;
        for (const std::string& url : urls)
        {
            // All 100 requests are started before the first is waited for; waiting inside this
            // loop would run them one after another.
            requests.push_back(BeginWebBufferRequest(url));
        }
        // Waiting in list order costs nothing extra: a later request that finishes early just
        // waits for its turn, and the round ends with the slowest one.
        for (KavelWebRequest* request : requests)
        {
            while (!request->IsDone())
                std::this_thread::yield();
            if (request->GetBytesDownloaded() != 1024)
                state.SkipWithError("short answer");
            request->Release();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kWebRequestCount));
}
BENCHMARK(BM_WebRequestsConcurrent)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlRequestsReference(benchmark::State& state)
{
    std::vector<std::string> urls;
    for (int i = 0; i < kWebRequestCount; ++i)
        urls.push_back(WebSmallServer().Url("/r" + std::to_string(i)));
    for (auto _ : state)
    {
        // next++ hands each index to exactly one worker. After index 99 each of the 16 workers
        // draws one number too high and leaves, so the counter ends at 116.
        std::atomic<int> next{0};
        // Workers only count failures here; the benchmark state is touched by the main thread
        // alone, after the joins.
        std::atomic<int> shortAnswers{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < 16; ++t)
            workers.emplace_back(
                [&]
                {
                    for (int i = next++; i < kWebRequestCount; i = next++)
                        if (WebCurlTransfer(urls[size_t(i)], false) != 1024)
                            ++shortAnswers;
                });
        // The workers hold references to next, shortAnswers and urls, so they must be joined
        // before the count is read and the locals go.
        for (std::thread& worker : workers)
            worker.join();
        if (shortAnswers != 0)
            state.SkipWithError("short answer");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kWebRequestCount));
}
BENCHMARK(BM_CurlRequestsReference)->Unit(benchmark::kMillisecond)->UseRealTime();
// bench-target: BM_WebRequestsConcurrent >= 0.5x BM_CurlRequestsReference

// About 2 KiB of response header lines.
const std::string& WebHeaderBlock()
{
    static const std::string block = []
    {
        std::string text = "Status: HTTP/1.1 200 OK\n";
        // The index keeps the names distinct. With i = 2 the line is "X-Header-2: value number
        // 15838". The loop stops after i = 62 at 2075 bytes, which makes 63 such lines and the
        // status line, 64 entries in all.
        for (int i = 0; text.size() < 2048; ++i)
            text += "X-Header-" + std::to_string(i) + ": value number " + std::to_string(i * 7919) + "\n";
        return text;
    }();
    return block;
}

// Runs one parse of the block per iteration; parse gives the entries found.
template <class Parse> void RunWebHeaderParse(benchmark::State& state, Parse parse)
{
    const std::string& block = WebHeaderBlock();
    size_t parsed = 0;
    for (auto _ : state)
    {
        parsed += parse(block);
        // Keeps the compiler from dropping a parse whose result would otherwise go unused.
        benchmark::DoNotOptimize(parsed);
    }
    // A full parse finds 64 entries, so 50 per iteration is a floor with some room: 1000
    // iterations should give 64,000 and fail below 50,000.
    if (parsed < 50 * size_t(state.iterations()))
        state.SkipWithError("headers not parsed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}

void BM_ParseHeaders(benchmark::State& state)
{
    RunWebHeaderParse(state,
                      [](const std::string& block)
                      {
                          // A fresh object per iteration, as the reference builds a fresh map, so
                          // both pay for their storage.
                          HeaderHelper headers;
                          headers.ParseHeaders(block.c_str());
                          return headers.GetCount();
                      });
}
BENCHMARK(BM_ParseHeaders);

// Names that differ only in case compare as equal, so "ETag" and "etag" share one map entry.
struct WebReferenceLess
{
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// The same rules: lines to the first ':', values after leading white space.
size_t WebReferenceParse(const std::string& block)
{
    std::map<std::string, std::string, WebReferenceLess> headers;
    const char* text = block.c_str();
    const size_t n = block.size();
    size_t pos = 0;
    while (pos < n)
    {
        size_t start = pos;
        size_t colon = start;
        // Meeting a line break before any ':' moves the start past it, which drops lines without a
        // colon. In "junk\r\nA: b" the start goes to 5, then 6, and the name is "A".
        while (colon < n && text[colon] != ':')
        {
            if (text[colon] == '\r' || text[colon] == '\n')
                start = colon + 1;
            ++colon;
        }
        // Trailing text without a colon is not an entry.
        if (colon == n)
            break;
        size_t end = colon + 1;
        while (end < n && text[end] != '\r' && text[end] != '\n')
            ++end;
        size_t value = colon + 1;
        // The skip stops at the line's end, so "A:   " gives an empty value rather than running
        // into the next line.
        while (value < end && (text[value] == ' ' || text[value] == '\t'))
            ++value;
        // A repeated name overwrites the earlier value, so the result counts distinct names, not
        // lines.
        headers[std::string(text + start, colon - start)] = std::string(text + value, end - value);
        pos = end;
        // Takes the whole run of line breaks, so "\r\n", a lone "\n" and blank lines all leave pos
        // at the next text.
        while (pos < n && (text[pos] == '\r' || text[pos] == '\n'))
            ++pos;
    }
    return headers.size();
}

void BM_ParseHeadersReference(benchmark::State& state)
{
    RunWebHeaderParse(state, &WebReferenceParse);
}
BENCHMARK(BM_ParseHeadersReference);
// bench-target: BM_ParseHeaders <= 1.2x BM_ParseHeadersReference
} // namespace

// Must stay outside the unnamed namespace, because it defines the program's main.
BENCHMARK_MAIN();

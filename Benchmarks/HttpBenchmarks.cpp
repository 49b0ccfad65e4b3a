// A 50 MB download from a server on 127.0.0.1 through the web transport
// (connection on the web operation queue, body handed to the transport's
// callbacks) beside the same download by a bare libcurl easy transfer.

#include "Classes/WWWConnection.h"
#include "Platform/Http/Tests/LocalHttpServer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <string>

namespace
{
constexpr size_t kDownloadBytes = 50u << 20;

LocalHttpServer& DownloadServer()
{
    static LocalHttpServer server("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                                  std::to_string(kDownloadBytes) + "\r\n\r\n" + std::string(kDownloadBytes, 'd'));
    return server;
}

std::atomic<uint64_t> g_Received{0};

void BM_TransportDownload(benchmark::State& state)
{
    WWWTransportCallbacks callbacks;
    callbacks.receiveData = [](void*, const void*, uint32_t length, uint32_t) { g_Received += length; };
    SetWWWTransportCallbacks(callbacks);
    const std::string url = DownloadServer().Url("/big");
    for (auto _ : state)
    {
        g_Received = 0;
        WWWConnection* connection = WWWConnectionCreate(nullptr, "GET", nullptr, url.c_str());
        WWWConnectionSend(connection, nullptr, 0, false);
        WWWConnectionWait(connection);
        WWWConnectionDestroy(connection);
        if (g_Received != kDownloadBytes)
            state.SkipWithError("short download");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadBytes));
}
BENCHMARK(BM_TransportDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t CountBytes(char*, size_t size, size_t count, void* user)
{
    *static_cast<uint64_t*>(user) += size * count;
    return size * count;
}

void BM_BareCurlDownload(benchmark::State& state)
{
    const std::string url = DownloadServer().Url("/big");
    for (auto _ : state)
    {
        uint64_t received = 0;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CountBytes);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        if (received != kDownloadBytes)
            state.SkipWithError("short download");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadBytes));
}
BENCHMARK(BM_BareCurlDownload)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();

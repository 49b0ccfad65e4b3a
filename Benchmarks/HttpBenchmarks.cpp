// A 50 MB download from a server on 127.0.0.1 through the web transport
// (connection on the web operation queue, body handed to the transport's
// callbacks) beside the same download by a bare libcurl easy transfer; and a
// 16 MB data asset read in 64 KiB pieces through the asset-catalog file
// system beside fread of the same file in the same pieces.

#include "Benchmarks/FreadReference.h"
#include "Classes/WWWConnection.h"
#include "Platform/Http/Tests/LocalHttpServer.h"
#include "Platform/System/Bundle.h"
#include "Runtime/Platform/iOS/AssetCatalogFileSystem.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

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
// bench-target: BM_TransportDownload >= 0.8x BM_BareCurlDownload

constexpr size_t kAssetBytes = 16u << 20;

// A bundle in a temporary folder with one 16 MB data asset; its file path.
const std::string& AssetFile()
{
    static const std::string path = []
    {
        char folder[] = "/tmp/kavel-bench-XXXXXX";
        if (::mkdtemp(folder) == nullptr)
            std::abort();
        const std::string bundle = std::string(folder) + "/Kavel.app";
        std::filesystem::create_directories(bundle + "/AssetCatalog");
        sys::Bundle::SetMainBundlePath(bundle);
        const std::string file = bundle + "/AssetCatalog/big";
        std::ofstream(file, std::ios::binary) << std::string(kAssetBytes, 'a');
        return file;
    }();
    return path;
}

constexpr size_t kAssetPiece = 64u << 10;

// The asset read in 64 KiB pieces through the handler, as a stream reads it.
void BM_DataAssetRead(benchmark::State& state)
{
    AssetFile();
    AssetCatalogFileSystemHandler handler("res:");
    sys::Bytes buffer(kAssetPiece);
    for (auto _ : state)
    {
        FileSystemEntry entry;
        std::snprintf(entry.path, sizeof(entry.path), "res:big");
        handler.AttachEntry(entry);
        uint64_t total = 0;
        if (handler.Open(entry, kFilePermissionRead, 0))
        {
            uint64_t read = 0;
            while (total < kAssetBytes && handler.Read(entry, kAssetPiece, buffer.data(), read) && read != 0)
                total += read;
        }
        handler.Close(entry);
        if (total != kAssetBytes || buffer[0] != 'a')
        {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kAssetBytes));
}
BENCHMARK(BM_DataAssetRead)->Unit(benchmark::kMillisecond);

// Reference: fread of the same file in the same pieces.
void BM_FreadAssetPieces(benchmark::State& state)
{
    const std::string& file = AssetFile();
    sys::Bytes buffer(kAssetPiece);
    for (auto _ : state)
    {
        if (FreadInPieces(file.c_str(), buffer) != kAssetBytes)
        {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kAssetBytes));
}
BENCHMARK(BM_FreadAssetPieces)->Unit(benchmark::kMillisecond);
// bench-target: BM_DataAssetRead >= 0.8x BM_FreadAssetPieces
} // namespace

BENCHMARK_MAIN();

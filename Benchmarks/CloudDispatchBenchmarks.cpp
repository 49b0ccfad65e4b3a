// The analytics back end beside plain C: 10,000 events queued on a cloud
// service handler, grouped into blocks of 300, archived and posted 30 at a
// time to a loopback server, beside the same folders written with fwrite and
// the same 334 bodies posted by blocking libcurl transfers on fresh handles
// without connection reuse; and the load of a 300-event block file beside an
// fgets loop that parses the same priority prefix into one heap record a line.

#include "Platform/Http/Tests/LocalHttpServer.h"
#include "Runtime/Cloud/CloudPlatform.h"
#include "Runtime/Cloud/CloudServiceHandler.h"
#include "Runtime/Cloud/DataBlock.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

using namespace KavelEngine::CloudWebService;

namespace
{
// Runs the whole event path, from queueing through archiving to posting, and separately the
// reading of one archived block. Both dispatch benchmarks post to one local server, whose handler
// raises a shared counter that shows how many requests arrived. A temporary folder, made on first
// use and removed at exit, holds the files of all four benchmarks. The references do the same file
// and network work by hand, on the same event texts and block sizes.
constexpr int kDispatchEvents = 10000;
constexpr int kDispatchBlockSize = 300;
constexpr int kDispatchRequestSize = 30;
const char* const kDispatchHeader = "{\"appid\":\"bench\",\"userid\":\"u\",\"sessionid\":123456789,\"platform\":\"iOS\"}";

// Raised in the server's handler and read by the benchmark loop, hence atomic. Both dispatch
// benchmarks reset it at the start of each pass.
std::atomic<int> g_DispatchPosts{0};

// Starts the server on the first call and keeps it until the program exits, so both dispatch
// benchmarks use the same one and its start can stay out of the timed loops.
LocalHttpServer& DispatchServer()
{
    static LocalHttpServer server(LocalHttpServer::Handler([](const std::string&) {
        g_DispatchPosts.fetch_add(1);
        // The empty body and the close header end the connection after each reply, so each post
        // has to connect again.
        return std::string("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }));
    return server;
}

// For i = 7 this gives {"type":"custom","ts":1700000000007,"name":"level_done","n":7}, so each
// event has its own text.
std::string DispatchEventText(int i)
{
    return "{\"type\":\"custom\",\"ts\":" + std::to_string(1700000000000 + i) + ",\"name\":\"level_done\",\"n\":" +
           std::to_string(i) + "}";
}

// Does the one-time setup as well as returning the folder, so each benchmark calls it, directly or
// through LoadBlockName, before it touches handlers or blocks.
const std::string& BenchRoot()
{
    static const std::string root = [] {
        CreateFileSystem();
        InstallWebConnectionEntryPoints();
        std::string folder = "/tmp/kavel-cloud-bench-XXXXXX";
        // mkdtemp replaces the X characters in place, so the string has to be writable and holds
        // the real name afterwards.
        if (::mkdtemp(folder.data()) == nullptr)
            std::abort();
        // Captures the folder by value, because the local string is gone when the path is asked
        // for later.
        GetCloudPlatformFacts().persistentDataPath = [folder] { return folder + "/docs"; };
        static std::string removed;
        // A function given to atexit cannot capture, so the path is kept in a static. That string
        // is constructed before atexit is called, so it is destroyed only after the handler has
        // used it.
        removed = folder;
        std::atexit([] { std::filesystem::remove_all(removed); });
        return folder;
    }();
    return root;
}

void BM_CloudDispatch(benchmark::State& state)
{
    // Called for its setup alone; the data path must be in place before the handler is created.
    BenchRoot();
    const std::string url = DispatchServer().Url("/v1/events");
    DispatchSettings settings;
    settings.legacyForm = false;
    // The same key the reference writes in front of its bodies.
    settings.headerKey = "common";
    settings.maxEventsPerRequest = kDispatchRequestSize;
    settings.maxContinuousRequests = 0;
    settings.eventsUrl = url;
    settings.retryIntervals = {1, 2, 30};
    for (auto _ : state)
    {
        g_DispatchPosts.store(0);
        CloudServiceHandler handler(nullptr, kCloudServiceAnalytics);
        handler.Initialize("bench");
        handler.SetCommonHeader(kDispatchHeader, kDispatchBlockSize, 300);
        handler.SetDispatchSettings(settings, {});
        for (int i = 0; i < kDispatchEvents; ++i)
        {
            SharedEventRecord* event = SharedEventRecord::Create(DispatchEventText(i), 0);
            handler.QueueEvent(event);
            // Gives up the loop's own reference once the event is queued; the record's life is
            // then up to the handler.
            event->Release();
        }
        // Paused, the last block closes and every block is offered to the
        // dispatcher (after a stop they would wait for its next start).
        handler.Pause(true);
        // Rounds up: (10000 + 29) / 30 = 334. Counting by block gives the same, as 33 full blocks
        // make 10 posts each and the last 100 events make 4. This holds because 300 is a multiple
        // of 30.
        const int expected = (kDispatchEvents + kDispatchRequestSize - 1) / kDispatchRequestSize;
        // The server counts a post before the client has dealt with the reply, so the count alone
        // would end the wait too early. The dispatcher must also be idle and the archive folder
        // empty.
        while (g_DispatchPosts.load() < expected || !handler.GetDispatcher().IsIdle() ||
               !std::filesystem::is_empty(handler.GetArchiveFolder()))
        {
            // The handler makes progress through these calls, and yielding gives the server a
            // chance to run.
            handler.Update();
            std::this_thread::yield();
        }
        handler.Shutdown();
        // The wait ends at 334 posts or more, so this catches a pass that sent more than that.
        if (g_DispatchPosts.load() != expected)
            state.SkipWithError("posts missing");
    }
    state.SetItemsProcessed(state.iterations() * kDispatchEvents);
}
// Wall time is used because much of the pass is spent waiting for the server, which the CPU time
// of this thread would not show.
BENCHMARK(BM_CloudDispatch)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reports all bytes as taken, since libcurl treats a smaller number as a write error and fails the
// transfer.
size_t DispatchCurlDiscard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

void WriteWhole(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void BM_CloudDispatchReference(benchmark::State& state)
{
    const std::string archive = BenchRoot() + "/reference";
    const std::string url = DispatchServer().Url("/v1/events");
    std::vector<std::string> texts;
    for (int i = 0; i < kDispatchEvents; ++i)
        texts.push_back(DispatchEventText(i));
    for (auto _ : state)
    {
        g_DispatchPosts.store(0);
        std::filesystem::create_directories(archive);
        for (int first = 0; first < kDispatchEvents; first += kDispatchBlockSize)
        {
            // The last block starts at 9900 and is cut at 10000, so it holds 100 events and its
            // last post carries 10.
            const int end = std::min(kDispatchEvents, first + kDispatchBlockSize);
            const std::string folder = archive + "/" + std::to_string(first);
            std::filesystem::create_directory(folder);
            std::string lines;
            for (int i = first; i < end; ++i)
                lines += texts[i] + "\n";
            WriteWhole(folder + "/e", lines);
            WriteWhole(folder + "/s", kDispatchHeader);
            for (int at = first; at < end; at += kDispatchRequestSize)
            {
                std::string body = std::string("{\"common\":") + kDispatchHeader + "}\n";
                const int last = std::min(end, at + kDispatchRequestSize);
                for (int i = at; i < last; ++i)
                    body += texts[i] + "\n";
                CURL* curl = curl_easy_init();
                curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
                // libcurl copies the string into the list, so the temporary may go away after the
                // call.
                headers = curl_slist_append(headers, ("event_count: " + std::to_string(last - at)).c_str());
                curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
                // libcurl keeps only the pointer here, so body has to stay alive and unchanged
                // until the transfer is done. The header list is likewise freed only afterwards.
                curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
                curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
                curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DispatchCurlDiscard);
                curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
                curl_easy_perform(curl);
                curl_slist_free_all(headers);
                curl_easy_cleanup(curl);
            }
            // The files go first, because std::filesystem::remove deletes a directory only when it
            // is empty.
            std::remove((folder + "/e").c_str());
            std::remove((folder + "/s").c_str());
            std::filesystem::remove(folder);
        }
        benchmark::DoNotOptimize(g_DispatchPosts.load());
    }
    state.SetItemsProcessed(state.iterations() * kDispatchEvents);
}
BENCHMARK(BM_CloudDispatchReference)->Unit(benchmark::kMillisecond)->UseRealTime();
// bench-target: BM_CloudDispatch >= 0.5x BM_CloudDispatchReference

// A 300-event block file with a priority prefix on every tenth line.
const std::string& LoadBlockName()
{
    static const std::string name = [] {
        const std::string archive = BenchRoot() + "/load";
        std::filesystem::create_directories(archive);
        DataBlock block;
        block.folder = archive;
        block.headerText = kDispatchHeader;
        for (int i = 0; i < kDispatchBlockSize; ++i)
        {
            SharedEventRecord* event = SharedEventRecord::Create(DispatchEventText(i), i % 10 == 0 ? 1 : 0);
            block.AddEvent(event);
            event->Release();
        }
        block.Save();
        return block.name;
    }();
    return name;
}

void BM_CloudBlockLoad(benchmark::State& state)
{
    const std::string& name = LoadBlockName();
    DataBlock block;
    block.folder = BenchRoot() + "/load";
    char buffer[2048];
    for (auto _ : state)
    {
        if (!block.Load(name, buffer, sizeof(buffer)) || block.events.size() != kDispatchBlockSize)
            state.SkipWithError("load failed");
        block.Reset();
        // The folder is set again after Reset, so the next Load looks in the right place.
        block.folder = BenchRoot() + "/load";
    }
    state.SetItemsProcessed(state.iterations() * kDispatchBlockSize);
}
BENCHMARK(BM_CloudBlockLoad)->Unit(benchmark::kMicrosecond);

struct ReferenceEvent
{
    std::string text;
    uint32_t priority;
};

void BM_CloudBlockLoadReference(benchmark::State& state)
{
    const std::string path = BenchRoot() + "/load/" + LoadBlockName() + "/e";
    char line[2048];
    std::vector<ReferenceEvent*> events;
    for (auto _ : state)
    {
        FILE* file = std::fopen(path.c_str(), "rb");
        while (std::fgets(line, sizeof(line), file) != nullptr)
        {
            size_t length = std::strlen(line);
            // Skips a piece without a newline, which is a line too long for the buffer or an
            // unfinished last one.
            if (length == 0 || line[length - 1] != '\n')
                continue;
            line[--length] = 0;
            if (length == 0)
                continue;
            unsigned priority = 0;
            int consumed = 0;
            const char* text = line;
            // For "(1){..." this reads priority 1 and consumed 3, so the text starts at the brace.
            // %n does not count in the result of sscanf, so without the closing parenthesis the
            // result is still 1 but consumed stays 0, and the whole line is kept as text with
            // priority 0.
            if (line[0] == '(' && std::sscanf(line, "(%u)%n", &priority, &consumed) == 1 && consumed > 0)
                text = line + consumed;
            else
                priority = 0;
            // Raw memory with placement new, so each record needs an explicit destructor call and
            // then free.
            void* memory = std::malloc(sizeof(ReferenceEvent));
            events.push_back(new (memory) ReferenceEvent{std::string(text, line + length - text), priority});
        }
        std::fclose(file);
        benchmark::DoNotOptimize(events.data());
        for (ReferenceEvent* event : events)
        {
            event->~ReferenceEvent();
            std::free(event);
        }
        // Keeps the vector's capacity, so later passes do not pay for its growth.
        events.clear();
    }
    state.SetItemsProcessed(state.iterations() * kDispatchBlockSize);
}
BENCHMARK(BM_CloudBlockLoadReference)->Unit(benchmark::kMicrosecond);
// bench-target: BM_CloudBlockLoad >= 0.7x BM_CloudBlockLoadReference
} // namespace

BENCHMARK_MAIN();

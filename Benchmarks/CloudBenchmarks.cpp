// The analytics wire form beside RapidJSON building the same envelope by hand,
// and the form encoding beside libcurl's escape of the same bytes.

#include "Runtime/Cloud/CloudServiceEvent.h"
#include "Runtime/Cloud/HardwareStatistics.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Times two pairs of jobs: one small analytics event turned into JSON text, and one long form
// value percent-encoded, first by the engine and then by a library. Both halves of a pair get the
// same input, from a fixed timestamp or a fixed-seed generator, so their byte rates can be
// compared. Each benchmark checks its result after the timed loop and reports an error if the work
// was not done.
constexpr uint64_t kCloudBenchTimestamp = 1767000000123ull;

void BM_CloudServiceEventSerialize(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state)
    {
        // The event is built inside the loop, so its construction is part of the measured cost, as
        // building the document is in the reference.
        KavelEngine::Connect::AppRunningEvent event(42);
        event.SetTimestamp(kCloudBenchTimestamp);
        std::string text;
        event.Serialize(text, 1, "analytics");
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    // Checks the work: the same text every time.
    KavelEngine::Connect::AppRunningEvent check(42);
    check.SetTimestamp(kCloudBenchTimestamp);
    std::string text;
    // The arguments 1 and "analytics" show up in the expected envelope type as
    // analytics.appRunning.v1, and the 42 becomes the duration.
    check.Serialize(text, 1, "analytics");
    if (text != "{\"type\":\"analytics.appRunning.v1\",\"msg\":{\"type\":\"appRunning\",\"duration\":42,\"ts\":"
                "1767000000123}}")
        state.SkipWithError("unexpected text");
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_CloudServiceEventSerialize);

using CloudBenchPool = rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;
using CloudBenchValue = rapidjson::GenericValue<rapidjson::UTF8<>, CloudBenchPool>;
using CloudBenchDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, CloudBenchPool>;

// Adds a member only if the name is not there yet, so a duplicate keeps its first value. The key
// is copied into the pool. AddMember moves the value, which leaves the caller's variable null
// afterwards.
void CloudBenchAdd(CloudBenchValue& object, const char* name, CloudBenchValue& value, CloudBenchPool& pool)
{
    if (object.FindMember(name) != object.MemberEnd())
        return;
    CloudBenchValue key(name, static_cast<rapidjson::SizeType>(std::strlen(name)), pool);
    object.AddMember(key, value, pool);
}

void BM_CloudServiceEventSerializeReference(benchmark::State& state)
{
    size_t bytes = 0;
    std::string last;
    for (auto _ : state)
    {
        // A new pool for each pass keeps allocation in the timing. It is declared before the
        // values that point into it, so it is destroyed after them.
        CloudBenchPool pool(1024);
        CloudBenchDocument envelope(rapidjson::kObjectType, &pool);
        CloudBenchValue message(rapidjson::kObjectType);
        CloudBenchValue type("appRunning", pool);
        CloudBenchAdd(message, "type", type, pool);
        CloudBenchValue duration(42u);
        CloudBenchAdd(message, "duration", duration, pool);
        CloudBenchValue ts(static_cast<uint64_t>(kCloudBenchTimestamp));
        CloudBenchAdd(message, "ts", ts, pool);
        CloudBenchValue envelopeType("analytics.appRunning.v1", pool);
        CloudBenchAdd(envelope, "type", envelopeType, pool);
        CloudBenchAdd(envelope, "msg", message, pool);
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        envelope.Accept(writer);
        std::string text(buffer.GetString(), buffer.GetSize());
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
        // Swapping keeps the newest text for the check after the loop without copying it.
        last.swap(text);
    }
    if (last.find("\"duration\":42") == std::string::npos)
        state.SkipWithError("unexpected text");
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_CloudServiceEventSerializeReference);
// bench-target: BM_CloudServiceEventSerialize <= 1.5x BM_CloudServiceEventSerializeReference

std::string CloudBenchMixedText()
{
    std::string text(64 * 1024, ' ');
    uint32_t seed = 12345;
    const char kPicks[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456789 ./&=%-_\xC3\xA9";
    for (char& c : text)
    {
        // The product wraps modulo 2^32, and the fixed seed makes each call return the same bytes,
        // so both encoders work on equal text.
        seed = seed * 1664525u + 1013904223u;
        // Uses the upper 16 bits, as the low bits of such a generator repeat quickly. The minus 1
        // leaves out the literal's closing NUL. The two bytes above 0x7F are picked separately, so
        // the text need not be valid UTF-8.
        c = kPicks[(seed >> 16) % (sizeof(kPicks) - 1)];
    }
    return text;
}

void BM_UrlEncodeFormValue(benchmark::State& state)
{
    const std::string text = CloudBenchMixedText();
    size_t out = 0;
    for (auto _ : state)
    {
        std::string encoded = KavelEngine::CloudWebService::UrlEncodeFormValue(text);
        out = encoded.size();
        benchmark::DoNotOptimize(encoded.data());
    }
    // An escaped byte takes more room than the original, so an output no longer than the input
    // means nothing was escaped.
    if (out <= text.size())
        state.SkipWithError("nothing was encoded");
    // Counts input bytes, not encoded ones, so the rate does not depend on how many characters an
    // encoder chooses to escape.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_UrlEncodeFormValue);

void BM_UrlEncodeFormValueReference(benchmark::State& state)
{
    const std::string source = CloudBenchMixedText();
    // The reference's input lives in a 64-byte aligned block of the C heap.
    char* text = static_cast<char*>(std::aligned_alloc(64, source.size()));
    // The size is 65536, a multiple of 64 as aligned_alloc requires. No terminating NUL is copied,
    // so the length has to be passed along with the pointer.
    std::memcpy(text, source.data(), source.size());
    CURL* curl = curl_easy_init();
    size_t out = 0;
    for (auto _ : state)
    {
        // The result is allocated by libcurl and has to go back through curl_free, once per pass.
        char* escaped = curl_easy_escape(curl, text, static_cast<int>(source.size()));
        out = std::strlen(escaped);
        benchmark::DoNotOptimize(escaped);
        curl_free(escaped);
    }
    curl_easy_cleanup(curl);
    std::free(text);
    if (out <= source.size())
        state.SkipWithError("nothing was escaped");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_UrlEncodeFormValueReference);
// bench-target: BM_UrlEncodeFormValue <= 1.5x BM_UrlEncodeFormValueReference
} // namespace

BENCHMARK_MAIN();

// The exception reporter's repeat path beside the same two hashes and a
// counter in a std::unordered_map under a std::mutex; the remote
// configuration's ApplyJson beside RapidJSON's Parse and FindMember of the
// same keys.

#include "Runtime/Cloud/ConnectConfig.h"
#include "Runtime/Cloud/ExceptionReporter.h"
#include "Runtime/Core/Utilities/Hash.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>

namespace
{
using KavelEngine::CloudWebService::ConnectConfig;
using KavelEngine::CloudWebService::ExceptionReporter;

// Measures two client paths that see a lot of repeated work: logging an exception that was already
// seen, and applying a remote configuration document. Each has a reference that does the same core
// work with plain containers or direct RapidJSON calls. The inputs are built once and shared by
// both halves of a pair. Totals gathered in the loops are compared with known results afterwards,
// so a benchmark that skipped its work reports an error.
const std::string& BenchMessage()
{
    static const std::string text = "NullReferenceException: " + std::string(276, 'm');
    return text;
}
// Returns a text of exactly 4096 bytes, the cap the reference uses for its stack hash. The line is
// 51 bytes long, so the loop stops after 81 lines at 4131 bytes and resize cuts the rest.
const std::string& BenchStack()
{
    static const std::string text = []
    {
        std::string s;
        while (s.size() < 4096)
            s += "at Game.Player.Update () [0x00012] in Player.cs:42\n";
        s.resize(4096);
        return s;
    }();
    return text;
}
// Below the reporter's repeat limit, so it never shuts itself down mid-run.
constexpr int64_t kRepeatsPerRound = 9000;

void BM_ExceptionReporterRepeat(benchmark::State& state)
{
    ExceptionReporter reporter("http://127.0.0.1:9/crash", "proj");
    const std::string& message = BenchMessage();
    const std::string& stack = BenchStack();
    reporter.OnLogMessage(message, stack, kLogTypeException); // the first sighting (no web module: not sent)
    int64_t round = 0;
    for (auto _ : state)
    {
        // Message and stack are the same each time, so the call takes the path for an exception
        // that is already known.
        reporter.OnLogMessage(message, stack, kLogTypeException);
        if (++round == kRepeatsPerRound)
        {
            // With the clock stopped, the table is flushed and the exception logged once more, so
            // the next timed call is a repeat again. Without this, a long run would pass the
            // repeat limit after 9000 calls.
            state.PauseTiming();
            reporter.Flush();
            reporter.OnLogMessage(message, stack, kLogTypeException);
            round = 0;
            state.ResumeTiming();
        }
    }
    // One entry means that the repeats were counted together and not stored as new exceptions.
    if (!reporter.IsEnabled() || reporter.GetEntryCount() != 1)
        state.SkipWithError("the repeats were not counted");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExceptionReporterRepeat);

// The standard library has no hash for std::pair. Both halves are already hash values, so a cheap
// mix is enough, and the factor 31 keeps (a, b) and (b, a) from always colliding.
struct PairHash
{
    size_t operator()(const std::pair<uint64_t, uint64_t>& key) const { return key.first ^ (key.second * 31); }
};

void BM_ExceptionReporterRepeatReference(benchmark::State& state)
{
    std::unordered_map<std::pair<uint64_t, uint64_t>, int32_t, PairHash> table;
    std::mutex mutex;
    const std::string& message = BenchMessage();
    const std::string& stack = BenchStack();
    int64_t total = 0;
    for (auto _ : state)
    {
        // All four are set to zero on each pass, so nothing left from the previous pass can reach
        // the hashes. Only a and c go into the key.
        uint64_t a = 0, b = 0, c = 0, d = 0;
        // The message is 300 bytes long, so just its first 255 are hashed, while the stack is
        // hashed whole.
        SpookyHash128(message.data(), std::min<size_t>(message.size(), 255), &a, &b);
        SpookyHash128(stack.data(), std::min<size_t>(stack.size(), 4096), &c, &d);
        // Taken after the hashing, so the lock covers only the map update.
        std::lock_guard<std::mutex> lock(mutex);
        // The first pass inserts the key with a zero count and raises it to 1, and later passes
        // find it.
        ++table[{a, c}];
        ++total;
    }
    if (table.size() != 1 || table.begin()->second != total)
        state.SkipWithError("the repeats were not counted");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExceptionReporterRepeatReference);
// bench-target: BM_ExceptionReporterRepeat <= 2x BM_ExceptionReporterRepeatReference

const char* const kEveryKey = R"({"connect":{"enabled":true,"events_end_point":"https://events.test/v1/events",
"protocol_version":1,"session":{"resume_timeout_in_sec":900,"dispatch_retry_in_sec":[1,2,30,60,120,300],
"grouping":{"max_num_in_queue":200,"max_num_in_group":25,"min_wait_num_in_group":2,"max_timeout_in_sec":120,
"archived_session_expiry_time_in_sec":86400,"max_continuous_request":10,
"max_continuous_request_timeout_in_sec":30}}},"analytics":{"enabled":true,"events":{"custom_event":{
"max_event_per_hour":50,"max_num_of_items":5,"max_total_items_size":250}}}})";

void BM_ConnectConfigApplyJson(benchmark::State& state)
{
    const std::string text = kEveryKey;
    int64_t sum = 0;
    for (auto _ : state)
    {
        // Each pass starts from a new config, so no value carries over from the one before.
        ConnectConfig config;
        const bool applied = config.ApplyJson(text);
        // Adds 1 + 200 + 250 = 451 per pass when the document was applied, which the check below
        // multiplies by the iterations.
        sum += applied + config.maxEventsPerBlock + config.customEventItemsSize;
        benchmark::DoNotOptimize(config.eventsUrl.data());
    }
    ConnectConfig check;
    if (!check.ApplyJson(text) || check.maxEventsPerBlock != 200 || check.customEventItemsSize != 250 ||
        check.retryIntervals.size() != 6 || check.eventsUrl != "https://events.test/v1/events" ||
        sum != static_cast<int64_t>(state.iterations()) * 451)
        state.SkipWithError("the document was not applied");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConnectConfigApplyJson);

// Gives the fallback when the name is absent or its value is not a 32-bit integer, such as a
// string, a fraction or a larger number.
int32_t ReferenceInt(const rapidjson::Value& object, const char* name, int32_t fallback)
{
    const auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : fallback;
}

void BM_ConnectConfigApplyJsonReference(benchmark::State& state)
{
    const std::string text = kEveryKey;
    int64_t sum = 0;
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        // The lookups that take ->value directly rely on kEveryKey containing those names.
        // FindMember returns MemberEnd for an absent name, and that must not be dereferenced.
        const rapidjson::Value& connect = document.FindMember("connect")->value;
        const bool enabled = connect.FindMember("enabled")->value.GetBool();
        std::string url = connect.FindMember("events_end_point")->value.GetString();
        int32_t protocol = ReferenceInt(connect, "protocol_version", -1);
        const rapidjson::Value& session = connect.FindMember("session")->value;
        int32_t resume = ReferenceInt(session, "resume_timeout_in_sec", 0);
        std::vector<int32_t> retry;
        for (const rapidjson::Value& v : session.FindMember("dispatch_retry_in_sec")->value.GetArray())
            retry.push_back(v.GetInt());
        const rapidjson::Value& grouping = session.FindMember("grouping")->value;
        // The fallback of 300 differs from the 200 in the document, as 500 differs from 250 for
        // the item size, so a lookup that missed would change the sum.
        int32_t queue = ReferenceInt(grouping, "max_num_in_queue", 300);
        int32_t group = ReferenceInt(grouping, "max_num_in_group", 30);
        int32_t wait = ReferenceInt(grouping, "min_wait_num_in_group", 1);
        int32_t timeout = ReferenceInt(grouping, "max_timeout_in_sec", 300);
        int32_t expiry = ReferenceInt(grouping, "archived_session_expiry_time_in_sec", 2592000);
        int32_t continuous = ReferenceInt(grouping, "max_continuous_request", 20);
        int32_t pause = ReferenceInt(grouping, "max_continuous_request_timeout_in_sec", 60);
        const rapidjson::Value& analytics = document.FindMember("analytics")->value;
        const bool analyticsEnabled = analytics.FindMember("enabled")->value.GetBool();
        const rapidjson::Value& custom = analytics.FindMember("events")->value.FindMember("custom_event")->value;
        int32_t perHour = ReferenceInt(custom, "max_event_per_hour", 100);
        int32_t items = ReferenceInt(custom, "max_num_of_items", 10);
        int32_t size = ReferenceInt(custom, "max_total_items_size", 500);
        sum += enabled + queue + size;
        benchmark::DoNotOptimize(url.data());
        // Feeds the remaining values into one sink, so the compiler cannot drop the lookups that
        // produced them.
        benchmark::DoNotOptimize(protocol + resume + group + wait + timeout + expiry + continuous + pause +
                                 analyticsEnabled + perHour + items + static_cast<int32_t>(retry.size()));
    }
    if (sum != static_cast<int64_t>(state.iterations()) * 451)
        state.SkipWithError("the document was not read");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConnectConfigApplyJsonReference);
// bench-target: BM_ConnectConfigApplyJson <= 1.5x BM_ConnectConfigApplyJsonReference
} // namespace

BENCHMARK_MAIN();

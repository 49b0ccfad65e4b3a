// The script side's URL escaping of 1 MiB of mixed text (WebTextEncoder's
// EscapeBytes, into a memory stream) beside a plain C++ loop with the same
// rules and tables: the same linear scan of the forbidden bytes per input
// byte, output into a vector reserved to twice the input. Reference memory
// comes from the C heap.
#include "Benchmarks/SystemAllocator.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Networking/WWW.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{
constexpr size_t kEscapeBytes = 1 << 20;
const char kForbidden[] = "!\"#$%&'(),/:;<=>?@[\\]^`{|}~+";
const char kLowerHex[] = "0123456789abcdef";

bool BenchStart()
{
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        return srt::Start("Kavel Benchmark Domain");
    }();
    return started;
}

// Letters and digits with spaces, separators, line breaks and UTF-8 text.
const std::vector<uint8_t>& MixedText()
{
    static const std::vector<uint8_t> text = []
    {
        const char* pieces[] = {"name=", "K\xC3\xA4se", " and ", "bread&", "50%", "\n", "https://h/p?q=1", "~ok-_.*"};
        std::vector<uint8_t> out;
        for (size_t i = 0; out.size() < kEscapeBytes; ++i)
        {
            const char* piece = pieces[i % std::size(pieces)];
            out.insert(out.end(), piece, piece + std::strlen(piece));
        }
        out.resize(kEscapeBytes);
        return out;
    }();
    return text;
}

void BM_ScriptEscapeBytes(benchmark::State& state)
{
    if (!BenchStart())
    {
        state.SkipWithError("the script runtime did not start");
        return;
    }
    const std::vector<uint8_t>& text = MixedText();
    auto* input = srt::Array<uint8_t>::New(static_cast<intptr_t>(text.size()));
    const uint32_t handle = srt::GCHandleNew(input);
    std::memcpy(input->data(), text.data(), text.size());
    size_t length = 0;
    for (auto _ : state)
    {
        srt::Array<uint8_t>* out = KavelEngine::WebTextEncoder::UrlEncode(input);
        length = static_cast<size_t>(out->Length());
        benchmark::DoNotOptimize(out);
    }
    srt::GCHandleFree(handle);
    if (length <= text.size())
        state.SkipWithError("nothing was escaped");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ScriptEscapeBytes)->Unit(benchmark::kMillisecond);

void BM_ReferenceEscapeBytes(benchmark::State& state)
{
    const std::vector<uint8_t>& text = MixedText();
    sys::Bytes source(text.size());
    std::memcpy(source.data(), text.data(), text.size());
    const uint8_t* input = source.data();
    const size_t forbiddenCount = std::strlen(kForbidden);
    size_t length = 0;
    for (auto _ : state)
    {
        sys::vector<uint8_t> out;
        out.reserve(text.size() * 2);
        for (size_t i = 0; i < text.size(); ++i)
        {
            const uint8_t c = input[i];
            bool forbidden = false;
            for (size_t f = 0; f < forbiddenCount && !forbidden; ++f)
                forbidden = static_cast<uint8_t>(kForbidden[f]) == c;
            if (c == 32)
                out.push_back('+');
            else if (c < 32 || c > 126 || forbidden)
            {
                out.push_back('%');
                out.push_back(static_cast<uint8_t>(kLowerHex[c >> 4]));
                out.push_back(static_cast<uint8_t>(kLowerHex[c & 15]));
            }
            else
                out.push_back(c);
        }
        // The stream's contents are handed out as a new array of their length.
        sys::Bytes result(out.size());
        std::memcpy(result.data(), out.data(), out.size());
        length = out.size();
        benchmark::DoNotOptimize(result.data());
    }
    if (length <= text.size())
        state.SkipWithError("nothing was escaped");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReferenceEscapeBytes)->Unit(benchmark::kMillisecond);
// bench-target: BM_ScriptEscapeBytes <= 2x BM_ReferenceEscapeBytes
} // namespace

BENCHMARK_MAIN();

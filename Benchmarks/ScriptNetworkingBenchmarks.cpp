// The script side's networking bodies beside plain C++ doing the same work:
// the URL escaping of 1 MiB of mixed text (WebTextEncoder's EscapeBytes,
// into a memory stream) beside a loop with the same rules and tables (the
// same linear scan of the forbidden bytes per input byte, output into a
// vector reserved to twice the input); and the multipart body of 100 parts
// of 10 KiB beside a loop concatenating the same headers (text encoded to
// UTF-8 per part) and bytes into one reserved vector, then copied into an
// array of its size. Reference memory comes from the C heap.
#include "Benchmarks/SystemAllocator.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Networking/WWW.h"
#include "ScriptAPI/Networking/WebRequest.h"
#include "Platform/Unicode/Utf.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr size_t kEscapeBytes = 1 << 20;
// Holds only printable characters; control bytes and bytes above 126 are caught by a range test in
// the loop. '+' is listed because a space is written as '+', so a literal plus has to be escaped
// to stay distinct.
const char kForbidden[] = "!\"#$%&'(),/:;<=>?@[\\]^`{|}~+";
const char kLowerHex[] = "0123456789abcdef";

// A form section of the benchmark's own image.
struct BenchFormPart : srt::Object
{
    KV_CLASS(BenchFormPart);
    srt::String* name;
    srt::Array<uint8_t>* bytes;
    srt::String* fileName;
    srt::String* contentType;
    srt::String* get_PartName() { return name; }
    srt::Array<uint8_t>* get_PartBytes() { return bytes; }
    srt::String* get_PartFileName() { return fileName; }
    srt::String* get_PartContentType() { return contentType; }
};
void BenchFormPart::RegisterClass(srt::ClassBuilder<BenchFormPart>& c)
{
    // The C++ struct derives from srt::Object alone. Its link to IFormPart exists only through
    // this registration, which is why adding a part to the list takes a reinterpret_cast.
    c.implements<KavelEngine::Networking::IFormPart>();
    c.field<&BenchFormPart::name>("name");
    c.field<&BenchFormPart::bytes>("bytes");
    c.field<&BenchFormPart::fileName>("fileName");
    c.field<&BenchFormPart::contentType>("contentType");
    c.method<&BenchFormPart::get_PartName>("get_PartName");
    c.method<&BenchFormPart::get_PartBytes>("get_PartBytes");
    c.method<&BenchFormPart::get_PartFileName>("get_PartFileName");
    c.method<&BenchFormPart::get_PartContentType>("get_PartContentType");
}
// One registration, matching the count of 1 passed to DeclareImage; a second entry would need that
// count raised.
const srt::ImageRegistration kBenchImage[] = {
    [](srt::ImageBuilder& image) { image.add<BenchFormPart>("Bench", "BenchFormPart"); },
};

// Both script benchmarks call this, so either can run alone under a filter. Both images are
// declared before Start, and the result is kept for later calls.
bool BenchStart()
{
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        srt::DeclareImage("NetworkingBench.dll", kBenchImage, 1);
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
        // Cycles through the eight pieces, 47 bytes per round. After 22310 rounds there are
        // 1048570 bytes; "name=" and the next piece bring that to 1048580, and the resize below
        // cuts the last 4 so the size is exactly 1 MiB.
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
    // Keeps the input array alive through the loop, where each iteration allocates and a
    // collection may run. It is freed once the loop is done.
    const uint32_t handle = srt::GCHandleNew(input);
    std::memcpy(input->data(), text.data(), text.size());
    size_t length = 0;
    for (auto _ : state)
    {
        srt::Array<uint8_t>* out = KavelEngine::WebTextEncoder::UrlEncode(input);
        // The length is copied out so that the check after the loop does not need the result
        // array, which no handle holds.
        length = static_cast<size_t>(out->Length());
        benchmark::DoNotOptimize(out);
    }
    srt::GCHandleFree(handle);
    // An escaped byte becomes three and a space stays one, so any escaping makes the output
    // longer. Equal length means that no byte was escaped, and 0 means that the loop never ran.
    if (length <= text.size())
        state.SkipWithError("nothing was escaped");
    // Throughput counts input bytes, not the longer output, as in the reference.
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
        // Enough for this text without regrowing: 13 of the 47 bytes in a round are escaped, which
        // turns 47 bytes into 73, about 1.55 times the input.
        out.reserve(text.size() * 2);
        for (size_t i = 0; i < text.size(); ++i)
        {
            const uint8_t c = input[i];
            bool forbidden = false;
            // Stops at the first match, so a letter or digit costs the full scan of 28 characters
            // while '!' costs one comparison.
            for (size_t f = 0; f < forbiddenCount && !forbidden; ++f)
                forbidden = static_cast<uint8_t>(kForbidden[f]) == c;
            // Space needs its own branch: 32 is neither below 32 nor in the forbidden list, so it
            // would otherwise be copied unchanged.
            if (c == 32)
                out.push_back('+');
            else if (c < 32 || c > 126 || forbidden)
            {
                out.push_back('%');
                // High four bits first, then the low four: byte 0xC3 becomes "%c3" and a line
                // break, 10, becomes "%0a".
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

constexpr int kParts = 100;
// 100 parts make 1024000 payload bytes. Throughput is based on this figure alone, without headers
// and boundaries.
constexpr size_t kPartBytes = 10 * 1024;

void BM_ScriptMultipartBody(benchmark::State& state)
{
    if (!BenchStart())
    {
        state.SkipWithError("the script runtime did not start");
        return;
    }
    using KavelEngine::Networking::FormPartList;
    using KavelEngine::Networking::IFormPart;
    auto* parts = kvapi::NewObject<FormPartList>();
    // Allocation and construction are separate steps here; the list is constructed before the
    // first Add.
    parts->ctor();
    // One handle on the list is enough for the parts as well, since they are reachable through it
    // once added.
    const uint32_t handle = srt::GCHandleNew(parts);
    for (int i = 0; i < kParts; ++i)
    {
        auto* part = kvapi::NewObject<BenchFormPart>();
        part->name = srt::StringNew(("field" + std::to_string(i)).c_str());
        part->bytes = srt::Array<uint8_t>::New(static_cast<intptr_t>(kPartBytes));
        // The fill letter changes with the part and repeats after 26: part 27 is filled with 'b',
        // like part 1.
        std::memset(part->bytes->data(), 'a' + i % 26, kPartBytes);
        // Even parts get a file name and a content type, odd parts get null for both, so 50 parts
        // take each path. The reference marks the missing ones with empty strings.
        part->fileName = i % 2 == 0 ? srt::StringNew(("file" + std::to_string(i) + ".bin").c_str()) : nullptr;
        part->contentType = i % 2 == 0 ? srt::StringNew("application/octet-stream") : nullptr;
        parts->Add(reinterpret_cast<IFormPart*>(part));
    }
    auto* boundary = srt::Array<uint8_t>::New(40);
    std::memset(boundary->data(), 'B', 40);
    // The list does not refer to the boundary, so it needs a handle of its own.
    const uint32_t boundaryHandle = srt::GCHandleNew(boundary);
    size_t length = 0;
    // A script exception is turned into a benchmark error here, so control still reaches the two
    // GCHandleFree calls below.
    try
    {
        for (auto _ : state)
        {
            srt::Array<uint8_t>* body = KavelEngine::Networking::KavelWebRequest::EncodeMultipartBody(parts, boundary);
            length = static_cast<size_t>(body->Length());
            benchmark::DoNotOptimize(body);
        }
    }
    catch (const srt::ScriptException& e)
    {
        state.SkipWithError(srt::ExceptionGetMessage(e.Get()).c_str());
    }
    srt::GCHandleFree(boundaryHandle);
    srt::GCHandleFree(handle);
    // Headers and boundaries only add to the payload, so a complete body can never be shorter than
    // this.
    if (length < kParts * kPartBytes)
        state.SkipWithError("the body is short");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kParts * kPartBytes));
}
BENCHMARK(BM_ScriptMultipartBody)->Unit(benchmark::kMillisecond);

void BM_ReferenceMultipartBody(benchmark::State& state)
{
    std::vector<sys::Bytes> bytes;
    // Kept as UTF-16 so that the timed loop has to encode each header to UTF-8.
    std::vector<std::u16string> names, fileNames, types;
    for (int i = 0; i < kParts; ++i)
    {
        bytes.emplace_back(kPartBytes, static_cast<uint8_t>('a' + i % 26));
        const std::string name = "field" + std::to_string(i);
        // Widens char by char, which is correct only because these names are plain ASCII.
        names.emplace_back(name.begin(), name.end());
        const std::string file = i % 2 == 0 ? "file" + std::to_string(i) + ".bin" : "";
        fileNames.emplace_back(file.begin(), file.end());
        types.emplace_back(i % 2 == 0 ? u"application/octet-stream" : u"");
    }
    const std::string boundary(40, 'B');
    size_t length = 0;
    for (auto _ : state)
    {
        size_t capacity = 0;
        for (const sys::Bytes& b : bytes)
            capacity += b.size() + 64;
        sys::vector<uint8_t> out;
        out.reserve(capacity);
        std::string utf8;
        for (int i = 0; i < kParts; ++i)
        {
            std::u16string header = u"Content-Disposition: form-data; name=\"" + names[i] + u"\"";
            // An empty name or type leaves its header piece out, so an odd part has just the name
            // in its header.
            if (!fileNames[i].empty())
                header += u"; filename=\"" + fileNames[i] + u"\"";
            header += u"\r\n";
            if (!types[i].empty())
                header += u"Content-Type: " + types[i] + u"\r\n";
            // One UTF-16 unit needs at most 3 bytes in UTF-8, and a surrogate pair takes 4 for its
            // two units, so the buffer cannot overflow. The second resize trims it to the length
            // really written.
            utf8.resize(header.size() * 3);
            utf8.resize(unicode::Utf16ToUtf8(header.data(), header.size(), utf8.data()));
            // Each part opens with a line break, two dashes and the boundary. The header already
            // ends in a line break, so the one added after it forms the blank line that separates
            // headers from content.
            out.insert(out.end(), {'\r', '\n', '-', '-'});
            out.insert(out.end(), boundary.begin(), boundary.end());
            out.insert(out.end(), {'\r', '\n'});
            out.insert(out.end(), utf8.begin(), utf8.end());
            out.insert(out.end(), {'\r', '\n'});
            out.insert(out.end(), bytes[i].data(), bytes[i].data() + bytes[i].size());
        }
        // The closing delimiter differs from the others by the two dashes after the boundary,
        // which mark the end of the body.
        out.insert(out.end(), {'\r', '\n', '-', '-'});
        out.insert(out.end(), boundary.begin(), boundary.end());
        out.insert(out.end(), {'-', '-', '\r', '\n'});
        sys::Bytes result(out.size());
        std::memcpy(result.data(), out.data(), out.size());
        length = out.size();
        benchmark::DoNotOptimize(result.data());
    }
    if (length < kParts * kPartBytes)
        state.SkipWithError("the body is short");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kParts * kPartBytes));
}
BENCHMARK(BM_ReferenceMultipartBody)->Unit(benchmark::kMillisecond);
// bench-target: BM_ScriptMultipartBody <= 2x BM_ReferenceMultipartBody
} // namespace

// The generated main does not start the script runtime. Only the script benchmarks do so, on first
// use, so a run filtered to the references goes without it.
BENCHMARK_MAIN();

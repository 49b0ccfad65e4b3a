// The script class library beside plain C++ doing the same work: binary
// records through a file stream, dictionary lookups and composite formatting.
// Reference memory comes from the C heap. The repetitions take turns in random
// order unless the command line sets --benchmark_enable_random_interleaving.
#include "Benchmarks/ScriptImageBenchmarkMain.h"
#include "Benchmarks/SystemAllocator.h"
#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/Text.h"
#include "Platform/Unicode/Utf.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
using namespace srt;

// Size of the one buffer in RawFile. It is a multiple of 64, as aligned_alloc asks when the
// alignment is 64, and it caps what a single Put or Take can handle.
constexpr size_t kBufferSize = 8192;

void RegisterBench(ImageBuilder& image)
{
    // BM_DictionaryLookup_Engine asks for the class of exactly this instantiation, so the two type
    // lists have to stay the same.
    RegisterDictionary<int32_t, Object*>(image);
}

// ---- Records: int32, int16, byte, bool, float, a string of 4-40 characters; about 1 MiB -----------

struct Records
{
    int32_t count = 0;
    Array<String*>* names = nullptr; // kept alive by a handle
    sys::vector<char16_t> units;     // the same texts for the reference
    // Holds count + 1 offsets into units: text i covers starts[i] up to but not including starts[i
    // + 1], so its length needs no field of its own.
    sys::vector<uint32_t> starts;
    // Exact size of the encoded file, summed while the texts are generated. The write benchmarks
    // compare the file on disk with it.
    int64_t bytes = 0;
    std::string path;
    std::string referencePath;
};

// Stays null until a benchmark first calls TheRecords(). main reads it directly, because calling
// TheRecords() there would create the directory just to delete it.
Records* g_Records = nullptr;

Records& TheRecords()
{
    // The static initializer runs the lambda once, so all record benchmarks share one data set and
    // one directory whatever order they run in.
    static Records* r = g_Records = []
    {
        auto* out = new Records();
        char dir[] = "/tmp/kavel-bench-XXXXXX";
        // mkdtemp overwrites the X characters in place with the name it chose, so dir has to be a
        // writable array and is read only after this call.
        if (mkdtemp(dir) == nullptr)
            std::abort();
        out->path = std::string(dir) + "/records.bin";
        out->referencePath = std::string(dir) + "/reference.bin";
        while (out->bytes < (1 << 20))
        {
            // 4 to 40 characters, every fifth text with a two-byte character.
            const size_t length = 4 + static_cast<size_t>(out->count) * 7 % 37;
            // Record 0 has 4 characters, record 1 has 11 and record 6 has 4 + 42 % 37 = 9. This
            // offset is taken before the units are appended, so it marks where the text begins.
            out->starts.push_back(static_cast<uint32_t>(out->units.size()));
            int64_t utf8 = 0;
            for (size_t c = 0; c < length; ++c)
            {
                const char16_t unit = c == 2 && out->count % 5 == 0 ? u'\u00e9' : static_cast<char16_t>(u'a' + (out->count + c) % 26);
                out->units.push_back(unit);
                utf8 += unit < 0x80 ? 1 : 2;
            }
            // The fixed fields, one byte of length prefix, then the text. One prefix byte is
            // enough because a text has at most 40 characters and one two-byte character, so 41
            // bytes, below 128. Record 0 is "abéd", 5 bytes of text and 18 in all. Longer texts
            // would need a larger prefix counted here.
            out->bytes += 4 + 2 + 1 + 1 + 4 + 1 + utf8;
            ++out->count;
        }
        // Closing offset, so that starts[i + 1] also exists for the last record.
        out->starts.push_back(static_cast<uint32_t>(out->units.size()));
        out->names = Array<String*>::New(out->count);
        // Taken before the loop, which allocates a string per element while the array is otherwise
        // referenced just from C heap memory. The handle value is dropped, so the array lives as
        // long as the process.
        GCHandleNew(out->names);
        for (int32_t i = 0; i < out->count; ++i)
            out->names->data()[i] = StringFromUTF16(out->units.data() + out->starts[static_cast<size_t>(i)],
                                                    out->starts[static_cast<size_t>(i) + 1] - out->starts[static_cast<size_t>(i)]);
        return out;
    }();
    return *r;
}

// Returns -1 when stat fails, which can't equal a record total, so a missing file fails the size
// checks too.
int64_t FileSize(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Returns an empty string when the file can't be opened, so two missing files would compare equal.
// The caller checks the size first.
std::string FileContents(const std::string& path)
{
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        char chunk[65536];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
            bytes.append(chunk, n);
        std::fclose(f);
    }
    return bytes;
}

FileStream* OpenStream(const std::string& path, FileMode mode)
{
    // Allocation and construction are separate steps here: ObjectNew supplies the object and the
    // ctor call after it sets the stream up.
    auto* fs = static_cast<FileStream*>(ObjectNew(ClassOf<FileStream>()));
    fs->ctor_buffer(StringNew(path.c_str()), mode, FileAccess::ReadWrite, FileShare::None,
                    FileStream::kDefaultBufferSize);
    return fs;
}

void WriteEngineFile()
{
    Records& r = TheRecords();
    FileStream* fs = OpenStream(r.path, FileMode::Create);
    auto* w = static_cast<BinaryWriter*>(ObjectNew(ClassOf<BinaryWriter>()));
    w->ctor(fs);
    for (int32_t i = 0; i < r.count; ++i)
    {
        w->Write(i);
        // The casts choose the Write overload and with it the field width: a plain i * 3 is an int
        // and would take four bytes. The value wraps once it passes 32767, so i = 10923 gives
        // 32769, stored as -32767. The reference repeats the same casts.
        w->Write(static_cast<int16_t>(i * 3));
        w->Write(static_cast<uint8_t>(i));
        w->Write(i % 3 == 0);
        w->Write(static_cast<float>(i) * 0.5f);
        w->Write(r.names->data()[i]);
    }
    // Callers measure or reread the file as soon as this function returns, so everything buffered
    // has to be on disk by this point.
    w->Close();
}

void BM_BinaryWriterRecords_Engine(benchmark::State& state)
{
    Records& r = TheRecords();
    for (auto _ : state)
        WriteEngineFile();
    if (FileSize(r.path) != r.bytes)
        state.SkipWithError("wrong file size");
    state.SetBytesProcessed(state.iterations() * r.bytes);
}
BENCHMARK(BM_BinaryWriterRecords_Engine)->Unit(benchmark::kMicrosecond);
// bench-target: BM_BinaryWriterRecords_Engine <= 3x BM_BinaryWriterRecords_Reference

// The references' file: a descriptor and a 64-byte aligned buffer from the C heap.
class RawFile
{
public:
    // The result of open is not tested here. A failed open shows up at the first write or read on
    // the descriptor, where Flush or Take aborts.
    RawFile(const std::string& path, int flags)
        : m_Fd(::open(path.c_str(), flags | O_CLOEXEC, 0666)),
          m_Buffer(static_cast<uint8_t*>(std::aligned_alloc(64, kBufferSize)))
    {
    }
    ~RawFile()
    {
        ::close(m_Fd);
        std::free(m_Buffer);
    }
    // The destructor closes the descriptor and frees the buffer, so a copy would release both
    // twice.
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

protected:
    int m_Fd;
    uint8_t* m_Buffer;
};

// The reference encoder: the same bytes into an 8192-byte buffer and write(2).
class RawWriter : RawFile
{
public:
    explicit RawWriter(const std::string& path) : RawFile(path, O_CREAT | O_TRUNC | O_RDWR) {}
    // Put leaves the last partial buffer unwritten, and this call sends it out. It runs before
    // ~RawFile, while the descriptor and buffer still exist.
    ~RawWriter() { Flush(); }
    void Put(const void* data, size_t n)
    {
        // A field is not split across two writes: with 8190 bytes used, a 4-byte Put flushes first
        // and starts again at offset 0. This requires n <= kBufferSize, since a flush can't make
        // more room than that.
        if (m_Used + n > kBufferSize)
            Flush();
        std::memcpy(m_Buffer + m_Used, data, n);
        m_Used += n;
    }
    void Flush()
    {
        // A short write counts as a failure and aborts. An empty buffer makes no system call.
        if (m_Used > 0 && ::write(m_Fd, m_Buffer, m_Used) != static_cast<ssize_t>(m_Used))
            std::abort();
        m_Used = 0;
    }

private:
    size_t m_Used = 0;
};

void BM_BinaryWriterRecords_Reference(benchmark::State& state)
{
    Records& r = TheRecords();
    for (auto _ : state)
    {
        // Built inside the loop so that opening, the final flush and closing are timed, as they
        // are for the engine's writer.
        RawWriter w(r.referencePath);
        for (int32_t i = 0; i < r.count; ++i)
        {
            const float f = static_cast<float>(i) * 0.5f;
            const int16_t s16 = static_cast<int16_t>(i * 3);
            const uint8_t b8 = static_cast<uint8_t>(i);
            const uint8_t flag = i % 3 == 0 ? 1 : 0;
            // Numbers go out in the machine's own byte order. The comparison of both files after
            // the loop would expose a difference from the engine's order.
            w.Put(&i, 4);
            w.Put(&s16, 2);
            w.Put(&b8, 1);
            w.Put(&flag, 1);
            w.Put(&f, 4);
            const size_t begin = r.starts[static_cast<size_t>(i)];
            const size_t length = r.starts[static_cast<size_t>(i) + 1] - begin;
            // Room to spare: 40 UTF-16 units need at most 3 bytes each, 120 in all.
            char utf8[768];
            const size_t n = unicode::Utf16ToUtf8(r.units.data() + begin, length, utf8);
            uint8_t prefix[5];
            size_t p = 0;
            // Length prefix in groups of 7 bits, lowest first, with the high bit set on all but
            // the last byte. 41 becomes the single byte 0x29, while 300 would become 0xAC 0x02.
            // Five bytes cover a full 32-bit value.
            for (uint32_t v = static_cast<uint32_t>(n); ; v >>= 7)
            {
                prefix[p++] = static_cast<uint8_t>(v >= 0x80 ? (v & 0x7F) | 0x80 : v);
                if (v < 0x80)
                    break;
            }
            w.Put(prefix, p);
            w.Put(utf8, n);
        }
    }
    // Both encoders write the same bytes.
    WriteEngineFile();
    if (FileSize(r.referencePath) != r.bytes || FileContents(r.referencePath) != FileContents(r.path))
        state.SkipWithError("the reference's file differs from the engine's");
    state.SetBytesProcessed(state.iterations() * r.bytes);
}
BENCHMARK(BM_BinaryWriterRecords_Reference)->Unit(benchmark::kMicrosecond);

void BM_BinaryReaderRecords_Engine(benchmark::State& state)
{
    Records& r = TheRecords();
    WriteEngineFile();
    int64_t sum = 0;
    int64_t chars = 0;
    for (auto _ : state)
    {
        // Reset in each iteration, so the check after the loop sees the totals of one pass over
        // the file and not of all passes.
        sum = 0;
        chars = 0;
        FileStream* fs = OpenStream(r.path, FileMode::Open);
        auto* reader = static_cast<BinaryReader*>(ObjectNew(ClassOf<BinaryReader>()));
        reader->ctor(fs);
        for (int32_t i = 0; i < r.count; ++i)
        {
            sum += reader->ReadInt32();
            sum += reader->ReadInt16();
            sum += reader->ReadByte();
            sum += reader->ReadBoolean() ? 1 : 0;
            // The cast drops the fraction, so record 3 with 1.5 adds 1. The reference truncates in
            // the same way.
            sum += static_cast<int64_t>(reader->ReadSingle());
            chars += reader->ReadString()->length;
        }
        reader->Close();
    }
    // length counts UTF-16 units, so the total must match units.size(), not the UTF-8 byte count.
    // Using both totals here also keeps the reads from being discarded as unused.
    if (chars != static_cast<int64_t>(r.units.size()) || sum == 0)
        state.SkipWithError("wrong content");
    state.SetBytesProcessed(state.iterations() * r.bytes);
}
BENCHMARK(BM_BinaryReaderRecords_Engine)->Unit(benchmark::kMicrosecond);
// bench-target: BM_BinaryReaderRecords_Engine <= 3x BM_BinaryReaderRecords_Reference

// The reference decoder on read(2): one managed string per string.
class RawReader : RawFile
{
public:
    explicit RawReader(const std::string& path) : RawFile(path, O_RDONLY) {}
    // A pointer to n bytes in the buffer, refilling as needed (n <= 4096).
    const uint8_t* Take(size_t n)
    {
        // The unread bytes move to the front before the refill, so a field that straddles the
        // buffer's end becomes contiguous. With 2 bytes left and n = 4, those 2 move to offset 0
        // and read may add up to 8190. The move invalidates pointers from earlier calls, so
        // callers must finish with one before calling Take again.
        if (m_End - m_Pos < n)
        {
            std::memmove(m_Buffer, m_Buffer + m_Pos, m_End - m_Pos);
            m_End -= m_Pos;
            m_Pos = 0;
            // One read per refill. An error or the end of the file adds nothing, and if fewer than
            // n bytes are then available the process aborts.
            const ssize_t got = ::read(m_Fd, m_Buffer + m_End, kBufferSize - m_End);
            if (got > 0)
                m_End += static_cast<size_t>(got);
            if (m_End < n)
                std::abort();
        }
        const uint8_t* p = m_Buffer + m_Pos;
        m_Pos += n;
        return p;
    }

private:
    size_t m_Pos = 0;
    size_t m_End = 0;
};

void BM_BinaryReaderRecords_Reference(benchmark::State& state)
{
    Records& r = TheRecords();
    WriteEngineFile();
    int64_t sum = 0;
    int64_t chars = 0;
    for (auto _ : state)
    {
        sum = 0;
        chars = 0;
        RawReader reader(r.path);
        for (int32_t i = 0; i < r.count; ++i)
        {
            int32_t v;
            int16_t s16;
            float f;
            // memcpy because fields follow each other without padding, so an address in the buffer
            // need not be aligned for its type.
            std::memcpy(&v, reader.Take(4), 4);
            std::memcpy(&s16, reader.Take(2), 2);
            const uint8_t b8 = *reader.Take(1);
            const bool flag = *reader.Take(1) != 0;
            std::memcpy(&f, reader.Take(4), 4);
            sum += v + s16 + b8 + (flag ? 1 : 0) + static_cast<int64_t>(f);
            uint32_t length = 0;
            for (int shift = 0;; shift += 7)
            {
                const uint8_t b = *reader.Take(1);
                // Reverses the writer's prefix loop: 0xAC 0x02 gives 0x2C | 2 << 7 = 300.
                length |= static_cast<uint32_t>(b & 0x7F) << shift;
                if ((b & 0x80) == 0)
                    break;
            }
            const auto* bytes = reinterpret_cast<const char*>(reader.Take(length));
            // The argument is a count of UTF-8 bytes, the result's length a count of UTF-16 units:
            // record 0 passes 5 and adds 4.
            chars += StringNewUTF16(bytes, length)->length;
        }
    }
    if (chars != static_cast<int64_t>(r.units.size()) || sum == 0)
        state.SkipWithError("wrong content");
    state.SetBytesProcessed(state.iterations() * r.bytes);
}
BENCHMARK(BM_BinaryReaderRecords_Reference)->Unit(benchmark::kMicrosecond);

// ---- Dictionary<int, Object> of 10,000 entries, 10^6 lookups, half hits ----------------------------

constexpr int32_t kEntries = 10000;
// A multiple of 2 * kEntries, which makes the hits exactly half: 50 rounds over keys 0 to 19999,
// each finding the 10,000 even ones.
constexpr int32_t kLookups = 1000000;

void BM_DictionaryLookup_Engine(benchmark::State& state)
{
    auto* d = static_cast<Dictionary<int32_t, Object*>*>(ObjectNew(ClassOf<Dictionary<int32_t, Object*>>()));
    // Keeps the dictionary, and through it the stored value, alive for the whole run. It is
    // released after the last lookup.
    uint32_t handle = GCHandleNew(d);
    Object* value = StringNew("v");
    for (int32_t i = 0; i < kEntries; ++i)
        d->Add(i * 2, value);
    int64_t hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (int32_t i = 0; i < kLookups; ++i)
        {
            Object* found;
            hits += d->TryGetValue(i % (2 * kEntries), found) ? 1 : 0;
        }
        // Makes the compiler treat the count as used, so the lookups can't be removed.
        benchmark::DoNotOptimize(hits);
    }
    if (hits != kLookups / 2)
        state.SkipWithError("wrong hit count");
    GCHandleFree(handle);
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_DictionaryLookup_Engine)->Unit(benchmark::kMillisecond);
// bench-target: BM_DictionaryLookup_Engine <= 2x BM_DictionaryLookup_Reference

void BM_DictionaryLookup_Reference(benchmark::State& state)
{
    sys::unordered_map<int32_t, void*> map;
    // Sized in advance, so filling the map causes no rehash. Filling is outside the timed loop in
    // both versions.
    map.reserve(kEntries);
    static int value;
    for (int32_t i = 0; i < kEntries; ++i)
        map.emplace(i * 2, &value);
    int64_t hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (int32_t i = 0; i < kLookups; ++i)
            hits += map.find(i % (2 * kEntries)) != map.end() ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    if (hits != kLookups / 2)
        state.SkipWithError("wrong hit count");
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_DictionaryLookup_Reference)->Unit(benchmark::kMillisecond);

// ---- String.Format("{0}: {1:0.0}") -----------------------------------------------------------------

void BM_Format_Engine(benchmark::State& state)
{
    String* format = StringNew("{0}: {1:0.0}");
    String* name = StringNew("Gold");
    Object* amount = Box(1234.25);
    // Each iteration allocates a new text, so the three inputs are held by handles until the loop
    // is done.
    uint32_t handles[] = {GCHandleNew(format), GCHandleNew(name), GCHandleNew(amount)};
    int32_t length = 0;
    for (auto _ : state)
    {
        length = StringOps::Format(format, name, amount)->length;
        benchmark::DoNotOptimize(length);
    }
    if (length != 12) // "Gold: 1234.3"
        state.SkipWithError(("wrong text length " + std::to_string(length)).c_str());
    for (uint32_t h : handles)
        GCHandleFree(h);
}
BENCHMARK(BM_Format_Engine);

void BM_Format_Reference(benchmark::State& state)
{
    const char* name = "Gold";
    const double amount = 1234.25;
    int32_t length = 0;
    for (auto _ : state)
    {
        char text[64];
        // snprintf returns the length without the terminator, here 12, well inside the 64 bytes.
        const int n = std::snprintf(text, sizeof text, "%s: %.1f", name, amount);
        length = StringNewUTF16(text, static_cast<size_t>(n))->length;
        benchmark::DoNotOptimize(length);
    }
    // Compares the length and not the text: 1234.25 lies exactly between two one-decimal results,
    // and a C library that rounds ties to even prints 1234.2, which is just as long as 1234.3.
    if (length != 12)
        state.SkipWithError(("wrong text length " + std::to_string(length)).c_str());
}
BENCHMARK(BM_Format_Reference);
} // namespace

int main(int argc, char** argv)
{
    const int status = RunBenchImageBenchmarks(argc, argv, &RegisterBench);
    // Null when no record benchmark ran, and then there is nothing to remove. The files go first
    // because rmdir accepts only an empty directory. A reference file that was not created just
    // makes its unlink fail, which is ignored.
    if (g_Records != nullptr)
    {
        ::unlink(g_Records->path.c_str());
        ::unlink(g_Records->referencePath.c_str());
        ::rmdir(g_Records->path.substr(0, g_Records->path.rfind('/')).c_str());
    }
    return status;
}

/*
 * Checks the script runtime's stream and path classes against real files, comparing exact bytes,
 * stream positions and the names of raised script exceptions. The fixture starts the runtime and
 * makes a temporary folder for each test, and its helpers pass data through a BinaryWriter,
 * BinaryReader or FileStream there. Encode turns writer calls into raw bytes, and ReaderOver does
 * the reverse by placing chosen bytes in a file and opening it for reading. Streams are buffered,
 * so a test closes the stream before it looks at the file with plain C++ I/O. Descriptor counts
 * and the collector's byte counter catch leaks and oversized allocations.
 */
#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/Tests/TestImage.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

// The collector's count of the bytes it has handed out.
extern "C" size_t GC_get_total_bytes(void);

using namespace srt;

namespace
{
class ScriptIO : public ::testing::Test
{
protected:
    // A failed ASSERT here makes gtest skip the test body, so the tests can rely on a running
    // runtime and a valid m_Dir.
    void SetUp() override
    {
        ASSERT_TRUE(test::StartTestRuntime());
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kavel-io-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + m_Dir + "'").c_str()); }

    std::string PathOf(const char* name) const { return m_Dir + "/" + name; }
    // Goes through c_str(), so a text with an embedded NUL would be cut there; texts that need
    // exact units use StringFromUTF16 instead.
    String* Managed(const std::string& text) const { return StringNew(text.c_str()); }

    // Allocates the stream object and then runs its constructor as a separate call. A script
    // exception from the constructor passes straight to the caller, which is what the failing-open
    // cases capture. The caller closes the stream; otherwise its descriptor stays open until the
    // finalizer runs.
    FileStream* Open(const std::string& path, FileMode mode, FileAccess access = FileAccess::ReadWrite,
                     int32_t bufferSize = FileStream::kDefaultBufferSize)
    {
        auto* fs = static_cast<FileStream*>(ObjectNew(ClassOf<FileStream>()));
        fs->ctor_buffer(Managed(path), mode, access, FileShare::None, bufferSize);
        return fs;
    }
    BinaryWriter* Writer(Stream* s)
    {
        auto* w = static_cast<BinaryWriter*>(ObjectNew(ClassOf<BinaryWriter>()));
        w->ctor(s);
        return w;
    }
    BinaryReader* Reader(Stream* s)
    {
        auto* r = static_cast<BinaryReader*>(ObjectNew(ClassOf<BinaryReader>()));
        r->ctor(s);
        return r;
    }
    // Writes through a BinaryWriter and gives the file's bytes.
    std::vector<uint8_t> Encode(const std::function<void(BinaryWriter*)>& write)
    {
        // The same name is used on each call; FileMode::Create empties the file first, so bytes of
        // an earlier, longer encoding cannot remain at the end.
        const std::string path = PathOf("encoded.bin");
        BinaryWriter* w = Writer(Open(path, FileMode::Create));
        write(w);
        // Closing the writer also closes the stream below it and pushes out the buffer. Reading
        // the file before this could miss the last bytes.
        w->Close();
        return ReadFile(path);
    }
    static std::vector<uint8_t> ReadFile(const std::string& path)
    {
        // A file that cannot be opened yields an empty vector, the same result as an empty file.
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Overwrites the one input.bin, so finish with the previous reader before calling this again;
    // its file is truncated and refilled underneath it.
    BinaryReader* ReaderOver(const std::vector<uint8_t>& bytes)
    {
        const std::string path = PathOf("input.bin");
        WriteFile(path, bytes);
        return Reader(Open(path, FileMode::Open));
    }

    std::string m_Dir;
};

// The full class name of the script exception that f raises; empty for none.

int OpenDescriptors()
{
    // The count includes the entries "." and ".." and the descriptor opendir itself holds. These
    // extras are the same on each call, so compare two counts and do not read one as an absolute
    // number.
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd"))
    {
        while (readdir(d) != nullptr)
            ++n;
        closedir(d);
    }
    return n;
}

// The length before a string goes out seven bits at a time, lowest group first, with the top bit
// set on each byte but the last. For 200 the low group is 0x48, sent as 0xC8, and the rest is
// 0x01. For 70000 the groups are 0x70, 0x22 and 0x04, giving F0 A2 04.
TEST_F(ScriptIO, StringLengthPrefixesUseSevenBitGroups)
{
    struct Case
    {
        int length;
        std::vector<uint8_t> prefix;
    };
    // 127 and 16383 are the largest lengths that fit one and two prefix bytes; 128 and 16384 are
    // the first that need another.
    const Case cases[] = {
        {0, {0x00}},          {127, {0x7F}},         {128, {0x80, 0x01}},          {200, {0xC8, 0x01}},
        {16383, {0xFF, 0x7F}}, {16384, {0x80, 0x80, 0x01}}, {70000, {0xF0, 0xA2, 0x04}},
    };
    for (const Case& c : cases)
    {
        // An ASCII letter takes one byte in UTF-8, so the byte count in the prefix equals the
        // character count here.
        const std::string text(static_cast<size_t>(c.length), 'q');
        std::vector<uint8_t> bytes = Encode([&](BinaryWriter* w) { w->Write(Managed(text)); });
        // Has to be an ASSERT: the slice below would run past the end of a shorter vector.
        ASSERT_EQ(bytes.size(), c.prefix.size() + text.size()) << c.length;
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(c.prefix.size())),
                  c.prefix)
            << c.length;
        BinaryReader* r = ReaderOver(bytes);
        EXPECT_EQ(StringToUTF8(r->ReadString()), text) << c.length;
        // With the string read, nothing may be left. A successful ReadByte would mean ReadString
        // consumed fewer bytes than the writer produced.
        EXPECT_EQ(test::Thrown([&] { r->ReadByte(); }), "System.IO.EndOfStreamException") << c.length;
        r->Close();
    }
}

TEST_F(ScriptIO, NumbersAndTextHaveTheirFixedEncodings)
{
    // U+1F600 as a surrogate pair, then "é": 4 + 2 UTF-8 bytes.
    const char16_t units[] = {0xD83D, 0xDE00, 0x00E9};
    String* text = StringFromUTF16(units, 3);
    std::vector<uint8_t> bytes = Encode(
        [&](BinaryWriter* w)
        {
            // The argument types select the Write overloads and with them the widths, so the
            // braced casts matter: a bare -1 would be written as a four-byte int.
            w->Write(true);
            w->Write(int16_t{-1});
            w->Write(int32_t{0x01020304});
            w->Write(uint8_t{200});
            w->Write(int8_t{-2});
            w->Write(1.5f);
            w->Write(text);
            w->Write(int64_t{-2});
        });
    // Multi-byte numbers are little-endian: 0x01020304 becomes 04 03 02 01, and 1.5f, whose bits
    // are 0x3FC00000, becomes 00 00 C0 3F. The 0x06 before the text counts UTF-8 bytes, not
    // characters or UTF-16 units.
    const std::vector<uint8_t> expected = {0x01, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xC8, 0xFE, 0x00, 0x00,
                                           0xC0, 0x3F, 0x06, 0xF0, 0x9F, 0x98, 0x80, 0xC3, 0xA9, 0xFE, 0xFF,
                                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(bytes, expected);

    BinaryReader* r = ReaderOver(bytes);
    EXPECT_TRUE(r->ReadBoolean());
    EXPECT_EQ(r->ReadInt16(), -1);
    EXPECT_EQ(r->ReadInt32(), 0x01020304);
    EXPECT_EQ(r->ReadByte(), 200);
    EXPECT_EQ(r->ReadSByte(), -2);
    EXPECT_EQ(r->ReadSingle(), 1.5f);
    String* back = r->ReadString();
    // Length counts UTF-16 units: two for the surrogate pair and one for the accented letter,
    // although six bytes were read.
    ASSERT_EQ(back->length, 3);
    EXPECT_TRUE(StringEquals(back, text));
    EXPECT_EQ(r->ReadInt64(), -2);
    r->Close();

    // Any non-zero byte reads as true.
    BinaryReader* flags = ReaderOver({0x02, 0x00, 0xFF});
    EXPECT_TRUE(flags->ReadBoolean());
    EXPECT_FALSE(flags->ReadBoolean());
    EXPECT_TRUE(flags->ReadBoolean());
    flags->Close();
}

TEST_F(ScriptIO, ShortAndMalformedInputRaisesWithoutMovingOn)
{
    // Three bytes cannot fill an int32. The failed read must leave the position at 0, so that the
    // ReadInt16 after it still sees 11 22 and gives 0x2211.
    BinaryReader* r = ReaderOver({0x11, 0x22, 0x33});
    EXPECT_EQ(test::Thrown([&] { r->ReadInt32(); }), "System.IO.EndOfStreamException");
    EXPECT_EQ(r->get_BaseStream()->get_Position(), 0);
    EXPECT_EQ(r->ReadInt16(), 0x2211);
    r->Close();

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* exception;
    };
    // A 32-bit length needs at most five prefix bytes, and the fifth has room for four bits, since
    // 28 are already taken. 0x10 there would set bit 32, hence the format error. Running out of
    // bytes, in the prefix or in the text, is reported as end of stream instead.
    const Case cases[] = {
        {"a sixth prefix byte", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, "System.FormatException"},
        {"a fifth prefix byte above 32 bits", {0x80, 0x80, 0x80, 0x80, 0x10}, "System.FormatException"},
        {"a prefix cut off", {0x80}, "System.IO.EndOfStreamException"},
        {"a text longer than the file", {0x05, 'a', 'b'}, "System.IO.EndOfStreamException"},
    };
    for (const Case& c : cases)
    {
        BinaryReader* reader = ReaderOver(c.bytes);
        EXPECT_EQ(test::Thrown([&] { reader->ReadString(); }), c.exception) << c.what;
        // The position returns to 0 even where the prefix itself was read in full, as with 05 'a'
        // 'b'.
        EXPECT_EQ(reader->get_BaseStream()->get_Position(), 0) << c.what;
        reader->Close();
    }
}

TEST_F(ScriptIO, AHugeLengthPrefixAllocatesNothingOfItsSize)
{
    // 2^31 claimed, ten bytes in the file.
    BinaryReader* r = ReaderOver({0x80, 0x80, 0x80, 0x80, 0x08, 1, 2, 3, 4, 5});
    // Sampled after the reader is open, so the stream's own objects and buffer do not count
    // towards the limit.
    const size_t before = GC_get_total_bytes();
    EXPECT_EQ(test::Thrown([&] { r->ReadString(); }), "System.IO.EndOfStreamException");
    // Ten bytes come back, the five of the prefix among them, because the failed ReadString put
    // the position back to the start.
    EXPECT_EQ(r->ReadBytes(0x7FFFFFFF)->Length(), 10); // what the file holds, no more
    EXPECT_LE(GC_get_total_bytes() - before, 64u * 1024);
    r->Close();
}

TEST_F(ScriptIO, FileModesCreateReplaceAndOpen)
{
    const std::string path = PathOf("slot.bin");
    // Far longer than the four bytes written next, so a Create that failed to truncate would leave
    // 0xAB bytes behind.
    WriteFile(path, std::vector<uint8_t>(1024, 0xAB));
    FileStream* fs = Open(path, FileMode::Create);
    Writer(fs)->Write(int32_t{7});
    fs->Close();
    EXPECT_EQ(ReadFile(path), (std::vector<uint8_t>{7, 0, 0, 0}));

    struct Case
    {
        const char* what;
        std::function<void()> open;
        const char* exception;
    };
    // The lambdas run later, inside Thrown. They capture path and the fixture by reference, which
    // holds because the table is used within this same test.
    const Case cases[] = {
        {"open of a missing file", [&] { Open(PathOf("missing.bin"), FileMode::Open); },
         "System.IO.FileNotFoundException"},
        {"create-new of an existing file", [&] { Open(path, FileMode::CreateNew); }, "System.IO.IOException"},
        {"create in a missing folder", [&] { Open(PathOf("no/such.bin"), FileMode::Create); },
         "System.IO.IOException"},
        {"a folder as a file", [&] { Open(m_Dir, FileMode::Open); }, "System.IO.IOException"},
        {"create with read access only", [&] { Open(path, FileMode::Create, FileAccess::Read); },
         "System.ArgumentException"},
        {"no buffer", [&] { Open(path, FileMode::Open, FileAccess::Read, 0); },
         "System.ArgumentOutOfRangeException"},
        {"writing a read-only stream", [&] { Writer(Open(path, FileMode::Open, FileAccess::Read))->Write(true); },
         "System.NotSupportedException"},
        {"using a closed stream",
         [&]
         {
             // The raise has to come from get_Position after the close; opening and closing
             // succeed.
             FileStream* closed = Open(path, FileMode::Open);
             closed->Close();
             closed->get_Position();
         },
         "System.ObjectDisposedException"},
    };
    // Taken after fs was closed, so any growth comes from the cases below.
    const int descriptors = OpenDescriptors();
    for (const Case& c : cases)
        EXPECT_EQ(test::Thrown(c.open), c.exception) << c.what;
    EXPECT_EQ(ReadFile(path), (std::vector<uint8_t>{7, 0, 0, 0})); // the failed opens changed nothing
    // The read-only stream above is left to its finalizer; nothing else stays open.
    EXPECT_LE(OpenDescriptors(), descriptors + 1);
}

TEST_F(ScriptIO, ReadsAndWritesMixThroughTheBuffer)
{
    const std::string path = PathOf("mixed.bin");
    // A 16-byte buffer holds four ints, so the 4000 bytes force many refills and flushes, and the
    // seeks below land outside what is buffered.
    FileStream* fs = Open(path, FileMode::Create, FileAccess::ReadWrite, 16);
    BinaryWriter* w = Writer(fs);
    // Value i lies at offset 4 * i, which the positions below rely on: 400 holds 100 and 3996
    // holds 999.
    for (int32_t i = 0; i < 1000; ++i)
        w->Write(i);
    // No flush was requested, so the length must include bytes that may still sit in the buffer.
    EXPECT_EQ(fs->get_Length(), 4000);
    BinaryReader* r = Reader(fs);
    fs->set_Position(400);
    // Reader and writer share fs and its single position. This read moves it from 400 to 404, the
    // write covers 404 to 407, and the next read starts at 408 with 102.
    EXPECT_EQ(r->ReadInt32(), 100);
    w->Write(int32_t{-5}); // replaces 101 in place
    EXPECT_EQ(fs->get_Position(), 408);
    EXPECT_EQ(r->ReadInt32(), 102);
    fs->set_Position(404);
    EXPECT_EQ(r->ReadInt32(), -5);
    fs->set_Position(3996);
    // Leaves the position at 4000, the end of the file, so the eight bytes written next extend it
    // to 4008.
    EXPECT_EQ(r->ReadInt32(), 999);
    w->Write(int64_t{1}); // appends
    EXPECT_EQ(fs->get_Length(), 4008);
    fs->Close();
    std::vector<uint8_t> bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 4008u);
    // 0xFB is the low byte of -5, stored at offset 404 by the write in the middle of the file.
    EXPECT_EQ(bytes[404], 0xFB);
    EXPECT_EQ(bytes[4000], 1);
}

TEST_F(ScriptIO, AnUnclosedStreamIsFlushedAndClosedByItsFinalizer)
{
#ifdef KAVEL_SANITIZER_TSAN
    GTEST_SKIP() << "no collection under ThreadSanitizer";
#endif
    const std::string path = PathOf("abandoned.bin");
    const int descriptors = OpenDescriptors();
    // Creates the streams in a frame of its own that is not inlined, so that pointers to them do
    // not stay in the test's live frame and keep them reachable.
    [&]() __attribute__((noinline))
    {
        for (int i = 0; i < 8; ++i)
            Writer(Open(path + std::to_string(i), FileMode::Create))->Write(int32_t{i});
    }();
    EXPECT_GE(OpenDescriptors(), descriptors + 8);
    // Overwrites the stack area the previous lambda used, where old pointers may remain. volatile
    // stops the compiler from dropping stores that nobody reads.
    []() __attribute__((noinline))
    {
        volatile char buffer[16384];
        for (size_t i = 0; i < sizeof buffer; ++i)
            buffer[i] = 0;
    }();
    for (int i = 0; i < 3; ++i)
        GCCollect();
    // A conservative collector may keep one through a stale word.
    EXPECT_LE(OpenDescriptors(), descriptors + 1);
    int flushed = 0;
    // Adds one for each file that holds its int, for example 03 00 00 00 for i = 3. A stream
    // closed without a flush would leave an empty file and not count.
    for (int i = 0; i < 8; ++i)
        flushed += ReadFile(path + std::to_string(i)) == std::vector<uint8_t>{static_cast<uint8_t>(i), 0, 0, 0};
    // Allows the same single survivor as the descriptor check: its file has not been flushed yet.
    EXPECT_GE(flushed, 7);
}

TEST_F(ScriptIO, FilesAndFoldersByPath)
{
    const std::string side = PathOf("save.tmp");
    const std::string target = PathOf("save.bin");
    WriteFile(side, {1});
    WriteFile(target, {2});
    EXPECT_TRUE(File::Exists(Managed(side)));
    // Exists answers for files alone: a folder gives false, and null gives false instead of
    // raising.
    EXPECT_FALSE(File::Exists(Managed(m_Dir)));
    EXPECT_FALSE(File::Exists(nullptr));
    // Without the overwrite flag an existing target is refused and the source stays in place,
    // which the next move depends on.
    EXPECT_EQ(test::Thrown([&] { File::Move(Managed(side), Managed(target)); }), "System.IO.IOException");
    File::Move(Managed(side), Managed(target), true);
    EXPECT_FALSE(File::Exists(Managed(side)));
    EXPECT_EQ(ReadFile(target), std::vector<uint8_t>{1});
    // The overwrite flag excuses an existing target, not a missing source; side was moved away
    // just above.
    EXPECT_EQ(test::Thrown([&] { File::Move(Managed(side), Managed(target), true); }),
              "System.IO.FileNotFoundException");
    File::Move(Managed(target), Managed(side));
    EXPECT_TRUE(File::Exists(Managed(side)));
    File::Delete(Managed(side));
    File::Delete(Managed(side)); // a missing file is no error
    EXPECT_FALSE(File::Exists(Managed(side)));
    EXPECT_EQ(test::Thrown([] { File::Delete(nullptr); }), "System.ArgumentNullException");

    const std::string nested = PathOf("a/b/c");
    EXPECT_FALSE(Directory::Exists(Managed(nested)));
    // None of a, a/b and a/b/c exists yet, so one call has to create the whole chain. The repeat
    // with a trailing slash shows that an existing folder is accepted.
    Directory::CreateDirectory(Managed(nested));
    Directory::CreateDirectory(Managed(nested + "/"));
    EXPECT_TRUE(Directory::Exists(Managed(nested)));
    WriteFile(PathOf("plain"), {});
    EXPECT_EQ(test::Thrown([&] { Directory::CreateDirectory(Managed(PathOf("plain"))); }), "System.IO.IOException");

    struct Case
    {
        const char* a;
        const char* b;
        const char* combined;
    };
    // One separator joins the parts and is not doubled if the first already ends in one. An empty
    // part adds nothing, and a rooted second part replaces the first.
    const Case cases[] = {
        {"/data", "slot1.bin", "/data/slot1.bin"}, {"/data/", "slot1.bin", "/data/slot1.bin"},
        {"", "slot1.bin", "slot1.bin"},            {"/data", "", "/data"},
        {"/data", "/abs/x", "/abs/x"},             {"rel", "x/y", "rel/x/y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringToUTF8(Path::Combine(StringNew(c.a), StringNew(c.b))), c.combined) << c.a << " + " << c.b;
    EXPECT_EQ(test::Thrown([] { Path::Combine(nullptr, StringNew("x")); }), "System.ArgumentNullException");
}

TEST_F(ScriptIO, RandomFileNamesAreFreshEightDotThree)
{
    // Eleven characters out of 36 give about 1.3e17 names, so a repeat within 1000 draws points to
    // a broken generator and not to chance.
    const std::regex shape("^[a-z0-9]{8}\\.[a-z0-9]{3}$");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i)
    {
        std::string name = StringToUTF8(Path::GetRandomFileName());
        ASSERT_TRUE(std::regex_match(name, shape)) << name;
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
}

TEST_F(ScriptIO, StreamWriterWritesUtf8Lines)
{
    const std::string path = PathOf("report.txt");
    // Old content longer than the new text shows that opening by path replaces the file instead of
    // writing over its start.
    WriteFile(path, std::vector<uint8_t>(100, 'x'));
    auto* w = static_cast<StreamWriter*>(ObjectNew(ClassOf<StreamWriter>()));
    w->ctor_path(Managed(path));
    w->WriteLine(StringNew("caf\xc3\xa9"));
    // A null line still writes its line end, which gives the empty line in the expected text.
    w->WriteLine(nullptr);
    w->Write(StringNew("end"));
    w->Close();
    // A second Close must do nothing, whereas writing after it raises, as checked at the end.
    w->Close();
    const std::vector<uint8_t> bytes = ReadFile(path);
    // Compares the whole file, so it also fixes the line end as a single \n and rules out a byte
    // order mark at the start.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "caf\xc3\xa9\n\nend");
    EXPECT_EQ(test::Thrown([&] { w->WriteLine(); }), "System.ObjectDisposedException");
}

TEST_F(ScriptIO, TheClassesAreRegisteredInTheCoreLibrary)
{
    const Class* fileStream = ClassFromName(GetCorlib(), "System.IO", "FileStream");
    ASSERT_NE(fileStream, nullptr);
    EXPECT_TRUE(ClassHasParent(fileStream, ClassFromName(GetCorlib(), "System.IO", "Stream")));
    EXPECT_TRUE(ClassIsSubclassOf(ClassFromName(GetCorlib(), "System.IO", "EndOfStreamException"),
                                  ClassFromName(GetCorlib(), "System.IO", "IOException")));
    // Looks the method up by name and parameter count and calls it through its record, the way the
    // engine reaches script methods, instead of calling the C++ member.
    const Method* read = ClassGetMethodByName(ClassFromName(GetCorlib(), "System.IO", "BinaryReader"), "ReadInt16", 0);
    ASSERT_NE(read, nullptr);
    BinaryReader* r = ReaderOver({0xFE, 0xFF});
    Object* exception = nullptr;
    Object* value = MethodInvoke(read, r, nullptr, &exception, false);
    ASSERT_EQ(exception, nullptr);
    // FE FF is 0xFFFE in little-endian order, which is -2 as a signed 16-bit value.
    EXPECT_EQ(Unbox<int16_t>(value), -2);
    r->Close();
}
} // namespace

/*
 * Checks the binary form of JSON trees: the exact bytes of each scalar, round trips through
 * streams, base64 and files, and how damaged input fails. BytesOf and StreamOf convert between
 * nodes, streams and plain byte vectors, so expected data can be written out as literals. The
 * fixture starts the script runtime before each test and removes the temporary folder afterwards.
 * The compressed calls are tested only for their refusal.
 */
#include "Game/Json/JsonNode.h"
#include "Game/Json/Tests/JsonTestSupport.h"
#include "Platform/ScriptRuntime/TextIO.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kvjson;
using json_test::Outline;
using json_test::RaisedBy;
using json_test::Text;
using json_test::Utf8;
using json_test::Value;

namespace
{
class JsonBinaryTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(json_test::StartJsonRuntime()); }
    // Passing an error code keeps remove_all from throwing during cleanup. For a test that never
    // called Folder the path is empty and there is nothing to remove.
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    // Creates the folder on first use and returns the same one for the rest of the test.
    // GoogleTest builds a new fixture for each test, so tests do not share files.
    std::string Folder()
    {
        if (m_Folder.empty())
        {
            // Has to be a writable array, because mkdtemp replaces the X characters in place.
            char name[] = "/tmp/jsonbinXXXXXX";
            m_Folder = mkdtemp(name);
        }
        return m_Folder;
    }

private:
    std::string m_Folder;
};

using Bytes = std::vector<uint8_t>;

// Copies the saved bytes into a vector, which EXPECT_EQ can compare and print.
Bytes BytesOf(JsonNode* node)
{
    auto* memory = kvapi::NewObject<srt::MemoryStream>();
    memory->ctor();
    node->SaveToStream(memory);
    srt::Array<uint8_t>* array = memory->ToArray();
    return Bytes(array->data(), array->data() + array->Length());
}
srt::MemoryStream* StreamOf(const Bytes& bytes)
{
    auto* memory = kvapi::NewObject<srt::MemoryStream>();
    memory->ctor();
    memory->WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Writing leaves the position at the end, where a reader would find no data.
    memory->set_Position(0);
    return memory;
}
} // namespace

TEST_F(JsonBinaryTest, ScalarsTakeTheFirstExactNumberForm)
{
    struct Case
    {
        const char* text;
        Bytes bytes;
    };
    // A number form is used only if it gives back the same text. "255" fits an int; "012" would
    // return as 12, so it stays text with a length byte of 3; "2.5" survives as a float, while the
    // long fraction needs a double. "True" is not the exact word true and stays text as well.
    const Case cases[] = {
        {"255", {4, 0xFF, 0, 0, 0}},
        {"12", {4, 12, 0, 0, 0}},
        {"-1", {4, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"012", {3, 3, '0', '1', '2'}},
        {"2.5", {7, 0x00, 0x00, 0x20, 0x40}},
        {"1.5", {7, 0x00, 0x00, 0xC0, 0x3F}},
        {"3.14159265358979", {5, 0x11, 0x2D, 0x44, 0x54, 0xFB, 0x21, 0x09, 0x40}},
        {"true", {6, 1}},
        {"false", {6, 0}},
        {"True", {3, 4, 'T', 'r', 'u', 'e'}},
        {"", {3, 0}},
        {"x y", {3, 3, 'x', ' ', 'y'}},
    };
    for (const Case& c : cases)
    {
        // Loading starts from the expected bytes, not from the saved ones, so matching mistakes in
        // writer and reader cannot cancel out.
        EXPECT_EQ(BytesOf(Value(c.text)), c.bytes) << c.text;
        EXPECT_EQ(Utf8(JsonNode::LoadFromStream(StreamOf(c.bytes))->GetValue()), c.text) << c.text;
    }
    auto* object = kvapi::NewObject<JsonObject>();
    object->ctor();
    object->Add(Text("k"), Value("v"));
    // The object's tag, a four-byte count of 1, the key with its length byte, then the member as a
    // node of its own.
    EXPECT_EQ(BytesOf(object), (Bytes{2, 1, 0, 0, 0, 1, 'k', 3, 1, 'v'}));
    // Any non-zero byte reads as true; an empty key read from an object becomes a generated key.
    EXPECT_EQ(Utf8(JsonNode::LoadFromStream(StreamOf({6, 7}))->GetValue()), "true");
    JsonNode* keyed = JsonNode::LoadFromStream(StreamOf({2, 1, 0, 0, 0, 0, 3, 1, 'v'}));
    // 36 is the length of a UUID written with its hyphens.
    EXPECT_EQ(Utf8(keyed->AsObject()->KeyAt(0)).size(), 36u);
    // A count of zero or less is an empty array.
    EXPECT_EQ(Outline(JsonNode::LoadFromStream(StreamOf({1, 0xFF, 0xFF, 0xFF, 0xFF}))), "[]");
}

TEST_F(JsonBinaryTest, TreesRoundTripThroughStreamsAndBase64)
{
    JsonNode* tree = Json::Parse(Text(R"({"a": 1, "b": "x y", "c": [true, null, 2.5, {"d": ""}], "e": {}})"));
    const std::string outline = Outline(tree);
    // Loading makes new nodes, so the trees are compared by outline and not by pointer.
    EXPECT_EQ(Outline(JsonNode::LoadFromStream(StreamOf(BytesOf(tree)))), outline);
    srt::String* base64 = tree->SaveToBase64();
    EXPECT_EQ(Outline(JsonNode::LoadFromBase64(base64)), outline);
    // The same five bytes that the scalar test expects for "255"; five bytes make eight base64
    // characters, the last being padding.
    EXPECT_EQ(Utf8(Value("255")->SaveToBase64()), "BP8AAAA=");
    const json_test::Raised bad = RaisedBy([] { JsonNode::LoadFromBase64(Text("not base64!")); });
    EXPECT_EQ(bad.className, "FormatException");
}

TEST_F(JsonBinaryTest, DamagedDataFailsAndClosesTheStream)
{
    struct Case
    {
        Bytes bytes;
        const char* className;
        const char* message;
    };
    // The short inputs break off in different places: before any tag, within an int after two of
    // its four bytes, before the second of two array items, and inside a key that claims five
    // characters but has one.
    const Case cases[] = {
        {{8}, "Exception", "Unknown tag: 8"},
        {{0}, "Exception", "Unknown tag: 0"},
        {{}, "EndOfStreamException", ""},
        {{4, 1, 2}, "EndOfStreamException", ""},
        {{1, 2, 0, 0, 0, 4, 1, 0, 0, 0}, "EndOfStreamException", ""},
        {{2, 1, 0, 0, 0, 5, 'k'}, "EndOfStreamException", ""},
        // A count far beyond the data fails before any node is made.
        {{1, 0xFF, 0xFF, 0xFF, 0x7F, 3, 0}, "EndOfStreamException", ""},
        // A negative count reads nothing more; success closes the stream too.
        {{2, 0x00, 0x00, 0x00, 0x80, 3, 0}, "", ""},
    };
    const std::string path = Folder() + "/damaged.bin";
    for (const Case& c : cases)
    {
        {
            // The inner block destroys the writer, which flushes and closes the file before the
            // stream below opens it. Truncating removes what the previous case left.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        }
        auto* file = kvapi::NewObject<srt::FileStream>();
        file->ctor_access(Text(path), srt::FileMode::Open, srt::FileAccess::Read);
        const json_test::Raised raised = RaisedBy([&] { JsonNode::LoadFromStream(file); });
        EXPECT_EQ(raised.className, c.className) << c.bytes.size();
        // An empty expected message is found in any text, so those cases check the class name
        // alone.
        EXPECT_NE(raised.message.find(c.message), std::string::npos) << raised.message;
        EXPECT_FALSE(file->get_CanRead()) << "the stream stays open";
    }
    // Nesting beyond 512 levels is refused.
    Bytes deep;
    // Each round adds an array header with a count of one, five bytes long, so the arrays nest 513
    // deep around one empty text. Erasing the first five bytes below removes one level, and 512
    // levels load.
    for (int i = 0; i < 513; ++i)
        deep.insert(deep.end(), {1, 1, 0, 0, 0});
    deep.insert(deep.end(), {3, 0});
    EXPECT_NE(RaisedBy([&] { JsonNode::LoadFromStream(StreamOf(deep)); }).message.find("512"), std::string::npos);
    deep.erase(deep.begin(), deep.begin() + 5);
    EXPECT_EQ(RaisedBy([&] { JsonNode::LoadFromStream(StreamOf(deep)); }).className, "");
}

TEST_F(JsonBinaryTest, FilesAreOverwrittenFromTheStartAndCompressionIsRefused)
{
    // None of these subfolders exists yet; saving has to create them.
    const std::string path = Folder() + "/made/on/save/tree.bin";
    JsonNode* big = Json::Parse(Text(R"({"long": "a text much longer than the next tree", "n": [1, 2, 3]})"));
    big->SaveToFile(Text(path));
    const auto bigSize = std::filesystem::file_size(path);
    JsonNode* small = Value("7");
    small->SaveToFile(Text(path));
    // The second tree is shorter and overwrites only the start of the file. Loading still returns
    // "7", because it reads one tree and ignores what follows.
    EXPECT_EQ(std::filesystem::file_size(path), bigSize); // the old tail stays
    EXPECT_EQ(Utf8(JsonNode::LoadFromFile(Text(path))->GetValue()), "7");
    EXPECT_EQ(RaisedBy([&] { JsonNode::LoadFromFile(Text(Folder() + "/missing.bin")); }).className,
              "FileNotFoundException");

    auto* memory = kvapi::NewObject<srt::MemoryStream>();
    memory->ctor();
    const std::function<void()> compressed[] = {
        [&] { small->SaveToCompressedStream(memory); },
        [&] { small->SaveToCompressedFile(Text(path)); },
        [&] { small->SaveToCompressedBase64(); },
        [&] { JsonNode::LoadFromCompressedStream(memory); },
        [&] { JsonNode::LoadFromCompressedFile(Text(path)); },
        [&] { JsonNode::LoadFromCompressedBase64(Text("AA==")); },
    };
    for (const auto& call : compressed)
        EXPECT_NE(RaisedBy(call).message.find("no compressor"), std::string::npos);
}

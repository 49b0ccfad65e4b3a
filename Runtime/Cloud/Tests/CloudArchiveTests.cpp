// Archived data blocks on disk, the REST client's response parse and the
// file downloader.
#include "Runtime/Cloud/DataBlock.h"
#include "Runtime/Cloud/DataDispatcher.h"
#include "Runtime/Cloud/RestClient.h"
#include "Runtime/Cloud/Tests/CloudTestSupport.h"
#include "Runtime/Files/FileSystem.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <filesystem>
#include <fstream>

using namespace KavelEngine::CloudWebService;
namespace fs = std::filesystem;

namespace
{
class ArchiveTest : public CloudArchiveTest
{
protected:
    void SetUp() override
    {
        CloudArchiveTest::SetUp();
        m_Block.folder = m_Archive;
    }
    void TearDown() override
    {
        m_Block.Reset();
        CloudArchiveTest::TearDown();
    }
    void Add(const std::string& text, int32_t priority = 0)
    {
        SharedEventRecord* event = SharedEventRecord::Create(text, priority);
        m_Block.AddEvent(event);
        event->Release();
    }
    DataBlock m_Block;
    char m_Buffer[2048];
};

} // namespace

TEST_F(ArchiveTest, ABlockIsSavedUnderItsTimeCounterAndHeaderHash)
{
    m_WallSeconds = 1600000000;
    DataBlock::SetNextCounter(2);
    m_Block.headerText = "{\"appid\":\"p\"}";
    Add("{\"type\":\"a\"}", 0);
    Add("{\"type\":\"b\"}", 3);
    ASSERT_TRUE(m_Block.Save());
    EXPECT_EQ(m_Block.name, "160000000000002.f15e5b40");
    EXPECT_FALSE(m_Block.dirty);
    EXPECT_EQ(DataBlock::GetNextCounter(), 3);
    const std::string folder = m_Archive + "/" + m_Block.name;
    EXPECT_EQ(ReadCloudFile(folder + "/e"), "{\"type\":\"a\"}\n(3){\"type\":\"b\"}\n");
    EXPECT_EQ(ReadCloudFile(folder + "/s"), "{\"appid\":\"p\"}");
    // Backup exclusion, where the file system keeps extended attributes.
    if (::setxattr((folder + "/s").c_str(), "user.probe", "1", 1, 0) == 0)
        for (const char* file : {"/e", "/s"})
            EXPECT_GT(::listxattr((folder + file).c_str(), nullptr, 0), static_cast<ssize_t>(sizeof("user.probe")))
                << file;
    // The name stays until the block is reset.
    m_WallSeconds += 10;
    Add("{}");
    ASSERT_TRUE(m_Block.Save());
    EXPECT_EQ(m_Block.name, "160000000000002.f15e5b40");
}

TEST_F(ArchiveTest, CountersFollowOneAnotherAndWrap)
{
    m_WallSeconds = 1600000000;
    DataBlock::SetNextCounter(65535);
    DataBlock a, b;
    a.Stamp();
    b.Stamp();
    EXPECT_EQ(a.counter, 65535);
    EXPECT_EQ(b.counter, 0);
    EXPECT_EQ(a.id, 160000000065535ull);
    EXPECT_EQ(b.id, 160000000000000ull);
    EXPECT_EQ(a.creationTime, b.creationTime);
}

TEST_F(ArchiveTest, EventLinesLoadWithTheirPriorities)
{
    const struct
    {
        const char* line;
        int32_t priority;
        const char* text;
    } cases[] = {
        {"(3){\"a\":1}", 3, "{\"a\":1}"},
        {"(x){\"a\":1}", 0, "(x){\"a\":1}"},
        {"{\"a\":1}", 0, "{\"a\":1}"},
        {"(99999999999){}", 0, "(99999999999){}"},
        {"(4294967295){}", -1, "{}"},
        {"(2)", 2, ""},
        {"()x", 0, "()x"},
        {"(12", 0, "(12"},
    };
    for (const auto& c : cases)
    {
        SharedEventRecord* event = DataBlock::ParseEventLine(c.line, std::strlen(c.line));
        EXPECT_EQ(event->priority, c.priority) << c.line;
        EXPECT_EQ(event->text, c.text) << c.line;
        EXPECT_EQ(event->refCount.load(), 1);
        event->Release();
    }
}

TEST_F(ArchiveTest, LoadReadsLinesAcrossChunksAndDropsAnUnfinishedLastLine)
{
    const std::string folder = m_Archive + "/160000000000007.00000000";
    fs::create_directories(folder);
    const std::string longLine = "{\"pad\":\"" + std::string(5000, 'x') + "\"}";
    WriteCloudFile(folder + "/e", "(1){\"n\":1}\n\n" + longLine + "\n{\"n\":3}\n{\"cut");
    WriteCloudFile(folder + "/s", "{\"appid\":\"p\"}");
    ASSERT_TRUE(m_Block.Load("160000000000007.00000000", m_Buffer, sizeof(m_Buffer)));
    ASSERT_EQ(m_Block.events.size(), 3u);
    EXPECT_EQ(m_Block.events[0]->priority, 1);
    EXPECT_EQ(m_Block.events[1]->text, longLine);
    EXPECT_EQ(m_Block.events[2]->text, "{\"n\":3}");
    EXPECT_EQ(m_Block.immediateCount, 1u);
    EXPECT_EQ(m_Block.creationTime, 1600000000u);
    EXPECT_EQ(m_Block.counter, 7);
    EXPECT_EQ(m_Block.headerText, "{\"appid\":\"p\"}");
    // A 10 MB line comes through the same small buffer.
    const std::string huge = "(2)" + std::string(10u << 20, 'y');
    WriteCloudFile(folder + "/e", huge + "\n{}\n");
    ASSERT_TRUE(m_Block.Load("160000000000007.00000000", m_Buffer, sizeof(m_Buffer)));
    ASSERT_EQ(m_Block.events.size(), 2u);
    EXPECT_EQ(m_Block.events[0]->priority, 2);
    EXPECT_EQ(m_Block.events[0]->text.size(), 10u << 20);
    EXPECT_EQ(m_Block.events[1]->text, "{}");
}

TEST_F(ArchiveTest, AnEmptyBlockSavesAndLoadsOnlyWithItsHeader)
{
    m_WallSeconds = 1600000000;
    m_Block.headerText = "{\"appid\":\"p\"}";
    ASSERT_TRUE(m_Block.Save());
    const std::string name = m_Block.name;
    EXPECT_EQ(ReadCloudFile(m_Archive + "/" + name + "/e"), "");
    DataBlock loaded;
    loaded.folder = m_Archive;
    EXPECT_TRUE(loaded.Load(name, m_Buffer, sizeof(m_Buffer)));
    EXPECT_TRUE(loaded.events.empty());
    WriteCloudFile(m_Archive + "/" + name + "/s", "");
    EXPECT_FALSE(loaded.Load(name, m_Buffer, sizeof(m_Buffer)));
    fs::create_directories(m_Archive + "/170000000000000000.00000000");
    EXPECT_FALSE(loaded.Load("170000000000000000.00000000", m_Buffer, sizeof(m_Buffer)));
}

TEST_F(ArchiveTest, ASaveWithoutItsFolderFailsAndLeavesTheBlockDirty)
{
    m_Block.folder = m_Root + "/missing/ArchivedEvents";
    Add("{}");
    EXPECT_FALSE(m_Block.Save());
    EXPECT_TRUE(m_Block.dirty);
    EXPECT_FALSE(fs::exists(m_Block.folder));
}

TEST_F(ArchiveTest, DoneMarkerAndFolderDeletion)
{
    Add("{}");
    ASSERT_TRUE(m_Block.Save());
    EXPECT_FALSE(m_Block.IsMarkedDone(m_Block.name));
    m_Block.MarkDone(m_Block.name);
    EXPECT_TRUE(m_Block.IsMarkedDone(m_Block.name));
    EXPECT_EQ(fs::file_size(m_Archive + "/" + m_Block.name + "/d"), 0u);
    EXPECT_TRUE(m_Block.DeleteFolder(m_Block.name));
    EXPECT_FALSE(fs::exists(m_Archive + "/" + m_Block.name));
    // A block without a name has no folder: the archive itself stays.
    EXPECT_TRUE(m_Block.DeleteFolder(""));
    EXPECT_TRUE(fs::exists(m_Archive));
}

TEST_F(ArchiveTest, AFolderThatResistsDeletionKeepsPerFileDiagnosticsForItsReport)
{
    Add("{}");
    ASSERT_TRUE(m_Block.Save());
    const std::string folder = m_Archive + "/" + m_Block.name;
    RefusingDeleteFileSystem refusing(folder);
    ASSERT_TRUE(GetFileSystem()->MountHandler(&refusing));
    const bool deleted = m_Block.DeleteFolder(m_Block.name);
    GetFileSystem()->UnmountHandler(&refusing);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(m_Block.deleteDiagnostics.eventsResult, 0);
    EXPECT_EQ(m_Block.deleteDiagnostics.eventsLocked, 0);
    EXPECT_EQ(m_Block.deleteDiagnostics.headerResult, 0);
    // The events were cut down to a newline.
    EXPECT_EQ(ReadCloudFile(folder + "/e"), "\n");

    m_Block.headerText.clear();
    m_Block.deleteDiagnostics.headerResult = 1;
    EXPECT_EQ(BuildDeleteFailedBody(m_Block, "common", "events"),
              "{\"events\":[{\"type\":\"error\",\"name\":\"delete_failed\",\"custom_params\":{\"path\":\"" +
                  m_Archive + "\",\"folder\":\"" + m_Block.name +
                  "\",\"files\":[{\"name\":\"e\",\"result\":0,\"locked\":0},{\"name\":\"s\",\"result\":1,"
                  "\"locked\":0}]}}]}");
    m_Block.headerText = "{\"appid\":\"p\"}";
    m_Block.folder = "/data/a\"b\\c";
    EXPECT_EQ(BuildDeleteFailedBody(m_Block, "header", "events")
                  .rfind("{\"header\":{\"appid\":\"p\"},\"events\":[{\"type\":\"error\",\"name\":\"delete_failed\","
                         "\"custom_params\":{\"path\":\"/data/a\\\"b\\\\c\",",
                         0),
              0u);
}

TEST(CloudRestResponse, StatusAndHeadersFollowThePlatformRules)
{
    const struct
    {
        const char* headers;
        const char* error;
        int32_t status;
        int32_t result;
        std::vector<std::pair<std::string, std::string>> expected;
    } cases[] = {
        {"HTTP/1.1 404 Not Found\nContent-Type: text/plain\n", nullptr, 404, WWWRestClient::kFailure,
         {{"CONTENT-TYPE", "text/plain"}}},
        {"Content-Type: text/plain\r\nStatus: HTTP/1.1 200 OK\r\n", nullptr, 200, WWWRestClient::kSuccess,
         {{"CONTENT-TYPE", "text/plain\r"}, {"STATUS", "HTTP/1.1 200 OK\r"}}},
        {"Status: HTTP/1.1 404 Not Found\r\n", "404 Not Found", 404, WWWRestClient::kFailure,
         {{"STATUS", "HTTP/1.1 404 Not Found\r"}}},
        {"", "Not Found", 0, WWWRestClient::kFailure, {}},
        {"Name:value\nA: 1\nA: 2\n", nullptr, 200, WWWRestClient::kSuccess, {{"A", "2"}}},
        {"HTTP/1.1 204 No Content\n", nullptr, 204, WWWRestClient::kSuccess, {}},
        // A status line after a header line is not a status line.
        {"HTTP/1.1 500 X\nA: 1\nHTTP/1.1 201 Y\n", nullptr, 500, WWWRestClient::kFailure, {{"A", "1"}}},
    };
    for (const auto& c : cases)
    {
        int32_t status = -1;
        int32_t result = 0;
        WWWRestHeaderMap headers;
        const std::string error = c.error ? c.error : "";
        WWWRestClient::ParseResponseText(c.headers, c.error ? &error : nullptr, status, result, headers);
        EXPECT_EQ(status, c.status) << c.headers;
        EXPECT_EQ(result, c.result) << c.headers;
        EXPECT_EQ(WWWRestHeaderMap(c.expected.begin(), c.expected.end()), headers) << c.headers;
    }
}

TEST_F(ArchiveTest, TheFileDownloaderPreparesTruncatesAndRefusesABlockedPath)
{
    const std::string path = m_Root + "/a/b/config";
    {
        RestFileDownloader writer;
        ASSERT_TRUE(writer.SetFilePath(path));
        EXPECT_TRUE(fs::exists(path));
        EXPECT_EQ(writer.Write("abc", 3), 3u);
    }
    EXPECT_EQ(ReadCloudFile(path), "abc");
    {
        // A failed download writes nothing: the earlier content stays.
        RestFileDownloader writer;
        ASSERT_TRUE(writer.SetFilePath(path));
        writer.OnFailure();
        EXPECT_TRUE(writer.IsFailed());
    }
    EXPECT_EQ(ReadCloudFile(path), "abc");
    {
        // An empty successful body still truncates.
        RestFileDownloader writer;
        ASSERT_TRUE(writer.SetFilePath(path));
        EXPECT_EQ(writer.Write("", 0), 0u);
        writer.OnSuccess();
    }
    EXPECT_EQ(ReadCloudFile(path), "");
    WriteCloudFile(m_Root + "/file", "x");
    RestFileDownloader blocked;
    EXPECT_FALSE(blocked.SetFilePath(m_Root + "/file/config"));
    EXPECT_EQ(blocked.Write("abc", 3), 0u);
    EXPECT_EQ(blocked.Write("abc", 3), 0u);
}

TEST(CloudRestResponse, TheDataBlockIdIsTheBodysHash)
{
    EXPECT_EQ(DataDispatcher::DataBlockId("{\"events\":[{\"type\":\"appStart\",\"ts\":1}]}"),
              "592a412429feaa031efe3f456fe8d33e");
}

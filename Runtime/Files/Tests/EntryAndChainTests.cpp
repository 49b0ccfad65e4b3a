/*
 * Checks how an entry stores its path and finds its handler, and how a HandlerChain spreads calls
 * over its members. Members are asked from the last pushed to the first. Yes-or-no operations stop
 * at the first true, queries go to the first member that has the entry, and enumeration collects
 * from both members. Once Open succeeds the entry belongs to the member that opened it, and reads
 * and writes then bypass the chain. The stubs write their calls into one shared list, so the tests
 * can check who was asked and in what order.
 */
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/HandlerChain.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Files/Tests/FileTestSupport.h"

#include <cerrno>
#include <functional>

TEST(FileSystemEntry, PathIsCutAtTheBufferAndBackslashesBecomeSlashes)
{
    // Provides the local handler that the entry below is expected to find; the next test leaves
    // the scope out and gets null.
    FileSystemScope scope;
    static_assert(sizeof(FileSystemEntry::path) == 1040);

    FileSystemEntry slashes("C:\\data\\level0");
    EXPECT_STREQ(slashes.path, "C:/data/level0");
    EXPECT_FALSE(slashes.pathTooLong);
    EXPECT_EQ(slashes.handler, GetFileSystem()->GetLocalFileSystem());

    // 1039 characters plus the terminator fill the 1040-byte buffer exactly, the longest path that
    // is not marked as cut.
    const std::string exact(1039, 'a');
    EXPECT_FALSE(FileSystemEntry(exact.c_str()).pathTooLong);

    const std::string longPath(2000, 'b');
    FileSystemEntry cut(longPath.c_str());
    // Of 2000 characters the first 1039 are kept and 961 are lost. The mark is the way to tell a
    // cut path from a complete one.
    EXPECT_EQ(std::string(cut.path), longPath.substr(0, 1039));
    EXPECT_TRUE(cut.pathTooLong);

    // A copy keeps path, handlers and the mark, but not the open file.
    cut.file = &cut;
    cut.state = kFileSystemErrorFailure;
    FileSystemEntry copy(cut);
    EXPECT_STREQ(copy.path, cut.path);
    EXPECT_TRUE(copy.pathTooLong);
    EXPECT_EQ(copy.handler, cut.handler);
    EXPECT_EQ(copy.file, nullptr);
    EXPECT_EQ(copy.state, kFileSystemErrorNone);
    // The pointer stood in for an open file, so it is taken away again before the entry goes out
    // of scope.
    cut.file = nullptr;

    // Setting an entry's own path keeps it.
    copy.SetPath(copy.path);
    // The argument pointed into the buffer being written, so SetPath has to cope with source and
    // destination being the same memory.
    EXPECT_EQ(std::string(copy.path), longPath.substr(0, 1039));
}

TEST(FileSystemEntry, WithoutHandlerEveryForwardAnswersNothing)
{
    // No file system: nothing claims the path.
    FileSystemEntry entry("/tmp");
    // The forwards below must test for this null themselves and answer false or 0.
    EXPECT_EQ(entry.handler, nullptr);
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.IsDirectory());
    EXPECT_FALSE(entry.CreateAsDirectory());
    EXPECT_FALSE(entry.Delete(true));
    EXPECT_FALSE(entry.Lock(kFileLockExclusive));
    EXPECT_EQ(entry.GetLength(), 0u);
}

TEST(FileSystemEntry, ErrnoMapsToStates)
{
    // EXDEV has a state of its own because a rename that fails between devices calls for a copy,
    // not for giving up. Errors without a state of their own, such as EIO and ENOSPC, become a
    // general failure.
    const std::pair<int, FileSystemError> cases[] = {
        {0, kFileSystemErrorNone},
        {ENOENT, kFileSystemErrorNotFound},
        {EPERM, kFileSystemErrorAccessDenied},
        {EACCES, kFileSystemErrorAccessDenied},
        {EXDEV, kFileSystemErrorCrossDevice},
        {EIO, kFileSystemErrorFailure},
        {ENOSPC, kFileSystemErrorFailure},
    };
    for (const auto& [error, state] : cases)
        EXPECT_EQ(FileSystemErrorFromErrno(error), state) << error;
    EXPECT_EQ(kFileSystemErrorNotSupported, 15);
}

TEST(FileSystemEntry, HandlerNames)
{
    LocalFileSystemiPhone local;
    MemoryFileSystem memory("mem:/");
    HandlerChain chain;
    EXPECT_STREQ(local.GetName(), "Local");
    EXPECT_STREQ(memory.GetName(), "Memory");
    EXPECT_STREQ(chain.GetName(), "Chain");
}

TEST(FileSystemEntry, EnumerateFilterFlags)
{
    struct Case
    {
        const char* name;
        bool isDirectory;
        uint32_t flags;
        bool filtered;
    };
    // As the cases show, 0x02 drops hidden files and 0x04 hidden folders, while 0x08 and 0x10 do
    // the same for files and folders that are not hidden. 0x20 compares whole names, so CVS goes
    // and cvsroot stays, and it also drops a trailing tilde. 0x40 looks at the end of file names
    // regardless of case: a.TMP goes, a.tmpx and a folder x.tmp stay.
    const Case cases[] = {
        {".hidden", false, 0x02, true}, {".hidden", true, 0x02, false},  {".hidden", true, 0x04, true},
        {"plain", false, 0x08, true},   {".hidden", false, 0x08, false}, {"plain", true, 0x10, true},
        {"plain", false, 0x10, false},  {".svn", true, 0x20, true},      {"CVS", true, 0x20, true},
        {"cvsroot", true, 0x20, false}, {"backup~", false, 0x20, true},  {"a.TMP", false, 0x40, true},
        {"x.tmp", true, 0x40, false},   {"a.tmpx", false, 0x40, false},  {".svn", true, 0, false},
    };
    // The hidden argument is worked out from the leading dot, so it cannot disagree with the name
    // in the table.
    for (const Case& c : cases)
        EXPECT_EQ(IsFilteredOut(c.name, c.isDirectory, c.name[0] == '.', c.flags), c.filtered)
            << c.name << " flags " << c.flags;
}

class HandlerChainTest : public ::testing::Test
{
protected:
    // Both stubs have an empty prefix and the same call list, which makes the order between them
    // visible.
    HandlerChainTest() : first("first", "", &calls), second("second", "", &calls)
    {
        chain.Push(&first);
        chain.Push(&second);
        // The path is written straight into the buffer and then attached, so the chain becomes the
        // handler without a lookup by path.
        std::strcpy(entry.path, "data/file");
        chain.AttachEntry(entry);
    }

    // Must stay above the stubs: members are built in declaration order and the stubs receive this
    // list's address.
    std::vector<std::string> calls;
    StubHandler first;
    StubHandler second;
    HandlerChain chain;
    FileSystemEntry entry;
};

TEST_F(HandlerChainTest, FirstTrueAnswerWinsAskingTheLastPushedFirst)
{
    FileSystemEntry other;
    std::string text;
    // Pairs the slot name under which a stub records a call with the chain call that should reach
    // it. The lambdas work on the locals above by reference.
    const std::pair<const char*, std::function<bool()>> slots[] = {
        {"Open", [&] { return chain.Open(entry, kFilePermissionRead, 0); }},
        {"IsAbsolute", [&] { return chain.IsAbsolute(entry.path); }},
        {"GetParentDirectory", [&] { return chain.GetParentDirectory(entry.path, text); }},
        {"IsLocked", [&] { return chain.IsLocked(entry); }},
        {"SetFileFlags", [&] { return chain.SetFileFlags(entry, 1, 1); }},
        {"CreateAsFile", [&] { return chain.CreateAsFile(entry); }},
        {"CreateAsDirectory", [&] { return chain.CreateAsDirectory(entry); }},
        {"Delete", [&] { return chain.Delete(entry, false); }},
        {"ResolveSymLink", [&] { return chain.ResolveSymLink(entry, other); }},
        {"Lock", [&] { return chain.Lock(entry, kFileLockShared); }},
        {"Copy", [&] { return chain.Copy(entry, other); }},
        {"Move", [&] { return chain.Move(entry, other); }},
        {"ReservedCheck", [&] { return chain.ReservedCheck(entry, 0); }},
    };
    for (const auto& [slot, call] : slots)
    {
        // A recorded call reads "second.Open data/file": stub name, slot, then the path after a
        // space.
        const std::string path = std::string(" ") + entry.path;
        // Only the first pushed answers true: both are asked, newest first.
        first.answers[slot] = true;
        second.answers[slot] = false;
        calls.clear();
        EXPECT_TRUE(call()) << slot;
        EXPECT_EQ(calls,
                  (std::vector<std::string>{"second." + std::string(slot) + path, "first." + std::string(slot) + path}))
            << slot;
        // The newest answers true: the older one is never asked.
        second.answers[slot] = true;
        calls.clear();
        EXPECT_TRUE(call()) << slot;
        EXPECT_EQ(calls.size(), 1u) << slot;
        // Nobody: false.
        first.answers[slot] = second.answers[slot] = false;
        EXPECT_FALSE(call()) << slot;
    }
}

TEST_F(HandlerChainTest, QueriesGoToTheFirstMemberThatHasTheEntry)
{
    // Neither has it: zero answers, and no member is asked the query itself.
    first.directories.insert(entry.path);
    // If asked, this member would answer true and 7, so the false and 0 below show that it was
    // passed over.
    first.length = 7;
    calls.clear();
    EXPECT_FALSE(chain.IsDirectory(entry));
    EXPECT_EQ(chain.GetLength(entry), 0u);
    // The first dot must be the one that starts ".Exists". In "second.Exists data/file" both
    // searches give 6; for another slot the first search gives npos and the check fails.
    for (const std::string& call : calls)
        EXPECT_EQ(call.find(".Exists"), call.find('.')) << call;

    // Only the older member has it: it answers, though the newer is asked first.
    first.existing.insert(entry.path);
    second.length = 99;
    EXPECT_TRUE(chain.IsDirectory(entry));
    EXPECT_EQ(chain.GetLength(entry), 7u);

    // Both have it: the newer one answers.
    second.existing.insert(entry.path);
    // The newer member does not list the path as a folder, and the older one's yes is not
    // consulted.
    EXPECT_FALSE(chain.IsDirectory(entry));
    EXPECT_EQ(chain.GetLength(entry), 99u);
}

TEST_F(HandlerChainTest, EnumerateAsksEveryMemberAndConcatenates)
{
    first.listing = {"disk/a", "disk/b"};
    second.listing = {"archive/c"};
    second.answers["Enumerate"] = true;
    FileEntryInfoArray list;
    EXPECT_TRUE(chain.Enumerate(entry, list, false, nullptr, 0));
    // The newest member's entries come first, followed by those of the older one in their own
    // order.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[0].entry.path, "archive/c");
    EXPECT_STREQ(list[1].entry.path, "disk/a");
    EXPECT_STREQ(list[2].entry.path, "disk/b");

    second.answers["Enumerate"] = false;
    list.clear();
    // Neither member reports success now, yet both have added entries. A caller must not read
    // false as an empty list.
    EXPECT_FALSE(chain.Enumerate(entry, list, false, nullptr, 0));
    EXPECT_EQ(list.size(), 3u); // still listed, though nobody succeeded
}

TEST_F(HandlerChainTest, ToAbsoluteTakesTheFirstRewrittenPath)
{
    // A member that hands the path back unchanged counts as not having answered, so with no
    // rewrite the input comes out as it went in.
    EXPECT_EQ(chain.ToAbsolute("rel/x"), "rel/x");
    first.absolute = "/disk/rel/x";
    EXPECT_EQ(chain.ToAbsolute("rel/x"), "/disk/rel/x");
    second.absolute = "/archive/rel/x";
    EXPECT_EQ(chain.ToAbsolute("rel/x"), "/archive/rel/x");
}

TEST_F(HandlerChainTest, PerFileSlotsAnswerNothingAndCloseSucceeds)
{
    char buffer[4];
    // Starts out nonzero only as an argument; the test checks the return values and not this
    // count.
    uint64_t count = 5;
    calls.clear();
    EXPECT_FALSE(chain.ReadAt(entry, 0, 4, buffer, count));
    EXPECT_FALSE(chain.Read(entry, 4, buffer, count));
    EXPECT_FALSE(chain.WriteAt(entry, 0, 4, buffer, count));
    EXPECT_FALSE(chain.Write(entry, 4, buffer, count));
    EXPECT_FALSE(chain.Seek(entry, 0, kFileOriginBegin));
    EXPECT_EQ(chain.GetPosition(entry), 0u);
    EXPECT_FALSE(chain.SetLength(entry, 0));
    EXPECT_FALSE(chain.ReservedOperation(entry));
    // Nothing was opened through the chain, and closing nothing counts as success.
    EXPECT_TRUE(chain.Close(entry));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(entry.handler, &chain);
}

TEST(HandlerChain, WritesSkipAReadOnlyMemberAndOpenOnDisk)
{
    FileSystemScope scope;
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    ASSERT_TRUE(WriteTextFile(folder / "both", "disk"));

    // The archive stand-in has "both" and opens it for reading only.
    StubHandler archive("archive", "");
    const std::string both = folder / "both";
    archive.existing.insert(both);
    archive.content = "archive";
    HandlerChain chain;
    // The disk goes in first and the archive last, so the archive is asked first and hides the
    // disk file of the same name.
    chain.Push(GetFileSystem()->GetLocalFileSystem());
    chain.Push(&archive);

    FileSystemEntry entry;
    std::strcpy(entry.path, both.c_str());
    chain.AttachEntry(entry);
    archive.answers["Open"] = true;
    archive.answers["Read"] = true;
    ASSERT_TRUE(chain.Open(entry, kFilePermissionRead, 0));
    // Open has moved the entry from the chain to the member that opened it.
    EXPECT_EQ(entry.handler, &archive);
    char text[16] = {};
    uint64_t count = 0;
    ASSERT_TRUE(entry.accessor->Read(entry, sizeof(text), text, count));
    EXPECT_STREQ(text, "archive");
    entry.accessor->Close(entry);

    // Writing: the archive refuses, the disk opens.
    archive.answers["Open"] = false;
    // The entry still belongs to the archive after the first open, so it has to be attached again
    // before the chain can choose anew.
    chain.AttachEntry(entry);
    ASSERT_TRUE(chain.Open(entry, kFilePermissionWrite, 0));
    EXPECT_EQ(entry.handler, GetFileSystem()->GetLocalFileSystem());
    ASSERT_TRUE(entry.accessor->Write(entry, 3, "new", count));
    ASSERT_TRUE(entry.accessor->Close(entry));
    // Opening for writing emptied the file: three bytes written over "disk" would otherwise have
    // left "newk".
    EXPECT_EQ(ReadTextFile(both), "new");
}

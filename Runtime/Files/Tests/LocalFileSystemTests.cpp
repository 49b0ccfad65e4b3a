#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileCopyMove.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/Tests/FileTestSupport.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>

namespace
{
class LocalFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.ok()); }

    LocalFileSystemPosix& Local() { return *static_cast<LocalFileSystemPosix*>(GetFileSystem()->GetLocalFileSystem()); }
    FileSystemEntry Entry(const std::string& name) { return FileSystemEntry((folder / name).c_str()); }

    FileSystemScope scope;
    TempFolder folder;
};

// Restores an environment variable when the test ends.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : m_Name(name)
    {
        const char* old = getenv(name);
        m_HadValue = old != nullptr;
        if (m_HadValue)
            m_Old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_HadValue)
            setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name;
    std::string m_Old;
    bool m_HadValue = false;
};
} // namespace

TEST_F(LocalFileSystemTest, OpenModes)
{
    struct Case
    {
        FilePermission permission;
        bool exists;
        bool opens;
        const char* write;
        uint64_t positionAfterOpen;
        const char* contentAfter;
    };
    const Case cases[] = {
        {kFilePermissionRead, false, false, nullptr, 0, "<missing>"},
        {kFilePermissionRead, true, true, nullptr, 0, "old!"},
        {kFilePermissionWrite, true, true, "new", 0, "new"},
        {kFilePermissionWrite, false, true, "new", 0, "new"},
        {kFilePermissionReadWrite, false, true, "rw", 0, "rw"},
        {kFilePermissionReadWrite, true, true, "RW", 0, "RWd!"},
        {kFilePermissionAppend, true, true, "+", 4, "old!+"},
        {static_cast<FilePermission>(7), true, false, nullptr, 0, "old!"},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        const std::string name = "file" + std::to_string(index++);
        if (c.exists)
        {
            ASSERT_TRUE(WriteTextFile(folder / name, "old!"));
        }
        FileSystemEntry entry = Entry(name);
        ASSERT_EQ(Local().Open(entry, c.permission, 0), c.opens) << name;
        if (c.opens)
        {
            EXPECT_EQ(Local().GetPosition(entry), c.positionAfterOpen) << name;
            uint64_t count = 0;
            if (c.write != nullptr)
            {
                EXPECT_TRUE(Local().Write(entry, std::strlen(c.write), c.write, count)) << name;
            }
            EXPECT_TRUE(Local().Close(entry));
        }
        else
            EXPECT_NE(entry.state, kFileSystemErrorNone) << name;
        EXPECT_EQ(ReadTextFile(folder / name), c.contentAfter) << name;
    }
    FileSystemEntry missing = Entry("missing");
    EXPECT_FALSE(Local().Open(missing, kFilePermissionRead, 0));
    EXPECT_EQ(missing.state, kFileSystemErrorNotFound);
}

TEST_F(LocalFileSystemTest, ReadsAtTheEndAndErrorIndicator)
{
    ASSERT_TRUE(WriteTextFile(folder / "f", "0123456789"));
    FileSystemEntry entry = Entry("f");
    ASSERT_TRUE(Local().Open(entry, kFilePermissionRead, 0));
    char buffer[16];
    uint64_t count = 99;

    ASSERT_TRUE(Local().ReadAt(entry, 4, 16, buffer, count)); // short read at the end is fine
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");

    count = 99;
    EXPECT_FALSE(Local().Read(entry, 10, buffer, count)); // slot 4 at the end
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(entry.state, kFileSystemErrorNone);

    count = 99;
    EXPECT_TRUE(Local().ReadAt(entry, 10, 10, buffer, count)); // slot 3 at the end
    EXPECT_EQ(count, 0u);

    EXPECT_TRUE(Local().Seek(entry, -3, kFileOriginEnd));
    EXPECT_EQ(Local().GetPosition(entry), 7u);
    EXPECT_FALSE(Local().ReadAt(entry, UINT64_MAX, 1, buffer, count)); // a seek that fails reads nothing
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(Local().Close(entry));
    EXPECT_TRUE(Local().Close(entry)); // nothing open: true
    EXPECT_FALSE(Local().Read(entry, 1, buffer, count));
    EXPECT_EQ(Local().GetPosition(entry), 0u);

    // Reading a stream opened for writing sets its error indicator: state 9.
    FileSystemEntry writer = Entry("w");
    ASSERT_TRUE(Local().Open(writer, kFilePermissionWrite, 0));
    EXPECT_FALSE(Local().Read(writer, 4, buffer, count));
    EXPECT_EQ(writer.state, kFileSystemErrorAccessDenied);
    Local().Close(writer);
}

TEST_F(LocalFileSystemTest, LengthCountsBufferedWritesAndSetLengthTruncates)
{
    FileSystemEntry entry = Entry("f");
    ASSERT_TRUE(Local().Open(entry, kFilePermissionReadWrite, 0));
    uint64_t count = 0;
    ASSERT_TRUE(Local().Write(entry, 10, "0123456789", count));
    EXPECT_EQ(Local().GetLength(entry), 10u);
    ASSERT_TRUE(Local().SetLength(entry, 4));
    EXPECT_TRUE(Local().Close(entry));
    EXPECT_EQ(ReadTextFile(folder / "f"), "0123");
    EXPECT_EQ(Local().GetLength(entry), 4u); // closed entries too
    FileSystemEntry missing = Entry("none");
    EXPECT_EQ(Local().GetLength(missing), 0u);
}

TEST_F(LocalFileSystemTest, PathHelpers)
{
    struct ParentCase
    {
        const char* path;
        bool found;
        const char* parent;
    };
    const ParentCase parents[] = {
        {"/a/b/", true, "/a"}, {"C:\\x\\y", true, "C:/x"}, {"name", false, "unchanged"},
        {"/a", true, ""},      {"/", false, "unchanged"},  {"", false, "unchanged"},
    };
    for (const ParentCase& c : parents)
    {
        std::string parent = "unchanged";
        EXPECT_EQ(Local().GetParentDirectory(c.path, parent), c.found) << c.path;
        EXPECT_EQ(parent, c.parent) << c.path;
    }
    EXPECT_STREQ(Local().GetLastPathComponent("a\\b"), "b");
    EXPECT_STREQ(Local().GetLastPathComponent("x/a\\b"), "a\\b");
    EXPECT_STREQ(Local().GetLastPathComponent("name"), "name");
    EXPECT_TRUE(Local().IsAbsolute("/x"));
    EXPECT_FALSE(Local().IsAbsolute("x"));
    EXPECT_FALSE(Local().IsAbsolute(nullptr));
}

TEST(LocalFileSystem, ToAbsolute)
{
    FileSystemScope scope;
    ScopedEnvironment home("HOME", "/h");
    LocalFileSystemPosix local;
    EXPECT_EQ(local.ToAbsolute("/abs/x"), "/abs/x");
    EXPECT_EQ(local.ToAbsolute("rel/x"), "rel/x"); // no current directory
    SetCurrentDirectory("/d");
    EXPECT_EQ(local.ToAbsolute("rel/x"), "/d/rel/x");
    EXPECT_EQ(local.ToAbsolute("~/x"), "/h/x");
    EXPECT_EQ(local.ToAbsolute("~x"), "/hx");
    setenv("HOME", "/elsewhere", 1);
    EXPECT_EQ(local.ToAbsolute("~/x"), "/h/x"); // looked up once
}

TEST_F(LocalFileSystemTest, UserConfigFolder)
{
    LogCapture log;
    LocalFileSystemPosix posix;
    {
        ScopedEnvironment home("HOME", nullptr);
        EXPECT_EQ(posix.GetUserConfigFolderPath(), "");
        EXPECT_EQ(posix.GetCachesFolderPath(), "");
        EXPECT_TRUE(log.lines().empty());
    }
    ScopedEnvironment home("HOME", folder.path().c_str());
    const std::string config = folder / ".config/kavel3d";
    // Without ".config" the folder cannot be made; the path comes back anyway.
    EXPECT_EQ(Local().GetUserConfigFolderPath(), config);
    EXPECT_FALSE(PathIsThere(config));

    ASSERT_EQ(mkdir((folder / ".config").c_str(), 0755), 0);
    log.clear();
    EXPECT_EQ(Local().GetUserConfigFolderPath(), config);
    struct stat info;
    ASSERT_EQ(stat(config.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(log.Count("Creating user config folder: " + config + "\n"), 1);
    EXPECT_EQ(Local().GetUserDataFolderPath(), config);
    EXPECT_EQ(log.Count("Creating user config folder"), 1);

    EXPECT_EQ(posix.GetCachesFolderPath(), config + "/Caches");
    EXPECT_TRUE(DirectoryExists((config + "/Caches").c_str()));
}

TEST_F(LocalFileSystemTest, CreateDeleteAndQueries)
{
    const mode_t oldMask = umask(022);
    FileSystemEntry directory = Entry("d");
    EXPECT_TRUE(Local().CreateAsDirectory(directory));
    umask(oldMask);
    struct stat info;
    ASSERT_EQ(stat(directory.path, &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_FALSE(Local().CreateAsDirectory(directory)); // exists
    FileSystemEntry nested = Entry("x/y");
    EXPECT_FALSE(Local().CreateAsDirectory(nested)); // parents are not made
    EXPECT_EQ(nested.state, kFileSystemErrorNotFound);

    FileSystemEntry file = Entry("d/f");
    ASSERT_TRUE(WriteTextFile(file.path, "content"));
    EXPECT_TRUE(Local().CreateAsFile(file)); // truncates
    EXPECT_EQ(ReadTextFile(file.path), "");
    EXPECT_TRUE(Local().Exists(file));
    EXPECT_FALSE(Local().IsDirectory(file));
    EXPECT_TRUE(Local().IsDirectory(directory));
    EXPECT_GT(Local().GetModificationDate(file).lowSeconds, 0u);
    FileSystemEntry missing = Entry("missing");
    EXPECT_EQ(Local().GetModificationDate(missing).lowSeconds, 0u);
    EXPECT_FALSE(Local().ReservedCheck(file, 1));
    EXPECT_TRUE(Local().ReservedCheck(file, 0));
    EXPECT_FALSE(Local().ReservedOperation(file));
    EXPECT_EQ(file.state, kFileSystemErrorNotSupported);

    ASSERT_EQ(mkdir((folder / "d/sub").c_str(), 0755), 0);
    ASSERT_TRUE(WriteTextFile(folder / "d/sub/g", "g"));
    EXPECT_FALSE(Local().Delete(directory, false)); // children remain
    EXPECT_TRUE(PathIsThere(folder / "d/sub/g"));

    // A link to a folder is removed as a link; its target stays.
    ASSERT_TRUE(WriteTextFile(folder / "keep", "k"));
    ASSERT_EQ(mkdir((folder / "target").c_str(), 0755), 0);
    ASSERT_TRUE(WriteTextFile(folder / "target/inside", "i"));
    ASSERT_EQ(symlink((folder / "target").c_str(), (folder / "d/link").c_str()), 0);
    EXPECT_TRUE(Local().Delete(directory, true));
    EXPECT_FALSE(PathIsThere(folder / "d"));
    EXPECT_EQ(ReadTextFile(folder / "target/inside"), "i");
}

TEST_F(LocalFileSystemTest, EnumerateRecordsFiltersAndLinks)
{
    ASSERT_EQ(mkdir((folder / "top").c_str(), 0755), 0);
    for (const char* name : {"top/.svn", "top/CVS", "top/x.tmp", "top/sub"})
        ASSERT_EQ(mkdir((folder / name).c_str(), 0755), 0);
    for (const char* name : {"top/backup~", "top/a.TMP", "top/.hidden", "top/plain", "top/sub/deep"})
        ASSERT_TRUE(WriteTextFile(folder / name, "x"));
    // A link back up the tree: listed, not walked.
    ASSERT_EQ(symlink("..", (folder / "top/sub/up").c_str()), 0);

    FileSystemEntry top = Entry("top");
    auto names = [&](uint32_t flags, bool recursive)
    {
        FileEntryInfoArray list;
        EXPECT_TRUE(Local().Enumerate(top, list, recursive, nullptr, flags));
        std::set<std::string> found;
        for (const FileEntryInfo& info : list)
            found.insert(std::string(info.entry.path).substr(folder.path().size() + 5));
        return found;
    };
    using Names = std::set<std::string>;
    EXPECT_EQ(names(0, false), (Names{".svn", "CVS", "x.tmp", "sub", "backup~", "a.TMP", ".hidden", "plain"}));
    EXPECT_EQ(names(0x20, false), (Names{"x.tmp", "sub", "a.TMP", "plain"}));
    EXPECT_EQ(names(0x40, false), (Names{".svn", "CVS", "x.tmp", "sub", "backup~", ".hidden", "plain"}));
    EXPECT_EQ(names(0x08 | 0x04, false), (Names{"CVS", "x.tmp", "sub", ".hidden"}));
    EXPECT_EQ(names(0x10 | 0x02, false), (Names{".svn", "backup~", "a.TMP", "plain"}));
    EXPECT_EQ(names(0x20, true), (Names{"x.tmp", "sub", "a.TMP", "plain", "sub/deep", "sub/up"}));

    FileEntryInfoArray list;
    ASSERT_TRUE(Local().Enumerate(top, list, true, nullptr, 0));
    for (const FileEntryInfo& info : list)
    {
        const std::string name = GetLastPathComponentOf(info.entry.path);
        EXPECT_EQ(info.isHidden, name[0] == '.') << name;
        EXPECT_EQ(info.isSymLink, name == "up") << name;
        EXPECT_EQ(info.isDirectory, name == ".svn" || name == "CVS" || name == "x.tmp" || name == "sub" || name == "up")
            << name;
        EXPECT_GT(info.modificationDate.lowSeconds, 0u) << name;
    }
    // The recursive walk puts a folder before its children.
    auto position = [&](const std::string& suffix)
    {
        for (size_t i = 0; i < list.size(); ++i)
            if (std::string(list[i].entry.path) == folder / suffix)
                return i;
        return list.size();
    };
    EXPECT_LT(position("top/sub"), position("top/sub/deep"));

    FileSystemEntry missing = Entry("missing");
    list.clear();
    EXPECT_FALSE(Local().Enumerate(missing, list, false, nullptr, 0));
    EXPECT_TRUE(list.empty());
}

TEST_F(LocalFileSystemTest, ResolveSymLink)
{
    ASSERT_TRUE(WriteTextFile(folder / "real", "r"));
    ASSERT_EQ(symlink("real", (folder / "relative").c_str()), 0);
    const std::string longTarget(1500, 'n');
    ASSERT_EQ(symlink(longTarget.c_str(), (folder / "long").c_str()), 0);

    FileSystemEntry link = Entry("relative");
    FileSystemEntry target;
    EXPECT_TRUE(Local().IsSymLink(link));
    EXPECT_TRUE(Local().ResolveSymLink(link, target));
    EXPECT_STREQ(target.path, "real"); // kept relative
    EXPECT_EQ(target.handler, &Local());

    FileSystemEntry plain = Entry("real");
    EXPECT_TRUE(Local().ResolveSymLink(plain, target));
    EXPECT_STREQ(target.path, plain.path);

    FileSystemEntry tooLong = Entry("long");
    EXPECT_FALSE(Local().ResolveSymLink(tooLong, target));
    EXPECT_STREQ(target.path, plain.path); // left alone
}

TEST_F(LocalFileSystemTest, CopyStreamsInChunks)
{
    // The destination's handler counts the writes.
    StubHandler counter("counter", "count:/");
    counter.answers = {{"Open", true}, {"Write", true}, {"Close", true}};
    ASSERT_TRUE(GetFileSystem()->MountHandler(&counter));

    std::string data(200000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(WriteTextFile(folder / "big", data));
    FileSystemEntry from = Entry("big");
    FileSystemEntry to("count:/big");
    ASSERT_TRUE(Local().Copy(from, to));
    std::vector<std::string> writes;
    for (const std::string& call : counter.Calls())
        if (call.find(".Write") != std::string::npos)
            writes.push_back(call);
    EXPECT_EQ(writes, (std::vector<std::string>{"counter.Write count:/big 65536", "counter.Write count:/big 65536",
                                                "counter.Write count:/big 65536", "counter.Write count:/big 3392"}));
    EXPECT_TRUE(counter.content == data);
    GetFileSystem()->UnmountHandler(&counter);

    // Disk to disk, and an empty file.
    FileSystemEntry copy = Entry("copy");
    ASSERT_TRUE(Local().Copy(from, copy));
    EXPECT_TRUE(ReadTextFile(copy.path) == data);
    ASSERT_TRUE(WriteTextFile(folder / "empty", ""));
    FileSystemEntry empty = Entry("empty");
    FileSystemEntry emptyCopy = Entry("emptyCopy");
    EXPECT_TRUE(Local().Copy(empty, emptyCopy));
    EXPECT_EQ(ReadTextFile(emptyCopy.path), "");

    // A missing source fails; a file copied onto itself stays whole.
    FileSystemEntry missing = Entry("missing");
    EXPECT_FALSE(Local().Copy(missing, emptyCopy));
    EXPECT_FALSE(Local().Copy(from, from));
    EXPECT_TRUE(ReadTextFile(from.path) == data);
}

TEST_F(LocalFileSystemTest, LockIsExclusiveAndNeverWaits)
{
    ASSERT_TRUE(WriteTextFile(folder / "f", "data"));
    FileSystemEntry first = Entry("f");
    FileSystemEntry second = Entry("f");
    EXPECT_TRUE(Local().Lock(first, kFileLockExclusive));
    EXPECT_NE(first.file, nullptr);
    EXPECT_TRUE(Local().IsLocked(first));

    EXPECT_FALSE(Local().Lock(second, kFileLockExclusive));
    EXPECT_EQ(second.file, nullptr); // its own stream is closed again
    EXPECT_FALSE(Local().Lock(second, kFileLockShared));
    EXPECT_FALSE(Local().Lock(second, kFileLockUnlock)); // nothing to unlock

    EXPECT_TRUE(Local().Lock(first, kFileLockUnlock));
    EXPECT_EQ(first.file, nullptr);
    EXPECT_FALSE(Local().IsLocked(first));
    EXPECT_TRUE(Local().Lock(second, kFileLockShared));
    EXPECT_TRUE(Local().Lock(first, kFileLockShared)); // shared locks share
    EXPECT_TRUE(Local().Lock(first, kFileLockUnlock));
    EXPECT_TRUE(Local().Lock(second, kFileLockUnlock));

    // Locking a missing file creates it.
    FileSystemEntry created = Entry("created");
    EXPECT_TRUE(Local().Lock(created, kFileLockExclusive));
    EXPECT_TRUE(PathIsThere(created.path));
    EXPECT_TRUE(Local().Lock(created, kFileLockUnlock));
}

TEST_F(LocalFileSystemTest, IsLockedOfFoldersAndUnopenableFiles)
{
    ASSERT_EQ(mkdir((folder / "d").c_str(), 0755), 0);
    ASSERT_TRUE(WriteTextFile(folder / "d/a", "a"));
    ASSERT_TRUE(WriteTextFile(folder / "d/b", "b"));
    FileSystemEntry directory = Entry("d");
    EXPECT_FALSE(Local().IsLocked(directory));
    FileSystemEntry holder = Entry("d/b");
    ASSERT_TRUE(Local().Lock(holder, kFileLockExclusive));
    EXPECT_TRUE(Local().IsLocked(directory));
    Local().Lock(holder, kFileLockUnlock);

    // A socket exists as a file but cannot be opened: it counts as in use.
    const std::string socketPath = folder / "socket";
    ASSERT_LT(socketPath.size(), sizeof(sockaddr_un::sun_path));
    const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(descriptor, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    FileSystemEntry socketEntry = Entry("socket");
    EXPECT_TRUE(Local().IsLocked(socketEntry));
    close(descriptor);

    FileSystemEntry missing = Entry("missing");
    EXPECT_FALSE(Local().IsLocked(missing));
}

TEST_F(LocalFileSystemTest, MoveRenamesAndReportsCrossDevice)
{
    ASSERT_TRUE(WriteTextFile(folder / "a", "moved"));
    FileSystemEntry from = Entry("a");
    FileSystemEntry to = Entry("b");
    EXPECT_TRUE(Local().Move(from, to));
    EXPECT_EQ(ReadTextFile(folder / "b"), "moved");
    EXPECT_FALSE(Local().Move(from, to));
    EXPECT_EQ(from.state, kFileSystemErrorNotFound);

    // Relative paths are made absolute against the current directory.
    SetCurrentDirectory(folder.path());
    FileSystemEntry relativeFrom("b");
    FileSystemEntry relativeTo("c");
    EXPECT_TRUE(Local().Move(relativeFrom, relativeTo));
    EXPECT_EQ(ReadTextFile(folder / "c"), "moved");

    if (!PathIsThere("/dev/shm"))
        GTEST_SKIP() << "no /dev/shm";
    TempFolder shm("/dev/shm");
    ASSERT_TRUE(shm.ok());
    FileSystemEntry across((shm / "c").c_str());
    FileSystemEntry source = Entry("c");
    EXPECT_FALSE(Local().Move(source, across));
    EXPECT_EQ(source.state, kFileSystemErrorCrossDevice);
}

namespace
{
// Writes a file through the file system, making its folders first.
bool WriteWithFolders(const std::string& root, const std::string& relative, const std::string& text)
{
    for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1))
    {
        FileSystemEntry folder((root + relative.substr(0, slash)).c_str());
        if (!folder.handler->IsDirectory(folder) && !folder.handler->CreateAsDirectory(folder))
            return false;
    }
    FileAccessor file;
    uint64_t count = 0;
    return file.OpenPath((root + relative).c_str(), kFilePermissionWrite) &&
           file.Write(text.size(), text.data(), count) && file.Close();
}

std::string ReadAll(const std::string& path)
{
    FileAccessor file;
    if (!file.OpenPath(path.c_str(), kFilePermissionRead))
        return "<missing>";
    std::string text(file.GetLength(), '\0');
    uint64_t count = 0;
    file.ReadAt(0, text.size(), text.data(), count);
    text.resize(count);
    return text;
}
} // namespace

// A path one character too long is cut to a path that names an existing file.
// That file lies below many short folders, so the operating system accepts
// its path: only the engine's own limit keeps a write, delete, copy or move
// from reaching it.
TEST_F(LocalFileSystemTest, CutPathsAreNeverWrittenOrDeleted)
{
    GetFileSystem()->MountMemoryFileSystem();
    for (const std::string& root : {folder / "", std::string("mem:/")})
    {
        std::string relative;
        while (root.size() + relative.size() + 20 < kMaxFileSystemPathLength)
            relative += "folder" + std::to_string(relative.size() % 10) + "/";
        relative += std::string(kMaxFileSystemPathLength - root.size() - relative.size(), 'v');
        const std::string victim = root + relative;
        ASSERT_EQ(victim.size(), kMaxFileSystemPathLength);
        ASSERT_TRUE(WriteWithFolders(root, relative, "victim")) << root;
        ASSERT_TRUE(WriteWithFolders(root, "other", "other")) << root;

        const std::string longPath = victim + "x";
        FileSystemEntry entry(longPath.c_str());
        ASSERT_TRUE(entry.pathTooLong);
        ASSERT_STREQ(entry.path, victim.c_str());
        FileSystemHandler& handler = *entry.handler;

        EXPECT_FALSE(handler.Open(entry, kFilePermissionWrite, 0)) << root;
        EXPECT_FALSE(handler.Open(entry, kFilePermissionAppend, 0)) << root;
        EXPECT_FALSE(handler.Delete(entry, true)) << root;
        EXPECT_FALSE(handler.CreateAsFile(entry)) << root;
        EXPECT_FALSE(handler.CreateAsDirectory(entry)) << root;
        EXPECT_FALSE(handler.SetLength(entry, 0)) << root;
        EXPECT_FALSE(handler.Lock(entry, kFileLockExclusive)) << root;
        FileSystemEntry other((root + "other").c_str());
        EXPECT_FALSE(handler.Move(entry, other)) << root;
        EXPECT_FALSE(handler.Move(other, entry)) << root;
        EXPECT_FALSE(handler.Copy(other, entry)) << root;
        for (const uint32_t flags : {0u, 1u, 2u})
        {
            EXPECT_FALSE(CopyFileOrDirectory(other, entry, flags)) << root << flags;
            EXPECT_FALSE(CopyFileOrDirectory(entry, other, flags)) << root << flags;
            EXPECT_FALSE(MoveFileOrDirectory(other, entry, flags)) << root << flags;
            EXPECT_FALSE(MoveFileOrDirectory(entry, other, flags)) << root << flags;
        }
        EXPECT_EQ(ReadAll(victim), "victim") << root;
        EXPECT_EQ(ReadAll(root + "other"), "other") << root;
    }
}

TEST(LocalFileSystem, BackupFlagRule)
{
    struct Case
    {
        uint32_t mask;
        uint32_t flags;
        BackupFlagAction action;
    };
    const Case cases[] = {
        {3, 3, kBackupFlagExclude},   {1, 0, kBackupFlagUnchanged}, {8, 0, kBackupFlagInclude},
        {2, 2, kBackupFlagUnchanged}, {0, 9, kBackupFlagUnchanged}, {1, 1, kBackupFlagExclude},
        {9, 0, kBackupFlagInclude},   {8, 8, kBackupFlagExclude},   {0xB, 0x3, kBackupFlagExclude},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetBackupFlagAction(c.mask, c.flags), c.action) << c.mask << "/" << c.flags;
}

TEST(LocalFileSystem, BackupFlagOnDisk)
{
    FileSystemScope scope;
    TempFolder folder;
    ASSERT_TRUE(WriteTextFile(folder / "f", "x"));
    const std::string path = folder / "f";
    char value = 0;
    if (setxattr(path.c_str(), "user.kavel.probe", &value, 1, 0) != 0)
        GTEST_SKIP() << "extended attributes are refused here";

    auto hasAttribute = [&] { return getxattr(path.c_str(), "user.com.apple.MobileBackup", &value, 1) == 1; };
    EXPECT_TRUE(SetFileFlags(path.c_str(), 3, 3));
    EXPECT_TRUE(hasAttribute());
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(SetFileFlags(path.c_str(), 1, 0)); // clearing bit 0 alone leaves it
    EXPECT_TRUE(hasAttribute());
    EXPECT_TRUE(SetFileFlags(path.c_str(), 8, 0));
    EXPECT_FALSE(hasAttribute());
    EXPECT_FALSE(SetFileFlags(path.c_str(), 8, 0)); // nothing to remove
}

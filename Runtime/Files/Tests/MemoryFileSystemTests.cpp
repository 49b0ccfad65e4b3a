/*
 * Tests the file system behind the "mem:/" prefix, both directly through MemoryFileSystem and
 * through FileAccessor, FileSystemEntry and the free file functions, which find it by that prefix.
 * Files and folders are nodes under a folded key, and parent and child are related by key text
 * alone, so a file can exist without a node for its folder. The fixture mounts the file system for
 * each test, and its Write, Read and List helpers reduce files and listings to strings and sets
 * that compare directly.
 */
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/MemoryFileData.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Files/Tests/FileTestSupport.h"

namespace
{
class MemoryFileSystemTest : public ::testing::Test
{
protected:
    MemoryFileSystemTest() : memory(*GetFileSystem()->MountMemoryFileSystem()) {}

    // Opening with write permission creates the file or empties an existing one, so text becomes
    // the whole content. The chain stops at the first step that fails and returns false.
    static bool Write(const char* path, const std::string& text)
    {
        FileAccessor file;
        uint64_t count = 0;
        return file.OpenPath(path, kFilePermissionWrite) && file.Write(text.size(), text.data(), count) && file.Close();
    }
    // Reads from offset 0 wherever the accessor stands. The count starts at zero, so a read that
    // fails without setting it gives an empty string.
    static std::string Read(FileAccessor& file)
    {
        std::string text(file.GetLength(), '\0');
        uint64_t count = 0;
        file.ReadAt(0, text.size(), text.data(), count);
        text.resize(count);
        return text;
    }
    // The set makes the comparison independent of listing order. Enumerate is expected to succeed
    // here, so checks of a folder that doesn't exist call it directly.
    std::set<std::string> List(const char* path, bool recursive, uint32_t flags = 0)
    {
        FileEntryInfoArray list;
        FileSystemEntry entry(path);
        EXPECT_TRUE(memory.Enumerate(entry, list, recursive, nullptr, flags)) << path;
        std::set<std::string> found;
        for (const FileEntryInfo& info : list)
            found.insert(info.entry.path);
        return found;
    }

    // Declared before memory because members are built in that order: the scope exists by the time
    // the constructor calls GetFileSystem(), and it is destroyed after the reference is gone.
    FileSystemScope scope;
    MemoryFileSystem& memory;
};
using Names = std::set<std::string>;
} // namespace

TEST_F(MemoryFileSystemTest, KeysIgnoreCaseAndPrefixPosition)
{
    struct Case
    {
        const char* path;
        const char* key;
    };
    // The key is what follows the prefix wherever that stands, without slashes at either end and
    // with ASCII letters lowered. A path without the prefix is folded in the same way.
    const Case cases[] = {
        {"mem:/Bundles/Foo.bin", "bundles/foo.bin"},
        {"mem:///a/", "a"},
        {"x/mem:/A/B", "a/b"},
        {"plain/Path", "plain/path"},
        {"mem:/", ""},
        {"mem:/Ä/B", "\xc3\x84/b"}, // only A-Z fold
    };
    for (const Case& c : cases)
        EXPECT_EQ(memory.GetKey(c.path), c.key) << c.path;

    // CanHandle accepts the prefix anywhere in the path, while IsAbsolute wants it at the front.
    EXPECT_TRUE(memory.CanHandle("x/mem:/y"));
    EXPECT_FALSE(memory.CanHandle("/tmp/x"));
    EXPECT_TRUE(memory.IsAbsolute("mem:/x"));
    EXPECT_FALSE(memory.IsAbsolute("x/mem:/y"));
    EXPECT_EQ(memory.ToAbsolute("a/b"), "mem:/a/b");

    // Folders are neither needed nor made for the files below them.
    ASSERT_TRUE(Write("mem:/A/B.bin", "one"));
    FileEntryInfoArray none;
    FileSystemEntry folder("mem:/a");
    // The file below it doesn't make "a" a folder: with no node of its own it can't be listed.
    // Once the folder is created, the earlier file shows up as its child.
    EXPECT_FALSE(memory.Enumerate(folder, none, false, nullptr, 0));
    ASSERT_TRUE(folder.CreateAsDirectory());
    FileSystemEntry lower("mem:/a/b.bin");
    EXPECT_TRUE(lower.Exists());
    EXPECT_EQ(lower.GetLength(), 3u);
    // Listings are built from keys, so the capitals used when writing are lost.
    EXPECT_EQ(List("mem:/a", false), (Names{"mem:/a/b.bin"}));
    EXPECT_EQ(List("a", false), (Names{"a/b.bin"})); // bare keys for a relative path
}

TEST_F(MemoryFileSystemTest, ListingsAndFilters)
{
    for (const char* folder : {"mem:/a", "mem:/a/b", "mem:/a/.svn", "mem:/a/x.tmp"})
    {
        FileSystemEntry entry(folder);
        ASSERT_TRUE(entry.CreateAsDirectory()) << folder;
    }
    for (const char* file : {"mem:/a/b/c", "mem:/ab", "mem:/a-b", "mem:/a/f.TMP", "mem:/a/old~", "mem:/a/f"})
        ASSERT_TRUE(Write(file, "x")) << file;

    // "mem:/ab" and "mem:/a-b" share the leading text but not the slash after it, so they are not
    // children; "b/c" is left out because the listing isn't recursive.
    EXPECT_EQ(List("mem:/a", false),
              (Names{"mem:/a/b", "mem:/a/.svn", "mem:/a/x.tmp", "mem:/a/f.tmp", "mem:/a/old~", "mem:/a/f"}));
    EXPECT_EQ(List("mem:/a/", true), (Names{"mem:/a/b", "mem:/a/b/c", "mem:/a/.svn", "mem:/a/x.tmp", "mem:/a/f.tmp",
                                            "mem:/a/old~", "mem:/a/f"}));
    // This flag drops ".svn" and "old~" but keeps both ".tmp" names.
    EXPECT_EQ(List("mem:/a", false, 0x20), (Names{"mem:/a/b", "mem:/a/x.tmp", "mem:/a/f.tmp", "mem:/a/f"}));
    // Only the ".tmp" file goes; the folder "x.tmp" stays, and so do the names the flag before
    // left out.
    EXPECT_EQ(List("mem:/a", false, 0x40),
              (Names{"mem:/a/b", "mem:/a/.svn", "mem:/a/x.tmp", "mem:/a/old~", "mem:/a/f"}));
    // This flag leaves just the folders and the next one just the files; together the two results
    // make up the unfiltered listing.
    EXPECT_EQ(List("mem:/a", false, 0x08), (Names{"mem:/a/b", "mem:/a/.svn", "mem:/a/x.tmp"}));
    EXPECT_EQ(List("mem:/a", false, 0x10), (Names{"mem:/a/f.tmp", "mem:/a/old~", "mem:/a/f"}));
    EXPECT_EQ(List("mem:/", false), (Names{"mem:/a", "mem:/ab", "mem:/a-b"}));
    EXPECT_EQ(List("mem:/a/f", false), Names{}); // a file has no children

    FileEntryInfoArray list;
    FileSystemEntry missing("mem:/nothing");
    // A path without a node makes Enumerate fail, whereas listing a file above succeeded with
    // nothing in it.
    EXPECT_FALSE(memory.Enumerate(missing, list, false, nullptr, 0));
    FileSystemEntry folder("mem:/a/b");
    ASSERT_TRUE(memory.Enumerate(folder, list, false, nullptr, 0));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].isDirectory);
    EXPECT_FALSE(list[0].isHidden);
    EXPECT_EQ(list[0].modificationDate.lowSeconds, 0u);
}

TEST_F(MemoryFileSystemTest, OpenStatesReadersAndOneWriter)
{
    const char* path = "mem:/f";
    FileAccessor missing;
    EXPECT_FALSE(missing.OpenPath(path, kFilePermissionRead));
    EXPECT_EQ(missing.GetEntry().state, kFileSystemErrorNone); // state untouched
    EXPECT_EQ(memory.GetOpenState(path), MemoryFileNode::kNotOpen);

    FileAccessor writer;
    // Unlike the read-only attempt, opening for writing creates the node.
    ASSERT_TRUE(writer.OpenPath(path, kFilePermissionReadWrite));
    EXPECT_EQ(memory.GetOpenState(path), MemoryFileNode::kOpenForWriting);
    FileSystemEntry entry(path);
    EXPECT_TRUE(entry.IsLocked());
    FileAccessor secondWriter;
    EXPECT_FALSE(secondWriter.OpenPath(path, kFilePermissionAppend));
    FileAccessor blockedReader;
    // While a writer is open, readers are refused as well. The reverse is allowed, as the appender
    // below shows.
    EXPECT_FALSE(blockedReader.OpenPath(path, kFilePermissionRead));
    uint64_t count = 0;
    ASSERT_TRUE(writer.Write(5, "hello", count));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(memory.GetOpenState(path), MemoryFileNode::kNotOpen);

    FileAccessor reader1;
    FileAccessor reader2;
    ASSERT_TRUE(reader1.OpenPath(path, kFilePermissionRead));
    ASSERT_TRUE(reader2.OpenPath(path, kFilePermissionRead));
    EXPECT_EQ(memory.GetOpenState(path), MemoryFileNode::kOpenForReading);
    // The permission belongs to the accessor, so a reader can't change the file although nothing
    // else is locking it.
    EXPECT_FALSE(reader1.Write(1, "x", count));
    EXPECT_FALSE(reader1.SetLength(0));
    // A writer may join readers; appending starts at the end.
    FileAccessor appender;
    ASSERT_TRUE(appender.OpenPath(path, kFilePermissionAppend));
    EXPECT_EQ(appender.GetPosition(), 5u);
    ASSERT_TRUE(appender.Write(1, "!", count));
    char buffer[8];
    EXPECT_FALSE(appender.ReadAt(0, 1, buffer, count)); // append does not read
    // reader1 was opened when the file had five bytes and now sees six: all accessors of a node
    // work on the same data.
    EXPECT_EQ(Read(reader1), "hello!");
    EXPECT_TRUE(appender.Close());
    EXPECT_TRUE(reader1.Close());
    EXPECT_TRUE(reader2.Close());
    EXPECT_EQ(memory.GetOpenState(path), MemoryFileNode::kNotOpen);

    // Writing truncates; a folder opens for reading as an empty file; a folder
    // cannot be written; permissions outside 0-3 fail.
    FileAccessor truncating;
    ASSERT_TRUE(truncating.OpenPath(path, kFilePermissionWrite));
    EXPECT_EQ(truncating.GetLength(), 0u);
    truncating.Close();
    FileSystemEntry folder("mem:/dir");
    ASSERT_TRUE(folder.CreateAsDirectory());
    FileAccessor folderReader;
    ASSERT_TRUE(folderReader.OpenPath("mem:/dir", kFilePermissionRead));
    EXPECT_EQ(folderReader.GetLength(), 0u);
    FileAccessor folderWriter;
    EXPECT_FALSE(folderWriter.OpenPath("mem:/dir", kFilePermissionWrite));
    FileAccessor invalid;
    EXPECT_FALSE(invalid.OpenPath(path, static_cast<FilePermission>(4)));
    EXPECT_FALSE(memory.Close(folder)); // nothing open on this entry
}

TEST_F(MemoryFileSystemTest, DeleteChecksDescendants)
{
    FileSystemEntry a("mem:/a");
    ASSERT_TRUE(a.CreateAsDirectory());
    EXPECT_FALSE(a.CreateAsDirectory());
    EXPECT_FALSE(a.CreateAsFile());
    // '-' sorts before '/', so the key order is "a", "a-b", "a/b", "ab". A search for children
    // that stopped at the first key not below "a" would miss "a/b".
    ASSERT_TRUE(Write("mem:/a-b", "sibling sorted between"));
    ASSERT_TRUE(Write("mem:/a/b", "child"));
    ASSERT_TRUE(Write("mem:/ab", "sibling"));

    EXPECT_FALSE(memory.Delete(a, false));
    FileSystemEntry child("mem:/a/b");
    EXPECT_TRUE(memory.Delete(child, false));
    EXPECT_TRUE(memory.Delete(a, false)); // only "ab" and "a-b" are left beside it
    EXPECT_FALSE(memory.Delete(a, false));

    ASSERT_TRUE(a.CreateAsDirectory());
    // There is no node "a/b" this time, so a recursive delete has to go by the key prefix and not
    // from folder to folder.
    ASSERT_TRUE(Write("mem:/a/b/c", "deep"));
    EXPECT_TRUE(memory.Delete(a, true));
    FileSystemEntry deep("mem:/a/b/c");
    EXPECT_FALSE(deep.Exists());
    FileSystemEntry sibling("mem:/a-b");
    EXPECT_TRUE(sibling.Exists());
    FileSystemEntry root("mem:/");
    // The root can't be removed, even recursively.
    EXPECT_FALSE(memory.Delete(root, true));
    EXPECT_TRUE(root.IsDirectory());
}

TEST_F(MemoryFileSystemTest, MoveKeepsOpenReadersOnTheirData)
{
    ASSERT_TRUE(Write("mem:/x", "new data"));
    ASSERT_TRUE(Write("mem:/y", "old"));
    FileAccessor oldReader;
    ASSERT_TRUE(oldReader.OpenPath("mem:/y", kFilePermissionRead));

    FileSystemEntry x("mem:/x");
    FileSystemEntry y("mem:/y");
    // The target exists and is open for reading, which doesn't prevent the move. The name y now
    // leads to x's data, while oldReader keeps the replaced bytes.
    ASSERT_TRUE(memory.Move(x, y));
    EXPECT_FALSE(x.Exists());
    EXPECT_EQ(Read(oldReader), "old");
    FileAccessor newReader;
    ASSERT_TRUE(newReader.OpenPath("mem:/Y", kFilePermissionRead));
    EXPECT_EQ(Read(newReader), "new data");

    // Refusals: a missing source, a folder, onto itself, onto a folder or a
    // file being written.
    FileSystemEntry folder("mem:/folder");
    ASSERT_TRUE(folder.CreateAsDirectory());
    FileSystemEntry z("mem:/z");
    EXPECT_FALSE(memory.Move(x, z));
    EXPECT_FALSE(memory.Move(folder, z));
    EXPECT_FALSE(memory.Move(y, y));
    EXPECT_FALSE(memory.Move(y, folder));
    FileAccessor writer;
    ASSERT_TRUE(writer.OpenPath("mem:/w", kFilePermissionWrite));
    FileSystemEntry w("mem:/w");
    EXPECT_FALSE(memory.Move(y, w));
    // Moving y works with newReader still open on it; only the writer on the target blocked the
    // attempt before.
    EXPECT_TRUE(memory.Move(y, z));
}

TEST_F(MemoryFileSystemTest, UnsupportedSlotsAndQueries)
{
    ASSERT_TRUE(Write("mem:/f", "1234"));
    FileSystemEntry file("mem:/f");
    FileSystemEntry other("mem:/g");
    std::string parent;
    EXPECT_TRUE(memory.GetParentDirectory("mem:/f", parent));
    EXPECT_EQ(parent, "mem:");
    // The parent must exist as a node: the root does, "none" doesn't.
    EXPECT_FALSE(memory.GetParentDirectory("mem:/none/f", parent));
    // Only '/' separates components; a backslash is part of the name.
    EXPECT_STREQ(memory.GetLastPathComponent("mem:/d\\e"), "d\\e");
    EXPECT_FALSE(memory.IsSymLink(file));
    EXPECT_FALSE(memory.ResolveSymLink(file, other));
    EXPECT_FALSE(memory.Copy(file, other));
    EXPECT_FALSE(memory.Lock(file, kFileLockExclusive));
    EXPECT_FALSE(memory.SetFileFlags(file, 3, 3));
    EXPECT_FALSE(memory.DeleteRecursive(file));
    EXPECT_TRUE(file.Exists());
    EXPECT_EQ(memory.GetModificationDate(file).lowSeconds, 0u);
    // None of the refused calls left an error in the entry's state.
    EXPECT_EQ(file.state, kFileSystemErrorNone);
}

TEST_F(MemoryFileSystemTest, DeletingTheLastNodeTakesThePrefixOutOfService)
{
    ASSERT_TRUE(Write("mem:/only", "x"));
    EXPECT_EQ(GetFileSystem()->FindHandler("mem:/only"), &memory);
    EXPECT_TRUE(DeleteFileOrDirectory("mem:/only"));
    EXPECT_TRUE(memory.IsEmpty());
    // With its last node gone the memory file system is no longer asked, and the same path goes to
    // the local one.
    EXPECT_EQ(GetFileSystem()->FindHandler("mem:/only"), GetFileSystem()->GetLocalFileSystem());
    EXPECT_TRUE(GetFileSystem()->GetMountedHandlers().empty());
    // Mounting again gives back the same object, so the fixture's reference stays valid while it
    // is out of service.
    EXPECT_EQ(GetFileSystem()->MountMemoryFileSystem(), &memory);
}

/*
 * Checks the functions that locate and create application folders, unique folders and plain
 * directories, against a real temporary tree. Each test gets its own root and file system. The
 * application root and the current directory are process-wide settings, so TearDown clears them
 * for the next test. Results are checked with stat directly instead of through the functions under
 * test.
 */
#include "Runtime/Core/Misc/PlatformFolders.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FolderFunctions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
{
    remove(path);
    return 0;
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    // A path that is missing or can't be examined gives false, the same as one of another type.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

class FoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An array rather than a string literal, because mkdtemp writes the final name into it.
        char pattern[] = "/tmp/kavel-folders-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        CreateFileSystem();
    }
    void TearDown() override
    {
        DestroyFileSystem();
        SetCurrentDirectory("");
        SetApplicationRootFolder("");
        nftw(root.c_str(), &RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
    }

    std::string root;
};

} // namespace

TEST_F(FoldersTest, ApplicationFoldersComeFromTheRootAndAreCreated)
{
    // No application root is set yet, so the folder getters return an empty path instead of one
    // relative to nothing.
    EXPECT_EQ(GetDocumentsFolder(), "");
    EXPECT_EQ(GetPersistentDataPath(), "");
    EXPECT_EQ(GetTemporaryCachePath(), "");

    SetApplicationRootFolder(root);
    EXPECT_EQ(GetApplicationBundlePath(), root + "/Kavel.app");
    EXPECT_EQ(GetLibraryFolderPath(), root + "/Library");
    EXPECT_EQ(GetPersistentDataPath(), root + "/Documents");
    EXPECT_TRUE(IsDirectory(root + "/Documents"));
    EXPECT_EQ(GetTemporaryCachePath(), root + "/Library/Caches");
    EXPECT_TRUE(IsDirectory(root + "/Library/Caches"));
    EXPECT_EQ(GetTemporaryCachePath(), root + "/Library/Caches"); // existing: as it is
    EXPECT_STREQ(GetSharedCacheFolderName(), "Shared");

    // A file where a parent folder should be: empty.
    SetApplicationRootFolder(root + "/Documents/file");
    // "Documents" exists since the getter above created it, so the file can be made there. The
    // root now names a file, and no "Documents" folder can be created beneath it.
    FILE* blocker = fopen((root + "/Documents/file").c_str(), "w");
    ASSERT_NE(blocker, nullptr);
    fclose(blocker);
    EXPECT_EQ(GetPersistentDataPath(), "");
}

TEST_F(FoldersTest, UniqueFolders)
{
    LogCapture log;
    const std::string made = CreateUniqueFolder(root + "/cache-", 3);
    // The name is the prefix as given, whose "/cache-" has 7 characters, followed by 32 lowercase
    // hexadecimal digits.
    ASSERT_EQ(made.size(), root.size() + 7 + 32);
    EXPECT_EQ(made.compare(0, root.size() + 7, root + "/cache-"), 0);
    EXPECT_EQ(made.find_first_not_of("0123456789abcdef", root.size() + 7), std::string::npos);
    EXPECT_TRUE(IsDirectory(made));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_NE(CreateUniqueTempFolder(root + "/", 1), made);

    // Every attempt fails: one warning each, then the empty path.
    EXPECT_EQ(CreateUniqueFolder(root + "/missing/", 4), "");
    EXPECT_EQ(log.Count("Failed to create temporary cache directory '" + root + "/missing/"), 4);
    for (const LogCapture::Line& line : log.lines())
        EXPECT_EQ(line.kind, kConsoleWarning);
}

TEST_F(FoldersTest, DirectoryCreationAndFiles)
{
    EXPECT_TRUE(CreateDirectoryRecursive(root + "/a/b/c"));
    EXPECT_TRUE(IsDirectory(root + "/a/b/c"));
    // A trailing slash and an existing directory are both fine, and the empty path counts as done.
    EXPECT_TRUE(CreateDirectoryRecursive(root + "/a/b/c/"));
    EXPECT_TRUE(CreateDirectoryRecursive(""));

    EXPECT_TRUE(EnsureFileExists(root + "/a/file"));
    EXPECT_TRUE(IsFile(root + "/a/file"));
    EXPECT_TRUE(EnsureFileExists(root + "/a/file"));
    // A directory in the file's place is a failure, while an existing file above was a success.
    EXPECT_FALSE(EnsureFileExists(root + "/a/b"));
    EXPECT_FALSE(CreateDirectoryRecursive(root + "/a/file/child")); // the parent is a file
    EXPECT_FALSE(CreateDirectoryRecursive(root + "/a/file"));

    // The flag allows missing parents to be created: without it "x" stops the call, with it both
    // levels are made. The third call succeeds without the flag because the directory is now
    // there.
    EXPECT_FALSE(CreateDirectoryIfNeeded((root + "/x/y").c_str(), false));
    EXPECT_TRUE(CreateDirectoryIfNeeded((root + "/x/y").c_str(), true));
    EXPECT_TRUE(CreateDirectoryIfNeeded((root + "/x/y").c_str(), false));
    EXPECT_FALSE(CreateDirectoryIfNeeded((root + "/a/file").c_str(), true));

    // A bare relative name is made in the current directory, not skipped.
    SetCurrentDirectory(root);
    EXPECT_TRUE(CreateDirectoryRecursive("relative"));
    EXPECT_TRUE(IsDirectory(root + "/relative"));
    EXPECT_TRUE(CreateDirectoryRecursive("relative/deeper"));
    EXPECT_TRUE(IsDirectory(root + "/relative/deeper"));

    // "a" still holds "b/c" and "file", so this deletes a whole tree. The second call returns
    // false because nothing is left to delete.
    EXPECT_TRUE(DeleteIfExists(root + "/a", true));
    EXPECT_FALSE(IsDirectory(root + "/a"));
    EXPECT_FALSE(DeleteIfExists(root + "/a", true));
}

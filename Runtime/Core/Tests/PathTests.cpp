/*
 * Pins down the edge cases of the path helpers with tables of inputs and expected results: empty
 * parts, repeated slashes, trailing separators and dots in odd places. The helpers are checked
 * independently, and each table failure prints the input that caused it.
 */
#include "Runtime/Core/Strings/PathUtility.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

TEST(PathUtility, JoinAndExtensions)
{
    struct JoinCase
    {
        const char* a;
        const char* b;
        const char* joined;
    };
    // When both sides bring a slash, just one is dropped: "a/" and "//b" have three between them
    // and keep two. An empty side adds no separator.
    const JoinCase joins[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"},  {"a/", "//b", "a//b"}, {"", "b", "b"},
        {"a", "", "a"},      {"a/", "b", "a/b"}, {"a", "/b", "a/b"},    {"/", "/", "/"},
    };
    for (const JoinCase& c : joins)
        EXPECT_EQ(JoinPath(c.a, c.b), c.joined) << c.a << " + " << c.b;

    EXPECT_EQ(AppendPathExtension("file", "png"), "file.png");
    EXPECT_EQ(AppendPathExtension("file", ""), "file");

    struct ExtensionCase
    {
        const char* path;
        const char* extension;
        const char* stripped;
    };
    // A dot in a directory name does not count. A trailing dot gives an empty extension yet is
    // still stripped, and a name that starts with its sole dot is all extension.
    const ExtensionCase extensions[] = {
        {"dir.x/file", "", "dir.x/file"}, {"file.tar.gz", "gz", "file.tar"}, {"dir/file.", "", "dir/file"},
        {"noext", "", "noext"},           {".hidden", "hidden", ""},
    };
    for (const ExtensionCase& c : extensions)
    {
        EXPECT_EQ(GetPathExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(StripPathExtension(c.path), c.stripped) << c.path;
    }
}

TEST(PathUtility, Components)
{
    struct Case
    {
        const char* path;
        const char* parent;
        const char* last;
    };
    // A trailing slash leaves the last component empty, while the parent still loses "b": "a/b/"
    // gives "a". The root slash survives as the parent of "/a", but "///" gives an empty parent.
    const Case cases[] = {
        {"a/b/c", "a/b", "c"}, {"a/b/", "a", ""}, {"/a", "/", "a"}, {"a", "", "a"},
        {"a//b", "a", "b"},    {"", "", ""},      {"///", "", ""},  {"//a//", "/", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RemoveLastPathComponent(c.path), c.parent) << c.path;
        EXPECT_EQ(GetLastPathComponent(c.path), c.last) << c.path;
    }
    // The second argument replaces the separator set; the colon is the last match, so the
    // backslash stays.
    EXPECT_EQ(RemoveLastPathComponent("a\\b:c", "\\:"), "a\\b");

    EXPECT_EQ(SkipFirstPathComponent("a/b/c"), "b/c");
    EXPECT_EQ(SkipFirstPathComponent("abc"), "");
    EXPECT_EQ(RemoveLeadingSlash("/a/b"), "a/b");
    // Two leading slashes are left alone; a single one is removed.
    EXPECT_EQ(RemoveLeadingSlash("//a"), "//a");
    EXPECT_EQ(RemoveLeadingSlash("a"), "a");

    std::string windows = "C:\\dir\\file";
    ConvertBackslashesToSlashes(windows);
    EXPECT_EQ(windows, "C:/dir/file");
}

TEST(PathUtility, SkipPathPrefix)
{
    const char* path = "archive://CAB-1/file";
    // The length 8 covers "archive:"; the slashes after the match are skipped too.
    EXPECT_STREQ(SkipPathPrefix(path, "archive:", 8, true), "CAB-1/file");
    // With true the prefix must stand at the start; with false, as in the next check, it may be
    // found further in.
    EXPECT_STREQ(SkipPathPrefix(path, "CAB-1", 5, true), path);
    EXPECT_STREQ(SkipPathPrefix(path, "CAB-1", 5, false), "file");
    EXPECT_STREQ(SkipPathPrefix(path, "missing", 7, false), path);
    // Nothing matches here, yet the leading slash is still skipped.
    EXPECT_STREQ(SkipPathPrefix("/root", "x", 1, true), "root");
}

/*
 * Tests the read-only file system that serves the bundle's AssetCatalog folder under the "res:"
 * prefix. The fixture fills a sandbox bundle with known files, sets a system version that has data
 * assets and prepares entries attached to the handler. The tests then cover which paths and
 * permissions open, how reads and seeks move the position, and the refusal on older systems.
 * Device settings are shared by the process, so the fixture saves them before a test and restores
 * them afterwards.
 */
#include "Platform/System/Device.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Platform/iOS/AssetCatalogFileSystem.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
class AssetCatalogFixture : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        // Data assets exist from version 9.0; other tests may leave an older one.
        m_SavedDevice = sys::Device::Current().Settings();
        SetSystemVersion("9.3");
        std::filesystem::create_directories(m_Bundle + "/AssetCatalog/Folder");
        // Each byte equals its own offset, so the content of a read shows where it began.
        for (int i = 0; i < 100; ++i)
            m_Bytes.push_back(static_cast<char>(i));
        WriteBundleFile("AssetCatalog/blob", m_Bytes);
        WriteBundleFile("AssetCatalog/Folder/inner", "in");
        // Lies in the bundle but beside the catalog folder, as the target for a path that tries to
        // climb out with "..".
        WriteBundleFile("outside", "secret");
    }
    void TearDown() override
    {
        sys::Device::Current().Configure(m_SavedDevice);
        SandboxFixture::TearDown();
    }
    void SetSystemVersion(const char* version)
    {
        // Starts from the saved settings and not from the current ones, so only the version
        // differs from what TearDown() restores.
        sys::DeviceSettings settings = m_SavedDevice;
        settings.systemVersion = version;
        sys::Device::Current().Configure(settings);
    }
    // Returns an entry that is attached to the handler but not opened, the state in which the
    // tests pass it to Open() or query it by name.
    FileSystemEntry Entry(const char* path)
    {
        FileSystemEntry entry;
        std::snprintf(entry.path, sizeof(entry.path), "%s", path);
        handler.AttachEntry(entry);
        return entry;
    }

    AssetCatalogFileSystemHandler handler{"res:"};
    std::string m_Bytes;
    sys::DeviceSettings m_SavedDevice;
};

} // namespace

TEST_F(AssetCatalogFixture, NamesOpenTheirAssetReadOnly)
{
    struct Case
    {
        const char* path;
        FilePermission permission;
        uint64_t length; // 0: the open fails
    };
    // Slashes after the prefix are dropped, so three spellings reach the same asset. A path with
    // ".." is refused even when it would end inside the catalog, as "res:Folder/../blob" would. A
    // folder or a bare prefix does not open either.
    const Case cases[] = {
        {"res:blob", kFilePermissionRead, 100},
        {"res:/blob", kFilePermissionRead, 100},
        {"res://blob", kFilePermissionRead, 100},
        {"res:Folder/inner", kFilePermissionRead, 2},
        {"res:blob", kFilePermissionWrite, 0},
        {"res:blob", kFilePermissionReadWrite, 0},
        {"res:blob", kFilePermissionAppend, 0},
        {"res:missing", kFilePermissionRead, 0},
        {"res:Folder", kFilePermissionRead, 0},
        {"res:", kFilePermissionRead, 0},
        {"res:../outside", kFilePermissionRead, 0},
        {"res:Folder/../blob", kFilePermissionRead, 0},
    };
    for (const Case& c : cases)
    {
        FileSystemEntry entry = Entry(c.path);
        EXPECT_EQ(handler.Open(entry, c.permission, 0), c.length != 0) << c.path << " " << c.permission;
        if (c.length == 0)
        {
            EXPECT_EQ(entry.file, nullptr);
            continue;
        }
        EXPECT_EQ(entry.handler, &handler);
        EXPECT_EQ(entry.accessor, &handler);
        EXPECT_EQ(handler.GetLength(entry), c.length);
        EXPECT_TRUE(handler.Close(entry));
        EXPECT_EQ(entry.file, nullptr);
    }
    // An entry that was never opened can still be asked for its length and existence, which go by
    // its path. Its position is 0, and closing, reading and seeking fail.
    FileSystemEntry closed = Entry("res:blob");
    EXPECT_EQ(handler.GetLength(closed), 100u);
    EXPECT_TRUE(handler.Exists(closed));
    FileSystemEntry missing = Entry("res:nothing");
    EXPECT_EQ(handler.GetLength(missing), 0u);
    EXPECT_FALSE(handler.Exists(missing));
    EXPECT_EQ(handler.GetPosition(closed), 0u);
    EXPECT_FALSE(handler.Close(closed));
    uint64_t count = 7;
    char byte = 0;
    EXPECT_FALSE(handler.Read(closed, 1, &byte, count));
    EXPECT_FALSE(handler.Seek(closed, 0, kFileOriginBegin));

    // Nothing is written, made, deleted or listed; nothing needs locking.
    EXPECT_FALSE(handler.Write(closed, 1, "x", count));
    EXPECT_FALSE(handler.WriteAt(closed, 0, 1, "x", count));
    EXPECT_FALSE(handler.SetLength(closed, 0));
    EXPECT_FALSE(handler.CreateAsDirectory(closed));
    EXPECT_FALSE(handler.Delete(closed, true));
    EXPECT_FALSE(handler.IsDirectory(closed));
    EXPECT_TRUE(handler.Lock(closed, kFileLockExclusive));
    EXPECT_STREQ(handler.GetName(), "AssetCatalog");
    EXPECT_TRUE(handler.CanHandle("res:x"));
    EXPECT_FALSE(handler.CanHandle("/res:x"));
    EXPECT_TRUE(handler.IsAbsolute("res:x"));
}

// The steps share one open entry, so each starts at the position that the one before it left;
// their order matters.
TEST_F(AssetCatalogFixture, ReadsAndSeeksStayWithinTheAsset)
{
    FileSystemEntry entry = Entry("res:blob");
    ASSERT_TRUE(handler.Open(entry, kFilePermissionRead, 0));
    struct Step
    {
        const char* what;
        int64_t argument; // read: position (-1: at the current one); seek: offset
        int32_t origin;   // 0: a read of 100 bytes
        bool succeeds;
        uint64_t read;
        uint64_t position;
    };
    // A read is cut at the end: 100 bytes asked for at 90 give 10 and leave the position at 100. A
    // read may start past the end, giving 0 bytes and position 150, but a seek there fails and
    // leaves the position alone. Offsets from the end count backwards, so 10 leads to 100 - 10 =
    // 90. An unknown origin succeeds and goes to 0.
    const Step steps[] = {
        {"read at 90", 90, 0, true, 10, 100},   {"read at 150", 150, 0, true, 0, 150},
        {"from the end", 10, 3, true, 0, 90},   {"read on", -1, 0, true, 10, 100},
        {"past the end", 101, 1, false, 0, 100}, {"back 5", -5, 2, true, 0, 95},
        {"before the start", -1, 1, false, 0, 95}, {"end minus more", 101, 3, false, 0, 95},
        {"unknown origin", 3, 9, true, 0, 0},   {"read from 0", -1, 0, true, 100, 100},
    };
    for (const Step& s : steps)
    {
        if (s.origin == 0)
        {
            char buffer[100] = {};
            // Preset to a count that no step expects, so that a count left unwritten shows.
            uint64_t read = 999;
            const bool ok = s.argument < 0 ? handler.Read(entry, 100, buffer, read)
                                           : handler.ReadAt(entry, static_cast<uint64_t>(s.argument), 100, buffer, read);
            EXPECT_EQ(ok, s.succeeds) << s.what;
            EXPECT_EQ(read, s.read) << s.what;
            if (read > 0)
            {
                // The position stands just after the last byte read, so taking off the count gives
                // the start: 100 - 10 = 90 in the first step.
                const uint64_t start = handler.GetPosition(entry) - read;
                EXPECT_EQ(std::string(buffer, read), m_Bytes.substr(start, read)) << s.what;
            }
        }
        else
        {
            EXPECT_EQ(handler.Seek(entry, s.argument, static_cast<FileOrigin>(s.origin)), s.succeeds) << s.what;
        }
        EXPECT_EQ(handler.GetPosition(entry), s.position) << s.what;
    }
    EXPECT_TRUE(handler.Close(entry));
}

// The asset is present in the bundle, so the system version alone makes these calls fail. Each of
// the three logs one line, which names the path without its prefix and leading slash.
TEST_F(AssetCatalogFixture, BeforeVersion9NothingIsFound)
{
    SetSystemVersion("8.4");
    LogCapture console;
    FileSystemEntry entry = Entry("res:/blob");
    EXPECT_FALSE(handler.Open(entry, kFilePermissionRead, 0));
    EXPECT_FALSE(handler.Exists(entry));
    EXPECT_EQ(handler.GetLength(entry), 0u);
    ASSERT_EQ(console.lines().size(), 3u);
    EXPECT_EQ(console.lines()[0].text, "Asset catalog file system is since iOS9 (path: \"blob\")");
    // The engine's handler is the one the iOS layer mounts.
    FileSystemHandler* mounted = CreateAssetCatalogFileSystemHandler("res:");
    EXPECT_STREQ(mounted->GetName(), "AssetCatalog");
    // A handler from the create function is given back through its matching destroy function.
    DestroyAssetCatalogFileSystemHandler(mounted);
}

/*
 * Locates, opens and decodes the per-hash data files of realtime GI. A reader builds the relative
 * path from the hash and a tag, opens the file through OpenGIDataFile, wraps it in a
 * KavelGeoStream and hands that to the kit's or the engine's own decoder. The stream keeps one
 * window that serves as read cache and as write buffer, so pending writes are flushed before the
 * window is loaded with anything else. Lengths found in a file are compared with the bytes left
 * before they size an allocation. A returned object belongs to the caller; one that was only
 * partly read is destroyed here.
 */
#include "Runtime/GI/Enlighten/GIDataFiles.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Hex.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemEntry.h"

#include <algorithm>
#include <cstring>
#include <limits>

// ---- Names and opening ---------------------------------------------------

const char* GetGISolverName(int solverIndex)
{
    // Both -1 and 5 give the same name, so they lead to the same files. An index without a case
    // gives "nil", which still forms a valid file name and simply has to be found on disk.
    switch (solverIndex)
    {
        case -1:
        case 5: return "neo";
        case 0: return "ref";
        case 1: return "sse";
        default: return "nil";
    }
}

// The first two hex digits are repeated as a subfolder: a hash starting with 3f and the extension
// "iws.neo" give "3f/3f….iws.neo".
std::string GetGIDataRelativePath(const Hash128& hash, const char* extension)
{
    const std::string hex = Hash128ToString(hash);
    std::string path = hex.substr(0, 2);
    path += '/';
    path += hex;
    path += '.';
    path += extension;
    return path;
}

namespace
{
// A relative folder is made absolute only after joining. An absolute folder, or a missing file
// system, leaves the joined path as it is.
std::string GIDataFullPath(const std::string& folder, const std::string& relativePath)
{
    FileSystem* fileSystem = GetFileSystem();
    std::string joined = JoinPath(folder, relativePath);
    if (fileSystem == nullptr || fileSystem->IsAbsolute(folder.c_str()))
        return joined;
    return fileSystem->ToAbsolute(joined.c_str());
}

bool GIDataOpenAt(FileAccessor& accessor, const std::string& fullPath)
{
    FileSystemEntry entry(fullPath.c_str());
    return accessor.Open(entry, kFilePermissionRead, 3);
}
} // namespace

// The data folder is tried first, so a file there wins over one in the Lightmaps folder. The error
// is logged once, after both places failed, and names the relative path only.
bool OpenGIDataFile(FileAccessor& accessor, const std::string& dataFolder, const std::string& relativePath)
{
    if (GIDataOpenAt(accessor, GIDataFullPath(dataFolder, relativePath)))
        return true;
    // A scene inside the player data archive keeps its GI data in the
    // archive's Lightmaps folder, two levels above the scene's folder.
    if (dataFolder.rfind("archive:/", 0) == 0)
    {
        // For "archive:/game/scenes/one" the folder searched is "archive:/game/Lightmaps".
        std::string folder = RemoveLastPathComponent(RemoveLastPathComponent(dataFolder));
        folder = JoinPath(folder, "Lightmaps");
        if (GIDataOpenAt(accessor, GIDataFullPath(folder, relativePath)))
            return true;
    }
    ConsoleErrorPrintf("Failed opening GI file: '%s'.\n", relativePath.c_str());
    return false;
}

// ---- Stream --------------------------------------------------------------

KavelGeoStream::~KavelGeoStream()
{
    // May still write, so the accessor has to be open until the stream is gone. The result is lost
    // here; a writer that needs it calls Flush itself before the end.
    Flush();
}

bool KavelGeoStream::Flush()
{
    if (!m_WindowDirty)
        return true;
    // Cleared before the attempt, so a failed window is not written again by the next flush. The
    // failure stays visible in m_Ok, which nothing sets back to true.
    m_WindowDirty = false;
    uint64_t written = 0;
    if (!m_Accessor.WriteAt(m_WindowOffset, m_WindowValid, m_Window, written) || written != m_WindowValid)
    {
        m_Ok = false;
        return false;
    }
    return true;
}

uint64_t KavelGeoStream::BytesLeft()
{
    const uint64_t length = m_Accessor.GetLength();
    // Compared before subtracting, because Seek takes any position and an unsigned difference past
    // the end would wrap to a huge count.
    return length > m_Position ? length - m_Position : 0;
}

// Returns the number of whole items, as fread does. The position advances only when the full
// request was met; after a short read it stays where the request began. A zero size or count
// returns 0 and is not an error.
Geo::u64 KavelGeoStream::Read(void* data, Geo::u64 size, Geo::u64 count)
{
    if (size == 0 || count == 0)
        return 0;
    // Sizes come from file contents: a product or an end past 64 bits can
    // never be read.
    if (count > std::numeric_limits<uint64_t>::max() / size)
    {
        m_Ok = false;
        return 0;
    }
    const uint64_t bytes = size * count;
    if (bytes > std::numeric_limits<uint64_t>::max() - m_Position)
    {
        m_Ok = false;
        return 0;
    }
    const uint64_t end = m_Position + bytes;
    const bool inside = m_Position >= m_WindowOffset && end <= m_WindowOffset + m_WindowValid;
    if (!inside)
    {
        // Start of the page holding the position. At 5000 the page is 4096, so 100 bytes fit and
        // the page is loaded; at 4000 a request for 200 ends at 4200, past the page end of 4096,
        // and goes straight to the file.
        const uint64_t page = m_Position - m_Position % kWindowSize;
        if (page + kWindowSize >= end)
        {
            // The page is about to overwrite the window, so buffered writes must reach the file
            // first. It also lets this read see them.
            if (!Flush())
                return 0;
            uint64_t got = 0;
            if (!m_Accessor.ReadAt(page, kWindowSize, m_Window, got))
            {
                // The failed read may have changed part of the window, so none of it may be served
                // any more.
                m_WindowValid = 0;
                m_Ok = false;
                return 0;
            }
            m_WindowOffset = page;
            // Near the end of the file this is less than a full page. If the request does not fit
            // in what arrived, the test below fails and the direct read settles how much there is.
            m_WindowValid = got;
        }
    }
    if (m_Position >= m_WindowOffset && end <= m_WindowOffset + m_WindowValid)
    {
        std::memcpy(data, m_Window + (m_Position - m_WindowOffset), bytes);
    }
    else
    {
        if (!Flush())
            return 0;
        uint64_t got = 0;
        const bool ok = m_Accessor.ReadAt(m_Position, bytes, data, got);
        if (!ok || got < bytes)
        {
            m_Ok = false;
            // With items of 4 bytes and 18 bytes left, a request for 10 returns 4 and marks the
            // stream as failed.
            return ok ? got / size : 0;
        }
    }
    m_Position = end;
    return count;
}

// Buffered bytes count as written and move the position at once, so a failure to store them can
// show up only in a later Flush, Read or Write.
Geo::u64 KavelGeoStream::Write(const void* data, Geo::u64 size, Geo::u64 count)
{
    if (size == 0 || count == 0)
        return 0;
    if (count > std::numeric_limits<uint64_t>::max() / size ||
        size * count > std::numeric_limits<uint64_t>::max() - m_Position)
    {
        m_Ok = false;
        return 0;
    }
    const uint64_t bytes = size * count;
    // Only an append to pending writes joins the window. With 4000 bytes pending, 200 more would
    // pass 4096 and start a new window. The sum cannot wrap: the position is at least
    // m_WindowValid here, and position plus bytes was checked above.
    const bool continues = m_WindowDirty && m_Position == m_WindowOffset + m_WindowValid &&
                           m_WindowValid + bytes <= kWindowSize;
    if (!continues)
    {
        if (!Flush())
            return 0;
        // The old content, a cached page included, is dropped, so the window holds nothing but
        // bytes written from this position on.
        m_WindowValid = 0;
        m_WindowOffset = m_Position;
        // A block larger than the window bypasses it; one of exactly 4096 bytes is still buffered.
        if (bytes > kWindowSize)
        {
            uint64_t written = 0;
            const bool ok = m_Accessor.WriteAt(m_Position, bytes, data, written);
            if (!ok || written < bytes)
            {
                m_Ok = false;
                return ok ? written / size : 0;
            }
            m_Position += bytes;
            m_WindowOffset = m_Position;
            return count;
        }
    }
    std::memcpy(m_Window + m_WindowValid, data, bytes);
    m_WindowValid += bytes;
    m_WindowDirty = true;
    m_Position += bytes;
    return count;
}

// ---- Engine records ------------------------------------------------------

TexelIdMap* CreateTexelIdMap(int32_t width, int32_t height)
{
    // The values are left unset. A map without area has null values, and so has one whose values
    // could not be allocated, so a non-null result does not prove that values exist.
    auto* map = static_cast<TexelIdMap*>(KAVEL_MALLOC_ALIGNED(kMemGI, sizeof(TexelIdMap), 16));
    if (map == nullptr)
        return nullptr;
    map->values = nullptr;
    map->width = width;
    map->height = height;
    // Widened before multiplying: 65536 × 65536 would not fit in 32 bits.
    const int64_t count = int64_t(width) * int64_t(height);
    if (width > 0 && height > 0)
        map->values = static_cast<int32_t*>(KAVEL_MALLOC_ALIGNED(kMemGI, size_t(count) * 4, 16));
    return map;
}

void DestroyTexelIdMap(TexelIdMap* map)
{
    if (map == nullptr)
        return;
    KAVEL_FREE(kMemGI, map->values);
    KAVEL_FREE(kMemGI, map);
}

// The sizes are stored before they are checked, so a failed map can carry sizes without matching
// values and is only good for DestroyTexelIdMap. A size of zero or less is a valid empty map and
// reads no further.
bool ReadTexelIdMap(TexelIdMap& map, KavelGeoStream& stream)
{
    int32_t size[2];
    if (stream.Read(size, 4, 2) != 2)
        return false;
    map.width = size[0];
    map.height = size[1];
    if (size[0] <= 0 || size[1] <= 0)
        return true;
    const uint64_t count = uint64_t(size[0]) * uint64_t(size[1]);
    // Dividing the bytes left avoids multiplying a count taken from the file. With 100 bytes left,
    // up to 25 values pass.
    if (count > stream.BytesLeft() / 4)
        return false;
    KAVEL_FREE(kMemGI, map.values);
    // Assigned even when the allocation fails, so the map never keeps a pointer to the values just
    // freed.
    map.values = static_cast<int32_t*>(KAVEL_MALLOC_ALIGNED(kMemGI, count * 4, 16));
    if (map.values == nullptr)
        return false;
    return stream.Read(map.values, 4, count) == count;
}

// ---- Readers -------------------------------------------------------------

namespace
{
// Opens the file, runs the read on a stream over it and logs a failed read;
// the accessor closes the file on every path.
template <class T, class ReadFunction>
bool ReadOneGIDataFile(T*& out, const std::string& dataFolder, const Hash128& hash, const std::string& extension,
                       ReadFunction read)
{
    // Nothing is stored in out until the file is open; a file that does not open leaves it as it
    // was, so callers go by the return value.
    const std::string relative = GetGIDataRelativePath(hash, extension.c_str());
    FileAccessor accessor;
    if (!OpenGIDataFile(accessor, dataFolder, relative))
        return false;
    {
        // The stream only refers to the accessor, so it lives in an inner scope and ends first.
        KavelGeoStream stream(accessor);
        out = read(stream);
    }
    if (out == nullptr)
    {
        ConsoleWarningPrintf("Failed reading from: '%s'.\n", relative.c_str());
        return false;
    }
    return true;
}

std::string GISolverExtension(const char* tag, int solverIndex)
{
    return std::string(tag) + "." + GetGISolverName(solverIndex);
}
} // namespace

bool ReadGIInputWorkspaceFile(Enlighten::InputWorkspace*& out, const std::string& dataFolder, const Hash128& hash,
                              int solverIndex)
{
    return ReadOneGIDataFile(out, dataFolder, hash, GISolverExtension("iws", solverIndex),
                             [](KavelGeoStream& s) { return Enlighten::ReadInputWorkspace(s, 0xFFFFFFFFu); });
}

bool ReadGIVisibilityDataFile(Enlighten::VisibilityData*& out, const std::string& dataFolder, const Hash128& hash)
{
    return ReadOneGIDataFile(out, dataFolder, hash, "vis", [](KavelGeoStream& s) -> Enlighten::VisibilityData* {
        // The length field drives an allocation: longer than the file is a
        // failed read, not an allocation.
        uint32_t length = 0;
        const Geo::s64 start = s.Tell();
        if (s.Read(&length, 4, 1) != 1 || length > s.BytesLeft())
            return nullptr;
        // The check used up the length field, but the kit's reader expects it too, so the position
        // goes back. Seek leaves the window alone, and the field can be read again from memory.
        s.Seek(start);
        return Enlighten::ReadVisibilityData(s);
    });
}

bool ReadGIClusterAlbedoFile(Enlighten::ClusterAlbedoWorkspaceMaterialData*& out, const std::string& dataFolder,
                             const Hash128& hash)
{
    return ReadOneGIDataFile(out, dataFolder, hash, "caw", [](KavelGeoStream& s) {
        return Enlighten::ReadClusterAlbedoWorkspaceMaterialData(s);
    });
}

bool ReadGIRadSystemCoreFile(Enlighten::RadSystemCore*& out, const std::string& dataFolder, const Hash128& hash,
                             int solverIndex)
{
    return ReadOneGIDataFile(out, dataFolder, hash, GISolverExtension("rsc", solverIndex),
                             [](KavelGeoStream& s) { return Enlighten::ReadRadSystemCore(s, 4); });
}

bool ReadGIRGBXTextureFile(Geo::GeoRGBXTexture*& out, const std::string& dataFolder, const Hash128& hash)
{
    return ReadOneGIDataFile(out, dataFolder, hash, "rgb", [](KavelGeoStream& s) -> Geo::GeoRGBXTexture* {
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        if (texture == nullptr)
            return nullptr;
        if (texture->Load(s, -1))
            return texture;
        // The texture exists before loading starts, so a failed load has to release it; the caller
        // sees just null.
        texture->Release();
        return nullptr;
    });
}

bool ReadGITexelIdMapFile(TexelIdMap*& out, const std::string& dataFolder, const Hash128& hash)
{
    return ReadOneGIDataFile(out, dataFolder, hash, "ecm", [](KavelGeoStream& s) -> TexelIdMap* {
        // Starts without area so that no values are allocated before the file has given the real
        // size.
        TexelIdMap* map = CreateTexelIdMap(0, 0);
        if (map == nullptr)
            return nullptr;
        if (ReadTexelIdMap(*map, s))
            return map;
        DestroyTexelIdMap(map);
        return nullptr;
    });
}

bool ReadGIRadProbeSetCoreFile(Enlighten::RadProbeSetCore*& out, const std::string& dataFolder, const Hash128& hash,
                               int solverIndex)
{
    return ReadOneGIDataFile(out, dataFolder, hash, GISolverExtension("rpc", solverIndex),
                             [](KavelGeoStream& s) { return Enlighten::ReadRadProbeSetCore(s, 0xFFFFFFFFu); });
}

bool ReadGIProbeSetPositionsFile(ProbeSetPositions*& out, const std::string& dataFolder, const Hash128& hash)
{
    return ReadOneGIDataFile(out, dataFolder, hash, "pos", [](KavelGeoStream& s) -> ProbeSetPositions* {
        ProbeSetPositions* positions = CreateProbeSetPositions();
        if (positions == nullptr)
            return nullptr;
        if (ReadProbeSetPositions(*positions, s))
            return positions;
        DestroyProbeSetPositions(positions);
        return nullptr;
    });
}

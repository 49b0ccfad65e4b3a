#pragma once

// The realtime GI data files of a scene: their names below the scene's GI
// data folder, opening them (loose or from the player data archive), the
// stream the lighting kit reads through, and the readers of each kind.

#include "Platform/LightingKit/GeoBase.h"
#include "Platform/LightingKit/LightingKitData.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

#include <cstdint>
#include <string>

class FileAccessor;

// Solver suffix of the tags that carry one: -1 (the default solver) "neo".
const char* GetGISolverName(int solverIndex);
// "<2 hex>/<32 hex>.<extension>".
std::string GetGIDataRelativePath(const Hash128& hash, const char* extension);
// Opens the file for reading into the accessor; logs and returns false when
// neither the data folder nor (for archive folders) its Lightmaps fallback
// holds it.
bool OpenGIDataFile(FileAccessor& accessor, const std::string& dataFolder, const std::string& relativePath);

// Adapts an open file to the kit's stream: reads are served from one
// 4096-byte page window; requests that do not fit one page go to the file.
// Writes are buffered in the same window and flushed when the stream ends.
class KavelGeoStream : public Geo::IGeoStream
{
public:
    static constexpr uint64_t kWindowSize = 4096;

    explicit KavelGeoStream(FileAccessor& accessor) : m_Accessor(accessor) {}
    ~KavelGeoStream() override;

    Geo::u64 Write(const void* data, Geo::u64 size, Geo::u64 count) override;
    Geo::u64 Read(void* data, Geo::u64 size, Geo::u64 count) override;
    bool Flush() override;
    Geo::s64 Tell() override { return static_cast<Geo::s64>(m_Position); }
    bool Seek(Geo::s64 position) override
    {
        m_Position = static_cast<uint64_t>(position);
        return true;
    }
    bool IsEof() override { return m_Eof; }
    bool IsOk() override { return m_Ok; }

    // Bytes left in the file after the position (0 when the length is unknown
    // or passed); lengths read from the file are checked against it.
    uint64_t BytesLeft();

    uint64_t GetWindowOffset() const { return m_WindowOffset; }
    uint64_t GetWindowValid() const { return m_WindowValid; }

private:
    FileAccessor& m_Accessor;
    bool m_Ok = true;
    bool m_Eof = false;
    bool m_WindowDirty = false;
    uint64_t m_Position = 0;
    uint64_t m_WindowOffset = 0;
    uint64_t m_WindowValid = 0;
    alignas(16) uint8_t m_Window[kWindowSize];
};

// One id per texel of a system's albedo and emission render.
struct TexelIdMap
{
    int32_t* values;
    int32_t width;
    int32_t height;
};

TexelIdMap* CreateTexelIdMap(int32_t width, int32_t height);
// Reads the file layout (s32 width, s32 height, width × height s32); a map
// whose values would need more bytes than the stream has left fails unread.
bool ReadTexelIdMap(TexelIdMap& map, KavelGeoStream& stream);
void DestroyTexelIdMap(TexelIdMap* map);

// The readers: out receives the object or null; false when the file does
// not open (logged as an error) or does not read (logged as a warning).
bool ReadGIInputWorkspaceFile(Enlighten::InputWorkspace*& out, const std::string& dataFolder, const Hash128& hash,
                              int solverIndex = -1);
bool ReadGIVisibilityDataFile(Enlighten::VisibilityData*& out, const std::string& dataFolder, const Hash128& hash);
bool ReadGIClusterAlbedoFile(Enlighten::ClusterAlbedoWorkspaceMaterialData*& out, const std::string& dataFolder,
                             const Hash128& hash);
bool ReadGIRadSystemCoreFile(Enlighten::RadSystemCore*& out, const std::string& dataFolder, const Hash128& hash,
                             int solverIndex = -1);
bool ReadGIRGBXTextureFile(Geo::GeoRGBXTexture*& out, const std::string& dataFolder, const Hash128& hash);
bool ReadGITexelIdMapFile(TexelIdMap*& out, const std::string& dataFolder, const Hash128& hash);
bool ReadGIRadProbeSetCoreFile(Enlighten::RadProbeSetCore*& out, const std::string& dataFolder, const Hash128& hash,
                               int solverIndex = -1);
bool ReadGIProbeSetPositionsFile(ProbeSetPositions*& out, const std::string& dataFolder, const Hash128& hash);

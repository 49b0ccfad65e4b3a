/*
 * Produces the small binary files of lighting data and stores them under names derived from a
 * hash. The Make functions build fixed sample contents in memory, and the Write functions put them
 * into a data folder. SystemArchiveNodes offers the same system files as archive entries instead.
 * Folder and archive agree on names because both go through RelativePathOf.
 */
#include "Tools/GIData/GIDataWriter.h"

#include "Platform/LightingKit/DataWriter.h"
#include "Runtime/Core/Strings/Hex.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace gidata
{
std::string ExtensionOf(const char* tag)
{
    const std::string t = tag;
    return t == "iws" || t == "rsc" || t == "rpc" ? t + ".neo" : t;
}

// The first two hex digits name the subfolder and are repeated in the file name, so a hash
// starting with 3f gives 3f/3f... with the extension after it.
std::string RelativePathOf(const Hash128& hash, const char* tag)
{
    const std::string hex = Hash128ToString(hash);
    return hex.substr(0, 2) + "/" + hex + "." + ExtensionOf(tag);
}

bool WriteFile(const std::string& dataFolder, const Hash128& hash, const char* tag, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path path = std::filesystem::path(dataFolder) / RelativePathOf(hash, tag);
    // The error code keeps create_directories from throwing. Its value is not examined, as a
    // missing folder makes the fopen below fail.
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // An empty vector may have a null data pointer, so fwrite is skipped and an empty file counts
    // as success.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a failed write.
    // Its result matters because buffered bytes may be written only then.
    return std::fclose(file) == 0 && ok;
}

namespace
{
// Appends the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void AppendGIWriterU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

Enlighten::WriterGuid GIWriterGuidOf(const Hash128& hash)
{
    return {{hash.u32[0], hash.u32[1], hash.u32[2], hash.u32[3]}};
}
} // namespace

std::vector<uint8_t> TexelIdMapBytes(int32_t width, int32_t height, const std::vector<int32_t>& values)
{
    std::vector<uint8_t> out;
    AppendGIWriterU32(out, uint32_t(width));
    AppendGIWriterU32(out, uint32_t(height));
    for (int32_t v : values)
        AppendGIWriterU32(out, uint32_t(v));
    return out;
}

std::vector<uint8_t> ProbeSetPositionsBytes(const std::vector<float>& xyzw)
{
    std::vector<uint8_t> out;
    AppendGIWriterU32(out, uint32_t(xyzw.size() / 4));
    // Dividing and multiplying by 4 drops an incomplete last probe. Ten floats give a count of 2
    // and eight stored values, 36 bytes in all.
    for (size_t i = 0; i < xyzw.size() / 4 * 4; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, &xyzw[i], 4);
        AppendGIWriterU32(out, bits);
    }
    return out;
}

SystemFiles MakeSmallSystem(const Hash128& hash)
{
    const Enlighten::WriterGuid guid = GIWriterGuidOf(hash);
    std::vector<Enlighten::WriterSamplePoint> points;
    // The four points are the corners of a unit square in the xz plane, with x changing fastest:
    // (0, 0), (1, 0), (0, 1), (1, 1).
    for (int i = 0; i < 4; ++i)
        points.push_back({{float(i % 2), 0.0f, float(i / 2)}, {0.0f, 1.0f, 0.0f}, 0});
    SystemFiles files;
    files.iws = Enlighten::WriteInputWorkspaceBlob(guid, points, 1);
    files.vis = Enlighten::WriteVisibilityData({255, 255, 255, 255});
    files.caw = Enlighten::WriteClusterAlbedoBlob({{guid, {0, 1, 2, 3}}});
    files.rsc = Enlighten::WriteRadSystemCoreBlob(guid, 2, 2, 2, 2, {0, 1, 2, 3});
    files.rgb = Enlighten::WriteRGBXTexture(2, 2, {0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0xffffffffu});
    files.ecm = TexelIdMapBytes(4, 4, std::vector<int32_t>(16, 1));
    return files;
}

// Stops at the first file that fails, leaving those already written in place.
bool WriteSystem(const std::string& dataFolder, const Hash128& hash, const SystemFiles& files)
{
    return WriteFile(dataFolder, hash, "iws", files.iws) && WriteFile(dataFolder, hash, "vis", files.vis) &&
           WriteFile(dataFolder, hash, "caw", files.caw) && WriteFile(dataFolder, hash, "rsc", files.rsc) &&
           WriteFile(dataFolder, hash, "rgb", files.rgb) && WriteFile(dataFolder, hash, "ecm", files.ecm);
}

std::vector<archivebuilder::Node> SystemArchiveNodes(const std::string& archiveFolder, const Hash128& hash,
                                                     const SystemFiles& files)
{
    // The tags must be paired with the same members as in WriteSystem, or an entry would carry
    // another kind's bytes.
    const std::pair<const char*, const std::vector<uint8_t>*> kinds[] = {
        {"iws", &files.iws}, {"vis", &files.vis}, {"caw", &files.caw},
        {"rsc", &files.rsc}, {"rgb", &files.rgb}, {"ecm", &files.ecm}};
    std::vector<archivebuilder::Node> nodes;
    for (const auto& kind : kinds)
        nodes.push_back({archiveFolder + "/" + RelativePathOf(hash, kind.first), *kind.second, 0x4});
    return nodes;
}

ProbeSetFiles MakeProbeSet(const Hash128& hash, uint32_t probeCount)
{
    ProbeSetFiles files;
    files.rpc = Enlighten::WriteRadProbeSetCoreBlob(GIWriterGuidOf(hash), probeCount);
    std::vector<float> xyzw;
    // Probes sit one unit apart along x. Three probes give 12 floats, so the position file holds
    // the count 3 and takes 52 bytes.
    for (uint32_t i = 0; i < probeCount; ++i)
        xyzw.insert(xyzw.end(), {float(i), 1.0f, 2.0f, 0.5f});
    files.pos = ProbeSetPositionsBytes(xyzw);
    return files;
}

bool WriteProbeSet(const std::string& dataFolder, const Hash128& hash, const ProbeSetFiles& files)
{
    return WriteFile(dataFolder, hash, "rpc", files.rpc) && WriteFile(dataFolder, hash, "pos", files.pos);
}
} // namespace gidata

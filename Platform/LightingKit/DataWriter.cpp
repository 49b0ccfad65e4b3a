/*
 * Serialises lighting data into little-endian byte vectors. The blob functions fill one byte
 * buffer per block and pass them to KitBlob, which puts magic, version and block count in front
 * and a tag and length before each block. Visibility data and textures go without that frame and
 * start directly with their count or dimensions.
 */
#include "Platform/LightingKit/DataWriter.h"

#include <cstring>

namespace Enlighten
{
namespace
{
const uint32_t kWriterMagic = 0xAD105174u;

class KitBlobBytes
{
public:
    void U32(uint32_t v)
    {
        // Shifting fixes the byte order whatever the host uses: 0x11223344 goes out as 44 33 22
        // 11.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void F32(float f)
    {
        uint32_t v;
        // Copies the bit pattern, not the numeric value: 1.0f becomes 0x3F800000 and goes out as
        // 00 00 80 3F.
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Guid(const WriterGuid& g)
    {
        for (uint32_t w : g.words)
            U32(w);
    }
    void Append(const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

    std::vector<uint8_t> bytes;
};

// Header and blocks {tag, length, bytes}.
std::vector<uint8_t> KitBlob(uint32_t version, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& blocks)
{
    KitBlobBytes out;
    out.U32(kWriterMagic);
    out.U32(version);
    out.U32(uint32_t(blocks.size()));
    for (const auto& block : blocks)
    {
        out.U32(block.first);
        out.U32(uint32_t(block.second.size()));
        out.Append(block.second);
    }
    return out.bytes;
}
} // namespace

std::vector<uint8_t> WriteInputWorkspaceBlob(const WriterGuid& system, const std::vector<WriterSamplePoint>& points,
                                             uint32_t clusterCount)
{
    KitBlobBytes header, body;
    header.Guid(system);
    header.U32(uint32_t(points.size()));
    header.U32(clusterCount);
    for (const WriterSamplePoint& p : points)
    {
        for (float v : p.position)
            body.F32(v);
        for (float v : p.normal)
            body.F32(v);
        // Closes a 28-byte record (six floats and the cluster), so the body is 28 times the point
        // count stored in the header block.
        body.U32(p.cluster);
    }
    return KitBlob(16, {{1, header.bytes}, {2, body.bytes}});
}

std::vector<uint8_t> WriteClusterAlbedoBlob(const std::vector<WriterCluster>& clusters)
{
    KitBlobBytes body;
    body.U32(uint32_t(clusters.size()));
    for (const WriterCluster& c : clusters)
    {
        body.Guid(c.instance);
        // Clusters vary in length, so each carries its texel count and a reader has to walk them
        // in order.
        body.U32(uint32_t(c.texels.size()));
        for (uint32_t t : c.texels)
            body.U32(t);
    }
    return KitBlob(12, {{1, body.bytes}});
}

std::vector<uint8_t> WriteRadSystemCoreBlob(const WriterGuid& system, uint32_t outputWidth, uint32_t outputHeight,
                                            uint32_t albedoWidth, uint32_t albedoHeight,
                                            const std::vector<int32_t>& texelPoints)
{
    KitBlobBytes header, body;
    header.Guid(system);
    header.U32(outputWidth);
    header.U32(outputHeight);
    header.U32(albedoWidth);
    header.U32(albedoHeight);
    // No count is written; the block length divided by 4 gives it. A point index of -1 is stored
    // as 0xFFFFFFFF.
    for (int32_t p : texelPoints)
        body.U32(uint32_t(p));
    return KitBlob(37, {{1, header.bytes}, {2, body.bytes}});
}

std::vector<uint8_t> WriteRadProbeSetCoreBlob(const WriterGuid& probeSet, uint32_t probeCount)
{
    KitBlobBytes header;
    header.Guid(probeSet);
    header.U32(probeCount);
    // 12 bytes of blob header, 8 of tag and length and 20 of payload make 40 bytes.
    return KitBlob(30, {{1, header.bytes}});
}

std::vector<uint8_t> WriteVisibilityData(const std::vector<uint8_t>& perPoint)
{
    KitBlobBytes out;
    out.U32(uint32_t(perPoint.size()));
    out.Append(perPoint);
    return out.bytes;
}

std::vector<uint8_t> WriteRGBXTexture(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels)
{
    KitBlobBytes out;
    out.U32(width);
    out.U32(height);
    // The low byte goes out first, which puts red first in the data: 0x000000FF is stored as FF 00
    // 00 00.
    for (uint32_t t : texels)
        out.U32(t);
    return out.bytes;
}
} // namespace Enlighten

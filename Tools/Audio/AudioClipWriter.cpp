/*
 * Serialises one audio clip object field by field, and separately packs raw sounds into the
 * resource file such clips point at. The caller joins the two: a start from offsets and the
 * sound's byte count become the clip's offset and size.
 */
#include "Tools/Audio/AudioClipWriter.h"

namespace tools
{
namespace
{
// A 64-bit unsigned field as its two 32-bit halves in the file's byte order.
void WriteClipUInt64(FieldWriter& w, const char* name, uint64_t value, bool bigEndian, uint32_t flags)
{
    // 0x100000002 splits into low 2 and high 1: written 2, 1 in little-endian and 1, 2 in
    // big-endian, so the pair has the byte layout of one 64-bit number.
    const uint32_t low = static_cast<uint32_t>(value & 0xFFFFFFFFu);
    const uint32_t high = static_cast<uint32_t>(value >> 32);
    w.Begin("UInt64", name, flags);
    w.UInt("first", bigEndian ? high : low, flags);
    w.UInt("second", bigEndian ? low : high, flags);
    w.End();
}
} // namespace

BuiltObject WriteAudioClip(const AudioClipFields& fields, bool bigEndian)
{
    // The resource's three fields are hidden from the inspector.
    constexpr uint32_t kHidden = 0x1;
    FieldWriter w(83, "AudioClip", 1, bigEndian);
    w.String("m_Name", fields.name).Align();
    w.Int("m_LoadType", fields.loadType).Int("m_Channels", fields.channels).Int("m_Frequency", fields.frequency);
    w.Int("m_BitsPerSample", fields.bitsPerSample).Float("m_Length", fields.length);
    w.Bool("m_IsTrackerFormat", fields.isTrackerFormat).Align();
    w.Int("m_SubsoundIndex", fields.subsoundIndex);
    w.Bool("m_PreloadAudioData", fields.preloadAudioData)
        .Bool("m_LoadInBackground", fields.loadInBackground)
        .Bool("m_Legacy3D", fields.legacy3D)
        .Align();
    w.Begin("StreamedResource", "m_Resource");
    w.String("m_Source", fields.source, kHidden).Align();
    WriteClipUInt64(w, "m_Offset", fields.offset, bigEndian, kHidden);
    WriteClipUInt64(w, "m_Size", fields.size, bigEndian, kHidden);
    w.End();
    w.Int("m_CompressionFormat", fields.compressionFormat);
    return w.Finish();
}

std::vector<uint8_t> WriteAudioResourceFile(const std::vector<std::vector<uint8_t>>& sounds,
                                            std::vector<uint64_t>& offsets)
{
    std::vector<uint8_t> file;
    // Old contents go, so that offsets[i] belongs to sounds[i].
    offsets.clear();
    for (const std::vector<uint8_t>& sound : sounds)
    {
        // Pads with zeros up to the next multiple of 16: 20 becomes 32, 32 stays. This has to
        // precede recording the offset, which would otherwise point at the padding. The last sound
        // gets no padding after it.
        file.resize((file.size() + 15) / 16 * 16, 0);
        offsets.push_back(file.size());
        file.insert(file.end(), sound.begin(), sound.end());
    }
    return file;
}
} // namespace tools

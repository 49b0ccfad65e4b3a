/*
 * Stores generated textures on disk as LZ4 files and loads them back in place of generating them.
 * ReadGeneratedCache finds the folder by the material's hash, parses one file per output and
 * removes files that fail. It also records the package UIDs it found, and WriteGeneratedCache
 * skips these when it saves the remaining results. The job's flags steer both: a stale job is
 * neither read nor written, and a written one is not written again. EncodeCacheFile and
 * ParseCacheFile share one header layout and have to change together.
 */
#include "Runtime/Textures/Procedural/GeneratedDataCache.h"

#include "Runtime/Assets/AssetBundleCache.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/PlatformFolders.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/Archive/Compressor.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Textures/Procedural/SubstancePackage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Assembles the bytes in little-endian order whatever the machine's own order or the pointer's
// alignment. The casts come before the shifts because a byte shifted by 24 as an int could
// overflow.
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Counterpart of ReadU32: the magic 0xF0000D01 is stored as 01 0D 00 F0.
void WriteU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool HasCacheBehaviour(const ProceduralMaterialData& job)
{
    // Gates reading and writing alike, so a job with another loading behaviour never touches the
    // disk here.
    return job.loadingBehavior == kProceduralLoadGenerateCached || job.loadingBehavior == kProceduralLoadIdleCached;
}

const ProceduralTextureParameters* FindOutput(const ProceduralMaterialData& job, InstanceID texture)
{
    for (const ProceduralTextureParameters& output : job.outputs)
        if (output.textureID == texture)
            return &output;
    return nullptr;
}

void RemoveName(std::vector<std::string>& names, const std::string& path)
{
    // Takes out repeated entries too, so no second copy of the path stays in the folder's list.
    names.erase(std::remove(names.begin(), names.end(), path), names.end());
}

// The label must match the one passed to CreateDecompressor; the same goes for the compressor
// below.
struct DecompressorDeleter
{
    void operator()(IDecompressor* d) const { KavelDelete(d, kMemTempAlloc); }
};
struct CompressorDeleter
{
    void operator()(ICompressor* c) const { KavelDelete(c, kMemTempAlloc); }
};
} // namespace

std::string CacheFolderName(const ProceduralMaterialData& job)
{
    std::string name;
    // Numbers are joined without padding or separators: bytes 1, 0, 255 contribute "10255".
    // Another notation would leave existing folders unfound.
    for (uint8_t b : job.hash.bytes)
        name += std::to_string(static_cast<int>(b));
    return name;
}

std::string CacheFilePath(const std::string& folder, const ProceduralTextureParameters& output)
{
    // Uses the package UID, which is also the key kept in cachedUIDs.
    return folder + "/" + FormatString("%u.cache", output.PackageUID());
}

// Header layout: magic at 0, width at 4, height at 6, format at 8, mip count at 10, compressed
// size at 12, uncompressed size at 16, then the LZ4 block at 20. On success the pixel buffer
// passes to the caller through result.
bool ParseCacheFile(const uint8_t* data, size_t size, ProceduralOutputResult& result)
{
    if (size < kGeneratedCacheHeaderSize || ReadU32(data) != kGeneratedCacheMagic)
        return false;
    const uint32_t compressed = ReadU32(data + 12);
    const uint32_t uncompressed = ReadU32(data + 16);
    // The sum is made in 64 bits; in 32 bits a stored size of 0xFFFFFFFF plus 20 would wrap to 19
    // and could match a tiny file.
    if (compressed == 0 || uint64_t(compressed) + kGeneratedCacheHeaderSize != size || uncompressed == 0)
        return false;
    ProceduralOutputResult r;
    r.width = static_cast<uint16_t>(data[4] | data[5] << 8);
    r.height = static_cast<uint16_t>(data[6] | data[7] << 8);
    r.format = data[8];
    r.reserved0 = data[9];
    r.mipCount = data[10];
    // The block must hold exactly the chain the header describes, and no
    // more than LZ4 can expand C bytes to: the upload reads that chain.
    bool known;
    const TextureFormat format = KitFormatToEngineFormat(r.format, &known);
    const int32_t fullChain = FullProceduralMipCount(r.width, r.height);
    // A stored mip count of 0 stands for the full chain, as in EncodeCacheFile.
    const int32_t mips = r.mipCount ? r.mipCount : fullChain;
    // Done before the allocation, so a damaged size field can't request a huge buffer. A block of
    // 100 bytes may claim at most 255 * 100 + 16 = 25516.
    if (mips > fullChain || uint64_t(uncompressed) != ProceduralChainBytes(r.width, r.height, format, mips) ||
        uint64_t(uncompressed) > 255ull * compressed + 16)
        return false;

    std::unique_ptr<IDecompressor, DecompressorDeleter> lz4(CreateDecompressor(kCompressionLz4, kMemTempAlloc));
    uint8_t* pixels = static_cast<uint8_t*>(SubstanceOnMalloc(uncompressed, 16));
    if (!lz4 || !pixels)
    {
        FreeSubstanceMemory(pixels);
        return false;
    }
    uint32_t consumed = compressed, produced = uncompressed;
    // A block that ends early is rejected as well, since the rest of the buffer would not have
    // been filled.
    if (!lz4->Decompress(data + kGeneratedCacheHeaderSize, consumed, pixels, produced) || produced != uncompressed)
    {
        FreeSubstanceMemory(pixels);
        return false;
    }
    r.pixels = pixels;
    // The one place that assigns result, so a failed parse leaves the caller's value as it was.
    result = r;
    return true;
}

bool ReadCacheFile(const std::string& path, ProceduralOutputResult& result)
{
    const uint64_t length = GetFileLength(path.c_str());
    uint8_t header[kGeneratedCacheHeaderSize];
    // Reading just the header first avoids allocating the whole length for a file whose magic or
    // size is already wrong.
    if (length < sizeof(header) || !ReadFromFile(path.c_str(), header, 0, sizeof(header)) ||
        ReadU32(header) != kGeneratedCacheMagic || uint64_t(ReadU32(header + 12)) + sizeof(header) != length)
        return false;
    std::vector<uint8_t> file(static_cast<size_t>(length));
    if (!ReadFromFile(path.c_str(), file.data(), 0, length))
        return false;
    return ParseCacheFile(file.data(), file.size(), result);
}

bool EncodeCacheFile(const ProceduralTextureParameters& output, const ProceduralOutputResult& result,
                     std::vector<uint8_t>& file)
{
    const int32_t mips = result.mipCount ? result.mipCount : FullProceduralMipCount(result.width, result.height);
    // The size follows the output's engine format, but the header stores the result's own format
    // code. ParseCacheFile maps that code back, so the two must agree or the file is rejected on
    // reading.
    const uint64_t chain =
        ProceduralChainBytes(result.width, result.height, static_cast<TextureFormat>(output.engineFormat), mips);
    std::unique_ptr<ICompressor, CompressorDeleter> lz4(CreateCompressor(kCompressionLz4, kMemTempAlloc));
    // LZ4 accepts at most 0x7E000000 input bytes. The test comes before the size is narrowed to 32
    // bits.
    if (!lz4 || chain == 0 || chain > 0x7E000000u || !result.pixels)
        return false;
    const uint32_t uncompressed = static_cast<uint32_t>(chain);
    const uint32_t bound = lz4->GetMaxCompressedSize(uncompressed);
    file.resize(kGeneratedCacheHeaderSize + bound);
    // Goes in as the room available and comes back as the bytes used; the file is then cut to that
    // length.
    uint32_t compressed = bound;
    if (!lz4->Compress(result.pixels, uncompressed, file.data() + kGeneratedCacheHeaderSize, compressed, 1))
    {
        LogMessage("LZ4 compression failure during cache data compression", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    file.resize(kGeneratedCacheHeaderSize + compressed);
    uint8_t* h = file.data();
    WriteU32(h, kGeneratedCacheMagic);
    h[4] = static_cast<uint8_t>(result.width);
    h[5] = static_cast<uint8_t>(result.width >> 8);
    h[6] = static_cast<uint8_t>(result.height);
    h[7] = static_cast<uint8_t>(result.height >> 8);
    h[8] = result.format;
    h[9] = result.reserved0;
    h[10] = result.mipCount;
    h[11] = result.reserved1;
    WriteU32(h + 12, compressed);
    WriteU32(h + 16, uncompressed);
    return true;
}

bool ReadGeneratedCache(const ProceduralMaterialData& job, Cache& cache, ProceduralResultMap& outputs,
                        std::set<uint32_t>& cachedUIDs)
{
    if (!HasCacheBehaviour(job) || (job.flags & kProceduralCacheStale))
        return false;
    const std::string folder = cache.GetFolder(CacheFolderName(job), kCachingFolderCreate);
    int64_t time = 0;
    std::vector<std::string> names;
    // A folder that was just created has no listed files, so the job counts as not cached and
    // outputs stays untouched.
    if (folder.empty() || !ReadFolderInfo(folder, &time, &names) || names.empty())
        return false;

    bool all = true;
    ProceduralResultMap read;
    for (const ProceduralTextureParameters& output : job.outputs)
    {
        // Outputs without a texture are passed over and don't count as missing.
        if (output.textureID == 0)
            continue;
        const std::string path = CacheFilePath(folder, output);
        ProceduralOutputResult result;
        if (ReadCacheFile(path, result))
        {
            read[output.textureID] = result;
            cachedUIDs.insert(output.PackageUID());
        }
        else
        {
            // The bad file has to go: WriteGeneratedCache takes an existing file of a baked or
            // generated output as already written and would keep it.
            DeleteFileOrDirectory(path.c_str());
            RemoveName(names, path);
            all = false;
        }
    }
    // Handed over even when some outputs are missing, so a false return can still come with usable
    // results.
    outputs = read;
    if (names.empty())
    {
        DeleteFileOrDirectory(folder.c_str());
        return false;
    }
    const int64_t now = GetCachingTimeNow();
    // Saves the list without the dropped files and stamps it with the same time that the cache is
    // given.
    WriteFolderInfo(folder, names, now);
    cache.UpdateFolderTime(folder, now);
    return all;
}

void WriteGeneratedCache(ProceduralMaterialData& job, Cache& cache, const ProceduralResultMap& results,
                         const std::set<uint32_t>& cachedUIDs)
{
    if (!HasCacheBehaviour(job) || (job.flags & (kProceduralCacheWritten | kProceduralCacheStale)))
        return;
    const std::string folder = cache.GetFolder(CacheFolderName(job), kCachingFolderCreate);
    if (folder.empty())
        return;
    int64_t time = 0;
    std::vector<std::string> names;
    // Starting from the stored list keeps files of earlier runs on it when just a few outputs are
    // new.
    ReadFolderInfo(folder, &time, &names);

    for (const auto& entry : results)
    {
        const ProceduralTextureParameters* output = FindOutput(job, entry.first);
        // Results are keyed by texture, so one whose texture is not among the job's outputs is
        // ignored, as is one that was read from the cache.
        if (!output || cachedUIDs.count(output->PackageUID()))
            continue;
        const std::string path = CacheFilePath(folder, *output);
        bool written = false;
        std::vector<uint8_t> file;
        if (FileExists(path.c_str()) &&
            (output->state == kProceduralTextureBaked || output->state == kProceduralTextureGenerated))
            written = true;
        else if (EncodeCacheFile(*output, entry.second, file) && cache.FreeSpace(static_cast<int64_t>(file.size())))
        {
            written = WriteBytesToFile(file.data(), file.size(), path.c_str());
            if (!written)
                LogMessage("Error while writing compressed cache data", 0, __FILE__, __LINE__, kLogModeError);
            else
                SetExcludedFromBackup(path.c_str(), true);
        }
        if (!written)
        {
            // Clears away a partly written file together with its entry, so the list doesn't name
            // a file that failed.
            DeleteFileOrDirectory(path.c_str());
            RemoveName(names, path);
        }
        else if (std::find(names.begin(), names.end(), path) == names.end())
            names.push_back(path);
    }

    if (names.empty())
    {
        DeleteFileOrDirectory(folder.c_str());
        // Leaves the written flag clear, as the earlier returns do, so a later call can try again.
        return;
    }
    // Runs over the whole list, including files kept from earlier runs, not just those written
    // now.
    for (const std::string& path : names)
        cache.AddFolder(path, static_cast<int64_t>(GetFileLength(path.c_str())));
    WriteFolderInfo(folder, names, GetCachingTimeNow());
    job.flags |= kProceduralCacheWritten;
}

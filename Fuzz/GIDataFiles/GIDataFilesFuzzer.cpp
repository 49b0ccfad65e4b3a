// Fuzzed bytes as every kind of realtime GI data file, read through the
// engine's readers and stream. Damaged data must give a failed read, and no
// record may hold more than the file's bytes allow.

#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"

#include <cstdlib>
#include <string>

namespace
{
constexpr const char* kGIFuzzFolder = "mem:/gi";

bool InitializeGIDataFuzzRuntime()
{
    InitializeQuietFuzzRuntime();
    CreateFileSystem();
    GetFileSystem()->MountMemoryFileSystem();
    return true;
}

// The one hash under which the input is written and read back. Writer and readers must build their
// paths from the same value, or the reads would miss the files.
Hash128 GIFuzzHash()
{
    Hash128 hash{};
    hash.bytes[0] = 0xab;
    return hash;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A function-local static, so the file system is created and mounted on the first input only
    // and later inputs reuse it.
    static const bool initialized = InitializeGIDataFuzzRuntime();
    (void)initialized;
    const Hash128 hash = GIFuzzHash();
    // The same bytes are stored under eight extensions, so one input reaches eight readers
    // whatever kind of file it resembles. A failed write ends the run before any read, since a
    // file left by an earlier input would be measured against this input's size.
    for (const char* extension : {"iws.neo", "vis", "caw", "rsc.neo", "rgb", "ecm", "rpc.neo", "pos"})
    {
        const std::string path = std::string(kGIFuzzFolder) + "/" + GetGIDataRelativePath(hash, extension);
        if (!WriteBytesToFile(data, size, path.c_str()))
            return 0;
    }

    // From here on, a reader that returns true leaves an object for this function to release, with
    // the call that belongs to its type. After false the pointer is not touched.
    Enlighten::InputWorkspace* iws = nullptr;
    if (ReadGIInputWorkspaceFile(iws, kGIFuzzFolder, hash))
        Enlighten::DeleteInputWorkspace(iws);
    Enlighten::VisibilityData* vis = nullptr;
    if (ReadGIVisibilityDataFile(vis, kGIFuzzFolder, hash))
    {
        if (vis->m_Length > size)
            std::abort();
        Enlighten::DeleteVisibilityData(vis);
    }
    Enlighten::ClusterAlbedoWorkspaceMaterialData* caw = nullptr;
    if (ReadGIClusterAlbedoFile(caw, kGIFuzzFolder, hash))
        Enlighten::DeleteClusterAlbedoWorkspaceMaterialData(caw);
    Enlighten::RadSystemCore* rsc = nullptr;
    if (ReadGIRadSystemCoreFile(rsc, kGIFuzzFolder, hash))
        Enlighten::DeleteRadSystemCore(rsc);
    Geo::GeoRGBXTexture* rgb = nullptr;
    if (ReadGIRGBXTextureFile(rgb, kGIFuzzFolder, hash))
        rgb->Release();
    TexelIdMap* ecm = nullptr;
    if (ReadGITexelIdMapFile(ecm, kGIFuzzFolder, hash))
    {
        // The product is taken in 64 bits: a 65536 x 65536 map needs 2^34 bytes, which would wrap
        // to 0 in 32 bits and pass. Sizes of zero or below are left out first, because a negative
        // one would become huge when cast to unsigned.
        if (ecm->width > 0 && ecm->height > 0 && uint64_t(ecm->width) * uint64_t(ecm->height) * 4 > size)
            std::abort();
        DestroyTexelIdMap(ecm);
    }
    Enlighten::RadProbeSetCore* rpc = nullptr;
    if (ReadGIRadProbeSetCoreFile(rpc, kGIFuzzFolder, hash))
        Enlighten::DeleteRadProbeSetCore(rpc);
    ProbeSetPositions* pos = nullptr;
    if (ReadGIProbeSetPositionsFile(pos, kGIFuzzFolder, hash))
    {
        if (pos->positions.size() * sizeof(ProbeSetPosition) > size)
            std::abort();
        DestroyProbeSetPositions(pos);
    }
    return 0;
}

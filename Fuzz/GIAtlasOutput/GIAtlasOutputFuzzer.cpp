// Fuzzed scene mappings over one loaded realtime GI system: atlas sizes,
// atlas indices and offsets. Every system is set up as the kit's system is
// (its two output blocks and the RGBX copy), its output rows are written
// into the blocks with the atlas's row pitch as the kit writes them, and the
// atlases are uploaded and published. A block that does not fit its atlas
// must be refused, never written past the texture.
//
// Input: atlas count (low 2 bits + 1), per atlas one signed byte of size;
// system count (low 2 bits + 1), per system a signed atlas index byte and
// two signed 16-bit little-endian offsets.

#include "Fuzz/FuzzManagerClasses.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Tools/GIData/GIDataWriter.h"

#include <cstring>
#include <string>

namespace
{
constexpr const char* kGIAtlasFuzzFolder = "mem:/giatlas";

Hash128 AtlasFuzzHash(uint8_t first, uint8_t kind)
{
    Hash128 hash{};
    hash.bytes[0] = first;
    hash.bytes[1] = kind;
    return hash;
}

struct AtlasFuzzWorld
{
    FakeThreadableDevice device;
    LightmapSettings* settings = nullptr;
    EnlightenRuntimeManager* manager = nullptr;
    Hash128 data = AtlasFuzzHash(0xab, 0);
};

AtlasFuzzWorld* StartAtlasFuzzRuntime()
{
    static AtlasFuzzWorld world;
    RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                           &Texture::CleanupClass);
    RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
    StartManagerClassesFuzzRuntime({{LightmapSettings::kClassID, &LightmapSettings::RegisterClass}});
    Object::InitializeAllClasses();
    SetGfxDevice(&world.device);
    CreateFileSystem();
    GetFileSystem()->MountMemoryFileSystem();
    const gidata::SystemFiles files = gidata::MakeSmallSystem(world.data);
    const std::pair<const char*, const std::vector<uint8_t>*> kinds[] = {
        {"iws.neo", &files.iws}, {"vis", &files.vis}, {"caw", &files.caw}, {"rsc.neo", &files.rsc}, {"rgb", &files.rgb},
        {"ecm", &files.ecm}};
    for (const auto& kind : kinds)
    {
        const std::string path = std::string(kGIAtlasFuzzFolder) + "/" + GetGIDataRelativePath(world.data, kind.first);
        WriteBytesToFile(kind.second->data(), kind.second->size(), path.c_str());
    }
    world.settings = static_cast<LightmapSettings*>(Object::Produce(LightmapSettings::kClassID));
    SetManagerInContext(ManagerContext::kLightmapSettings, world.settings);
    world.manager = KavelNew<EnlightenRuntimeManager>(kMemGI);
    GIDataCache& cache = world.manager->GetDataCache();
    LoadGIInputWorkspace(cache, kGIAtlasFuzzFolder, world.data);
    LoadGIVisibilityData(cache, kGIAtlasFuzzFolder, world.data);
    LoadGISystemCore(cache, kGIAtlasFuzzFolder, world.data);
    LoadGIClusterAlbedo(cache, kGIAtlasFuzzFolder, world.data);
    return &world;
}

struct ByteReader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int16_t Short()
    {
        const uint16_t low = Byte();
        return static_cast<int16_t>(low | (uint16_t(Byte()) << 8));
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AtlasFuzzWorld* const world = StartAtlasFuzzRuntime();
    EnlightenRuntimeManager& manager = *world->manager;
    const RadiosityData* system = FindRadiosityData(manager.GetDataCache(), world->data);
    if (system == nullptr || system->systemCore == nullptr)
        return 0;

    EnlightenSceneMapping& mapping = world->settings->m_EnlightenSceneMapping;
    mapping.m_Systems.clear();
    mapping.m_SystemAtlases.clear();
    ByteReader in{data, size};
    const int atlasCount = (in.Byte() & 3) + 1;
    for (int i = 0; i < atlasCount; ++i)
        mapping.m_SystemAtlases.push_back({static_cast<int8_t>(in.Byte()), AtlasFuzzHash(uint8_t(i), 1), 0});
    const int systemCount = (in.Byte() & 3) + 1;
    for (int i = 0; i < systemCount; ++i)
    {
        const int32_t atlas = static_cast<int8_t>(in.Byte());
        const int32_t x = in.Short();
        const int32_t y = in.Short();
        mapping.m_Systems.push_back({0, 0, atlas, x, y, AtlasFuzzHash(uint8_t(i), 2), world->data});
    }

    {
        AtlasedSystem systems[4];
        const int32_t width = system->systemCore->m_OutputWidth;
        const int32_t height = system->systemCore->m_OutputHeight;
        for (int i = 0; i < systemCount; ++i)
        {
            const Hash128 guid = AtlasFuzzHash(uint8_t(i), 2);
            const int32_t pitch = manager.GetAtlasRowBytes(guid);
            for (int32_t output = 0; output < 2; ++output)
                if (auto* block = static_cast<uint8_t*>(manager.GetSystemOutputPointer(guid, systems[i], output)))
                    for (int32_t row = 0; row < height; ++row)
                        std::memset(block + size_t(row) * size_t(pitch), 0x5a, size_t(width) * 4);
        }
        manager.RefreshOutputTextures();
        manager.PublishRealtimeLightmaps();
    }
    manager.ReleaseUnusedAtlasTextures();
    return 0;
}

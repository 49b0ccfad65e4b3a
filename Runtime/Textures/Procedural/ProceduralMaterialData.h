#pragma once

// Everything the generation thread needs of one procedural material. The
// material keeps one as its state; each computation request hands the
// generation thread a separate heap copy (a job).

#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Serialization/InstanceID.h"
#include "Runtime/Textures/Procedural/SubstanceInput.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class ThreadSharedObject;
struct KitHandle;
struct SubstancePackageLink;
class SubstanceArchiveData;

// ProceduralMaterialData::flags.
enum ProceduralMaterialFlags : uint32_t
{
    kProceduralGenerateAtLoad = 0x1,
    kProceduralAnimated = 0x4,
    kProceduralRecreateTextures = 0x8,
    kProceduralFixedSpecialInputs = 0x20,
    kProceduralForceGenerate = 0x40,
    kProceduralSharedLinkedData = 0x80,
    kProceduralRebuilt = 0x200,
    kProceduralLinkFailed = 0x800,
    kProceduralReadable = 0x1000,
    kProceduralLinkedInBatch = 0x8000,
    kProceduralCacheWritten = 0x10000,
    kProceduralCacheStale = 0x20000,
    kProceduralFrozen = 0x40000,
    kProceduralGenerateAll = 0x80000,
};

enum ProceduralLoadingBehavior : int32_t
{
    kProceduralLoadIdle = 0,
    kProceduralLoadGenerate = 1,
    kProceduralLoadDeferred = 2,
    kProceduralLoadBakeAndDiscard = 3,
    kProceduralLoadGenerateCached = 4,
    kProceduralLoadIdleCached = 5,
};

// ProceduralTextureParameters::flags.
enum ProceduralTextureParameterFlags : uint32_t
{
    kProceduralTextureUploaded = 0x2,
    kProceduralTextureRebindProperties = 0x4,
};

// One output of the package: which texture receives it and how it is made.
struct ProceduralTextureParameters
{
    InstanceID textureID = 0;
    int32_t type = 0;
    uint32_t flags = 0;
    int32_t alphaSource = 0;
    int32_t previousLinkedUID = 0;
    int32_t engineFormat = 0;
    int32_t format = 0;
    bool alphaSourceIsGrayscale = true;
    bool alphaSourceIsInverted = false;
    int32_t mipmaps = 0;
    // Low 32 bits the linked output UID, high 32 bits the package output UID.
    uint64_t substanceTextureUID = 0;
    uint64_t alphaSourceUID = 0;
    int32_t state = 0;
    bool textureDataPresent = false;
    int32_t usage = 0;

    uint32_t LinkedUID() const { return static_cast<uint32_t>(substanceTextureUID); }
    uint32_t PackageUID() const { return static_cast<uint32_t>(substanceTextureUID >> 32); }
    void SetLinkedUID(uint32_t uid) { substanceTextureUID = (substanceTextureUID & ~0xFFFFFFFFull) | uid; }
    uint32_t AlphaLinkedUID() const { return static_cast<uint32_t>(alphaSourceUID); }
    uint32_t AlphaPackageUID() const { return static_cast<uint32_t>(alphaSourceUID >> 32); }
    void SetAlphaLinkedUID(uint32_t uid) { alphaSourceUID = (alphaSourceUID & ~0xFFFFFFFFull) | uid; }
};

// An image input: the texture it reads and a CPU copy of its pixels (RGBA8
// rows, top first) handed to the kit; empty until fetched.
struct SubstanceInputImage
{
    // Drops the cached pixels; they are fetched again when needed.
    void Clear()
    {
        pixels.clear();
        width = height = 0;
    }

    InstanceID textureID = 0;
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct ProceduralMaterialData
{
    ProceduralMaterialData() = default;
    // The copy rule: references on the link, the archive data and each shared object.
    ProceduralMaterialData(const ProceduralMaterialData& other);
    ProceduralMaterialData& operator=(const ProceduralMaterialData& other);
    ~ProceduralMaterialData();

    // Releases the link and the archive data.
    void ReleaseLinkAndArchive();
    void SetArchiveData(SubstanceArchiveData* data);
    void SetPackageLink(SubstancePackageLink* link);
    KitHandle* GetKitHandle() const;
    // Marks every input dirty.
    void MarkInputsDirty();

    InstanceID materialID = 0;
    SubstancePackageLink* packageLink = nullptr;
    SubstanceArchiveData* archiveData = nullptr;
    std::string prototypeName;
    uint32_t flags = 0;
    std::vector<SubstanceInput> inputs;
    std::vector<SubstanceInputImage> inputImages;
    std::vector<ProceduralTextureParameters> outputs;
    std::map<uint32_t, const ThreadSharedObject*> sharedObjects;
    Hash128 hash = {};
    int32_t loadingBehavior = kProceduralLoadGenerate;
};

// Reports a kit failure for a material; the substance system logs it on the
// main thread.
using SubstanceErrorReporter = void (*)(const char* message, InstanceID material, uint32_t code);

// Pushes the job's inputs into its kit handle: pass 0 values, pass 1 hints.
// Sets changed when something must be computed and adds the package UIDs of
// the outputs each pushed input alters to wanted.
void PushSubstanceInputs(ProceduralMaterialData& job, int pass, bool& changed, std::set<uint32_t>& wanted,
                         SubstanceErrorReporter report);

/*
 * Turns shader property names into integer ids and back, and fills the time and colour space
 * vectors of the built-in shader values. A name found in a built-in table gets that table's kind
 * bits joined with its index; another name gets the next user id, counted from 0. Names that
 * arrive before the registry exists wait in a fixed queue, which InitializePropertyNameRegistry
 * replays. One mutex guards the registry and the queue, while the built-in tables stay constant
 * once built and are read without it. The time and colour code relies on fixed positions in the
 * vector name table.
 */
#include "Runtime/Shaders/FastPropertyName.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/PlayerSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{
// A name's position is its index, so the order must not change. InitLocked does not search this
// table: a name from it that is registered as a property gets a user id.
const char* const kPerObjectMatrixNames[kBuiltinPerObjectMatrixCount] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0", "kavel_ObjectToWorld", "kavel_WorldToObject",
    "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0",
};

// Positions in this table are repeated as plain numbers in kVectorAliases and in the kVector enum
// further down. Inserting a name shifts all that follow, and both places must then change with it.
// For example, _Time is entry 70 and kavel_CameraWorldClipPlanes0 is entry 88.
const char* const kVectorNames[kBuiltinVectorCount] = {
    "kavel_LightColor0", "kavel_LightColor1", "kavel_LightColor2", "kavel_LightColor3",
    "kavel_LightColor4", "kavel_LightColor5", "kavel_LightColor6", "kavel_LightColor7",
    "kavel_LightPosition0", "kavel_LightPosition1", "kavel_LightPosition2", "kavel_LightPosition3",
    "kavel_LightPosition4", "kavel_LightPosition5", "kavel_LightPosition6", "kavel_LightPosition7",
    "kavel_SpotDirection0", "kavel_SpotDirection1", "kavel_SpotDirection2", "kavel_SpotDirection3",
    "kavel_SpotDirection4", "kavel_SpotDirection5", "kavel_SpotDirection6", "kavel_SpotDirection7",
    "kavel_LightAtten0", "kavel_LightAtten1", "kavel_LightAtten2", "kavel_LightAtten3",
    "kavel_LightAtten4", "kavel_LightAtten5", "kavel_LightAtten6", "kavel_LightAtten7",
    "kavel_VertexLightParams", "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0",
    "_WorldSpaceCameraPos", "kavel_WorldTransformParams", "_ProjectionParams", "_ScreenParams",
    "_ZBufferParams", "kavel_OrthoParams", "_LightPositionRange", "kavel_Ambient",
    "kavel_LightmapFade", "_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2",
    "_ShadowOffsets3", "_LightShadowData", "kavel_LightShadowBias", "_LightSplitsNear",
    "_LightSplitsFar", "kavel_ShadowSplitSpheres0", "kavel_ShadowSplitSpheres1", "kavel_ShadowSplitSpheres2",
    "kavel_ShadowSplitSpheres3", "kavel_ShadowSplitSqRadii", "kavel_ShadowCascadeScales",
    "kavel_ShadowFadeCenterAndType", "kavel_LODFade", "kavel_LightmapST", "kavel_DynamicLightmapST", "kavel_SHAr",
    "kavel_SHAg", "kavel_SHAb", "kavel_SHBr", "kavel_SHBg",
    "kavel_SHBb", "kavel_SHC", "_Time", "_SinTime",
    "_CosTime", "_PiTime", "kavel_DeltaTime", "kavel_4LightPosX0",
    "kavel_4LightPosY0", "kavel_4LightPosZ0", "kavel_4LightAtten0", "kavel_FogStart",
    "kavel_FogEnd", "kavel_FogDensity", "kavel_FogColor", "kavel_FogParams",
    "kavel_ColorSpaceGrey", "kavel_ColorSpaceDouble", "kavel_ColorSpaceLuminance", "kavel_NPOTScale",
    "kavel_CameraWorldClipPlanes0", "kavel_CameraWorldClipPlanes1", "kavel_CameraWorldClipPlanes2",
    "kavel_CameraWorldClipPlanes3", "kavel_CameraWorldClipPlanes4", "kavel_CameraWorldClipPlanes5",
    "kavel_AmbientSky", "kavel_AmbientEquator", "kavel_AmbientGround", "kavel_ColorSpaceDielectricSpec",
    "_PlanarReflection0", "_PlanarReflection1", "_PlanarReflection2", "_PlanarReflectionTangent0",
    "_PlanarReflectionTangent1", "_PlanarReflectionTangent2", "_PlanarReflectionBiTangent0",
    "_PlanarReflectionBiTangent1", "_PlanarReflectionBiTangent2", "kavel_IndirectSpecColor",
    "kavel_SpecCube0_HDR", "kavel_SpecCube0_BoxMax", "kavel_SpecCube0_BoxMin", "kavel_SpecCube0_ProbePosition",
    "kavel_SpecCube1_HDR", "kavel_SpecCube1_BoxMax", "kavel_SpecCube1_BoxMin", "kavel_SpecCube1_ProbePosition",
    "kavel_BillboardNormal", "kavel_BillboardTangent", "kavel_BillboardCameraParams", "kavel_ProbeVolumeMin",
    "kavel_ProbeVolumeSizeInv", "kavel_ProbeVolumeParams", "kavel_StereoEyeIndex",
};

// Entries 6 to 9 must stay adjacent, because the array base kavel_WorldToShadow covers four
// entries from 6 on.
const char* const kMatrixNames[kBuiltinMatrixCount] = {
    "glstate_matrix_projection", "kavel_MatrixV", "kavel_MatrixInvV", "kavel_MatrixVP",
    "kavel_WorldToCamera", "kavel_CameraToWorld", "kavel_WorldToShadow0", "kavel_WorldToShadow1",
    "kavel_WorldToShadow2", "kavel_WorldToShadow3", "kavel_LightmapMatrix", "kavel_Projector",
    "kavel_ProjectorDistance", "kavel_ProjectorClip", "kavel_GUIClipTextureMatrix", "kavel_WorldToLight",
    "kavel_CameraProjection", "kavel_CameraInvProjection", "kavel_ProbeVolumeWorldToObject",
};

// This table has no aliases. "gray" and "grey" are entries 3 and 4 in their own right, so the two
// spellings give different ids.
const char* const kTextureNames[kBuiltinTextureCount] = {
    "white", "black", "red", "gray",
    "grey", "grayscaleRamp", "greyscaleRamp", "bump",
    "blackCube", "lightmap", "kavel_Lightmap", "kavel_LightmapInd",
    "kavel_DynamicLightmap", "kavel_DynamicDirectionality", "kavel_DynamicNormal", "_DitherMaskLOD",
    "_DitherMaskLOD2D", "kavel_RandomRotation16", "kavel_NHxRoughness", "kavel_SpecCube0",
    "kavel_SpecCube1", "_PlanarReflectionTex0", "_PlanarReflectionTex1", "_PlanarReflectionTex2",
    "kavel_ProbeVolumeSH",
};

// Several names may share one index, which is always a position in the matching name table.
struct NameIndex
{
    const char* name;
    int32_t index;
    int32_t arraySize; // 0: an alias or plain entry that sets no size
};

const NameIndex kPerObjectMatrixAliases[] = {{"_Object2World", 2, 0}, {"_World2Object", 3, 0}};

// An alias leads to the id of the table entry, and GetName then returns the table's spelling:
// glstate_light0_position has index 8 and reads back as kavel_LightPosition0. An array base
// carries the index of its first element and its length, so _ShadowOffsets with 45 and 4 covers
// entries 45 to 48.
const NameIndex kVectorAliases[] = {
    {"glstate_light0_diffuse", 0, 0}, {"glstate_light1_diffuse", 1, 0},
    {"glstate_light2_diffuse", 2, 0}, {"glstate_light3_diffuse", 3, 0},
    {"glstate_light0_position", 8, 0}, {"glstate_light1_position", 9, 0},
    {"glstate_light2_position", 10, 0}, {"glstate_light3_position", 11, 0},
    {"glstate_light0_attenuation", 24, 0}, {"glstate_light1_attenuation", 25, 0},
    {"glstate_light2_attenuation", 26, 0}, {"glstate_light3_attenuation", 27, 0},
    {"glstate_light0_spotDirection", 16, 0}, {"glstate_light1_spotDirection", 17, 0},
    {"glstate_light2_spotDirection", 18, 0}, {"glstate_light3_spotDirection", 19, 0},
    // Array bases.
    {"kavel_LightColor", 0, 8}, {"kavel_LightPosition", 8, 8}, {"kavel_SpotDirection", 16, 8},
    {"kavel_LightAtten", 24, 8}, {"_ShadowOffsets", 45, 4}, {"kavel_ShadowSplitSpheres", 53, 4},
    {"kavel_CameraWorldClipPlanes", 88, 6},
};

// Sizes belong to the index and not to the spelling. _World2Shadow sets none itself, yet index 6
// reports 4 because kavel_WorldToShadow sets it.
const NameIndex kMatrixAliases[] = {
    {"_World2Shadow", 6, 0}, {"_World2Shadow0", 6, 0}, {"_World2Shadow1", 7, 0}, {"_World2Shadow2", 8, 0},
    {"_World2Shadow3", 9, 0}, {"kavel_World2Shadow", 6, 0}, {"kavel_World2Shadow0", 6, 0},
    {"kavel_World2Shadow1", 7, 0}, {"kavel_World2Shadow2", 8, 0}, {"kavel_World2Shadow3", 9, 0},
    {"_WorldToCamera", 4, 0}, {"_CameraToWorld", 5, 0}, {"_GUIClipTextureMatrix", 14, 0},
    {"_LightMatrix0", 15, 0}, {"_Projector", 11, 0}, {"_ProjectorDistance", 12, 0}, {"_ProjectorClip", 13, 0},
    // Array base.
    {"kavel_WorldToShadow", 6, 4},
};

// One sorted lookup table with its array sizes per canonical index.
struct BuiltinTable
{
    // Table names and aliases together in strcmp order, which the binary search in Find depends
    // on.
    std::vector<NameIndex> sorted;
    // One entry per table name, 1 unless an array base raises it: in the vector table index 45
    // holds 4, while 46 to 48 stay at 1.
    std::vector<int16_t> arraySizes;

    // The lengths are deduced from the arrays themselves, so arraySizes cannot get out of step
    // with the name table.
    template <size_t N, size_t A>
    BuiltinTable(const char* const (&names)[N], const NameIndex (&aliases)[A]) : arraySizes(N, 1)
    {
        Fill(names, N, aliases, A);
    }
    template <size_t N> explicit BuiltinTable(const char* const (&names)[N]) : arraySizes(N, 1)
    {
        Fill(names, N, nullptr, 0);
    }

    void Fill(const char* const* names, size_t count, const NameIndex* aliases, size_t aliasCount)
    {
        for (size_t i = 0; i < count; ++i)
            sorted.push_back({names[i], static_cast<int32_t>(i), 0});
        for (size_t i = 0; i < aliasCount; ++i)
        {
            sorted.push_back(aliases[i]);
            // The index is not checked here; an alias must name a position below count, or this
            // writes outside arraySizes.
            if (aliases[i].arraySize != 0)
                arraySizes[aliases[i].index] = static_cast<int16_t>(aliases[i].arraySize);
        }
        // Sorting waits until both lists are in. Each entry carries its index, so moving it loses
        // nothing.
        std::sort(sorted.begin(), sorted.end(),
                  [](const NameIndex& a, const NameIndex& b) { return std::strcmp(a.name, b.name) < 0; });
    }

    // An exact, case-sensitive match. On a miss index keeps its value, which lets a caller try one
    // table after another with the same variable.
    bool Find(const char* name, int32_t& index) const
    {
        auto it = std::lower_bound(sorted.begin(), sorted.end(), name, [](const NameIndex& e, const char* n) {
            return std::strcmp(e.name, n) < 0;
        });
        // The search yields the first entry not less than name, which may be a different, greater
        // name, so equality still has to be tested.
        if (it == sorted.end() || std::strcmp(it->name, name) != 0)
            return false;
        index = it->index;
        return true;
    }
};

// Built once and never changed, so render jobs read them without a lock.
struct BuiltinTables
{
    BuiltinTable perObject{kPerObjectMatrixNames, kPerObjectMatrixAliases};
    BuiltinTable vectors{kVectorNames, kVectorAliases};
    BuiltinTable matrices{kMatrixNames, kMatrixAliases};
    BuiltinTable textures{kTextureNames};
};

const BuiltinTables& GetBuiltinTables()
{
    // A local static is built on the first call, under the language's own guard against concurrent
    // initialisation, so it can be used from static initialisers in whatever order they run.
    static const BuiltinTables tables;
    return tables;
}

template <size_t N> const char* NameAt(const char* const (&names)[N], int32_t index)
{
    // The sign is tested before the cast, and an index outside the table gives null.
    return index >= 0 && static_cast<size_t>(index) < N ? names[index] : nullptr;
}

struct PropertyNameRegistry
{
    // Keys are the registry's own copies (label Shader).
    std::map<const char*, int32_t, CStringLess> names;
    // Indexed by user id. The pointers are the very copies the map uses as keys, so this list must
    // not free them.
    dynamic_array<const char*> userNames{kMemShader};
    // Equals userNames.size(), as InitLocked advances both together.
    int32_t nextUserId = 0;
    // Per user id, the ids of its three texture companions; -1 until asked for.
    dynamic_array<int32_t> companions{kMemShader};

    ~PropertyNameRegistry()
    {
        // Frees the copies of built-in and user names alike, once each. The keys dangle after this
        // loop, which is harmless because destroying the map does not compare them.
        for (auto& entry : names)
            FreeWithLabel(const_cast<char*>(entry.first), kMemShader);
    }
};

// Static storage: filled from static initialisers before any constructor of
// this file may have run.
struct PendingName
{
    // Both pointers are kept as given: the id must stay at its address and the text must stay
    // valid until the queue is replayed.
    FastPropertyName* id;
    const char* name;
};
constexpr int kMaxPendingNames = 1024;
PendingName g_PendingNames[kMaxPendingNames];
int g_PendingNameCount = 0;

// Null before initialisation and again after cleanup; in both states InitLocked queues names
// instead of resolving them.
PropertyNameRegistry* g_Registry = nullptr;

// Names are turned into ids while files load on the loading thread and while
// the main thread registers others; one lock guards the map, the user-name
// list and the pending queue.
Mutex& RegistryMutex()
{
    // Created on first use, since a static initialiser elsewhere may lock it before this file's
    // globals are constructed.
    static Mutex mutex;
    return mutex;
}

// The caller must hold RegistryMutex, and name must be a terminated string. While there is no
// registry the request is only queued and id receives no value yet.
void InitLocked(FastPropertyName& id, const char* name)
{
    if (g_Registry == nullptr)
    {
        if (g_PendingNameCount >= kMaxPendingNames)
        {
            // A build registers more static ids than the queue holds.
            LogMessage("Too many shader property names registered before start-up", 0, "", __LINE__, 1);
            std::abort();
        }
        g_PendingNames[g_PendingNameCount++] = {&id, name};
        return;
    }
    // A name seen before gets its earlier id back, so equal names have equal ids and no second
    // copy is made.
    auto found = g_Registry->names.find(name);
    if (found != g_Registry->names.end())
    {
        id.index = found->second;
        return;
    }
    // The caller's text may be short-lived, like the temporary string in GetTextureCompanionName,
    // so the map needs a copy of its own. The extra byte holds the terminator.
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(MallocWithLabel(length + 1, 16, kMemShader, kAllocateOptionNone, "", __LINE__));
    std::memcpy(copy, name, length + 1);

    const BuiltinTables& tables = GetBuiltinTables();
    int32_t builtin = 0;
    int32_t value;
    // Vectors, then matrices, then textures; the first hit decides the kind. "kavel_MatrixV"
    // misses the vectors, is entry 1 of the matrices and becomes kBuiltinMatrix | 1.
    if (tables.vectors.Find(name, builtin))
        value = FastPropertyName::kBuiltinVector | builtin;
    else if (tables.matrices.Find(name, builtin))
        value = FastPropertyName::kBuiltinMatrix | builtin;
    else if (tables.textures.Find(name, builtin))
        value = FastPropertyName::kBuiltinTexture | builtin;
    else
    {
        // User ids run 0, 1, 2 and so on, and each is the position of its name in userNames. The
        // two statements must stay together, or GetName would return the wrong text.
        value = g_Registry->nextUserId++;
        g_Registry->userNames.push_back(copy);
    }
    // The key has to be the copy, not name, because the map compares against it in later lookups.
    g_Registry->names.emplace(copy, value);
    id.index = value;
}

void InitializeRegistryCallback(void*)
{
    InitializePropertyNameRegistry();
}
void CleanupRegistryCallback(void*)
{
    CleanupPropertyNameRegistry();
}
// Order 0: ids built by static initialisers get their values before the
// engine's own start-up runs.
RuntimeStaticRegistration s_RegistryStatic(&InitializeRegistryCallback, &CleanupRegistryCallback, 0);
} // namespace

// Later calls return at once while a registry exists. The lock is held throughout, so another
// thread sees either no registry or one whose queued names are resolved.
void InitializePropertyNameRegistry()
{
    Mutex::AutoLock lock(RegistryMutex());
    if (g_Registry != nullptr)
        return;
    GetBuiltinTables();
    void* memory = MallocWithLabel(sizeof(PropertyNameRegistry), alignof(PropertyNameRegistry), kMemShader,
                                   kAllocateOptionNone, "", __LINE__);
    // Assigned before the replay below, since InitLocked would queue the names again while this is
    // null.
    g_Registry = new (memory) PropertyNameRegistry();
    // Queue order; the queue is emptied first so that nothing re-queues.
    const int pending = g_PendingNameCount;
    g_PendingNameCount = 0;
    for (int i = 0; i < pending; ++i)
        InitLocked(*g_PendingNames[i].id, g_PendingNames[i].name);
}

void CleanupPropertyNameRegistry()
{
    Mutex::AutoLock lock(RegistryMutex());
    if (g_Registry == nullptr)
        return;
    // The object was made by placement new, so its destructor is called by hand before the memory
    // goes back under the same label. User names obtained from GetName are invalid from here on.
    g_Registry->~PropertyNameRegistry();
    FreeWithLabel(g_Registry, kMemShader);
    g_Registry = nullptr;
}

void FastPropertyName::Init(const char* name)
{
    Mutex::AutoLock lock(RegistryMutex());
    InitLocked(*this, name);
}

// Never returns null: -1, an index outside its table and an unknown user id all give "<noninit>".
// The text of a user property belongs to the registry and lasts until cleanup.
const char* FastPropertyName::GetName() const
{
    static const char* const kNonInit = "<noninit>";
    // Tested first because -1 has all bits set, the kind bits among them, and must not reach the
    // switch.
    if (index == -1)
        return kNonInit;
    const char* name = nullptr;
    switch (GetKind())
    {
    case kBuiltinVector:
        name = GetBuiltinVectorName(GetBuiltinIndex());
        break;
    case kBuiltinMatrix:
        name = GetBuiltinMatrixName(GetBuiltinIndex());
        break;
    case kBuiltinTexture:
        name = GetBuiltinTextureName(GetBuiltinIndex());
        break;
    default:
    {
        // Only user names need the lock, as another thread may be appending to the list and moving
        // its storage. The cast turns a negative index into a huge one, which fails the bounds
        // test.
        Mutex::AutoLock lock(RegistryMutex());
        if (g_Registry != nullptr && static_cast<size_t>(index) < g_Registry->userNames.size())
            name = g_Registry->userNames[index];
        break;
    }
    }
    return name != nullptr ? name : kNonInit;
}

// Gives the id of the texture's name plus a suffix: "_MainTex" with which 0 leads to
// "_MainTex_ST". For user textures the answer is cached, so the string is built and looked up once
// per texture and suffix. A which outside the range returns a default-constructed name.
FastPropertyName GetTextureCompanionName(FastPropertyName texture, int32_t which)
{
    static const char* const kSuffixes[kTextureCompanionCount] = {"_ST", "_TexelSize", "_HDR"};
    FastPropertyName companion;
    if (which < 0 || which >= kTextureCompanionCount)
        return companion;
    {
        // Held from the cache test to the cache store, hence InitLocked below and not Init. The
        // block ends the lock before the fallback path, where GetName and Init take it themselves.
        Mutex::AutoLock lock(RegistryMutex());
        if (g_Registry != nullptr && texture.IsUserProperty() &&
            static_cast<size_t>(texture.index) < g_Registry->userNames.size())
        {
            // User ids have consecutive groups of slots: with three suffixes, id 5 and which 1
            // give slot 16. If there were 6 user names and the lookup adds a seventh, the table
            // grows to 21 entries, so the slot fits.
            const size_t slot = static_cast<size_t>(texture.index) * kTextureCompanionCount + which;
            if (slot < g_Registry->companions.size() && g_Registry->companions[slot] != -1)
            {
                companion.index = g_Registry->companions[slot];
                return companion;
            }
            std::string text = g_Registry->userNames[texture.index];
            text += kSuffixes[which];
            InitLocked(companion, text.c_str());
            // Sized after the lookup, which may have added a user id.
            if (g_Registry->companions.size() <= slot)
                g_Registry->companions.resize_initialized(g_Registry->userNames.size() * kTextureCompanionCount, -1);
            g_Registry->companions[slot] = companion.index;
            return companion;
        }
    }
    // Built-in ids, and ids the registry does not know, go by their name.
    std::string text = texture.GetName();
    text += kSuffixes[which];
    companion.Init(text.c_str());
    return companion;
}

// A CRC of the text without its terminator, cut to the low 28 bits: 0xF1234567 would become
// 0x01234567.
uint32_t ComputePropertyNameHash(const char* name)
{
    return CrcFinish(CrcUpdate(CrcBegin(), name, std::strlen(name))) & 0x0FFFFFFFu;
}

// Walks all registered names and hashes each one, so the cost grows with the registry. Names that
// were never registered, unused built-in ones included, are not found and leave -1. If two names
// share a hash, the later one in map order wins.
void FindPropertyIdByNameHash(uint32_t hash, FastPropertyName& out)
{
    out.index = -1;
    Mutex::AutoLock lock(RegistryMutex());
    if (g_Registry == nullptr)
        return;
    for (const auto& entry : g_Registry->names)
        if (ComputePropertyNameHash(entry.first) == hash)
            out.index = entry.second;
}

// This lookup and the three after it need no lock, as the tables do not change. They return false
// and leave index alone for an unknown name, and they accept aliases.
bool GetBuiltinPerObjectMatrixIndex(const char* name, int32_t& index)
{
    return GetBuiltinTables().perObject.Find(name, index);
}
bool GetBuiltinVectorIndex(const char* name, int32_t& index)
{
    return GetBuiltinTables().vectors.Find(name, index);
}
bool GetBuiltinMatrixIndex(const char* name, int32_t& index)
{
    return GetBuiltinTables().matrices.Find(name, index);
}
bool GetBuiltinTextureIndex(const char* name, int32_t& index)
{
    return GetBuiltinTables().textures.Find(name, index);
}
// The four name getters return null outside their table, which GetName turns into "<noninit>".
const char* GetBuiltinPerObjectMatrixName(int32_t index)
{
    return NameAt(kPerObjectMatrixNames, index);
}
const char* GetBuiltinVectorName(int32_t index)
{
    return NameAt(kVectorNames, index);
}
const char* GetBuiltinMatrixName(int32_t index)
{
    return NameAt(kMatrixNames, index);
}
const char* GetBuiltinTextureName(int32_t index)
{
    return NameAt(kTextureNames, index);
}
// 0 for an index outside the table, 1 for a single vector and the full length at an array's first
// element: index 0 gives 8, index 1 gives 1.
int32_t GetBuiltinVectorArraySize(int32_t index)
{
    const std::vector<int16_t>& sizes = GetBuiltinTables().vectors.arraySizes;
    return index >= 0 && static_cast<size_t>(index) < sizes.size() ? sizes[index] : 0;
}
int32_t GetBuiltinMatrixArraySize(int32_t index)
{
    const std::vector<int16_t>& sizes = GetBuiltinTables().matrices.arraySizes;
    return index >= 0 && static_cast<size_t>(index) < sizes.size() ? sizes[index] : 0;
}

namespace
{
// Positions in kVectorNames, which nothing checks at compile time; they must be updated whenever
// that table changes before them.
enum
{
    kVectorTime = 70,
    kVectorSinTime = 71,
    kVectorCosTime = 72,
    kVectorPiTime = 73,
    kVectorDeltaTime = 74,
    kVectorColorSpaceGrey = 84,
    kVectorColorSpaceDouble = 85,
    kVectorColorSpaceLuminance = 86,
    kVectorColorSpaceDielectricSpec = 97,
};

// Keeps the step within 0.005 to 0.2, so the reciprocals taken from it stay between 5 and 200 and
// a zero step never causes a division by zero.
float LimitDeltaTime(float dt)
{
    return dt < 0.005f ? 0.005f : std::min(dt, 0.2f);
}
} // namespace

// Writes nine entries of values.vectors and leaves the rest as they are. All input comes through
// the parameters, so no manager or device is consulted.
void WriteBuiltinTimeAndColorSpaceValues(BuiltinShaderValues& values, float t, float deltaTime, float smoothDeltaTime,
                                         int32_t colorSpace)
{
    const float dt = LimitDeltaTime(deltaTime);
    const float sdt = LimitDeltaTime(smoothDeltaTime);
    const float pi = 3.1415927f;
    Vector4f* v = values.vectors;
    // At t = 4 this is (0.2, 4, 8, 12).
    v[kVectorTime] = Vector4f(t * 0.05f, t, 2.0f * t, 3.0f * t);
    v[kVectorSinTime] = Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    v[kVectorCosTime] = Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    // Multiples of the time wrapped at pi: t = 2 gives about (2, 0.858, 2.858, 1.717). fmod keeps
    // the sign of its first argument, so a negative t gives negative parts.
    v[kVectorPiTime] =
        Vector4f(std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi), std::fmod(4.0f * t, pi));
    // Each step is followed by its reciprocal; a step of 0 arrives here as 0.005 and 200.
    v[kVectorDeltaTime] = Vector4f(dt, 1.0f / dt, sdt, 1.0f / sdt);
    // Only the value 1 selects this set; any other colour space takes the one below. The same four
    // entries are written in both, so switching leaves nothing behind from the other set.
    if (colorSpace == 1)
    {
        v[kVectorColorSpaceGrey] = Vector4f(0.21404114f, 0.21404114f, 0.21404114f, 0.5f);
        v[kVectorColorSpaceDouble] = Vector4f(4.5947938f, 4.5947938f, 4.5947938f, 2.0f);
        v[kVectorColorSpaceDielectricSpec] = Vector4f(0.039999984f, 0.039999984f, 0.039999984f, 1.0f - 0.039999984f);
        // The last component is 1 in this set and 0 in the other.
        v[kVectorColorSpaceLuminance] = Vector4f(0.0396819152f, 0.4580218f, 0.0060965395f, 1.0f);
    }
    else
    {
        v[kVectorColorSpaceGrey] = Vector4f(0.5f, 0.5f, 0.5f, 0.5f);
        v[kVectorColorSpaceDouble] = Vector4f(2.0f, 2.0f, 2.0f, 2.0f);
        v[kVectorColorSpaceDielectricSpec] = Vector4f(0.2209163f, 0.2209163f, 0.2209163f, 1.0f - 0.2209163f);
        v[kVectorColorSpaceLuminance] = Vector4f(0.22f, 0.707f, 0.071f, 0.0f);
    }
}

// A negative time asks for the time since the level was loaded; zero or more is used as given.
// Without a device nothing is written.
void SetBuiltinTimeAndColorSpaceValues(float time)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // These stay 0 without a time manager, and the limit then raises both steps to 0.005.
    float dt = 0.0f;
    float sdt = 0.0f;
    if (TimeManager* timeManager = GetTimeManagerPtr())
    {
        if (time < 0.0f)
            time = static_cast<float>(timeManager->GetTimeSinceLevelLoad());
        // The steps come from the manager even when the caller supplied the time.
        dt = timeManager->GetDeltaTime();
        sdt = timeManager->GetSmoothDeltaTime();
    }
    else if (time < 0.0f)
    {
        // With no manager to ask, a negative request becomes time 0.
        time = 0.0f;
    }
    WriteBuiltinTimeAndColorSpaceValues(device->GetBuiltinValues(), time, dt, sdt, GetActiveColorSpace());
}

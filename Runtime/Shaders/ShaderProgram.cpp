/*
 * Picks the best compiled shader variant for a set of requested keywords and creates its device
 * program on first use. A lookup tries a per-thread memo, then the program's shared cache, and
 * only then scores the variants. A variant the device cannot run is reported and its keys are
 * listed as unsupported, so that a retry passes it over. Removing variants resets the cache and
 * changes its generation, which outdates the memo entries of every thread. The lock guards the
 * cache and the unsupported list, but the variant arrays change outside it, so adding or removing
 * variants must not overlap lookups.
 */
#include "Runtime/Shaders/ShaderProgram.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <sparsehash/dense_hash_map>

namespace Shadeform
{
namespace ProgramVariants
{
struct KeywordSetHash
{
    size_t operator()(const ShaderKeywordSet& keys) const { return static_cast<size_t>(HashShaderKeywordSet(keys)); }
};
struct KeywordSetEqual
{
    bool operator()(const ShaderKeywordSet& a, const ShaderKeywordSet& b) const { return a == b; }
};
using CacheMap = google::dense_hash_map<ShaderKeywordSet, SubProgram*, KeywordSetHash, KeywordSetEqual>;

// dense_hash_map marks free buckets with this key, so it must never be inserted or looked up: no
// request may have every bit of its first word set.
ShaderKeywordSet EmptyCacheKey()
{
    ShaderKeywordSet key;
    key.words[0] = ~uint64_t(0);
    return key;
}

GfxDevice* Device()
{
    return GetGfxDevice();
}

// Renderer 4 renders nothing, so nothing there counts as unsupported.
bool DeviceRendersNothing()
{
    const GfxDevice* device = Device();
    return device == nullptr || device->GetRenderer() == kGfxRendererNull;
}

bool IsListed(const dynamic_array<ShaderKeywordSet>& list, const ShaderKeywordSet& keys)
{
    return std::find(list.begin(), list.end(), keys) != list.end();
}

void DestroyVariant(SubProgram* variant)
{
    if (GfxDevice* device = Device())
        device->DestroySubProgram(variant);
    else
        delete variant;
}

int32_t PopCount(const ShaderKeywordSet& keys)
{
    return std::popcount(keys.words[0]) + std::popcount(keys.words[1]);
}
} // namespace ProgramVariants

namespace
{
// Cache generations are unique across programs, so that a program made where
// a destroyed one lived never matches that one's memo entries.
std::atomic<uint64_t> g_NextCacheGeneration{1};

// Relaxed order is enough, since only uniqueness matters. Counting starts at 1, so a zeroed memo
// entry never carries a valid generation.
uint64_t NewCacheGeneration()
{
    return g_NextCacheGeneration.fetch_add(1, std::memory_order_relaxed);
}

// A per-thread memo of cache answers. A cache entry, once made, keeps its
// answer until the cache is reset, which changes the program's generation; so
// an entry of this thread's memo with the program's current generation is
// what the cache would answer, found without the lock's two atomic operations
// on every draw.
// Plain words only: a trivially constructible entry needs no per-access
// initialisation check of the thread-local table.
struct VariantMemoEntry
{
    const Program* program;
    uint64_t generation;
    uint64_t keys[2];
    SubProgram* variant;

    // Leaves the generation unchecked; the caller must compare it as well before using the
    // variant.
    bool Holds(const Program* owner, const ShaderKeywordSet& requested) const
    {
        return program == owner && keys[0] == requested.words[0] && keys[1] == requested.words[1];
    }
    void Set(const Program* owner, uint64_t cacheGeneration, const ShaderKeywordSet& requested, SubProgram* answer)
    {
        program = owner;
        generation = cacheGeneration;
        keys[0] = requested.words[0];
        keys[1] = requested.words[1];
        variant = answer;
    }
};
// Must stay a power of two, because the slot is picked by masking with the size minus one.
constexpr size_t kVariantMemoSize = 64;
thread_local VariantMemoEntry t_VariantMemo[kVariantMemoSize];

// Each program and keyword pair has exactly one slot, and a colliding pair simply overwrites it.
// Bits 20 to 25 of the mix choose the slot: 0x04500000 shifted gives 69, and masked with 63 gives
// slot 5.
VariantMemoEntry& VariantMemoSlot(const Program* program, const ShaderKeywordSet& keys)
{
    const uint64_t mixed = (reinterpret_cast<uintptr_t>(program) >> 4) * 0x9E3779B97F4A7C15ull ^
                           HashShaderKeywordSet(keys) ^ keys.words[1];
    return t_VariantMemo[(mixed >> 20) & (kVariantMemoSize - 1)];
}
} // namespace

// Only the first word takes part. Sets that differ in the second word alone share a hash, and the
// map tells them apart by equality.
uint64_t HashShaderKeywordSet(const ShaderKeywordSet& keys)
{
    uint64_t x = keys.words[0];
    x = x + (x << 12) + 0x7ED55D16;
    x = x ^ (x >> 19) ^ 0xC761C23C;
    x = x + (x << 5) + 0x165667B1;
    return x;
}

SubProgram::SubProgram(int32_t programType, const ShaderKeywordSet& keywords, const uint8_t* code, size_t codeSize,
                       const char* name)
    : m_Keywords(keywords), m_ProgramType(programType), m_Name(name != nullptr ? name : "")
{
    m_Code.assign(code, code + codeSize);
}

SubProgram::~SubProgram()
{
    if (m_GpuProgram == nullptr)
        return;
    if (GfxDevice* device = ProgramVariants::Device())
        device->DestroyGpuProgram(m_GpuProgram);
    else
        delete m_GpuProgram;
}

// Does nothing once a program is stored or while there is no device. If creation gives null, the
// code is kept, so a later call can try again.
void SubProgram::EnsureGpuProgram()
{
    GfxDevice* device = ProgramVariants::Device();
    if (m_GpuProgram != nullptr || device == nullptr)
        return;
    // The code and name are copied: another lookup may store a program and
    // release them while this one is being created.
    dynamic_array<uint8_t> code(kMemTempAlloc);
    code.assign(m_Code.begin(), m_Code.end());
    const std::string name = m_Name;
    // Not temporary memory: behind the threaded client the render thread
    // fills the list, and a temporary block must be freed on its own thread.
    dynamic_array<FastPropertyName> propertyNames(kMemShader);
    GpuProgramCreateInfo info;
    info.propertyNames = &propertyNames;
    GpuProgram* program = device->CreateGpuProgram(m_ProgramType, reinterpret_cast<const char*>(code.data()),
                                                   code.size(), nullptr, &info);
    if (program != nullptr && program->IsSupported())
        device->SetGpuProgramName(program, name.c_str());

    // Tested again because another lookup may have stored its program during the creation above;
    // in that case this one is surplus and is destroyed below.
    if (m_GpuProgram == nullptr)
    {
        m_GpuProgram = program;
        if (m_ProgramProperties != nullptr)
            for (FastPropertyName id : propertyNames)
            {
                // Keeps the list sorted and free of duplicates: 5 added to {3, 9} gives {3, 5, 9},
                // and adding 9 again changes nothing.
                int32_t* at = std::lower_bound(m_ProgramProperties->begin(), m_ProgramProperties->end(), id.index);
                if (at == m_ProgramProperties->end() || *at != id.index)
                    m_ProgramProperties->insert(at, &id.index, &id.index + 1);
            }
        if (info.parameters != nullptr)
            m_Parameters = *info.parameters;
        if (info.channelBindings != nullptr)
            m_ChannelBindings = *info.channelBindings;
        if (m_GpuProgram != nullptr)
        {
            // Assigning a fresh array releases the code, which is not needed once the program
            // exists.
            m_Code = dynamic_array<uint8_t>(kMemShader);
            m_Name.clear();
        }
    }
    else if (program != nullptr)
        device->DestroyGpuProgram(program);
    info.Destroy();
}

struct Program::VariantCache
{
    ProgramVariants::CacheMap map; // 32 buckets

    VariantCache() { map.set_empty_key(ProgramVariants::EmptyCacheKey()); }
    void Reset()
    {
        map = ProgramVariants::CacheMap();
        // The fresh map has no empty key, and dense_hash_map needs one before its first find or
        // insertion.
        map.set_empty_key(ProgramVariants::EmptyCacheKey());
    }
};

Program::Program(int32_t variantCountHint, int32_t stage)
    : m_Cache(new VariantCache()), m_CacheGeneration(NewCacheGeneration()), m_Stage(stage)
{
    if (variantCountHint > 0)
    {
        m_Variants.reserve(static_cast<size_t>(variantCountHint));
        m_VariantKeys.reserve(static_cast<size_t>(variantCountHint));
    }
}

// The program owns its variants; those refused by AddSubProgram were deleted there.
Program::~Program()
{
    for (SubProgram* variant : m_Variants)
        ProgramVariants::DestroyVariant(variant);
    delete m_Cache;
}

// Takes ownership of the variant, which may be deleted before this returns. One without a device
// program yet is kept, and its support is found out at its first lookup.
void Program::AddSubProgram(SubProgram* variant)
{
    m_HadVariants = true;
    const GpuProgram* program = variant->GetGpuProgram();
    if (program == nullptr || program->IsSupported() || ProgramVariants::DeviceRendersNothing())
    {
        // The two arrays run in parallel: index i must name the same variant in both.
        m_Variants.push_back(variant);
        m_VariantKeys.push_back(variant->GetKeywords());
        return;
    }
    m_Lock.WriteLock();
    m_UnsupportedKeys.push_back(variant->GetKeywords());
    m_Lock.WriteUnlock();
    delete variant;
}

// Returns the index of the highest score, or -1 when no variant is left to choose. The earliest
// variant wins a tie.
int32_t Program::FindBestVariant(const ShaderKeywordSet& requested)
{
    m_Lock.ReadLock();
    int32_t best = -1;
    int32_t bestScore = 0;
    for (size_t i = 0; i < m_VariantKeys.size(); ++i)
    {
        const ShaderKeywordSet& keys = m_VariantKeys[i];
        if (ProgramVariants::IsListed(m_UnsupportedKeys, keys))
            continue;
        ShaderKeywordSet matching, extra;
        for (int w = 0; w < 2; ++w)
        {
            matching.words[w] = keys.words[w] & requested.words[w];
            extra.words[w] = keys.words[w] & ~requested.words[w];
        }
        // One unrequested keyword outweighs up to 15 matching ones. For request 0b0011, keys
        // 0b0001 score 1, while 0b0111 scores 2 - 16 = -14, so the first wins.
        const int32_t score = ProgramVariants::PopCount(matching) - 16 * ProgramVariants::PopCount(extra);
        // The first candidate is taken whatever its score, so a negative one can still win when
        // nothing better follows.
        if (best < 0 || score > bestScore)
        {
            best = static_cast<int32_t>(i);
            bestScore = score;
        }
    }
    m_Lock.ReadUnlock();
    return best;
}

// A null answer comes with status found and matched equal to the request. With status unsupported
// the variant is returned although it cannot run, so callers must test the status and not just the
// pointer.
SubProgram* Program::FindSubProgram(const ShaderKeywordSet& requested, ShaderKeywordSet& matched,
                                    SubProgramStatus& status)
{
    status = kSubProgramFound;
    matched = requested;
    if (m_ProgramIndex == -1 && m_Variants.empty())
        return nullptr;

    VariantMemoEntry& memo = VariantMemoSlot(this, requested);
    if (memo.Holds(this, requested) &&
        memo.generation == m_CacheGeneration.load(std::memory_order_relaxed))
    {
        if (memo.variant != nullptr)
            matched = memo.variant->GetKeywords();
        return memo.variant;
    }

    // Render jobs look variants up at once: the cache is read under the read
    // lock and written under the write lock.
    m_Lock.ReadLock();
    const auto cached = m_Cache->map.find(requested);
    const bool isCached = cached != m_Cache->map.end();
    SubProgram* variant = isCached ? cached->second : nullptr;
    // Read under the same lock as the answer, so that a reset cannot slip in between and pair an
    // old variant with a new generation.
    const uint64_t generation = m_CacheGeneration.load(std::memory_order_relaxed);
    m_Lock.ReadUnlock();
    if (isCached)
    {
        // Null is remembered too, which spares a repeated search for a request nothing serves.
        memo.Set(this, generation, requested, variant);
        if (variant != nullptr)
            matched = variant->GetKeywords();
        return variant;
    }

    const int32_t best = FindBestVariant(requested);
    variant = best >= 0 ? m_Variants[best] : nullptr;
    if (variant != nullptr)
    {
        matched = variant->GetKeywords();
        variant->EnsureGpuProgram();
        const GpuProgram* program = variant->GetGpuProgram();
        if ((program == nullptr || !program->IsSupported()) && !ProgramVariants::DeviceRendersNothing())
        {
            // This answer is not cached, so the next lookup scores again without the listed keys.
            // Marking takes the write lock, which must not be held here.
            MarkKeysUnsupported(requested);
            MarkKeysUnsupported(matched);
            status = kSubProgramUnsupported;
            return variant;
        }
    }
    m_Lock.WriteLock();
    m_Cache->map.resize(m_Cache->map.size() + 1);
    m_Cache->map[requested] = variant;
    // Set before unlocking, since a reset needs the write lock to change the generation.
    memo.Set(this, m_CacheGeneration.load(std::memory_order_relaxed), requested, variant);
    m_Lock.WriteUnlock();
    return variant;
}

void Program::MarkKeysUnsupported(const ShaderKeywordSet& keys)
{
    m_Lock.WriteLock();
    if (!ProgramVariants::IsListed(m_UnsupportedKeys, keys))
        m_UnsupportedKeys.push_back(keys);
    m_Lock.WriteUnlock();
}

bool Program::HasVariantsWithKeys(const dynamic_array<ShaderKeywordSet>& keys) const
{
    for (const ShaderKeywordSet& variantKeys : m_VariantKeys)
        if (ProgramVariants::IsListed(keys, variantKeys))
            return true;
    return false;
}

// Cache and generation go first, because both the map and the memos hold pointers to the variants
// destroyed below.
void Program::RemoveVariantsWithKeys(const dynamic_array<ShaderKeywordSet>& keys)
{
    m_Lock.WriteLock();
    m_Cache->Reset();
    m_CacheGeneration.store(NewCacheGeneration(), std::memory_order_relaxed);
    m_Lock.WriteUnlock();
    for (const ShaderKeywordSet& removed : keys)
    {
        for (size_t i = 0; i < m_VariantKeys.size();)
        {
            if (m_VariantKeys[i] != removed)
            {
                ++i;
                continue;
            }
            ProgramVariants::DestroyVariant(m_Variants[i]);
            // The last variant fills the gap and i stays put, so the moved one is tested as well.
            // Removing B from A, B, C gives A, C, with C examined next. Variant order is not kept,
            // which can change who wins a tie in FindBestVariant.
            m_Variants[i] = m_Variants.back();
            m_VariantKeys[i] = m_VariantKeys.back();
            m_Variants.pop_back();
            m_VariantKeys.pop_back();
        }
    }
}

// The reference may be used only until UnlockUnsupportedKeys. In between, the thread must not call
// MarkKeysUnsupported, which would wait for this read lock to be released.
const dynamic_array<ShaderKeywordSet>& Program::LockUnsupportedKeys()
{
    m_Lock.ReadLock();
    return m_UnsupportedKeys;
}

void Program::UnlockUnsupportedKeys()
{
    m_Lock.ReadUnlock();
}

// Adding and removing variants leave the flag as it was, so this must run after such changes. Any
// of bits 5 to 7 in the first word sets it: 0x20 does, 0x1F does not.
void Program::UpdateShadowVariantsFlag()
{
    m_HasShadowVariants = false;
    for (const ShaderKeywordSet& keys : m_VariantKeys)
        if ((keys.words[0] & 0xE0) != 0)
            m_HasShadowVariants = true;
}
} // namespace Shadeform

#pragma once

// The program variants of one pass stage: one compiled variant per keyword
// combination the shader was built for. A lookup picks the best variant for
// the enabled keywords, creates its GPU program on first use and caches the
// answer; variants the device cannot run are recorded and avoided.

#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/ShaderRuntimeInterface.h" // ShaderKeywordSet
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"

#include <atomic>
#include <cstdint>
#include <string>

class GpuProgram;

namespace Shadeform
{
// One variant: its layout, vertex inputs, keywords, and the code until its
// GPU program exists.
class SubProgram
{
public:
    SubProgram(int32_t programType, const ShaderKeywordSet& keywords, const uint8_t* code, size_t codeSize,
               const char* name);
    // Destroys the GPU program through the device.
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Creates the GPU program through the device when it does not exist; the
    // user property ids it reads go to the pass's list (sorted, unique).
    void EnsureGpuProgram();

    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    int32_t GetProgramType() const { return m_ProgramType; }
    GpuProgramParameters& GetParameters() { return m_Parameters; }
    const GpuProgramParameters& GetParameters() const { return m_Parameters; }
    const ShaderChannelBindings& GetChannelBindings() const { return m_ChannelBindings; }
    ShaderChannelBindings& GetChannelBindings() { return m_ChannelBindings; }
    size_t GetCodeSize() const { return m_Code.size(); }
    const std::string& GetName() const { return m_Name; }
    void SetProgramPropertyList(dynamic_array<int32_t>* list) { m_ProgramProperties = list; }

private:
    GpuProgramParameters m_Parameters;
    ShaderChannelBindings m_ChannelBindings;
    GpuProgram* m_GpuProgram = nullptr;
    ShaderKeywordSet m_Keywords;
    int32_t m_ProgramType;
    dynamic_array<uint8_t> m_Code{kMemShader};
    std::string m_Name;
    dynamic_array<int32_t>* m_ProgramProperties = nullptr;
};

enum SubProgramStatus : int32_t
{
    kSubProgramFound = 0,
    kSubProgramUnsupported = 2, // the chosen variant cannot run: retry with other keys
};

// The variants of one stage of a pass.
class Program : public ThreadSharedObject
{
public:
    Program(int32_t variantCountHint, int32_t stage);
    ~Program() override;

    // Keeps the variant unless its GPU program exists and is unsupported (on
    // a device that renders); such a variant's keys become unsupported and
    // the variant is deleted.
    void AddSubProgram(SubProgram* variant);
    // The variant for the requested keywords, or null; matched receives the
    // chosen variant's keywords (the request when none). Status 2 tells the
    // caller to retry: the chosen variant's GPU program cannot run.
    SubProgram* FindSubProgram(const ShaderKeywordSet& requested, ShaderKeywordSet& matched, SubProgramStatus& status);
    bool HasVariants() const { return m_HadVariants && !m_Variants.empty(); }
    void MarkKeysUnsupported(const ShaderKeywordSet& keys);
    bool HasVariantsWithKeys(const dynamic_array<ShaderKeywordSet>& keys) const;
    // Destroys every variant whose keywords are listed and forgets the cache.
    void RemoveVariantsWithKeys(const dynamic_array<ShaderKeywordSet>& keys);
    // Read-locked until UnlockUnsupportedKeys.
    const dynamic_array<ShaderKeywordSet>& LockUnsupportedKeys();
    void UnlockUnsupportedKeys();
    void UpdateShadowVariantsFlag();

    // The index of the best variant for the keywords, or -1.
    int32_t FindBestVariant(const ShaderKeywordSet& requested);

    int32_t GetVariantCount() const { return static_cast<int32_t>(m_Variants.size()); }
    SubProgram* GetVariant(int32_t index) const { return m_Variants[index]; }
    int32_t GetStage() const { return m_Stage; }
    int32_t GetProgramIndex() const { return m_ProgramIndex; }
    void SetProgramIndex(int32_t index) { m_ProgramIndex = index; }
    bool HasShadowVariants() const { return m_HasShadowVariants; }
    int64_t GetLockValue() const { return m_Lock.GetValue(); }
    // Changes whenever the cache is reset and is never the same for two
    // programs, so answers remembered with a generation hold while it does.
    uint64_t GetCacheGeneration() const { return m_CacheGeneration.load(std::memory_order_relaxed); }

private:
    struct VariantCache;

    dynamic_array<SubProgram*> m_Variants{kMemDynamicArray};
    dynamic_array<ShaderKeywordSet> m_VariantKeys{kMemDynamicArray};
    VariantCache* m_Cache;
    // Changes when the cache is reset; read without the lock by lookups.
    std::atomic<uint64_t> m_CacheGeneration;
    dynamic_array<ShaderKeywordSet> m_UnsupportedKeys{kMemDynamicArray};
    ReadWriteSpinLock m_Lock;
    int32_t m_ProgramIndex = -1;
    int32_t m_Stage;
    bool m_HadVariants = false;
    bool m_HasShadowVariants = false;
};

// The variant cache's hash of a keyword set: only the first word counts.
uint64_t HashShaderKeywordSet(const ShaderKeywordSet& keys);
} // namespace Shadeform

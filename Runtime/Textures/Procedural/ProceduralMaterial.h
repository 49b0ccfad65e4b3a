#pragma once

// A material whose textures the procedural-material kit generates from a
// package and typed inputs. Main thread only: the generation thread works on
// copies of the data (jobs).

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Procedural/ProceduralMaterialData.h"

#include <cstdint>
#include <string>
#include <vector>

class ProceduralTexture;

class ProceduralMaterial : public Material
{
    KAVEL_DECLARE_OBJECT_CLASS(ProceduralMaterial, Material, 185)
    KAVEL_DECLARE_SERIALIZE(ProceduralMaterial)

public:
    ProceduralMaterial(MemLabelId label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    // Hooks the texture reload sweeps (quality changes, lost GPU textures) to
    // RebuildAllProceduralMaterials; cleanup unhooks them.
    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void AwakeAfterLoadThreaded() override {}

    // The package's shared data; the package asset itself is not modelled,
    // so its owner hands the data over.
    // Without it the package counts as missing.
    void SetPackageData(SubstanceArchiveData* data);

    // Copies the output parameters of the textures and takes ownership of
    // them; flags 0x800 when a texture or the package is missing.
    void RefreshFromTextures();
    // Gives up the linked kit handle and the package data (Cleanup, input changes).
    void DropLink();
    // A new material with the same package, inputs and (renamed) textures.
    ProceduralMaterial* Clone() const;
    // A renderer's own copy starts as a clone.
    Material* NewInstanceCopy() const override;
    // False, with the message for the caller's invalid-operation error, when
    // the source data was released.
    bool CheckNotFrozen(const char* operation, std::string* message) const;

    // Asks for a new computation (recreating the textures of a fresh clone first).
    void RebuildTextures();
    // A clone's first computation: its own textures made from the shared ones.
    void RecreateTextures();
    // Takes a finished job back, keeping the input values set meanwhile.
    void CopyJobBack(const ProceduralMaterialData& job);
    // Re-uploads and/or regenerates every loaded procedural material
    // (quality changes, lost GPU textures).
    static void RebuildAllProceduralMaterials(bool reupload, bool rebuild);

    // Sets an input by name (Normalise, store, mark the cache stale).
    void SetInputValue(const std::string& name, const SubstanceValue& value);
    // The "$time" step; true when "$time" was set.
    bool AnimationStep(float time);

    ProceduralMaterialData& GetData() { return m_Data; }
    const ProceduralMaterialData& GetData() const { return m_Data; }
    const std::vector<PPtr<ProceduralTexture>>& GetTextures() const { return m_Textures; }
    std::vector<PPtr<ProceduralTexture>>& GetTextures() { return m_Textures; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    bool GetGenerateMipmaps() const { return m_GenerateMipmaps; }
    int32_t GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int32_t rate) { m_AnimationUpdateRate = rate; }
    PPtr<Object> GetSubstancePackage() const { return m_SubstancePackage; }
    void SetSubstancePackage(PPtr<Object> package) { m_SubstancePackage = package; }
    bool IsReadable() const { return (m_Data.flags & kProceduralReadable) != 0; }
    int32_t GetPendingCount() const { return m_PendingCount; }
    void SetPendingCount(int32_t count) { m_PendingCount = count; }

private:
    int32_t m_PendingCount = 0;
    PPtr<Object> m_SubstancePackage;
    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    ProceduralMaterialData m_Data;
    int32_t m_AnimationUpdateRate = 42;
    float m_LastAnimationTime = 0;
    // One reference held.
    SubstanceArchiveData* m_PackageData = nullptr;
};

/*
 * Lets render nodes reach material data through one stateless object, which
 * InstallRendererMaterialSource registers or withdraws. A lookup by id resolves the material and
 * hands out its shared data together with the custom render queue; the counting methods then work
 * on the shared data alone, without the material.
 */
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
// Render nodes reach materials through their shared data: the main thread may
// load and build, jobs take only what is loaded and built.
class RendererMaterialSource : public RenderNodeMaterialSource
{
public:
    SharedMaterialData* Acquire(InstanceID id, int32_t& customRenderQueue) override
    {
        Material* material = PPtr<Material>(id).Dereference();
        // A null result leaves customRenderQueue as the caller set it.
        if (material == nullptr)
            return nullptr;
        customRenderQueue = material->GetCustomRenderQueue();
        return material->AcquireSharedMaterialData();
    }
    bool AcquireIfReady(InstanceID id, SharedMaterialData*& data, int32_t& customRenderQueue) override
    {
        Material* material = PPtr<Material>::Cast(Object::IDToPointerThreadSafe(id, 1));
        if (material == nullptr)
            return false;
        // From here data is overwritten, with null when nothing is built yet, whereas a missing
        // material leaves it untouched; callers must go by the return value.
        data = material->PeekSharedMaterialData();
        if (data == nullptr)
            return false;
        customRenderQueue = material->GetCustomRenderQueue();
        return true;
    }
    SharedMaterialData* AcquireDefault() override
    {
        Material* fallback = Material::GetFallbackMaterial();
        return fallback != nullptr ? fallback->AcquireSharedMaterialData() : nullptr;
    }
    void Retain(SharedMaterialData* data) override { data->AddRef(); }
    void Release(SharedMaterialData* data) override
    {
        // Null is accepted here, but Retain and ReleaseMany pass their pointer on untested.
        if (data != nullptr)
            data->ReleaseWithLabel(kMemMaterial);
    }
    void ReleaseMany(SharedMaterialData* data, uint32_t count) override
    {
        ReleaseReferences(data, count, kMemMaterial);
    }
};

RendererMaterialSource g_RendererMaterialSource;
} // namespace

void InstallRendererMaterialSource(bool install)
{
    SetRenderNodeMaterialSource(install ? &g_RendererMaterialSource : nullptr);
}

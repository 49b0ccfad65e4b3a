#pragma once

// What the particle renderer read target and its seed maker share: the
// classes, and the mesh a read renderer may draw.

#include "Fuzz/FuzzManagerClasses.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Serialization/TransferFunctions.h"

constexpr uint32_t kParticleRendererFuzzFlags = kTransferSkipGameObjectReference;

// A loaded strip mesh of one sub-mesh, made once.
inline Mesh& StartParticleRendererFuzzRuntime()
{
    StartManagerClassesFuzzRuntime({
        {Component::kClassID, &Component::RegisterClass},
        {TagManager::kClassID, &TagManager::RegisterClass},
        {Mesh::kClassID, &Mesh::RegisterClass},
        {ParticleSystemRenderer::kClassID, &ParticleSystemRenderer::RegisterClass},
    });
    static RecordingGfxDevice device;
    SetGfxDevice(&device);
    auto* tags = static_cast<TagManager*>(Object::Produce(TagManager::kClassID));
    tags->ResetToDefaults();
    SetManagerInContext(ManagerContext::kTagManager, tags);
    auto& mesh = *static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh.AwakeAfterLoad(4);
    const Vector3f corners[] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(-1, 1, 0), Vector3f(1, 1, 0)};
    mesh.SetVertices(corners, 4);
    const uint16_t strip[] = {0, 1, 2, 3};
    mesh.SetIndices(strip, 4, 0, kPrimitiveTriangleStrip, Mesh::kIndices16Bit);
    return mesh;
}

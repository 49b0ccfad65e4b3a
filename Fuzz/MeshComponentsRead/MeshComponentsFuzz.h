#pragma once

// What the mesh filter, mesh renderer and trail renderer read target and its
// seed maker share: the classes, and the mesh that every read renderer draws.

#include "Fuzz/FuzzManagerClasses.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/TrailRenderer.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Serialization/TransferFunctions.h"

// The first input byte picks the class (modulo 3: 0 filter, 1 mesh renderer,
// 2 trail renderer); the rest is the object as the engine writes it.
constexpr uint32_t kMeshComponentsFuzzFlags = kTransferSkipGameObjectReference;

// A loaded mesh with two sub-meshes, made once.
inline Mesh& StartMeshComponentsFuzzRuntime()
{
    StartManagerClassesFuzzRuntime({
        {Component::kClassID, &Component::RegisterClass},
        {TagManager::kClassID, &TagManager::RegisterClass},
        {Mesh::kClassID, &Mesh::RegisterClass},
        {MeshFilter::kClassID, &MeshFilter::RegisterClass},
        {MeshRenderer::kClassID, &MeshRenderer::RegisterClass},
        {TrailRenderer::kClassID, &TrailRenderer::RegisterClass},
    });
    static RecordingGfxDevice device;
    SetGfxDevice(&device);
    auto* tags = static_cast<TagManager*>(Object::Produce(TagManager::kClassID));
    tags->ResetToDefaults();
    SetManagerInContext(ManagerContext::kTagManager, tags);
    auto& mesh = *static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh.AwakeAfterLoad(4);
    const Vector3f corners[] = {Vector3f(-1, -1, -1), Vector3f(1, 1, 1), Vector3f(0, 2, 0)};
    mesh.SetVertices(corners, 3);
    mesh.SetSubMeshCount(2, false);
    SharedMeshData& data = mesh.GetWritableMeshData();
    data.m_SubMeshes[0].localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    data.m_SubMeshes[1].localAABB = AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1));
    return mesh;
}

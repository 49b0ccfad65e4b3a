#pragma once

// The light and probe volume meshes of the data tools, made in memory at the
// instance ids the built-in resource table gives their names, so that the
// deferred passes find them as they would after loading the built-in
// resources. Test code only; the table must be initialized.

#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <vector>

// False when the table names one of them not at all.
inline bool MakeBuiltinVolumeMeshes()
{
    for (const tools::BuiltinMesh& builtin : tools::BuiltinMeshes())
    {
        const InstanceID id =
            GetBuiltinResourceManager().GetResourceInstanceID(Mesh::kClassID, builtin.mesh.name.c_str());
        if (id == 0)
            return false;
        auto* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, id));
        std::vector<Vector3f> positions;
        for (const auto& p : builtin.mesh.positions)
            positions.emplace_back(p[0], p[1], p[2]);
        mesh->SetVertices(positions.data(), static_cast<int32_t>(positions.size()));
        mesh->SetIndices(builtin.mesh.indices.data(), static_cast<int32_t>(builtin.mesh.indices.size()), 0,
                         kPrimitiveTriangles, Mesh::kIndices16Bit);
        mesh->CreateMesh();
    }
    return true;
}

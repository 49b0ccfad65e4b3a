# Collision data extracted from meshes read from arbitrary bytes: damaged
# sub-meshes and indices must give the extraction's errors, never a read
# outside the mesh's arrays. The seeds are MeshReadFuzzer's meshes.
kavel_add_fuzzer(CollisionMeshExtract ${CMAKE_CURRENT_SOURCE_DIR}/CollisionMeshExtract/CollisionMeshExtractFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/MeshRead/corpus LIBS kavel_physics)

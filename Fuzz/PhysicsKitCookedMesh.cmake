# The physics kit's readers of cooked meshes (baked collision meshes come from
# bundles): byte 0 picks the convex or the triangle-mesh reader. The seeds are
# written by MakePhysicsKitCookedMeshCorpus (normal build) with the kit's
# cooker.
kavel_add_fuzzer(PhysicsKitCookedMesh ${CMAKE_CURRENT_SOURCE_DIR}/PhysicsKitCookedMesh/PhysicsKitCookedMeshFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/PhysicsKitCookedMesh/corpus LIBS kavel_physicskit)
kavel_add_corpus_maker(MakePhysicsKitCookedMeshCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/PhysicsKitCookedMesh/MakePhysicsKitCookedMeshCorpus.cpp LIBS kavel_physicskit)

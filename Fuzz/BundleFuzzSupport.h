#pragma once

// What the bundle fuzz targets share: the classes a bundle holds, and taking
// a loaded bundle down again between inputs.

#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleServices.h"
#include "Runtime/Assets/TextAsset.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"

#include <cstdlib>

// The quiet runtime, the "mem:/" folder and the bundle's classes.
inline bool InitializeBundleFuzzRuntime()
{
    InitializeQuietFuzzRuntime();
    CreateFileSystem();
    GetFileSystem()->MountMemoryFileSystem();
    RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(TextAsset::kClassID, &TextAsset::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AssetBundle::kClassID, &AssetBundle::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    return true;
}

// Unloads a bundle a load reported as loaded, which must be a bundle object.
inline void UnloadFuzzedBundle(InstanceID bundleID, bool unloadObjects)
{
    Object* bundle = Object::IDToPointer(bundleID);
    if (bundle == nullptr || !bundle->IsDerivedFrom(AssetBundle::kClassID))
        std::abort();
    UnloadAssetBundleArchive(*static_cast<AssetBundle*>(bundle), unloadObjects);
    DestroySingleObject(Object::FindInIDMap(bundleID));
}

// Objects kept by an unload that left them loaded.
inline void DestroyObjectsLeftByBundles()
{
    dynamic_array<Object*> left(kMemTempAlloc);
    Object::FindObjectsOfType(TextAsset::kClassID, left);
    for (Object* object : left)
        DestroySingleObject(object);
}

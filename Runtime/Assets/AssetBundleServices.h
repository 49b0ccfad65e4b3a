#pragma once

#include "Runtime/Objects/ObjectTypes.h"

class AssetBundle;
class Object;

// Takes the bundle out of the bundle manager, closes the serialized files of
// its archive in the persistent manager (destroying their loaded objects
// first when unloadObjects is set), unmounts and releases the archive, and
// releases the data folder: the in-use mark of a download-cache entry, else a
// recursive delete. A bundle whose archive is already gone logs
// "Resource file has already been unloaded." and changes nothing else.
// With unloadObjects set the bundle itself, when it was read from its file,
// is among the destroyed objects: the caller must not use it afterwards.
void UnloadAssetBundleArchive(AssetBundle& bundle, bool unloadObjects);

// The object of the id: from the object map, else read by the persistent
// manager; null for 0.
Object* DereferenceAssetBundle(InstanceID id);

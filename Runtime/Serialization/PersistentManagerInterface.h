#pragma once

#include "Runtime/Serialization/InstanceID.h"

#include <cstdint>

// An object reference as a serialized file stores it: file index (0 is the
// file itself, n its n-th external reference) and local id in that file.
struct SerializedReference
{
    int32_t fileID = 0;
    int64_t pathID = 0;
};

// What the object model asks of the persistent object store. The persistent
// manager implements it and installs itself at start-up; without one, nothing
// is persistent and nothing loads.
class IPersistentManager
{
public:
    virtual ~IPersistentManager() = default;

    // Loads one object from its file; null when the id has no file entry, the
    // file cannot provide it, or another read is in progress.
    virtual Object* LoadObject(InstanceID id) = 0;
    // The object of that id that the loading thread has finished reading, else
    // null; never starts a load.
    virtual Object* FindLoadedOnLoadingThread(InstanceID id) = 0;
    // The live or already produced object of the id, else an empty object made
    // for later reading; null when the id is unknown.
    virtual Object* FindOrCreateOnLoadingThread(InstanceID id) = 0;
    virtual bool IsObjectAvailable(InstanceID id) = 0;
    // Mode 1 also records the object as destroyed in its file.
    virtual void MakeObjectUnpersistent(InstanceID id, int32_t mode) = 0;
    virtual InstanceID SerializedReferenceToInstanceID(const SerializedReference& reference) = 0;
    virtual SerializedReference InstanceIDToSerializedReference(InstanceID id) = 0;
    // Creates the file's entry and a new id when needed.
    virtual InstanceID InstanceIDForPathAndLocalID(const char* path, int64_t localID) = 0;
    // Loads every listed object that is not in memory yet.
    virtual void LoadObjects(const InstanceID* ids, int32_t count) = 0;
    // 0 on success.
    virtual int32_t LoadFileCompletely(const char* path) = 0;
};

// Null uninstalls.
void SetPersistentManagerInterface(IPersistentManager* manager);
IPersistentManager* GetPersistentManagerInterface();

enum MakeUnpersistentMode : int32_t
{
    kDontDestroyFromFile = 0,
    kDestroyFromFile = 1,
};

// The conversions of object references, through the persistent manager.
InstanceID SerializedReferenceToInstanceID(const SerializedReference& reference);
SerializedReference InstanceIDToSerializedReference(InstanceID id);

#pragma once

#include "Runtime/Files/Persistent/PersistentManager.h"

#include <map>
#include <string>
#include <vector>

// The persistent manager that indexes serialized files by path. Indexes are
// handed out once, in order from 0, and never reused; paths that differ only
// in the case of A-Z share one index.
class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(FileCacheFactory cacheFactory) : PersistentManager(cacheFactory) {}

    int32_t InsertFileIdentifier(const FileIdentifier& identifier, bool create) override;
    int32_t InsertPathName(const char* path, bool create) override;
    std::string GetPathName(int32_t index) override;

private:
    std::map<std::string, int32_t> m_PathToIndex;
    std::vector<std::string> m_PathNames;
};

// The engine's file cache: a two-block read-ahead cacher over the
// asynchronous read manager.
CacheReaderBase* NewFileCacherRead(const char* path, size_t blockSize);

// Creates the global manager, reading files through the given block caches.
void InitPathNamePersistentManager(FileCacheFactory cacheFactory = &NewFileCacherRead);
// Points the built-in resource paths at the application's data.
void RemapBuiltinResourcePaths(const char* applicationFolder);

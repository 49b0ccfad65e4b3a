/*
 * Numbers serialized files by path: the lower-cased path is the map key, the index is the position
 * in m_PathNames, and AddStream appends the base class's slot for the same index, so one number
 * serves both.
 */
#include "Runtime/Files/Persistent/PathNamePersistentManager.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Files/FileCacherRead.h"
#include "Runtime/Files/SerializedFile/SerializedFileFormat.h"

#include <new>

int32_t PathNamePersistentManager::InsertFileIdentifier(const FileIdentifier& identifier, bool create)
{
    return InsertPathName(identifier.pathName.c_str(), create);
}

int32_t PathNamePersistentManager::InsertPathName(const char* path, bool create)
{
    std::string key = ToLower(path);
    auto found = m_PathToIndex.find(key);
    if (found != m_PathToIndex.end())
        return found->second;
    if (!create)
        return -1;
    const int32_t index = static_cast<int32_t>(m_PathNames.size());
    m_PathToIndex.emplace(std::move(key), index);
    // The first spelling is kept: after "Data/A" got index 0, "data/a" also yields 0 and
    // GetPathName(0) still returns "Data/A".
    m_PathNames.emplace_back(path);
    AddStream();
    return index;
}

std::string PathNamePersistentManager::GetPathName(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_PathNames.size())
        return std::string();
    return m_PathNames[static_cast<size_t>(index)];
}

CacheReaderBase* NewFileCacherRead(const char* path, size_t blockSize)
{
    return KavelNew<FileCacherRead>(kMemFile, std::string(path), blockSize);
}

void InitPathNamePersistentManager(FileCacheFactory cacheFactory)
{
    // The pointer is not kept here because the base constructor sets the global;
    // CleanupPersistentManager frees the block under the same label.
    void* memory = MallocWithLabel(sizeof(PathNamePersistentManager), 16, kMemManager, kAllocateOptionNone, "",
                                   __LINE__);
    new (memory) PathNamePersistentManager(cacheFactory);
}

void RemapBuiltinResourcePaths(const char* applicationFolder)
{
    PersistentManager& manager = GetPersistentManager();
    manager.SetPathRemap("library/kavel default resources",
                         JoinPath(applicationFolder, "Data/kavel default resources").c_str());
    // Leads any spelling of this path to the one with a capital R, which matters where file names
    // are case-sensitive.
    manager.SetPathRemap(ToLower("Resources/kavel_builtin_extra").c_str(), "Resources/kavel_builtin_extra");
}

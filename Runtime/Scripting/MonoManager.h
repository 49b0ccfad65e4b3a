#pragma once

#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <string>
#include <vector>

// The global manager that owns the engine's view of the loaded script
// assemblies. Read from the global managers file; when it wakes it opens the
// assemblies, lets the scripting API install its unhandled-exception catcher,
// builds the class tables and maps and installs the log's script stack traces.
class MonoManager : public ScriptingManager
{
    KAVEL_DECLARE_OBJECT_CLASS(MonoManager, GlobalGameManager, 116)
    KAVEL_DECLARE_SERIALIZE(MonoManager)

public:
    MonoManager(MemLabelId label, ObjectCreationMode mode);
    ~MonoManager() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CleanupBeforeDestroy() override;

    // The assembly name is not consulted: the first image that has the class wins.
    ScriptingClassPtr FindClass(const char* assemblyName, const char* nameSpace, const char* name) const
    {
        (void)assemblyName;
        return ScriptingManager::FindClass(nameSpace, name);
    }

    const std::vector<std::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    // What reading the manager stores; the first name must be the engine's scripting assembly.
    void SetAssemblyNames(std::vector<std::string> names) { m_AssemblyNames = std::move(names); }
    // Only while no other thread registers scripts (reading the managers file, tests).
    const std::set<InstanceID>& GetScripts() const { return m_Scripts; }
    // The script set is reached from the loading thread too: these take the registry lock.
    void AddScript(InstanceID script);
    void RemoveScript(InstanceID script);
    std::vector<InstanceID> CopyScripts() const;

private:
    std::vector<std::string> m_AssemblyNames;
};

constexpr int32_t kMonoManagerTransferVersion = 2;

MonoManager& GetMonoManager();
MonoManager* GetMonoManagerPtr();

// Registers the build's bindings, then starts the runtime with the folders and
// command line and installs the object model's wrapper-handle hooks; true once
// it runs, false when the runtime could not start.
bool StartScriptingRuntime(const std::string& configFolder, const std::string& dataFolder, int argc,
                           const char* const* argv);
// The object model's wrapper-handle hooks and the script behaviours' hooks of
// the object model, persistent manager and preload manager.
void InstallScriptingObjectHooks();
// Removes the log's stack-trace hook and the object model's hooks, then shuts
// the runtime down.
void StopScriptingRuntime();

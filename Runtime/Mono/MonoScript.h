#pragma once

#include "Runtime/Assets/TextAsset.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Scripting/ScriptingTypes.h"

#include <string>

struct MonoScriptCache;

// The asset that names one script class. It resolves the class when it is
// loaded and shares the class's method cache with every behaviour of it.
class MonoScript : public TextAsset
{
    KAVEL_DECLARE_OBJECT_CLASS(MonoScript, TextAsset, 115)
    // Version 4 after the name: "m_ExecutionOrder", "m_PropertiesHash",
    // "m_ClassName", "m_Namespace", "m_AssemblyName", "m_IsEditorScript".
    KAVEL_DECLARE_SERIALIZE(MonoScript)

public:
    static constexpr int32_t kTransferVersion = 4;

    MonoScript(MemLabelId label, ObjectCreationMode mode);
    ~MonoScript() override;

    void CleanupBeforeDestroy() override;
    // Resolves the class unless loaded on the loading thread, which did so already.
    void AwakeAfterLoad(int32_t awakeMode) override;
    void AwakeAfterLoadThreaded() override;
    bool SkipInDependencyScan() const override { return true; }

    // Finds the class by assembly, namespace and name and takes its cache (a
    // missing class gets a cache of type "missing").
    void ResolveClass();
    ScriptingClassPtr GetClass() const;
    int32_t GetScriptType() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }

    void Init(const std::string& text, const std::string& className, const std::string& nameSpace,
              const std::string& assemblyName, bool isEditorScript);

    const std::string& GetScriptClassName() const { return m_ClassName; }
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    // The namespace, ".", the class name; the name alone without a namespace.
    std::string GetScriptFullClassName() const;
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    bool IsEditorScript() const { return m_IsEditorScript; }

private:
    void ReleaseCache();

    int32_t m_ExecutionOrder;
    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    bool m_IsEditorScript;
};

// A script for a class that has none: registered and awake.
MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass);
// Enters the script into the MonoManager's script set.
void RegisterScript(MonoScript& script);
// The first registered script (ascending id) of the class or class name (the
// namespace is not compared); ids of destroyed scripts are dropped on the way.
MonoScript* FindScriptByClass(ScriptingClassPtr klass);
MonoScript* FindScriptByClassName(const char* className);

// A "PPtr<MonoScript>" as stored: only the instance id.
struct StoredMonoScriptReference
{
    static const char* GetTypeString() { return "PPtr<MonoScript>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(id); }
    bool operator<(const StoredMonoScriptReference& other) const { return id < other.id; }

    InstanceID id = 0;
};

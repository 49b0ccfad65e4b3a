/*
 * Stores the identity of a script class as assembly, namespace and class name, and turns it into a
 * live class with a shared method cache. Loading fills the names, then one of the awake calls runs
 * ResolveClass, which looks the class up and retains its cache; the class and type getters answer
 * from that cache. Scripts made at run time get their names from Init and also enter the
 * MonoManager's registry, which the find functions search.
 */
#include "Runtime/Mono/MonoScript.h"

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cstdio>

KAVEL_IMPLEMENT_CLASS(MonoScript)

namespace
{
constexpr uint32_t kMonoScriptFieldMetaFlags = 0x10;

// The sixteen bytes of the properties hash as single "UInt8" fields.
struct MonoScriptPropertiesHash
{
    static constexpr bool kMightContainReferences = false;
    static const char* GetTypeString() { return "Hash128"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The longest name, "bytes[15]", needs 10 characters with its terminator.
        char name[24];
        for (int i = 0; i < 16; ++i)
        {
            std::snprintf(name, sizeof(name), "bytes[%d]", i);
            transfer.Transfer(hash.bytes[i], name);
        }
    }
    // A reference, so reading fills the script's own hash directly.
    Hash128& hash;
};

// Data older than the assembly-name field named the assembly by identifier.
void RewriteOldAssemblyIdentifier(const std::string& identifier, std::string& assemblyName, std::string& nameSpace)
{
    // The two special identifiers also set the namespace; another one keeps the namespace already
    // read. "Scripts", for example, becomes "Assembly - Scripts.dll".
    if (identifier == "Kavel Engine Special")
    {
        assemblyName = "KavelEngine.dll";
        nameSpace = "KavelEngine";
    }
    else if (identifier == "Kavel Editor Special")
    {
        assemblyName = "KavelEditor.dll";
        nameSpace = "KavelEditor";
    }
    else
        assemblyName = "Assembly - " + identifier + ".dll";
}
} // namespace

MonoScript::MonoScript(MemLabelId label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_ExecutionOrder(0), m_PropertiesHash(), m_ScriptCache(nullptr), m_IsEditorScript(false)
{
}

MonoScript::~MonoScript()
{
    ReleaseCache();
}

template <class TransferFunction> void MonoScript::Transfer(TransferFunction& transfer)
{
    // The script text of the text-asset base is not stored.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    // A remapping transfer deals with object references, and the fields below hold none.
    if constexpr (!TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kMonoScriptFieldMetaFlags);
        MonoScriptPropertiesHash hash{m_PropertiesHash};
        transfer.Transfer(hash, "m_PropertiesHash", kMonoScriptFieldMetaFlags);
        transfer.Transfer(m_ClassName, "m_ClassName", kMonoScriptFieldMetaFlags);
        transfer.Transfer(m_Namespace, "m_Namespace", kMonoScriptFieldMetaFlags);
        transfer.Transfer(m_AssemblyName, "m_AssemblyName", kMonoScriptFieldMetaFlags);
        if constexpr (TransferFunction::IsConverting())
        {
            // Runs after m_AssemblyName and m_Namespace were transferred, so the rewritten values
            // replace whatever those gave. Data without the old field leaves both as they are.
            if (transfer.IsStoredVersionAtMost(1))
            {
                std::string identifier;
                transfer.Transfer(identifier, "m_AssemblyIdentifier");
                if (transfer.DidReadLastField())
                    RewriteOldAssemblyIdentifier(identifier, m_AssemblyName, m_Namespace);
            }
        }
        transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kMetaHideInEditor);
    }
}

KAVEL_IMPLEMENT_SERIALIZE(MonoScript)

void MonoScript::ReleaseCache()
{
    // Both CleanupBeforeDestroy and the destructor get here. Clearing the pointer makes the second
    // call do nothing, so one retain is matched by one release.
    if (m_ScriptCache == nullptr)
        return;
    m_ScriptCache->Release();
    m_ScriptCache = nullptr;
}

void MonoScript::CleanupBeforeDestroy()
{
    ReleaseCache();
    TextAsset::CleanupBeforeDestroy();
}

void MonoScript::AwakeAfterLoad(int32_t awakeMode)
{
    TextAsset::AwakeAfterLoad(awakeMode);
    // Bit value 2 marks a load whose class AwakeAfterLoadThreaded has resolved. A mode of 4 has
    // that bit clear and resolves here.
    if ((awakeMode & 2) == 0)
        ResolveClass();
}

void MonoScript::AwakeAfterLoadThreaded()
{
    ResolveClass();
}

void MonoScript::ResolveClass()
{
    ScriptingClassPtr klass =
        FindScriptingClassInLoadedAssemblies(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str());
    // Drops the reference to an earlier cache first, so resolving again does not leak one. A null
    // class is passed on too and still yields a cache, so m_ScriptCache is set afterwards.
    ReleaseCache();
    m_ScriptCache = AcquireAndRetainMonoScriptCache(klass, this);
}

ScriptingClassPtr MonoScript::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int32_t MonoScript::GetScriptType() const
{
    // Not initialized means ResolveClass has not run or the cache was released. A class that was
    // looked up and not found gives kScriptTypeNothing instead.
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotInitialized;
}

std::string MonoScript::GetScriptFullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

void MonoScript::Init(const std::string& text, const std::string& className, const std::string& nameSpace,
                      const std::string& assemblyName, bool isEditorScript)
{
    SetScript(text);
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    Hash128Clear(m_PropertiesHash);
    RegisterScript(*this);
}

MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass)
{
    auto* script = static_cast<MonoScript*>(Object::Produce(MonoScript::kClassID, 0, kMemBaseObject));
    if (script == nullptr)
        return nullptr;
    script->ResetToDefaults();
    // The names must be in place before AwakeAfterLoad, because resolving finds the class by them.
    script->Init(std::string(), ScriptingClassGetName(klass), ScriptingClassGetNamespace(klass),
                 ScriptingClassGetAssemblyName(klass), false);
    script->AwakeAfterLoad(4);
    return script;
}

void RegisterScript(MonoScript& script)
{
    if (MonoManager* manager = GetMonoManagerPtr())
        manager->AddScript(script.GetInstanceID());
}

namespace
{
// Walks the registered scripts in ascending id order without holding the
// registry lock while a script loads (its loading may wait for the loading
// thread, which takes the lock when it resolves a class).
template <class Match> MonoScript* FindRegisteredScript(Match match)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // Iterates over a copy, so removing an id inside the loop does not disturb the iteration.
    for (InstanceID id : manager->CopyScripts())
    {
        Object* object = Object::IDToPointer(id);
        // An id may also belong to an object of another class by now; it is dropped like a dead
        // one.
        if (object == nullptr || !object->IsDerivedFrom(MonoScript::kClassID))
        {
            manager->RemoveScript(id);
            continue;
        }
        MonoScript* script = static_cast<MonoScript*>(object);
        if (match(*script))
            return script;
    }
    return nullptr;
}
} // namespace

MonoScript* FindScriptByClass(ScriptingClassPtr klass)
{
    // Scripts whose class is unresolved or not found report a null class, so a null argument would
    // match the first of them.
    if (klass == nullptr)
        return nullptr;
    return FindRegisteredScript([klass](const MonoScript& script) { return script.GetClass() == klass; });
}

MonoScript* FindScriptByClassName(const char* className)
{
    // Comparing a std::string with a null pointer is undefined, so null is turned away before the
    // search.
    if (className == nullptr)
        return nullptr;
    return FindRegisteredScript([className](const MonoScript& script)
                                { return script.GetScriptClassName() == className; });
}

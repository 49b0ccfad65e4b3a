// The behaviour's serialized part and the hand-over of its script's fields.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/Serialization/ScriptFieldSerialization.h"
#include "Runtime/Serialization/PointerRemapTransfer.h"
#include "Runtime/Serialization/TransferFunctions.h"

template <class TransferFunction> void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Starts from the current id, so a writing transfer stores it and a reading one overwrites the
    // local copy, not m_Script.
    StoredMonoScriptReference script;
    script.id = m_Script.GetInstanceID();
    transfer.Transfer(script, "m_Script");
    if constexpr (!TransferFunction::IsRemapping())
        transfer.Transfer(m_Name, "m_Name", kMetaHideInEditor);

    // Must come before the wrapper and cache are fetched below, so that the script's fields are
    // transferred with the state SetScript leaves.
    if constexpr (TransferFunction::IsReading())
        SetScript(PPtr<MonoScript>(script.id), nullptr, transfer.IsOnLoadingThread());
    if constexpr (TransferFunction::IsRemapping())
    {
        // An unchanged id leaves the current script untouched.
        if (transfer.IsWritingBack() && script.id != m_Script.GetInstanceID())
            SetScript(PPtr<MonoScript>(script.id), nullptr);
    }

    // Without a wrapper or a cache the script's own fields are skipped.
    ScriptingObjectPtr instance = GetManagedWrapper();
    if (instance != nullptr && m_ScriptCache != nullptr)
        TransferScriptFields(transfer, instance, m_ScriptCache->klass, m_ScriptCache);
}

KAVEL_IMPLEMENT_SERIALIZE(MonoBehaviour)

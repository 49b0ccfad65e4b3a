/*
 * Carries the preference calls of scripts across to the engine and turns refused writes into
 * script exceptions. Strings pass through ToBinding on the way in and FromBinding on the way out,
 * while numbers go straight through. The Set functions build on the TrySet ones and add only the
 * check of the result.
 */
#include "ScriptAPI/Platform/PlayerPrefs.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;

namespace
{
// A refused write reaches the script as PreferencesWriteException; the value
// was not stored.
void PrefsRaiseIfRefused(bool stored)
{
    // The common case creates no objects; an exception is allocated only after a refusal.
    if (stored)
        return;
    auto* exception = kvapi::NewObject<PreferencesWriteException>();
    // Creating the object takes no arguments, so the message is set by calling the constructor by
    // hand, before the raise.
    exception->ctor_message(srt::StringNew(kvapi::kPreferencesWriteMessage));
    srt::RaiseException(exception);
}
} // namespace

void PreferencesWriteException::ctor_message(srt::String* message)
{
    srt::Exception::ctor_message(message);
}

bool PlayerPrefs::TrySetInt(srt::String* key, int32_t value)
{
    // The C++ function type and the script signature in the string describe the same call, int32_t
    // standing for System.Int32, and have to be changed together.
    return KV_BINDING(bool(ScriptingObject*, int32_t),
                      "KavelEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)")(ToBinding(key), value);
}

bool PlayerPrefs::TrySetFloat(srt::String* key, float value)
{
    // System.Single is the .NET name of the 32-bit float, so the value crosses without conversion.
    return KV_BINDING(bool(ScriptingObject*, float),
                      "KavelEngine.PlayerPrefs::TrySetFloat(System.String,System.Single)")(ToBinding(key), value);
}

bool PlayerPrefs::TrySetSetString(srt::String* key, srt::String* value)
{
    return KV_BINDING(bool(ScriptingObject*, ScriptingObject*),
                      "KavelEngine.PlayerPrefs::TrySetSetString(System.String,System.String)")(ToBinding(key),
                                                                                               ToBinding(value));
}

int32_t PlayerPrefs::GetInt(srt::String* key, int32_t defaultValue)
{
    return KV_BINDING(int32_t(ScriptingObject*, int32_t),
                      "KavelEngine.PlayerPrefs::GetInt(System.String,System.Int32)")(ToBinding(key), defaultValue);
}

float PlayerPrefs::GetFloat(srt::String* key, float defaultValue)
{
    return KV_BINDING(float(ScriptingObject*, float),
                      "KavelEngine.PlayerPrefs::GetFloat(System.String,System.Single)")(ToBinding(key), defaultValue);
}

srt::String* PlayerPrefs::GetString(srt::String* key, srt::String* defaultValue)
{
    // The default travels as an object like the key, and the answer comes back as a
    // ScriptingObject that must be turned into a script string again.
    return FromBinding<srt::String>(KV_BINDING(ScriptingObject * (ScriptingObject*, ScriptingObject*),
                                               "KavelEngine.PlayerPrefs::GetString(System.String,System.String)")(
        ToBinding(key), ToBinding(defaultValue)));
}

void PlayerPrefs::Save()
{
    KV_BINDING(void(), "KavelEngine.PlayerPrefs::Save()")();
}

void PlayerPrefs::SetInt(srt::String* key, int32_t value)
{
    // A caller that wants to handle a refusal without an exception can use TrySetInt directly.
    PrefsRaiseIfRefused(TrySetInt(key, value));
}

void PlayerPrefs::SetFloat(srt::String* key, float value)
{
    PrefsRaiseIfRefused(TrySetFloat(key, value));
}

void PlayerPrefs::SetString(srt::String* key, srt::String* value)
{
    PrefsRaiseIfRefused(TrySetSetString(key, value));
}
} // namespace KavelEngine

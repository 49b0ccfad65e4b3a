// The six bindings of the script `WWW` class: a plain-handle class whose
// handle holds one reference of the native download.
#include "Runtime/Network/Web/WebInstall.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

#include <cstring>

namespace
{
// Borrows the native object through the script object's handle without taking a reference, so the
// result is usable only while that handle keeps its own. The accessors below go through here;
// WWW_DestroyWWW does not, because it accepts a missing handle.
WWW& WWWOfScriptObject(ScriptingObjectPtr self)
{
    return *static_cast<WWW*>(GetPlainHandleOrRaise(self, kWWWHandleMissing));
}

ScriptingArrayPtr WWWNewByteArray(const uint8_t* bytes, size_t size)
{
    ScriptingClassPtr byteClass = ScriptingClassFromName(ScriptingGetCorlib(), "System", "Byte");
    ScriptingArrayPtr array = ScriptingArrayNew(byteClass, 1, static_cast<intptr_t>(size));
    // The size test lets WWW_get_bytes pass a null source with size 0: memcpy is skipped and the
    // array stays empty.
    if (array != nullptr && size != 0)
        std::memcpy(ScriptingArrayGetElementAddress(array, 0, 1), bytes, size);
    return array;
}

void WWW_InitWWW(ScriptingObjectPtr self, ScriptingStringPtr url, ScriptingArrayPtr postData,
                 ScriptingArrayPtr headers)
{
    WWW::HeaderMap map;
    if (headers != nullptr)
    {
        // Name and value pairs; an odd last element has no value.
        const uintptr_t count = ScriptingArrayLength(headers);
        // Testing i + 1 against the unsigned count avoids the wrap that count - 1 would give for
        // an empty array. Five elements yield the pairs (0, 1) and (2, 3). A repeated name keeps
        // its later value.
        for (uintptr_t i = 0; i + 1 < count; i += 2)
            map[ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(ScriptingArrayGetElement(headers, i)))] =
                ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(ScriptingArrayGetElement(headers, i + 1)));
    }
    const void* post = nullptr;
    // A length of -1 with a null pointer stands for no post array, which differs from an empty
    // array, passed with length 0.
    int32_t postLength = -1;
    if (postData != nullptr)
    {
        postLength = static_cast<int32_t>(ScriptingArrayLength(postData));
        post = ScriptingArrayGetElementAddress(postData, 0, 1);
    }
    const std::string text = ScriptingStringToUTF8(url);
    SetPlainHandle(self, WWW::Create(text.c_str(), post, postLength, map, false, Hash128(), 0));
}

// A cleared handle returns quietly, so destroying twice does nothing the second time.
void WWW_DestroyWWW(ScriptingObjectPtr self, bool cancel)
{
    auto* www = static_cast<WWW*>(GetPlainHandle(self));
    if (www == nullptr)
        return;
    // The handle is cleared before the reference is given up, so the script object never points at
    // a released download. Cancel has to precede Release, which may drop the last reference.
    SetPlainHandle(self, nullptr);
    if (cancel)
        www->Cancel();
    www->Release();
}

ScriptingStringPtr WWW_get_responseHeadersString(ScriptingObjectPtr self)
{
    return ScriptingStringNew(WWWOfScriptObject(self).GetResponseHeaders().c_str());
}

ScriptingArrayPtr WWW_get_bytes(ScriptingObjectPtr self)
{
    WWW& www = WWWOfScriptObject(self);
    // A cached download is refused with a logged error and null, not an exception. Both refusals
    // come before LockPartialData, so neither leaves the data locked.
    if (www.GetType() == WWW::kWWWTypeCached)
    {
        LogMessage("WWWCached data can only be accessed using the assetBundle property!", 0, __FILE__, __LINE__,
                   kLogModeError);
        return nullptr;
    }
    if (www.GetSecurityPolicy() != WWW::kSecurityPolicyAllowAccess)
        RaiseSecurityException("No valid crossdomain policy available to allow access");
    const bool failed = www.GetError().has_value();
    // Held from the completeness check to the end of the copy, so GetData and GetSize are read
    // under one lock.
    www.LockPartialData();
    ScriptingArrayPtr array = nullptr;
    // A download still running without error yields an empty array, not null. A failed one yields
    // whatever bytes it holds.
    if (!failed && !www.IsDataComplete())
        array = WWWNewByteArray(nullptr, 0);
    else
        array = WWWNewByteArray(www.GetData(), www.GetSize());
    www.UnlockPartialData();
    return array;
}

ScriptingStringPtr WWW_get_error(ScriptingObjectPtr self)
{
    // No error becomes a null script string, which stays distinct from an error with empty text.
    const std::optional<std::string> error = WWWOfScriptObject(self).GetError();
    return error ? ScriptingStringNew(error->c_str()) : nullptr;
}

bool WWW_get_isDone(ScriptingObjectPtr self)
{
    return WWWOfScriptObject(self).IsDone();
}

void RegisterWWWBindings()
{
    RegisterInternalCall("KavelEngine.WWW::DestroyWWW", &WWW_DestroyWWW);
    RegisterInternalCall("KavelEngine.WWW::InitWWW", &WWW_InitWWW);
    RegisterInternalCall("KavelEngine.WWW::get_responseHeadersString", &WWW_get_responseHeadersString);
    RegisterInternalCall("KavelEngine.WWW::get_bytes", &WWW_get_bytes);
    RegisterInternalCall("KavelEngine.WWW::get_error", &WWW_get_error);
    RegisterInternalCall("KavelEngine.WWW::get_isDone", &WWW_get_isDone);
}
} // namespace

void AddWWWScriptBindings()
{
    // Passes the function without calling it; the internal calls are registered when the family is
    // run.
    AddBindingFamily("WWW", &RegisterWWWBindings);
}

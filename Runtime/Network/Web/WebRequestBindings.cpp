// The 43 web request bindings: handlers and requests behind plain-handle
// script objects whose first field holds the native pointer.
#include "Runtime/Network/Web/WebInstall.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Network/Web/KavelWebRequest.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

#include <string>

namespace
{
// Resolves the script object to its native request without taking a reference. InternalDestroy
// clears the handle, so later calls on the same object raise here instead of reaching a released
// request. The dereference below relies on the raise not returning.
KavelWebRequest& WebRequestOf(ScriptingObjectPtr self)
{
    auto* request = static_cast<KavelWebRequest*>(GetPlainHandle(self));
    if (request == nullptr)
        RaiseNullException("KavelWebRequest has already been destroyed");
    return *request;
}

// The request, which must not have been sent yet.
KavelWebRequest& UnsentWebRequestOf(ScriptingObjectPtr self, const char* message)
{
    KavelWebRequest& request = WebRequestOf(self);
    // Only kStateNew passes, so once a request has left that state its settings can no longer be
    // changed through the setters. The message comes from the caller, which lets each setter name
    // what cannot be altered; it is passed as an argument to "%s", so a percent sign in it would
    // not be read as a format.
    if (request.GetState() != KavelWebRequest::kStateNew)
        RaiseInvalidOperationException("%s", message);
    return request;
}

// Turns a native result code into a script exception. Codes below kWebErrorUnknown count as
// success and return normally, so callers can wrap a native call in this directly.
void RaiseWebErrorIfFailed(WebRequestErrorCode code)
{
    if (code >= kWebErrorUnknown)
        RaiseInvalidOperationException("%s", GetWebErrorString(code));
}

// Keeps a missing header apart from an empty one: no value becomes a null script string, an empty
// value an empty string.
ScriptingStringPtr WebTextOrNull(const std::optional<std::string>& text)
{
    return text ? ScriptingStringNew(text->c_str()) : nullptr;
}

// Ties a new handler and its script object together in both directions. The handler starts with a
// count of 1, and that reference now belongs to the script object. SetScriptObject pins the
// wrapper in return, and it stays pinned until DestroyWebHandler detaches it or the handler is
// deleted.
template <class Handler> void AttachWebHandler(ScriptingObjectPtr self, Handler* handler)
{
    // The pointer is stored untyped as the concrete handler and read back as UploadHandler or
    // DownloadHandler. That relies on the base sitting at the same address as the derived object,
    // so a handler class must not put another base in front of it.
    SetPlainHandle(self, handler);
    handler->SetScriptObject(self);
}

// Undoes AttachWebHandler. A cleared handle returns quietly, so destroying twice has no further
// effect.
template <class Handler> void DestroyWebHandler(ScriptingObjectPtr self)
{
    auto* handler = static_cast<Handler*>(GetPlainHandle(self));
    if (handler == nullptr)
        return;
    // The wrapper is detached while the handler is certainly still alive; Release comes last
    // because it may delete it. If another holder keeps a reference, the handler lives on without
    // a wrapper, the case in which WebHandlerScriptObject raises.
    handler->SetScriptObject(nullptr);
    SetPlainHandle(self, nullptr);
    handler->Release();
}

// ---- UploadHandler ----

void UploadHandler_InternalCreateRaw(ScriptingObjectPtr self, ScriptingArrayPtr data)
{
    UploadHandlerRaw* handler = nullptr;
    // A null array and an empty one are treated differently: null makes a handler without data,
    // while an empty array raises. The raise comes before the allocation, so there is no handler
    // to clean up.
    if (data == nullptr)
        handler = KavelNew<UploadHandlerRaw>(kMemWebRequest);
    else
    {
        const uintptr_t length = ScriptingArrayLength(data);
        if (length == 0)
            RaiseArgumentException("Cannot create a data handler without payload data");
        // The constructor copies the bytes, so the script array is not needed afterwards and later
        // changes to it do not reach the upload.
        handler = KavelNew<UploadHandlerRaw>(kMemWebRequest, ScriptingArrayGetElementAddress(data, 0, 1), length);
    }
    AttachWebHandler(self, handler);
}

void UploadHandler_InternalDestroy(ScriptingObjectPtr self)
{
    DestroyWebHandler<UploadHandler>(self);
}

void UploadHandlerRaw_InternalSetContentType(ScriptingObjectPtr self, ScriptingStringPtr type)
{
    auto* handler = static_cast<UploadHandler*>(GetPlainHandle(self));
    // Unlike InternalDestroy, this needs a live handler and raises on a cleared handle.
    if (handler == nullptr)
        RaiseNullException("UploadHandlerRaw has already been destroyed");
    handler->SetContentType(ScriptingStringToUTF8(type));
}

// ---- DownloadHandler ----

void DownloadHandler_InternalCreateBuffer(ScriptingObjectPtr self)
{
    AttachWebHandler(self, KavelNew<DownloadHandlerBuffer>(kMemWebRequest));
}

void DownloadHandler_InternalCreateTexture(ScriptingObjectPtr self, bool readable)
{
    // The flag changes sense on the way: the script says readable, the handler takes
    // markNonReadable, so true is passed on as false.
    AttachWebHandler(self, KavelNew<DownloadHandlerTexture>(kMemWebRequest, !readable));
}

void DownloadHandler_InternalCreateAssetBundle(ScriptingObjectPtr self, ScriptingStringPtr url, uint32_t crc)
{
    // Takes no hash, so no cache entry name is set on the load operation; the variant below sets
    // one.
    AttachWebHandler(self, KavelNew<DownloadHandlerAssetBundle>(kMemWebRequest, ScriptingStringToUTF8(url), crc));
}

void DownloadHandler_INTERNAL_CALL_InternalCreateAssetBundle(ScriptingObjectPtr self, ScriptingStringPtr url,
                                                            const Hash128* hash, uint32_t crc)
{
    // A null hash becomes a default Hash128 and still goes through the hash constructor, so a
    // cache entry name is set in that case too.
    const Hash128 version = hash != nullptr ? *hash : Hash128();
    AttachWebHandler(self, KavelNew<DownloadHandlerAssetBundle>(kMemWebRequest, ScriptingStringToUTF8(url),
                                                                version.u64[0], version.u64[1], crc));
}

void DownloadHandler_InternalCreateAudioClip(ScriptingObjectPtr self, ScriptingStringPtr url, int32_t audioType)
{
    // The URL and audio type are only stored beside the buffered bytes; receiving works as for a
    // plain buffer.
    AttachWebHandler(self, KavelNew<DownloadHandlerAudioClip>(kMemWebRequest, ScriptingStringToUTF8(url), audioType));
}

void DownloadHandler_InternalDestroy(ScriptingObjectPtr self)
{
    DestroyWebHandler<DownloadHandler>(self);
}

// ---- KavelWebRequest ----

const char kWebRequestMethodSent[] = "KavelWebRequest has already been sent and its request method can no longer be "
                                     "altered";

void KavelWebRequest_InternalCreate(ScriptingObjectPtr self)
{
    KavelWebRequest* request = KavelWebRequest::Create();
    // Failure is logged, not raised. The script object is left with a null handle, so its next use
    // raises through WebRequestOf, with the message about a destroyed request.
    if (request == nullptr)
        LogMessage("Unable to initialize KavelWebRequest", 0, __FILE__, __LINE__, kLogModeError);
    SetPlainHandle(self, request);
}

void KavelWebRequest_InternalDestroy(ScriptingObjectPtr self)
{
    auto* request = static_cast<KavelWebRequest*>(GetPlainHandle(self));
    if (request == nullptr)
        return;
    // Abort comes first because Release drops only the script object's reference: if another
    // holder remains, the request would otherwise outlive its script object without having been
    // told to stop.
    request->Abort();
    request->Release();
    SetPlainHandle(self, nullptr);
}

// Starts the request and returns a script AsyncOperation for it. It works once per request,
// because a request that has left kStateNew is turned away at the top.
ScriptingObjectPtr KavelWebRequest_InternalBegin(ScriptingObjectPtr self)
{
    KavelWebRequest& request =
        UnsentWebRequestOf(self, "KavelWebRequest has already been sent; cannot begin sending the request again");
    // One reference for the script object, one for the request's completion.
    auto* operation = new KavelWebRequestAsyncOperation(request);
    // Attached, and its second reference taken, before Begin, so that a completion arriving early
    // already finds the operation and a reference to give up.
    request.SetAsyncOperation(operation);
    operation->AddRef();
    const WebRequestErrorCode code = request.Begin();
    if (code >= kWebErrorUnknown)
    {
        // Nothing was started, so neither expected owner will give up its reference. The operation
        // is detached first, so the request keeps no pointer to it, and then both references are
        // dropped here.
        request.SetAsyncOperation(nullptr);
        operation->Release();
        operation->Release();
        // The code is already known to be a failure, so this raises and the lines below run only
        // for a request that has begun.
        RaiseWebErrorIfFailed(code);
    }
    ScriptingObjectPtr result = ScriptingObjectNew(GetScriptingClassTable().klass_AsyncOperation);
    if (result == nullptr)
    {
        // The request is already under way, so only the script object's reference is dropped; the
        // one for completion stays with the request.
        operation->Release();
        return nullptr;
    }
    // The script object takes over the first reference, so there is no Release on this path.
    SetPlainHandle(result, operation);
    return result;
}

void KavelWebRequest_InternalAbort(ScriptingObjectPtr self)
{
    // There is no unsent check, so a script may abort in any state as long as the request has not
    // been destroyed.
    WebRequestOf(self).Abort();
}

void KavelWebRequest_InternalSetMethod(ScriptingObjectPtr self, int32_t method)
{
    KavelWebRequest& request = UnsentWebRequestOf(self, kWebRequestMethodSent);
    // Clears a name left by an earlier InternalSetCustomMethod, so that InternalGetCustomMethod
    // does not report it beside a built-in method.
    request.SetCustomMethod(std::string());
    request.SetMethod(method);
}

void KavelWebRequest_InternalSetCustomMethod(ScriptingObjectPtr self, ScriptingStringPtr method)
{
    KavelWebRequest& request = UnsentWebRequestOf(self, kWebRequestMethodSent);
    request.SetCustomMethod(ScriptingStringToUTF8(method));
    // The name alone is not enough: the method code has to be kCustom as well, and a later
    // InternalSetMethod replaces both.
    request.SetMethod(TransportiPhone::kCustom);
}

int32_t KavelWebRequest_InternalGetMethod(ScriptingObjectPtr self)
{
    return WebRequestOf(self).GetMethod();
}

ScriptingStringPtr KavelWebRequest_InternalGetCustomMethod(ScriptingObjectPtr self)
{
    return ScriptingStringNew(WebRequestOf(self).GetCustomMethod().c_str());
}

int32_t KavelWebRequest_InternalGetError(ScriptingObjectPtr self)
{
    KavelWebRequest& request = WebRequestOf(self);
    // The result code is passed on only in kStateError. In other states the script sees 0, even if
    // the request holds a different code.
    return request.GetState() == KavelWebRequest::kStateError ? request.GetResultCode() : 0;
}

ScriptingStringPtr KavelWebRequest_get_error(ScriptingObjectPtr self)
{
    const char* error = WebRequestOf(self).GetError();
    return error != nullptr ? ScriptingStringNew(error) : nullptr;
}

bool KavelWebRequest_get_useHttpContinue(ScriptingObjectPtr self)
{
    return WebRequestOf(self).GetUseHttpContinue();
}

void KavelWebRequest_set_useHttpContinue(ScriptingObjectPtr self, bool use)
{
    UnsentWebRequestOf(self, "KavelWebRequest has already been sent and its 100-Continue setting cannot be altered")
        .SetUseHttpContinue(use);
}

ScriptingStringPtr KavelWebRequest_InternalGetUrl(ScriptingObjectPtr self)
{
    return ScriptingStringNew(WebRequestOf(self).GetUrl().c_str());
}

void KavelWebRequest_InternalSetUrl(ScriptingObjectPtr self, ScriptingStringPtr url)
{
    UnsentWebRequestOf(self, "KavelWebRequest has already been sent and its URL cannot be altered")
        .SetUrl(ScriptingStringToUTF8(url));
}

int64_t KavelWebRequest_get_responseCode(ScriptingObjectPtr self)
{
    return WebRequestOf(self).GetResponseCode();
}

float KavelWebRequest_get_uploadProgress(ScriptingObjectPtr self)
{
    return WebRequestOf(self).GetUploadProgress();
}

bool KavelWebRequest_get_isModifiable(ScriptingObjectPtr self)
{
    // The same test as in UnsentWebRequestOf, so true means the setters will not refuse on the
    // ground that the request was sent.
    return WebRequestOf(self).GetState() == KavelWebRequest::kStateNew;
}

bool KavelWebRequest_get_isDone(ScriptingObjectPtr self)
{
    return WebRequestOf(self).IsDone();
}

bool KavelWebRequest_get_isError(ScriptingObjectPtr self)
{
    return WebRequestOf(self).GetState() == KavelWebRequest::kStateError;
}

float KavelWebRequest_get_downloadProgress(ScriptingObjectPtr self)
{
    return WebRequestOf(self).GetDownloadProgress();
}

uint64_t KavelWebRequest_get_uploadedBytes(ScriptingObjectPtr self)
{
    return WebRequestOf(self).GetBytesUploaded();
}

uint64_t KavelWebRequest_get_downloadedBytes(ScriptingObjectPtr self)
{
    return WebRequestOf(self).GetBytesDownloaded();
}

int32_t KavelWebRequest_get_redirectLimit(ScriptingObjectPtr self)
{
    return WebRequestOf(self).GetRedirects().limit;
}

void KavelWebRequest_set_redirectLimit(ScriptingObjectPtr self, int32_t limit)
{
    KavelWebRequest& request =
        UnsentWebRequestOf(self, "KavelWebRequest has already been sent and its redirect limit cannot be altered");
    // Too high a limit gets an argument exception of its own; whatever else SetRedirectLimit
    // refuses surfaces as an invalid operation through its code. The message spells out the number
    // 128, so it has to change together with kMaxRedirectLimit.
    if (limit > RedirectHelper::kMaxRedirectLimit)
        RaiseArgumentException("Cannot set a redirect limit higher than 128 redirects");
    RaiseWebErrorIfFailed(request.GetRedirects().SetRedirectLimit(limit));
}

bool KavelWebRequest_get_chunkedTransfer(ScriptingObjectPtr self)
{
    return WebRequestOf(self).GetChunkedTransfer();
}

void KavelWebRequest_set_chunkedTransfer(ScriptingObjectPtr self, bool chunked)
{
    UnsentWebRequestOf(self,
                       "KavelWebRequest has already been sent and its chunked transfer encoding setting cannot be "
                       "altered")
        .SetChunkedTransfer(chunked);
}

ScriptingStringPtr KavelWebRequest_GetRequestHeader(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // Reading needs no unsent check, so request headers can still be looked up after sending. A
    // header that is not set gives null.
    return WebTextOrNull(WebRequestOf(self).GetRequestHeaders().GetHeader(ScriptingStringToUTF8(name)));
}

void KavelWebRequest_InternalSetRequestHeader(ScriptingObjectPtr self, ScriptingStringPtr name,
                                              ScriptingStringPtr value)
{
    KavelWebRequest& request =
        UnsentWebRequestOf(self, "KavelWebRequest has already been sent and its request headers cannot be altered");
    // SetHeader decides whether the name and value are acceptable; a refusal reaches the script as
    // an exception carrying the text of its error code.
    RaiseWebErrorIfFailed(
        request.GetRequestHeaders().SetHeader(ScriptingStringToUTF8(name), ScriptingStringToUTF8(value)));
}

ScriptingStringPtr KavelWebRequest_GetResponseHeader(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    return WebTextOrNull(WebRequestOf(self).GetResponseHeader(ScriptingStringToUTF8(name)));
}

ScriptingArrayPtr KavelWebRequest_InternalGetResponseHeaderKeys(ScriptingObjectPtr self)
{
    const std::optional<std::vector<std::string>> names = WebRequestOf(self).GetResponseHeaderNames();
    // No list of names gives null, while a list without entries gives an array of length 0.
    if (!names)
        return nullptr;
    ScriptingClassPtr stringClass = ScriptingClassFromName(ScriptingGetCorlib(), "System", "String");
    // The element size is that of a pointer because the array holds references to strings, not
    // their characters.
    ScriptingArrayPtr array =
        ScriptingArrayNew(stringClass, static_cast<int32_t>(sizeof(void*)), static_cast<intptr_t>(names->size()));
    for (size_t i = 0; i < names->size(); ++i)
        ScriptingArraySetElement(array, i, reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew((*names)[i].c_str())));
    return array;
}

// Three outcomes: no handler set gives null, a handler with its wrapper gives that wrapper, and a
// handler whose wrapper has been detached raises. The last happens when a script destroys the
// handler object while the request still points at the native one.
template <class Handler> ScriptingObjectPtr WebHandlerScriptObject(Handler* handler, const char* destroyed)
{
    if (handler == nullptr)
        return nullptr;
    ScriptingObjectPtr object = handler->GetScriptObject();
    if (object == nullptr)
        RaiseNullException("%s", destroyed);
    return object;
}

ScriptingObjectPtr KavelWebRequest_get_uploadHandler(ScriptingObjectPtr self)
{
    return WebHandlerScriptObject(WebRequestOf(self).GetUploadHandler(), "UploadHandler has already been destroyed");
}

void KavelWebRequest_set_uploadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    KavelWebRequest& request =
        UnsentWebRequestOf(self, "KavelWebRequest has already been sent; cannot modify the upload handler");
    // The untyped handle is read back as the base class, matching what AttachWebHandler stored. A
    // refusal by SetUploadHandler is raised as an invalid operation.
    RaiseWebErrorIfFailed(request.SetUploadHandler(static_cast<UploadHandler*>(GetPlainHandle(handler))));
}

ScriptingObjectPtr KavelWebRequest_get_downloadHandler(ScriptingObjectPtr self)
{
    return WebHandlerScriptObject(WebRequestOf(self).GetDownloadHandler(), "DownloadHandler has already been destroyed");
}

void KavelWebRequest_set_downloadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    KavelWebRequest& request =
        UnsentWebRequestOf(self, "KavelWebRequest has already been sent; cannot modify the download handler");
    RaiseWebErrorIfFailed(request.SetDownloadHandler(static_cast<DownloadHandler*>(GetPlainHandle(handler))));
}

// Builds the script name and the function name from the same two words. For UploadHandler and
// InternalDestroy it registers "KavelEngine.Networking.UploadHandler::InternalDestroy" with
// &UploadHandler_InternalDestroy. A binding must therefore be named class_member exactly, and
// renaming the function here also changes the name registered for scripts.
#define KAVEL_WEB_BINDING(klass, member) RegisterInternalCall("KavelEngine.Networking." #klass "::" #member, &klass##_##member)

void RegisterUploadHandlerBindings()
{
    KAVEL_WEB_BINDING(UploadHandler, InternalCreateRaw);
    KAVEL_WEB_BINDING(UploadHandler, InternalDestroy);
}

void RegisterUploadHandlerRawBindings()
{
    // Registered on the derived script class, while creation and destruction are registered on
    // UploadHandler; hence a family of its own.
    KAVEL_WEB_BINDING(UploadHandlerRaw, InternalSetContentType);
}

// The five creation calls for the different kinds and the single destroy call are all registered
// on the DownloadHandler script class.
void RegisterDownloadHandlerBindings()
{
    KAVEL_WEB_BINDING(DownloadHandler, InternalCreateBuffer);
    KAVEL_WEB_BINDING(DownloadHandler, InternalCreateTexture);
    KAVEL_WEB_BINDING(DownloadHandler, InternalCreateAssetBundle);
    // The INTERNAL_CALL_ prefix is part of the registered name; this is the variant that takes its
    // hash by pointer.
    KAVEL_WEB_BINDING(DownloadHandler, INTERNAL_CALL_InternalCreateAssetBundle);
    KAVEL_WEB_BINDING(DownloadHandler, InternalCreateAudioClip);
    KAVEL_WEB_BINDING(DownloadHandler, InternalDestroy);
}

void RegisterKavelWebRequestBindings()
{
    KAVEL_WEB_BINDING(KavelWebRequest, InternalCreate);
    KAVEL_WEB_BINDING(KavelWebRequest, InternalDestroy);
    KAVEL_WEB_BINDING(KavelWebRequest, InternalBegin);
    KAVEL_WEB_BINDING(KavelWebRequest, InternalAbort);
    KAVEL_WEB_BINDING(KavelWebRequest, InternalSetMethod);
    KAVEL_WEB_BINDING(KavelWebRequest, InternalSetCustomMethod);
    KAVEL_WEB_BINDING(KavelWebRequest, InternalGetMethod);
    KAVEL_WEB_BINDING(KavelWebRequest, InternalGetCustomMethod);
    KAVEL_WEB_BINDING(KavelWebRequest, InternalGetError);
    KAVEL_WEB_BINDING(KavelWebRequest, get_error);
    KAVEL_WEB_BINDING(KavelWebRequest, get_useHttpContinue);
    KAVEL_WEB_BINDING(KavelWebRequest, set_useHttpContinue);
    KAVEL_WEB_BINDING(KavelWebRequest, InternalGetUrl);
    KAVEL_WEB_BINDING(KavelWebRequest, InternalSetUrl);
    KAVEL_WEB_BINDING(KavelWebRequest, get_responseCode);
    KAVEL_WEB_BINDING(KavelWebRequest, get_uploadProgress);
    KAVEL_WEB_BINDING(KavelWebRequest, get_isModifiable);
    KAVEL_WEB_BINDING(KavelWebRequest, get_isDone);
    KAVEL_WEB_BINDING(KavelWebRequest, get_isError);
    KAVEL_WEB_BINDING(KavelWebRequest, get_downloadProgress);
    KAVEL_WEB_BINDING(KavelWebRequest, get_uploadedBytes);
    KAVEL_WEB_BINDING(KavelWebRequest, get_downloadedBytes);
    KAVEL_WEB_BINDING(KavelWebRequest, get_redirectLimit);
    KAVEL_WEB_BINDING(KavelWebRequest, set_redirectLimit);
    KAVEL_WEB_BINDING(KavelWebRequest, get_chunkedTransfer);
    KAVEL_WEB_BINDING(KavelWebRequest, set_chunkedTransfer);
    KAVEL_WEB_BINDING(KavelWebRequest, GetRequestHeader);
    KAVEL_WEB_BINDING(KavelWebRequest, InternalSetRequestHeader);
    KAVEL_WEB_BINDING(KavelWebRequest, GetResponseHeader);
    KAVEL_WEB_BINDING(KavelWebRequest, InternalGetResponseHeaderKeys);
    KAVEL_WEB_BINDING(KavelWebRequest, get_uploadHandler);
    KAVEL_WEB_BINDING(KavelWebRequest, set_uploadHandler);
    KAVEL_WEB_BINDING(KavelWebRequest, get_downloadHandler);
    KAVEL_WEB_BINDING(KavelWebRequest, set_downloadHandler);
}
#undef KAVEL_WEB_BINDING
} // namespace

void AddWebRequestScriptBindings()
{
    // Each family covers one script class, and only the function is handed over here. A binding
    // added to one of the four functions needs no change here, but a new function must be added to
    // this list to be registered.
    AddBindingFamily("Networking.DownloadHandler", &RegisterDownloadHandlerBindings);
    AddBindingFamily("Networking.KavelWebRequest", &RegisterKavelWebRequestBindings);
    AddBindingFamily("Networking.UploadHandler", &RegisterUploadHandlerBindings);
    AddBindingFamily("Networking.UploadHandlerRaw", &RegisterUploadHandlerRawBindings);
}

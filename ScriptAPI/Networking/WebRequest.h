#pragma once

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/AsyncOperation.h"
#include "ScriptAPI/Diagnostics/Hash128.h"
#include "ScriptAPI/Networking/WWW.h"

#include <cstdint>

namespace KavelEngine
{
// The engine's audio file types, as download handlers pass them.
enum class AudioType : int32_t
{
    UNKNOWN = 0,
    IT = 10,
    MOD = 12,
    MPEG = 13,
    OGGVORBIS = 14,
    S3M = 17,
    WAV = 20,
    XM = 21,
};
} // namespace KavelEngine

namespace KavelEngine::Networking
{
// Receives a response on the engine side; the script object owns the
// engine handler until Dispose or its finaliser.
struct DownloadHandler : srt::Object
{
    KV_CLASS(DownloadHandler);
    srt::IntPtr m_NativeHandle;

    void ctor() {}
    void Dispose();
    void Finalize();

    // Bindings.
    void InternalCreateBuffer();
    void InternalCreateTexture(bool readable);
    void InternalCreateAssetBundle(srt::String* url, uint32_t crc);
    static void INTERNAL_CALL_InternalCreateAssetBundle(DownloadHandler* self, srt::String* url, Hash128* hash,
                                                         uint32_t crc);
    void InternalCreateAudioClip(srt::String* url, AudioType audioType);
    void InternalDestroy();
};
static_assert(sizeof(DownloadHandler) == 24);

struct DownloadHandlerBuffer : DownloadHandler
{
    KV_CLASS(DownloadHandlerBuffer);
    void ctor();
};

struct DownloadHandlerTexture : DownloadHandler
{
    KV_CLASS(DownloadHandlerTexture);
    void ctor(bool readable);
};

struct DownloadHandlerAssetBundle : DownloadHandler
{
    KV_CLASS(DownloadHandlerAssetBundle);
    void ctor(srt::String* url, uint32_t crc);
    void ctor_version(srt::String* url, uint32_t version, uint32_t crc);
    void ctor_hash(srt::String* url, Hash128 hash, uint32_t crc);
};

struct DownloadHandlerAudioClip : DownloadHandler
{
    KV_CLASS(DownloadHandlerAudioClip);
    void ctor(srt::String* url, AudioType audioType);
};

// Supplies a request's body.
struct UploadHandler : srt::Object
{
    KV_CLASS(UploadHandler);
    srt::IntPtr m_NativeHandle;

    void ctor() {}
    void set_contentType(srt::String* value) { SetContentType(value); }
    KV_VIRTUAL(void, SetContentType, (srt::String * value), (value));
    void SetContentType_impl(srt::String*) {}
    void Dispose();
    void Finalize();

    // Bindings.
    void InternalCreateRaw(srt::Array<uint8_t>* data);
    void InternalDestroy();
};
static_assert(sizeof(UploadHandler) == 24);

struct UploadHandlerRaw : UploadHandler
{
    KV_CLASS(UploadHandlerRaw);
    // A null array makes a handler without data; an empty one is refused.
    void ctor(srt::Array<uint8_t>* data);
    void SetContentType_impl(srt::String* value) { InternalSetContentType(value); }
    void InternalSetContentType(srt::String* value);
};

// One section of a multipart form; scripts supply the classes.
struct IFormPart : srt::Interface
{
    KV_CLASS(IFormPart);
    KV_INTERFACE_METHOD(get_PartName, srt::String*());
    KV_INTERFACE_METHOD(get_PartBytes, srt::Array<uint8_t>*());
    KV_INTERFACE_METHOD(get_PartFileName, srt::String*());
    KV_INTERFACE_METHOD(get_PartContentType, srt::String*());
};

using FormPartList = srt::List<IFormPart*>;

// The scripting API's HTTP request.
struct KavelWebRequest : srt::Object
{
    KV_CLASS(KavelWebRequest);
    srt::IntPtr m_NativeHandle;
    bool disposesDownloadHandler;
    bool disposesUploadHandler;

    enum class KavelWebRequestMethod : int32_t
    {
        Get = 0,
        Post = 1,
        Put = 2,
        Head = 3,
    };

    static constexpr const char* kBaseUri = "http://localhost/";
    static inline srt::Array<srt::String*>* refusedHeaderNames = nullptr;
    static void StaticInitializer();
    // The host pattern: dotted labels of letters, digits and hyphens, or
    // "localhost", an optional ":port", then the end, '/', '?' or '#'.
    static bool MatchesHostPattern(srt::String* text);

    void ctor();
    void ctor_url(srt::String* url);
    void ctor_method(srt::String* url, srt::String* method);
    void ctor_handlers(srt::String* url, srt::String* method, DownloadHandler* downloadHandler,
                       UploadHandler* uploadHandler);
    void InternalSetDefaults();
    bool get_disposesDownloadHandler() { return disposesDownloadHandler; }
    void set_disposesDownloadHandler(bool value) { disposesDownloadHandler = value; }
    bool get_disposesUploadHandler() { return disposesUploadHandler; }
    void set_disposesUploadHandler(bool value) { disposesUploadHandler = value; }
    void Dispose();
    void Finalize();

    srt::String* get_url() { return InternalGetUrl(); }
    void set_url(srt::String* value) { InternalSetUrl(NormaliseUrl(value)); }
    // The absolute text a URL is stored as: scheme-relative, path-only and
    // bare host texts take the base URI's parts, other relative texts are
    // resolved against it. The first format exception when neither parses.
    static srt::String* NormaliseUrl(srt::String* value);
    srt::String* get_method();
    void set_method(srt::String* value);
    AsyncOperation* Begin() { return InternalBegin(); }
    void Abort() { InternalAbort(); }
    void SetRequestHeader(srt::String* name, srt::String* value);
    HeaderDictionary* GetResponseHeaders();

    static bool ContainsDisallowedCharacters(srt::String* text, int32_t lowest);
    static bool IsAllowedHeaderName(srt::String* name);
    static bool IsAllowedHeaderValue(srt::String* value);
    static srt::String* DescribeError(int32_t code);

    // Factories.
    static KavelWebRequest* CreateGet(srt::String* url);
    static KavelWebRequest* CreateDelete(srt::String* url);
    static KavelWebRequest* CreateHead(srt::String* url);
    static KavelWebRequest* CreateTextureGet(srt::String* url);
    static KavelWebRequest* CreateTextureGet(srt::String* url, bool readable);
    static KavelWebRequest* CreateAudioClipGet(srt::String* url, AudioType audioType);
    static KavelWebRequest* CreateAssetBundleGet(srt::String* url);
    static KavelWebRequest* CreateAssetBundleGet(srt::String* url, uint32_t crc);
    static KavelWebRequest* CreateAssetBundleGet(srt::String* url, uint32_t version, uint32_t crc);
    static KavelWebRequest* CreateAssetBundleGet(srt::String* url, Hash128 hash, uint32_t crc);
    static KavelWebRequest* CreatePut(srt::String* url, srt::Array<uint8_t>* bodyData);
    static KavelWebRequest* CreatePut(srt::String* url, srt::String* bodyData);
    static KavelWebRequest* CreatePost(srt::String* url, srt::String* postData);
    static KavelWebRequest* CreatePost(srt::String* url, WebForm* formData);
    static KavelWebRequest* CreatePost(srt::String* url, HeaderDictionary* formFields);
    static KavelWebRequest* CreatePost(srt::String* url, FormPartList* multipartFormSections);
    static KavelWebRequest* CreatePost(srt::String* url, FormPartList* multipartFormSections,
                                       srt::Array<uint8_t>* boundary);

    // Body builders.
    static srt::Array<uint8_t>* MakeBoundary();
    static srt::Array<uint8_t>* EncodeFormFields(HeaderDictionary* fields);
    static srt::Array<uint8_t>* EncodeMultipartBody(FormPartList* parts, srt::Array<uint8_t>* boundary);

    // Bindings.
    void InternalCreate();
    void InternalDestroy();
    AsyncOperation* InternalBegin();
    void InternalAbort();
    void InternalSetMethod(KavelWebRequestMethod method);
    void InternalSetCustomMethod(srt::String* method);
    int32_t InternalGetMethod();
    srt::String* InternalGetCustomMethod();
    int32_t InternalGetError();
    srt::String* get_error();
    bool get_useHttpContinue();
    void set_useHttpContinue(bool value);
    srt::String* InternalGetUrl();
    void InternalSetUrl(srt::String* url);
    int64_t get_responseCode();
    float get_uploadProgress();
    bool get_isModifiable();
    bool get_isDone();
    bool get_isError();
    float get_downloadProgress();
    uint64_t get_uploadedBytes();
    uint64_t get_downloadedBytes();
    int32_t get_redirectLimit();
    void set_redirectLimit(int32_t value);
    bool get_chunkedTransfer();
    void set_chunkedTransfer(bool value);
    srt::String* GetRequestHeader(srt::String* name);
    void InternalSetRequestHeader(srt::String* name, srt::String* value);
    srt::String* GetResponseHeader(srt::String* name);
    srt::Array<srt::String*>* InternalGetResponseHeaderKeys();
    UploadHandler* get_uploadHandler();
    void set_uploadHandler(UploadHandler* value);
    DownloadHandler* get_downloadHandler();
    void set_downloadHandler(DownloadHandler* value);
};
static_assert(sizeof(KavelWebRequest) == 32);
} // namespace KavelEngine::Networking

namespace kvapi
{
void RegisterWebRequestTypes(srt::ImageBuilder& image);
}

/*
 * Lets scripts build, configure and send web requests through engine bindings. The factories pair
 * a KavelWebRequest with a download handler and, for requests with a body, an upload handler, each
 * a script object around a native one. Methods, header names and values, and URLs are checked or
 * normalised here before the bindings receive them. Form and multipart bodies are also assembled
 * here as byte arrays. Dispose releases the handlers through the request and then the request
 * itself, so the native request must still exist while its handlers are fetched.
 */
#include "ScriptAPI/Networking/WebRequest.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "Platform/ScriptRuntime/TextIO.h"
#include "Platform/ScriptRuntime/Uri.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Math/Random.h"

#include <cstring>
#include <string>
#include <vector>

// The engine's own hash type, declared at global scope. Inside the namespace below, a plain
// Hash128 means the script type, so the binding has to write ::Hash128.
union Hash128;

namespace KavelEngine::Networking
{
using kvapi::FromBinding;
using kvapi::ToBinding;

namespace
{
// Allocates the object but runs no constructor; each caller follows it with the ctor it wants.
template <class T> T* New()
{
    return kvapi::NewObject<T>();
}

srt::Encoding* Utf8()
{
    return srt::Encoding::get_UTF8();
}

// The null test comes first, as the length cannot be read from a null string.
bool IsNullOrEmpty(srt::String* s)
{
    return s == nullptr || s->length == 0;
}

// Quotes, carriage returns and line feeds would end a multipart header
// parameter early; they are percent-encoded as browsers do.
std::u16string FormParameter(srt::String* value)
{
    // The value must not be null, so callers test it beforehand. Other characters, including '%',
    // pass unchanged: a"b becomes a%22b.
    std::u16string out;
    for (int32_t i = 0; i < value->length; ++i)
    {
        const char16_t c = value->chars()[i];
        if (c == u'"')
            out += u"%22";
        else if (c == u'\r')
            out += u"%0D";
        else if (c == u'\n')
            out += u"%0A";
        else
            out += c;
    }
    return out;
}

// A null array raises an argument error, while an empty one appends nothing.
void AppendBytes(std::vector<uint8_t>& out, srt::Array<uint8_t>* bytes)
{
    if (bytes == nullptr)
        srt::RaiseArgumentNull("collection");
    out.insert(out.end(), bytes->data(), bytes->data() + bytes->Length());
}

// Copies up to the terminator and leaves it out. The text has to be ASCII, since its bytes go into
// the body as they stand.
void AppendText(std::vector<uint8_t>& out, const char* ascii)
{
    out.insert(out.end(), ascii, ascii + std::strlen(ascii));
}

srt::Array<uint8_t>* ToArray(const std::vector<uint8_t>& bytes)
{
    auto* array = kvapi::NewArray<uint8_t>(static_cast<intptr_t>(bytes.size()));
    // An empty vector may have a null data pointer, which must not be passed to memcpy.
    if (!bytes.empty())
        std::memcpy(array->data(), bytes.data(), bytes.size());
    return array;
}

srt::String* FromUtf16(const std::u16string& text)
{
    return srt::StringFromUTF16(text.data(), text.size());
}

// A list element typed as its interface is the implementing object.
srt::Object* PartObject(IFormPart* part)
{
    // A null entry in the list raises here, before an interface method is called on it.
    return srt::Checked(reinterpret_cast<srt::Object*>(part));
}

constexpr const char* kFormContentType = "application/x-www-form-urlencoded";
// The boundary follows directly and without quotes, which suits the letters and digits that
// MakeFormBoundary draws.
constexpr const char* kMultipartContentTypePrefix = "multipart/form-data; boundary=";
} // namespace

// ---- Download handlers ------------------------------------------------------------------------

void DownloadHandler::Dispose()
{
    // Once the native side is released there is nothing left for the finalizer, so it is
    // suppressed afterwards and does not destroy a second time.
    InternalDestroy();
    srt::GCSuppressFinalize(this);
}

// Releases the native handler when a script dropped the object without calling Dispose.
void DownloadHandler::Finalize()
{
    InternalDestroy();
}

// The InternalCreate methods are alternatives: the constructor of each concrete handler calls one
// of them to make its kind of native handler.
void DownloadHandler::InternalCreateBuffer()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.Networking.DownloadHandler::InternalCreateBuffer()")
    (ToBinding(this));
}

void DownloadHandler::InternalCreateTexture(bool readable)
{
    KV_BINDING(void(ScriptingObject*, bool), "KavelEngine.Networking.DownloadHandler::InternalCreateTexture(System.Boolean)")
    (ToBinding(this), readable);
}

void DownloadHandler::InternalCreateAssetBundle(srt::String* url, uint32_t crc)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, uint32_t),
               "KavelEngine.Networking.DownloadHandler::InternalCreateAssetBundle(System.String,System.UInt32)")
    (ToBinding(this), ToBinding(url), crc);
}

// Static, with the object passed as an ordinary first argument and the hash by address, to match
// the reference parameter in the binding's signature. The hash is dereferenced here, so it must
// not be null.
void DownloadHandler::INTERNAL_CALL_InternalCreateAssetBundle(DownloadHandler* self, srt::String* url, Hash128* hash,
                                                              uint32_t crc)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, const ::Hash128*, uint32_t),
               "KavelEngine.Networking.DownloadHandler::INTERNAL_CALL_InternalCreateAssetBundle("
               "KavelEngine.Networking.DownloadHandler,System.String,KavelEngine.Hash128&,System.UInt32)")
    (ToBinding(self), ToBinding(url), &kvapi::ToBindingRecord<const ::Hash128>(*hash), crc);
}

// The binding takes the enum as a 32-bit integer, though its script signature names the enum type.
void DownloadHandler::InternalCreateAudioClip(srt::String* url, AudioType audioType)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, int32_t),
               "KavelEngine.Networking.DownloadHandler::InternalCreateAudioClip(System.String,KavelEngine.AudioType)")
    (ToBinding(this), ToBinding(url), static_cast<int32_t>(audioType));
}

void DownloadHandler::InternalDestroy()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.Networking.DownloadHandler::InternalDestroy()")(ToBinding(this));
}

void DownloadHandlerBuffer::ctor()
{
    InternalCreateBuffer();
}

void DownloadHandlerTexture::ctor(bool readable)
{
    InternalCreateTexture(readable);
}

void DownloadHandlerAssetBundle::ctor(srt::String* url, uint32_t crc)
{
    InternalCreateAssetBundle(url, crc);
}

// Puts the version into one word of an otherwise zero hash, so version 5 becomes a hash with
// m_Word3 equal to 5. From there it takes the same path as a full hash.
void DownloadHandlerAssetBundle::ctor_version(srt::String* url, uint32_t version, uint32_t crc)
{
    Hash128 hash{};
    hash.m_Word3 = version;
    INTERNAL_CALL_InternalCreateAssetBundle(this, url, &hash, crc);
}

// The hash arrives by value, so the address passed on is that of this call's own copy.
void DownloadHandlerAssetBundle::ctor_hash(srt::String* url, Hash128 hash, uint32_t crc)
{
    INTERNAL_CALL_InternalCreateAssetBundle(this, url, &hash, crc);
}

void DownloadHandlerAudioClip::ctor(srt::String* url, AudioType audioType)
{
    InternalCreateAudioClip(url, audioType);
}

// ---- Upload handlers --------------------------------------------------------------------------

void UploadHandler::Dispose()
{
    // Same order as in DownloadHandler: release first, then drop the finalizer.
    InternalDestroy();
    srt::GCSuppressFinalize(this);
}

// Covers an upload handler that was never disposed explicitly.
void UploadHandler::Finalize()
{
    InternalDestroy();
}

void UploadHandler::InternalCreateRaw(srt::Array<uint8_t>* data)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*),
               "KavelEngine.Networking.UploadHandler::InternalCreateRaw(System.Byte[])")
    (ToBinding(this), ToBinding(data));
}

void UploadHandler::InternalDestroy()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.Networking.UploadHandler::InternalDestroy()")(ToBinding(this));
}

// The body is given once, at construction; the content type can be set separately afterwards.
void UploadHandlerRaw::ctor(srt::Array<uint8_t>* data)
{
    InternalCreateRaw(data);
}

void UploadHandlerRaw::InternalSetContentType(srt::String* value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*),
               "KavelEngine.Networking.UploadHandlerRaw::InternalSetContentType(System.String)")
    (ToBinding(this), ToBinding(value));
}

// ---- The request ------------------------------------------------------------------------------

void KavelWebRequest::StaticInitializer()
{
    // The names scripts may not set, in lower case (they are compared with
    // the lower-cased name).
    static const char* const names[] = {"accept-charset", "accept-encoding", "access-control-request-headers",
                                        "access-control-request-method", "connection", "content-length", "date",
                                        "dnt", "expect", "host", "keep-alive", "origin", "referer", "te",
                                        "trailer", "transfer-encoding", "upgrade", "user-agent", "via",
                                        "x-kavel-version"};
    // The size of the array and the bound of the loop both repeat the number of names above, so
    // adding or removing a name means changing all three.
    auto* refused = kvapi::NewArray<srt::String*>(20);
    for (int32_t i = 0; i < 20; ++i)
        (*refused)[i] = srt::StringNew(names[i]);
    // Stored after the loop, so the static never refers to a partly filled list.
    refusedHeaderNames = refused;
}

// Tells whether a text looks like a host with its scheme left off: localhost, or at least two
// labels joined by dots, then an optional port, then the end or one of '/', '?' and '#'. So
// a.b:80/x matches and images/x does not. A text that starts with http: does not match either, as
// it has one label before the colon.
bool KavelWebRequest::MatchesHostPattern(srt::String* text)
{
    const char16_t* c = srt::Checked(text)->chars();
    const int32_t n = text->length;
    auto isLabelChar = [](char16_t ch)
    { return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'-'; };
    int32_t i = 0;
    static const char16_t kLocalhost[] = u"localhost";
    const int32_t localLength = 9;
    // The end is tested first, so no character past the text is read. This keeps a longer word
    // that merely begins with localhost out of the first branch.
    auto endsHere = [&](int32_t at) { return at == n || c[at] == u'/' || c[at] == u'?' || c[at] == u'#' || c[at] == u':'; };
    bool host = false;
    // The comparison is case-sensitive. A name such as localhost.x fails it and goes to the label
    // loop, where its two labels match.
    if (n >= localLength && std::equal(c, c + localLength, kLocalhost) && endsHere(localLength))
    {
        i = localLength;
        host = true;
    }
    else
    {
        int32_t labels = 0;
        while (true)
        {
            const int32_t start = i;
            while (i < n && isLabelChar(c[i]))
                ++i;
            // An empty label ends the match, which rules out an empty text, a leading dot, "a..b"
            // and "a.b." alike.
            if (i == start)
                return false;
            ++labels;
            if (i < n && c[i] == u'.')
            {
                ++i;
                continue;
            }
            break;
        }
        // A single word stays a relative path, to be resolved against the base address by
        // NormaliseUrl.
        host = labels >= 2;
    }
    if (!host)
        return false;
    // A colon must be followed by at least one digit, so "a.b:" and "a.b:x" do not match.
    if (i < n && c[i] == u':')
    {
        const int32_t start = ++i;
        while (i < n && c[i] >= u'0' && c[i] <= u'9')
            ++i;
        if (i == start)
            return false;
    }
    // Whatever follows the host and port has to begin a path, a query or a fragment; "a.b c" fails
    // at the space.
    return i == n || c[i] == u'/' || c[i] == u'?' || c[i] == u'#';
}

// The native request is created first, because the setters that the longer constructors call work
// on it. Each of those constructors calls the next shorter one and adds one step.
void KavelWebRequest::ctor()
{
    InternalCreate();
    InternalSetDefaults();
}

void KavelWebRequest::ctor_url(srt::String* url)
{
    ctor();
    set_url(url);
}

void KavelWebRequest::ctor_method(srt::String* url, srt::String* method)
{
    ctor_url(url);
    set_method(method);
}

// Either handler may be null; the GET factories pass no upload handler.
void KavelWebRequest::ctor_handlers(srt::String* url, srt::String* method, DownloadHandler* downloadHandler,
                                    UploadHandler* uploadHandler)
{
    ctor_method(url, method);
    set_downloadHandler(downloadHandler);
    set_uploadHandler(uploadHandler);
}

// By default the request takes its handlers down with it. A script that wants to keep using a
// handler clears the matching flag before disposing the request.
void KavelWebRequest::InternalSetDefaults()
{
    disposesDownloadHandler = true;
    disposesUploadHandler = true;
}

// Disposes the handlers it is responsible for and then itself. The handlers are fetched through
// the native request, so InternalDestroy has to come after them.
void KavelWebRequest::Dispose()
{
    if (disposesDownloadHandler)
        if (DownloadHandler* handler = get_downloadHandler())
            handler->Dispose();
    if (disposesUploadHandler)
        if (UploadHandler* handler = get_uploadHandler())
            handler->Dispose();
    InternalDestroy();
    srt::GCSuppressFinalize(this);
}

// Leaves the handlers alone: they have finalizers of their own, and finalizers run in no fixed
// order.
void KavelWebRequest::Finalize()
{
    InternalDestroy();
}

srt::String* KavelWebRequest::NormaliseUrl(srt::String* value)
{
    auto* base = New<srt::Uri>();
    base->ctor(srt::StringNew(kBaseUri));
    srt::String* u = srt::Checked(value);
    // Two slashes must be tested ahead of one, since such a text also starts with a single slash.
    // Once the scheme is in front, neither of the next two tests matches.
    if (srt::Str(u)->StartsWith(srt::StringNew("//")))
        u = srt::StringOps::Concat(base->get_Scheme(), srt::StringNew(":"), u);
    if (srt::Str(u)->StartsWith(srt::StringNew("/")))
        u = srt::StringOps::Concat(base->get_Scheme(), srt::StringNew("://"), base->get_Host(), u);
    if (MatchesHostPattern(u))
        u = srt::StringOps::Concat(base->get_Scheme(), srt::StringNew("://"), u);
    auto* parsed = New<srt::Uri>();
    try
    {
        // Raises a format exception for text that is not a complete address, which is the signal
        // to try it as a relative one.
        parsed->ctor(u);
    }
    catch (const srt::ScriptException& first)
    {
        // An error of another kind, such as a null argument, says nothing about relative addresses
        // and is passed on.
        if (!srt::ClassIsSubclassOf(first.Get()->klass, srt::ClassOf<srt::FormatException>()))
            throw;
        try
        {
            // Starts again with a new object, as the constructor of the first one did not finish.
            parsed = New<srt::Uri>();
            parsed->ctor_relative(base, u);
        }
        catch (const srt::ScriptException& second)
        {
            if (!srt::ClassIsSubclassOf(second.Get()->klass, srt::ClassOf<srt::FormatException>()))
                throw;
            // When both attempts fail on format, the script gets the first error, which concerns
            // the text as an absolute address.
            srt::RaiseException(first.Get());
        }
    }
    return parsed->get_AbsoluteUri();
}

// The numbers are the ones set_method assigns. Any other number means the method was set as text,
// which is then read back from the request.
srt::String* KavelWebRequest::get_method()
{
    switch (InternalGetMethod())
    {
    case 0:
        return srt::StringNew("GET");
    case 1:
        return srt::StringNew("POST");
    case 2:
        return srt::StringNew("PUT");
    case 3:
        return srt::StringNew("HEAD");
    default:
        return InternalGetCustomMethod();
    }
}

// Upper-cases the method and sends the four known verbs as numbers and the rest as text: "get" is
// sent as 0, while "delete" is sent as the custom method DELETE.
void KavelWebRequest::set_method(srt::String* value)
{
    if (IsNullOrEmpty(value))
        srt::RaiseArgument("Cannot set a null or empty method for a web request.");
    // Built once: a first use from two threads at once must not race.
    static const std::vector<std::pair<std::u16string, int32_t>> verbs = {
        {u"GET", 0}, {u"POST", 1}, {u"PUT", 2}, {u"HEAD", 3}};
    // Invariant casing gives the same verb whatever culture the runtime uses.
    srt::String* upper = srt::Str(value)->ToUpperInvariant();
    const std::u16string text(upper->chars(), static_cast<size_t>(upper->length));
    for (const auto& [verb, number] : verbs)
        if (verb == text)
        {
            InternalSetMethod(static_cast<KavelWebRequestMethod>(number));
            return;
        }
    // Receives the upper-cased text, so get_method later returns that form and not the caller's
    // spelling.
    InternalSetCustomMethod(upper);
}

// Checks name and value in turn and raises an argument error at the first failure, so the binding
// is not reached with a pair that was turned down.
void KavelWebRequest::SetRequestHeader(srt::String* name, srt::String* value)
{
    // Repeated in IsAllowedHeaderName, but tested here so that an empty name gets a message of its
    // own.
    if (IsNullOrEmpty(name))
        srt::RaiseArgument("Cannot set a request header with a null or empty name.");
    if (IsNullOrEmpty(value))
        srt::RaiseArgument("Cannot set a request header with a null or empty value.");
    if (!IsAllowedHeaderName(name))
        srt::RaiseArgument(("Cannot set request header " + srt::StringToUTF8(name) +
                            ": the name is not allowed or contains invalid characters.")
                               .c_str());
    if (!IsAllowedHeaderValue(value))
        srt::RaiseArgument("Cannot set a request header: the value contains invalid characters.");
    InternalSetRequestHeader(name, value);
}

// Collects the keys and then asks for each value. Returns null, not an empty dictionary, when the
// engine gives no keys, so callers have to test the result.
HeaderDictionary* KavelWebRequest::GetResponseHeaders()
{
    srt::Array<srt::String*>* keys = InternalGetResponseHeaderKeys();
    if (keys == nullptr)
        return nullptr;
    HeaderDictionary* headers = NewCaseInsensitiveHeaders();
    // Add raises for a key that is already there, unlike the set_Item used for WWW headers, so the
    // keys must differ by more than their case.
    for (intptr_t i = 0; i < keys->Length(); ++i)
        headers->Add((*keys)[i], GetResponseHeader((*keys)[i]));
    return headers;
}

// Looks for a character below the given limit or for DEL, 127. Characters above 127 are not
// reported, and an empty text has none to report.
bool KavelWebRequest::ContainsDisallowedCharacters(srt::String* text, int32_t lowest)
{
    srt::Checked(text);
    for (int32_t i = 0; i < text->length; ++i)
        if (text->chars()[i] < lowest || text->chars()[i] == 127)
            return true;
    return false;
}

// Applies three tests to the lower-cased name: its characters, its prefix and the list of refused
// names. Content-Length becomes content-length and is found in the list, while X-Test passes all
// three.
bool KavelWebRequest::IsAllowedHeaderName(srt::String* name)
{
    // The list of refused names is filled by the static initializer, which may not have run when
    // this is the first use of the class.
    kvapi::RunClassConstructor<KavelWebRequest>();
    if (IsNullOrEmpty(name))
        return false;
    srt::String* lower = srt::Str(name)->ToLowerInvariant();
    // A limit of 33 rules out the space, 32, along with the control characters.
    if (ContainsDisallowedCharacters(lower, 33))
        return false;
    // These two families are refused by prefix, so their members need no entry in the list.
    if (srt::Str(lower)->StartsWith(srt::StringNew("proxy-")) || srt::Str(lower)->StartsWith(srt::StringNew("sec-")))
        return false;
    // An exact comparison is enough, because the name was lower-cased above and the list is in
    // lower case.
    for (intptr_t i = 0; i < refusedHeaderNames->Length(); ++i)
        if (srt::StringOps::Equals(lower, (*refusedHeaderNames)[i], srt::StringComparison::Ordinal))
            return false;
    return true;
}

// The limit is 32 here, so a value may contain spaces, but not tabs or line ends, which would
// break up the header.
bool KavelWebRequest::IsAllowedHeaderValue(srt::String* value)
{
    return !IsNullOrEmpty(value) && !ContainsDisallowedCharacters(value, 32);
}

// The code is the index into the table, so the order of the entries matters: 5 gives "Malformed
// URL". Codes outside 0..27, and code 1 with its null entry, give "Unknown error".
srt::String* KavelWebRequest::DescribeError(int32_t code)
{
    static const char* const descriptions[] = {
        "No Error",                                      // 0
        nullptr,                                         // 1: the default
        "Unknown Error",                                 // 2
        "Backend Initialization Error",                  // 3
        "Unsupported Protocol",                          // 4
        "Malformed URL",                                 // 5
        "Cannot resolve proxy",                          // 6
        "Cannot resolve destination host",               // 7
        "Cannot connect to destination host",            // 8
        "Access denied",                                 // 9
        "Generic/unknown HTTP error",                    // 10
        "Unable to write data",                          // 11
        "Unable to read data",                           // 12
        "Out of memory",                                 // 13
        "Request timeout",                               // 14
        "Error during HTTP POST transmission",           // 15
        "Unable to complete SSL connection",             // 16
        "Request aborted",                               // 17
        "Redirect limit exceeded",                       // 18
        "Received no data in response",                  // 19
        "Destination host does not support SSL",         // 20
        "Failed to transmit data",                       // 21
        "Failed to receive data",                        // 22
        "Destination host has an erroneous SSL certificate", // 23
        "Unable to load SSL Cipher for verification",    // 24
        "SSL CA certificate error",                      // 25
        "Unrecognized content-encoding",                 // 26
        "Login failed",                                  // 27
    };
    // The range is tested before the table is read, so a negative or too large code never reaches
    // the array.
    if (code >= 0 && code < static_cast<int32_t>(std::size(descriptions)) && descriptions[code] != nullptr)
        return srt::StringNew(descriptions[code]);
    return srt::StringNew("Unknown error");
}

// ---- Factories --------------------------------------------------------------------------------

KavelWebRequest* KavelWebRequest::CreateGet(srt::String* url)
{
    // The handler is complete, with its native side created, before the request receives it.
    auto* buffer = New<DownloadHandlerBuffer>();
    buffer->ctor();
    auto* request = New<KavelWebRequest>();
    request->ctor_handlers(url, srt::StringNew("GET"), buffer, nullptr);
    return request;
}

// DELETE is not one of the numbered verbs, so it is set as a custom method. No handler is
// attached; a caller that wants the body of the response has to set a download handler.
KavelWebRequest* KavelWebRequest::CreateDelete(srt::String* url)
{
    auto* request = New<KavelWebRequest>();
    request->ctor_method(url, srt::StringNew("DELETE"));
    return request;
}

// The answer to a HEAD request has no body, so there is no download handler.
KavelWebRequest* KavelWebRequest::CreateHead(srt::String* url)
{
    auto* request = New<KavelWebRequest>();
    request->ctor_method(url, srt::StringNew("HEAD"));
    return request;
}

// The short form asks for a texture that is not readable.
KavelWebRequest* KavelWebRequest::CreateTextureGet(srt::String* url)
{
    return CreateTextureGet(url, false);
}

KavelWebRequest* KavelWebRequest::CreateTextureGet(srt::String* url, bool readable)
{
    auto* texture = New<DownloadHandlerTexture>();
    texture->ctor(readable);
    auto* request = New<KavelWebRequest>();
    request->ctor_handlers(url, srt::StringNew("GET"), texture, nullptr);
    return request;
}

// The address goes to both objects: the handler gets it as the caller wrote it, and the request
// gets it through set_url.
KavelWebRequest* KavelWebRequest::CreateAudioClipGet(srt::String* url, AudioType audioType)
{
    auto* clip = New<DownloadHandlerAudioClip>();
    clip->ctor(url, audioType);
    auto* request = New<KavelWebRequest>();
    request->ctor_handlers(url, srt::StringNew("GET"), clip, nullptr);
    return request;
}

// Uses a crc of 0 and the constructor that takes no version or hash.
KavelWebRequest* KavelWebRequest::CreateAssetBundleGet(srt::String* url)
{
    return CreateAssetBundleGet(url, 0u);
}

KavelWebRequest* KavelWebRequest::CreateAssetBundleGet(srt::String* url, uint32_t crc)
{
    auto* bundle = New<DownloadHandlerAssetBundle>();
    bundle->ctor(url, crc);
    auto* request = New<KavelWebRequest>();
    request->ctor_handlers(url, srt::StringNew("GET"), bundle, nullptr);
    return request;
}

// This overload and the next both take three arguments and are told apart by the second one, a
// number here and a hash there.
KavelWebRequest* KavelWebRequest::CreateAssetBundleGet(srt::String* url, uint32_t version, uint32_t crc)
{
    auto* bundle = New<DownloadHandlerAssetBundle>();
    bundle->ctor_version(url, version, crc);
    auto* request = New<KavelWebRequest>();
    request->ctor_handlers(url, srt::StringNew("GET"), bundle, nullptr);
    return request;
}

KavelWebRequest* KavelWebRequest::CreateAssetBundleGet(srt::String* url, Hash128 hash, uint32_t crc)
{
    auto* bundle = New<DownloadHandlerAssetBundle>();
    bundle->ctor_hash(url, hash, crc);
    auto* request = New<KavelWebRequest>();
    request->ctor_handlers(url, srt::StringNew("GET"), bundle, nullptr);
    return request;
}

// Sends the bytes as they are and buffers the response. No content type is set here, so a caller
// that needs one sets it on the upload handler.
KavelWebRequest* KavelWebRequest::CreatePut(srt::String* url, srt::Array<uint8_t>* bodyData)
{
    auto* buffer = New<DownloadHandlerBuffer>();
    buffer->ctor();
    auto* raw = New<UploadHandlerRaw>();
    raw->ctor(bodyData);
    auto* request = New<KavelWebRequest>();
    request->ctor_handlers(url, srt::StringNew("PUT"), buffer, raw);
    return request;
}

// Sends the text as UTF-8 through the byte overload.
KavelWebRequest* KavelWebRequest::CreatePut(srt::String* url, srt::String* bodyData)
{
    return CreatePut(url, Utf8()->GetBytes(bodyData));
}

// Escapes the whole text as one value, separators included: "a=1&b" is sent as a%3d1%26b. To send
// separate fields, callers use the overload that takes a dictionary.
KavelWebRequest* KavelWebRequest::CreatePost(srt::String* url, srt::String* postData)
{
    auto* request = New<KavelWebRequest>();
    request->ctor_method(url, srt::StringNew("POST"));
    auto* raw = New<UploadHandlerRaw>();
    raw->ctor(Utf8()->GetBytes(WebTextEncoder::UrlEncode(postData, Utf8())));
    request->set_uploadHandler(raw);
    // Sets the type through the handler read back from the request, so the handler has to be
    // attached first. The dictionary overload sets it on the handler before attaching it.
    request->get_uploadHandler()->set_contentType(srt::StringNew(kFormContentType));
    auto* buffer = New<DownloadHandlerBuffer>();
    buffer->ctor();
    request->set_downloadHandler(buffer);
    return request;
}

// Takes both the body and the headers from the form, so the content type comes from WebForm and
// not from a constant here.
KavelWebRequest* KavelWebRequest::CreatePost(srt::String* url, WebForm* formData)
{
    auto* request = New<KavelWebRequest>();
    request->ctor_method(url, srt::StringNew("POST"));
    srt::Checked(formData);
    auto* raw = New<UploadHandlerRaw>();
    raw->ctor(formData->get_body());
    request->set_uploadHandler(raw);
    auto* buffer = New<DownloadHandlerBuffer>();
    buffer->ctor();
    request->set_downloadHandler(buffer);
    // Goes through the checked setter, so a header that scripts may not set raises here as well.
    for (const srt::KeyValuePair<srt::String*, srt::String*>& header : *formData->get_requestHeaders())
        request->SetRequestHeader(header.key, header.value);
    return request;
}

// Each key and value is escaped on its own, so the '=' and '&' between them keep their meaning as
// separators.
KavelWebRequest* KavelWebRequest::CreatePost(srt::String* url, HeaderDictionary* formFields)
{
    auto* request = New<KavelWebRequest>();
    request->ctor_method(url, srt::StringNew("POST"));
    auto* raw = New<UploadHandlerRaw>();
    raw->ctor(EncodeFormFields(formFields));
    raw->set_contentType(srt::StringNew(kFormContentType));
    request->set_uploadHandler(raw);
    auto* buffer = New<DownloadHandlerBuffer>();
    buffer->ctor();
    request->set_downloadHandler(buffer);
    return request;
}

// Draws a new boundary for each request.
KavelWebRequest* KavelWebRequest::CreatePost(srt::String* url, FormPartList* multipartFormSections)
{
    return CreatePost(url, multipartFormSections, MakeBoundary());
}

// Takes the boundary from the caller, which makes the body repeatable. The same bytes go into the
// body and into the content type, since the receiver uses the header to find where the parts
// begin.
KavelWebRequest* KavelWebRequest::CreatePost(srt::String* url, FormPartList* multipartFormSections,
                                             srt::Array<uint8_t>* boundary)
{
    auto* request = New<KavelWebRequest>();
    request->ctor_method(url, srt::StringNew("POST"));
    auto* raw = New<UploadHandlerRaw>();
    raw->ctor(EncodeMultipartBody(multipartFormSections, boundary));
    // The header carries the boundary alone; the dashes around it belong to the body.
    raw->set_contentType(srt::StringOps::Concat(srt::StringNew(kMultipartContentTypePrefix), Utf8()->GetString(boundary)));
    request->set_uploadHandler(raw);
    auto* buffer = New<DownloadHandlerBuffer>();
    buffer->ctor();
    request->set_downloadHandler(buffer);
    return request;
}

// ---- Body builders ----------------------------------------------------------------------------

srt::Array<uint8_t>* KavelWebRequest::MakeBoundary()
{
    return MakeFormBoundary();
}

// Percent-escapes names and values and joins them. A field a with "1 2" and a field b with "&"
// give a=1%202&b=%26, so a space is %20 here and not the '+' that WebTextEncoder writes.
srt::Array<uint8_t>* KavelWebRequest::EncodeFormFields(HeaderDictionary* fields)
{
    srt::Checked(fields);
    std::u16string s;
    for (const srt::KeyValuePair<srt::String*, srt::String*>& field : *fields)
    {
        // The text is empty before the first field alone, because every field adds at least its
        // '='.
        if (!s.empty())
            s += u'&';
        srt::String* key = srt::Uri::EscapeDataString(field.key);
        srt::String* value = srt::Uri::EscapeDataString(field.value);
        s.append(key->chars(), static_cast<size_t>(key->length));
        s += u'=';
        s.append(value->chars(), static_cast<size_t>(value->length));
    }
    // The escaped text is ASCII, so UTF-8 gives one byte for each character.
    return Utf8()->GetBytes(FromUtf16(s));
}

// Writes each part as a delimiter line, its headers, a blank line and its bytes, and closes with a
// final delimiter. With boundary B, a part n holding "hi" gives the line --B, then
// Content-Disposition: form-data; name="n", a blank line, hi and the line --B--.
srt::Array<uint8_t>* KavelWebRequest::EncodeMultipartBody(FormPartList* parts, srt::Array<uint8_t>* boundary)
{
    srt::Checked(parts);
    // Adds up the content plus a rough 64 bytes for each part's delimiter and headers. This sets
    // the reserved size alone; the vector grows if the headers are longer. A part with null bytes
    // raises in this pass, before any output exists.
    size_t capacity = 0;
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        srt::Array<uint8_t>* bytes = IFormPart::get_PartBytes(PartObject(parts->get_Item(i)));
        capacity += static_cast<size_t>(srt::Checked(bytes)->Length()) + 64;
    }
    std::vector<uint8_t> out;
    out.reserve(capacity);
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        srt::Object* part = PartObject(parts->get_Item(i));
        srt::String* name = IFormPart::get_PartName(part);
        srt::String* fileName = IFormPart::get_PartFileName(part);
        srt::String* contentType = IFormPart::get_PartContentType(part);
        // Always the form-data disposition: form parsers skip other types.
        std::u16string header = u"Content-Disposition: form-data";
        // A part without a name or file name leaves that parameter out instead of writing an empty
        // one.
        if (!IsNullOrEmpty(name))
            header += u"; name=\"" + FormParameter(name) + u"\"";
        if (!IsNullOrEmpty(fileName))
            header += u"; filename=\"" + FormParameter(fileName) + u"\"";
        header += u"\r\n";
        if (!IsNullOrEmpty(contentType))
            header += u"Content-Type: " + std::u16string(contentType->chars(), static_cast<size_t>(contentType->length)) +
                      u"\r\n";
        // The line break ahead of the dashes belongs to the delimiter, so it does not become part
        // of the content before it. That is why the content itself is written with nothing after
        // it.
        AppendText(out, "\r\n--");
        AppendBytes(out, boundary);
        AppendText(out, "\r\n");
        // Written as UTF-8, so names beyond ASCII go out as raw bytes; just the quotes and line
        // ends in them were replaced.
        AppendBytes(out, Utf8()->GetBytes(FromUtf16(header)));
        // The header text already ends its last line, so this second line break makes the blank
        // line that separates headers from content.
        AppendText(out, "\r\n");
        AppendBytes(out, srt::Checked(IFormPart::get_PartBytes(part)));
    }
    // The two dashes after the boundary mark the end. An empty list of parts gives a body of this
    // closing delimiter alone.
    AppendText(out, "\r\n--");
    AppendBytes(out, boundary);
    AppendText(out, "--\r\n");
    return ToArray(out);
}

// ---- Request bindings -------------------------------------------------------------------------

#define KV_REQUEST_BINDING(Signature, Member) \
    KV_BINDING(Signature, "KavelEngine.Networking.KavelWebRequest::" Member)

// The macro puts the common class prefix in front of the member by joining string literals. The
// C++ signature lists the object first and then the parameters named in the string.
void KavelWebRequest::InternalCreate()
{
    KV_REQUEST_BINDING(void(ScriptingObject*), "InternalCreate()")(ToBinding(this));
}

void KavelWebRequest::InternalDestroy()
{
    KV_REQUEST_BINDING(void(ScriptingObject*), "InternalDestroy()")(ToBinding(this));
}

// The engine's object comes back as a plain scripting object and is converted to the script type
// here.
AsyncOperation* KavelWebRequest::InternalBegin()
{
    return FromBinding<AsyncOperation>(
        KV_REQUEST_BINDING(ScriptingObject * (ScriptingObject*), "InternalBegin()")(ToBinding(this)));
}

void KavelWebRequest::InternalAbort()
{
    KV_REQUEST_BINDING(void(ScriptingObject*), "InternalAbort()")(ToBinding(this));
}

// The slash in the signature marks a type nested in a class. The value itself travels as a 32-bit
// integer.
void KavelWebRequest::InternalSetMethod(KavelWebRequestMethod method)
{
    KV_REQUEST_BINDING(void(ScriptingObject*, int32_t),
                       "InternalSetMethod(KavelEngine.Networking.KavelWebRequest/KavelWebRequestMethod)")
    (ToBinding(this), static_cast<int32_t>(method));
}

void KavelWebRequest::InternalSetCustomMethod(srt::String* method)
{
    KV_REQUEST_BINDING(void(ScriptingObject*, ScriptingObject*), "InternalSetCustomMethod(System.String)")
    (ToBinding(this), ToBinding(method));
}

// Returns a bare number and not the enum, so get_method can tell a custom method from the four
// known ones.
int32_t KavelWebRequest::InternalGetMethod()
{
    return KV_REQUEST_BINDING(int32_t(ScriptingObject*), "InternalGetMethod()")(ToBinding(this));
}

// Used by get_method when the number is none of 0 to 3.
srt::String* KavelWebRequest::InternalGetCustomMethod()
{
    return FromBinding<srt::String>(
        KV_REQUEST_BINDING(ScriptingObject * (ScriptingObject*), "InternalGetCustomMethod()")(ToBinding(this)));
}

// Gives the numeric code, the form DescribeError takes; get_error below asks the engine for text
// instead.
int32_t KavelWebRequest::InternalGetError()
{
    return KV_REQUEST_BINDING(int32_t(ScriptingObject*), "InternalGetError()")(ToBinding(this));
}

srt::String* KavelWebRequest::get_error()
{
    return FromBinding<srt::String>(
        KV_REQUEST_BINDING(ScriptingObject * (ScriptingObject*), "get_error()")(ToBinding(this)));
}

bool KavelWebRequest::get_useHttpContinue()
{
    return KV_REQUEST_BINDING(bool(ScriptingObject*), "get_useHttpContinue()")(ToBinding(this));
}

void KavelWebRequest::set_useHttpContinue(bool value)
{
    KV_REQUEST_BINDING(void(ScriptingObject*, bool), "set_useHttpContinue(System.Boolean)")(ToBinding(this), value);
}

srt::String* KavelWebRequest::InternalGetUrl()
{
    return FromBinding<srt::String>(
        KV_REQUEST_BINDING(ScriptingObject * (ScriptingObject*), "InternalGetUrl()")(ToBinding(this)));
}

// Passes the text on unchanged; any normalising has to happen before this call.
void KavelWebRequest::InternalSetUrl(srt::String* url)
{
    KV_REQUEST_BINDING(void(ScriptingObject*, ScriptingObject*), "InternalSetUrl(System.String)")
    (ToBinding(this), ToBinding(url));
}

int64_t KavelWebRequest::get_responseCode()
{
    return KV_REQUEST_BINDING(int64_t(ScriptingObject*), "get_responseCode()")(ToBinding(this));
}

float KavelWebRequest::get_uploadProgress()
{
    return KV_REQUEST_BINDING(float(ScriptingObject*), "get_uploadProgress()")(ToBinding(this));
}

bool KavelWebRequest::get_isModifiable()
{
    return KV_REQUEST_BINDING(bool(ScriptingObject*), "get_isModifiable()")(ToBinding(this));
}

bool KavelWebRequest::get_isDone()
{
    return KV_REQUEST_BINDING(bool(ScriptingObject*), "get_isDone()")(ToBinding(this));
}

bool KavelWebRequest::get_isError()
{
    return KV_REQUEST_BINDING(bool(ScriptingObject*), "get_isError()")(ToBinding(this));
}

float KavelWebRequest::get_downloadProgress()
{
    return KV_REQUEST_BINDING(float(ScriptingObject*), "get_downloadProgress()")(ToBinding(this));
}

uint64_t KavelWebRequest::get_uploadedBytes()
{
    return KV_REQUEST_BINDING(uint64_t(ScriptingObject*), "get_uploadedBytes()")(ToBinding(this));
}

uint64_t KavelWebRequest::get_downloadedBytes()
{
    return KV_REQUEST_BINDING(uint64_t(ScriptingObject*), "get_downloadedBytes()")(ToBinding(this));
}

int32_t KavelWebRequest::get_redirectLimit()
{
    return KV_REQUEST_BINDING(int32_t(ScriptingObject*), "get_redirectLimit()")(ToBinding(this));
}

void KavelWebRequest::set_redirectLimit(int32_t value)
{
    KV_REQUEST_BINDING(void(ScriptingObject*, int32_t), "set_redirectLimit(System.Int32)")(ToBinding(this), value);
}

bool KavelWebRequest::get_chunkedTransfer()
{
    return KV_REQUEST_BINDING(bool(ScriptingObject*), "get_chunkedTransfer()")(ToBinding(this));
}

void KavelWebRequest::set_chunkedTransfer(bool value)
{
    KV_REQUEST_BINDING(void(ScriptingObject*, bool), "set_chunkedTransfer(System.Boolean)")(ToBinding(this), value);
}

// Reads a header set on the request, while GetResponseHeader reads one that came back from the
// server.
srt::String* KavelWebRequest::GetRequestHeader(srt::String* name)
{
    return FromBinding<srt::String>(KV_REQUEST_BINDING(ScriptingObject * (ScriptingObject*, ScriptingObject*),
                                                       "GetRequestHeader(System.String)")(ToBinding(this),
                                                                                          ToBinding(name)));
}

// Makes no checks of its own. SetRequestHeader is the way in for scripts and tests the name and
// value first, and this one is registered as private.
void KavelWebRequest::InternalSetRequestHeader(srt::String* name, srt::String* value)
{
    KV_REQUEST_BINDING(void(ScriptingObject*, ScriptingObject*, ScriptingObject*),
                       "InternalSetRequestHeader(System.String,System.String)")
    (ToBinding(this), ToBinding(name), ToBinding(value));
}

srt::String* KavelWebRequest::GetResponseHeader(srt::String* name)
{
    return FromBinding<srt::String>(KV_REQUEST_BINDING(ScriptingObject * (ScriptingObject*, ScriptingObject*),
                                                       "GetResponseHeader(System.String)")(ToBinding(this),
                                                                                           ToBinding(name)));
}

// A null result is handed on by GetResponseHeaders as a null dictionary.
srt::Array<srt::String*>* KavelWebRequest::InternalGetResponseHeaderKeys()
{
    return FromBinding<srt::Array<srt::String*>>(
        KV_REQUEST_BINDING(ScriptingObject * (ScriptingObject*), "InternalGetResponseHeaderKeys()")(ToBinding(this)));
}

// The result may be null, as after CreateGet, which attaches no upload handler; Dispose tests for
// that.
UploadHandler* KavelWebRequest::get_uploadHandler()
{
    return FromBinding<UploadHandler>(
        KV_REQUEST_BINDING(ScriptingObject * (ScriptingObject*), "get_uploadHandler()")(ToBinding(this)));
}

// The native request keeps the link, and no script field holds the handler here. Null is passed by
// the factories that send no body.
void KavelWebRequest::set_uploadHandler(UploadHandler* value)
{
    KV_REQUEST_BINDING(void(ScriptingObject*, ScriptingObject*),
                       "set_uploadHandler(KavelEngine.Networking.UploadHandler)")
    (ToBinding(this), ToBinding(value));
}

DownloadHandler* KavelWebRequest::get_downloadHandler()
{
    return FromBinding<DownloadHandler>(
        KV_REQUEST_BINDING(ScriptingObject * (ScriptingObject*), "get_downloadHandler()")(ToBinding(this)));
}

void KavelWebRequest::set_downloadHandler(DownloadHandler* value)
{
    KV_REQUEST_BINDING(void(ScriptingObject*, ScriptingObject*),
                       "set_downloadHandler(KavelEngine.Networking.DownloadHandler)")
    (ToBinding(this), ToBinding(value));
}
#undef KV_REQUEST_BINDING

// ---- Registration -----------------------------------------------------------------------------

void DownloadHandler::RegisterClass(srt::ClassBuilder<DownloadHandler>& c)
{
    c.field<&DownloadHandler::m_NativeHandle>("m_NativeHandle", srt::Private);
    c.implements<srt::IDisposable>();
    c.constructor<&DownloadHandler::ctor>();
    c.method<&DownloadHandler::Dispose>("Dispose");
    // Registered apart from the ordinary methods, so that the runtime calls it on collection
    // unless Dispose has suppressed it.
    c.finalizer<&DownloadHandler::Finalize>();
    c.method<&DownloadHandler::InternalCreateBuffer>("InternalCreateBuffer", srt::Private);
    c.method<&DownloadHandler::InternalCreateTexture>("InternalCreateTexture", srt::Private);
    c.method<&DownloadHandler::InternalCreateAssetBundle>("InternalCreateAssetBundle", srt::Private);
    c.method<&DownloadHandler::INTERNAL_CALL_InternalCreateAssetBundle>("INTERNAL_CALL_InternalCreateAssetBundle",
                                                                         srt::Private);
    c.method<&DownloadHandler::InternalCreateAudioClip>("InternalCreateAudioClip", srt::Private);
    c.method<&DownloadHandler::InternalDestroy>("InternalDestroy", srt::Private);
}

void DownloadHandlerBuffer::RegisterClass(srt::ClassBuilder<DownloadHandlerBuffer>& c)
{
    // The derived handlers register their constructors and inherit the handle, Dispose and the
    // finalizer from the base.
    c.extends<DownloadHandler>();
    c.constructor<&DownloadHandlerBuffer::ctor>();
}

void DownloadHandlerTexture::RegisterClass(srt::ClassBuilder<DownloadHandlerTexture>& c)
{
    c.extends<DownloadHandler>();
    c.constructor<&DownloadHandlerTexture::ctor>();
}

void DownloadHandlerAssetBundle::RegisterClass(srt::ClassBuilder<DownloadHandlerAssetBundle>& c)
{
    c.extends<DownloadHandler>();
    // Three constructors of one script class; scripts choose among them by their arguments, while
    // the C++ functions need different names.
    c.constructor<&DownloadHandlerAssetBundle::ctor>();
    c.constructor<&DownloadHandlerAssetBundle::ctor_version>();
    c.constructor<&DownloadHandlerAssetBundle::ctor_hash>();
}

void DownloadHandlerAudioClip::RegisterClass(srt::ClassBuilder<DownloadHandlerAudioClip>& c)
{
    c.extends<DownloadHandler>();
    c.constructor<&DownloadHandlerAudioClip::ctor>();
}

void UploadHandler::RegisterClass(srt::ClassBuilder<UploadHandler>& c)
{
    c.field<&UploadHandler::m_NativeHandle>("m_NativeHandle", srt::Private);
    c.implements<srt::IDisposable>();
    c.constructor<&UploadHandler::ctor>();
    c.method<&UploadHandler::set_contentType>("set_contentType");
    c.virtual_method<&UploadHandler::SetContentType_impl>("SetContentType");
    c.method<&UploadHandler::Dispose>("Dispose");
    c.finalizer<&UploadHandler::Finalize>();
    c.method<&UploadHandler::InternalCreateRaw>("InternalCreateRaw", srt::Private);
    c.method<&UploadHandler::InternalDestroy>("InternalDestroy", srt::Private);
}

void UploadHandlerRaw::RegisterClass(srt::ClassBuilder<UploadHandlerRaw>& c)
{
    c.extends<UploadHandler>();
    c.constructor<&UploadHandlerRaw::ctor>();
    // Registered under the same name as the virtual method of the base, so a content type set
    // through an UploadHandler reference reaches the raw handler's version.
    c.virtual_method<&UploadHandlerRaw::SetContentType_impl>("SetContentType");
    c.method<&UploadHandlerRaw::InternalSetContentType>("InternalSetContentType", srt::Private);
}

// An interface with no bodies: script classes supply the four getters, and EncodeMultipartBody
// calls them for each part.
void IFormPart::RegisterClass(srt::ClassBuilder<IFormPart>& c)
{
    c.abstract_method<srt::String*()>("get_PartName");
    c.abstract_method<srt::Array<uint8_t>*()>("get_PartBytes");
    c.abstract_method<srt::String*()>("get_PartFileName");
    c.abstract_method<srt::String*()>("get_PartContentType");
}

void KavelWebRequest::RegisterClass(srt::ClassBuilder<KavelWebRequest>& c)
{
    using R = KavelWebRequest;
    c.field<&R::m_NativeHandle>("m_NativeHandle", srt::Private);
    c.field<&R::disposesDownloadHandler>("disposesDownloadHandler", srt::Private);
    c.field<&R::disposesUploadHandler>("disposesUploadHandler", srt::Private);
    c.static_field<&R::refusedHeaderNames>("refusedHeaderNames", srt::Private);
    c.implements<srt::IDisposable>();
    c.constructor<&R::ctor>();
    c.constructor<&R::ctor_url>();
    c.constructor<&R::ctor_method>();
    c.constructor<&R::ctor_handlers>();
    c.method<&R::InternalSetDefaults>("InternalSetDefaults", srt::Private);
    c.method<&R::get_disposesDownloadHandler>("get_disposesDownloadHandler");
    c.method<&R::set_disposesDownloadHandler>("set_disposesDownloadHandler");
    c.method<&R::get_disposesUploadHandler>("get_disposesUploadHandler");
    c.method<&R::set_disposesUploadHandler>("set_disposesUploadHandler");
    c.method<&R::Dispose>("Dispose");
    c.finalizer<&R::Finalize>();
    c.method<&R::get_url>("get_url");
    c.method<&R::set_url>("set_url");
    c.method<&R::NormaliseUrl>("NormaliseUrl", srt::Private);
    c.method<&R::get_method>("get_method");
    c.method<&R::set_method>("set_method");
    c.method<&R::Begin>("Begin");
    c.method<&R::Abort>("Abort");
    c.method<&R::SetRequestHeader>("SetRequestHeader");
    c.method<&R::GetResponseHeaders>("GetResponseHeaders");
    c.method<&R::ContainsDisallowedCharacters>("ContainsDisallowedCharacters", srt::Private);
    c.method<&R::IsAllowedHeaderName>("IsAllowedHeaderName", srt::Private);
    c.method<&R::IsAllowedHeaderValue>("IsAllowedHeaderValue", srt::Private);
    c.method<&R::DescribeError>("DescribeError", srt::Private);
    c.method<&R::CreateGet>("CreateGet");
    c.method<&R::CreateDelete>("CreateDelete");
    c.method<&R::CreateHead>("CreateHead");
    // As for WebTextEncoder, every overloaded factory needs a cast that names its full parameter
    // list; a new overload needs a line of its own here.
    c.method<static_cast<R* (*)(srt::String*)>(&R::CreateTextureGet)>("CreateTextureGet");
    c.method<static_cast<R* (*)(srt::String*, bool)>(&R::CreateTextureGet)>("CreateTextureGet");
    c.method<&R::CreateAudioClipGet>("CreateAudioClipGet");
    c.method<static_cast<R* (*)(srt::String*)>(&R::CreateAssetBundleGet)>("CreateAssetBundleGet");
    c.method<static_cast<R* (*)(srt::String*, uint32_t)>(&R::CreateAssetBundleGet)>("CreateAssetBundleGet");
    c.method<static_cast<R* (*)(srt::String*, uint32_t, uint32_t)>(&R::CreateAssetBundleGet)>("CreateAssetBundleGet");
    c.method<static_cast<R* (*)(srt::String*, Hash128, uint32_t)>(&R::CreateAssetBundleGet)>("CreateAssetBundleGet");
    c.method<static_cast<R* (*)(srt::String*, srt::Array<uint8_t>*)>(&R::CreatePut)>("CreatePut");
    c.method<static_cast<R* (*)(srt::String*, srt::String*)>(&R::CreatePut)>("CreatePut");
    c.method<static_cast<R* (*)(srt::String*, srt::String*)>(&R::CreatePost)>("CreatePost");
    c.method<static_cast<R* (*)(srt::String*, WebForm*)>(&R::CreatePost)>("CreatePost");
    c.method<static_cast<R* (*)(srt::String*, HeaderDictionary*)>(&R::CreatePost)>("CreatePost");
    c.method<static_cast<R* (*)(srt::String*, FormPartList*)>(&R::CreatePost)>("CreatePost");
    c.method<static_cast<R* (*)(srt::String*, FormPartList*, srt::Array<uint8_t>*)>(&R::CreatePost)>("CreatePost");
    c.method<&R::MakeBoundary>("MakeBoundary");
    c.method<&R::EncodeFormFields>("EncodeFormFields");
    c.method<&R::EncodeMultipartBody>("EncodeMultipartBody");
    c.method<&R::InternalCreate>("InternalCreate", srt::Private);
    c.method<&R::InternalDestroy>("InternalDestroy", srt::Private);
    c.method<&R::InternalBegin>("InternalBegin", srt::Private);
    c.method<&R::InternalAbort>("InternalAbort", srt::Private);
    c.method<&R::InternalSetMethod>("InternalSetMethod", srt::Private);
    c.method<&R::InternalSetCustomMethod>("InternalSetCustomMethod", srt::Private);
    c.method<&R::InternalGetMethod>("InternalGetMethod", srt::Private);
    c.method<&R::InternalGetCustomMethod>("InternalGetCustomMethod", srt::Private);
    c.method<&R::InternalGetError>("InternalGetError", srt::Private);
    c.method<&R::get_error>("get_error");
    c.method<&R::get_useHttpContinue>("get_useHttpContinue");
    c.method<&R::set_useHttpContinue>("set_useHttpContinue");
    c.method<&R::InternalGetUrl>("InternalGetUrl", srt::Private);
    c.method<&R::InternalSetUrl>("InternalSetUrl", srt::Private);
    c.method<&R::get_responseCode>("get_responseCode");
    c.method<&R::get_uploadProgress>("get_uploadProgress");
    c.method<&R::get_isModifiable>("get_isModifiable");
    c.method<&R::get_isDone>("get_isDone");
    c.method<&R::get_isError>("get_isError");
    c.method<&R::get_downloadProgress>("get_downloadProgress");
    c.method<&R::get_uploadedBytes>("get_uploadedBytes");
    c.method<&R::get_downloadedBytes>("get_downloadedBytes");
    c.method<&R::get_redirectLimit>("get_redirectLimit");
    c.method<&R::set_redirectLimit>("set_redirectLimit");
    c.method<&R::get_chunkedTransfer>("get_chunkedTransfer");
    c.method<&R::set_chunkedTransfer>("set_chunkedTransfer");
    c.method<&R::GetRequestHeader>("GetRequestHeader");
    c.method<&R::InternalSetRequestHeader>("InternalSetRequestHeader", srt::Private);
    c.method<&R::GetResponseHeader>("GetResponseHeader");
    c.method<&R::InternalGetResponseHeaderKeys>("InternalGetResponseHeaderKeys", srt::Private);
    c.method<&R::get_uploadHandler>("get_uploadHandler");
    c.method<&R::set_uploadHandler>("set_uploadHandler");
    c.method<&R::get_downloadHandler>("get_downloadHandler");
    c.method<&R::set_downloadHandler>("set_downloadHandler");
}
} // namespace KavelEngine::Networking

namespace kvapi
{
// Adds the types and enums of web requests to the script image. AudioType goes into KavelEngine,
// while the handlers and the request go into KavelEngine.Networking.
void RegisterWebRequestTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    using namespace KavelEngine::Networking;
    image.add_enum<AudioType>("KavelEngine", "AudioType",
                              [](srt::EnumBuilder<AudioType>& e)
                              {
                                  e.value("UNKNOWN", AudioType::UNKNOWN)
                                      .value("IT", AudioType::IT)
                                      .value("MOD", AudioType::MOD)
                                      .value("MPEG", AudioType::MPEG)
                                      .value("OGGVORBIS", AudioType::OGGVORBIS)
                                      .value("S3M", AudioType::S3M)
                                      .value("WAV", AudioType::WAV)
                                      .value("XM", AudioType::XM);
                              });
    // Each base handler is added ahead of the classes that extend it.
    image.add<DownloadHandler>("KavelEngine.Networking", "DownloadHandler");
    image.add<DownloadHandlerBuffer>("KavelEngine.Networking", "DownloadHandlerBuffer");
    image.add<DownloadHandlerTexture>("KavelEngine.Networking", "DownloadHandlerTexture");
    image.add<DownloadHandlerAssetBundle>("KavelEngine.Networking", "DownloadHandlerAssetBundle");
    image.add<DownloadHandlerAudioClip>("KavelEngine.Networking", "DownloadHandlerAudioClip");
    image.add<UploadHandler>("KavelEngine.Networking", "UploadHandler");
    image.add<UploadHandlerRaw>("KavelEngine.Networking", "UploadHandlerRaw");
    image.add<IFormPart>("KavelEngine.Networking", "IFormPart");
    image.add<KavelWebRequest>("KavelEngine.Networking", "KavelWebRequest");
    image.add_enum<KavelWebRequest::KavelWebRequestMethod>(
        "KavelEngine.Networking", "KavelWebRequestMethod",
        [](srt::EnumBuilder<KavelWebRequest::KavelWebRequestMethod>& e)
        {
            using M = KavelWebRequest::KavelWebRequestMethod;
            e.value("Get", M::Get).value("Post", M::Post).value("Put", M::Put).value("Head", M::Head);
        });
    // The list type that holds multipart sections; its elements are interface references, which
    // PartObject turns into objects.
    image.add_generic<srt::List<IFormPart*>>();
}
} // namespace kvapi

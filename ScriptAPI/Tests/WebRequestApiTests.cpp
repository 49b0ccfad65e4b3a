// Web requests, their handlers and body builders as scripts use them, over
// stand-in bindings that keep a request's state the way the engine does.
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Uri.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Networking/WebRequest.h"
#include "ScriptAPI/Tests/MathTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"
#include "ScriptAPI/Tests/ScriptTextSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The bundle binding takes its hash as this global type. The declaration has to stand at global
// scope, because KavelEngine has a Hash128 too; an incomplete type is enough, as only a pointer to
// it is passed.
union Hash128;

using namespace KavelEngine;
using namespace KavelEngine::Networking;
using kvapi::FromBinding;
using math_test::RaisedBy;
using namespace script_text;

namespace
{

// The engine's side as the fakes keep it.
struct FakeRequest
{
    std::string url;
    // The numbers the tests meet are 1 for POST, 2 for PUT, 3 for HEAD and 4 for a custom verb,
    // whose text is then in customMethod.
    int32_t method = 0;
    std::string customMethod;
    // A list and not a map, so a header set twice would show up twice and the order of the calls
    // is kept.
    std::vector<std::pair<std::string, std::string>> headers;
    // While false, the fake hands out no response header names, even if response is filled.
    bool done = false;
    // Matches names by exact case, so a lookup that ignores case has to come from the script
    // classes and not from here.
    std::map<std::string, std::string> response;
    // The fake only stores and returns this pointer and the next one; it never frees the handlers.
    ScriptingObject* upload = nullptr;
    ScriptingObject* download = nullptr;
};
// Each record has its own heap allocation because a request's handle holds its raw address, which
// must stay valid when the vector grows.
std::vector<std::unique_ptr<FakeRequest>> g_Requests;
// Handler and disposal events in the order they happen, across all requests. Setting a url, verb
// or header leaves no entry here.
std::vector<std::string> g_WebSeen;

// Reads the record's address out of the script object's native handle. That works only between
// FakeCreate and FakeDestroy, since destroying sets the handle to 0.
FakeRequest& RequestOf(ScriptingObject* self)
{
    return *reinterpret_cast<FakeRequest*>(FromBinding<KavelWebRequest>(self)->m_NativeHandle.value);
}
// Gives the full name of the object's actual class, so a log entry shows which handler was
// attached or destroyed.
std::string HandlerName(ScriptingObject* handler)
{
    return handler == nullptr ? "null" : srt::ClassGetFullName(FromBinding(handler)->klass);
}

// Has to run before the other request fakes, which reach the record through the handle set here.
void FakeCreate(ScriptingObject* self)
{
    g_Requests.push_back(std::make_unique<FakeRequest>());
    FromBinding<KavelWebRequest>(self)->m_NativeHandle.value = reinterpret_cast<intptr_t>(g_Requests.back().get());
}
// Clears the handle but keeps the record in g_Requests, so a reference a test took earlier still
// points at live memory.
void FakeDestroy(ScriptingObject* self)
{
    g_WebSeen.push_back("request destroyed");
    FromBinding<KavelWebRequest>(self)->m_NativeHandle.value = 0;
}
void FakeSetUrl(ScriptingObject* self, ScriptingObject* url)
{
    RequestOf(self).url = U(FromBinding<srt::String>(url));
}
ScriptingObject* FakeGetUrl(ScriptingObject* self)
{
    return kvapi::ToBinding(S(RequestOf(self).url.c_str()));
}
void FakeSetMethod(ScriptingObject* self, int32_t method)
{
    RequestOf(self).method = method;
}
// Sets the number as well as the text. Without the 4, FakeGetMethod would still report the earlier
// standard verb.
void FakeSetCustomMethod(ScriptingObject* self, ScriptingObject* method)
{
    RequestOf(self).method = 4;
    RequestOf(self).customMethod = U(FromBinding<srt::String>(method));
}
int32_t FakeGetMethod(ScriptingObject* self)
{
    return RequestOf(self).method;
}
ScriptingObject* FakeGetCustomMethod(ScriptingObject* self)
{
    return kvapi::ToBinding(S(RequestOf(self).customMethod.c_str()));
}
void FakeSetHeader(ScriptingObject* self, ScriptingObject* name, ScriptingObject* value)
{
    RequestOf(self).headers.push_back({U(FromBinding<srt::String>(name)), U(FromBinding<srt::String>(value))});
}
// Returns null, not an empty array, both before the request is done and when there are no headers.
// The names come in the map's sorted order with their case unchanged.
ScriptingObject* FakeResponseKeys(ScriptingObject* self)
{
    FakeRequest& r = RequestOf(self);
    if (!r.done || r.response.empty())
        return nullptr;
    auto* keys = srt::Array<srt::String*>::New(static_cast<intptr_t>(r.response.size()));
    intptr_t i = 0;
    for (const auto& [key, value] : r.response)
        (*keys)[i++] = S(key.c_str());
    return kvapi::ToBinding(keys);
}
// Needs the name exactly as FakeResponseKeys gave it. An unknown name gives null, and the done
// flag plays no part here.
ScriptingObject* FakeResponseHeader(ScriptingObject* self, ScriptingObject* name)
{
    FakeRequest& r = RequestOf(self);
    const auto it = r.response.find(U(FromBinding<srt::String>(name)));
    return it == r.response.end() ? nullptr : kvapi::ToBinding(S(it->second.c_str()));
}
// Detaching is recorded too: a null handler appears as "upload null", which is how the tests see
// that a GET has no body.
void FakeSetUpload(ScriptingObject* self, ScriptingObject* handler)
{
    g_WebSeen.push_back("upload " + HandlerName(handler));
    RequestOf(self).upload = handler;
}
ScriptingObject* FakeGetUpload(ScriptingObject* self)
{
    return RequestOf(self).upload;
}
void FakeSetDownload(ScriptingObject* self, ScriptingObject* handler)
{
    g_WebSeen.push_back("download " + HandlerName(handler));
    RequestOf(self).download = handler;
}
ScriptingObject* FakeGetDownload(ScriptingObject* self)
{
    return RequestOf(self).download;
}

void FakeCreateBuffer(ScriptingObject*)
{
    g_WebSeen.push_back("buffer");
}
void FakeCreateTexture(ScriptingObject*, bool readable)
{
    g_WebSeen.push_back(std::string("texture ") + (readable ? "readable" : "not readable"));
}
// Writes the four hash words and the checksum in decimal. The cast relies on the global Hash128
// and the one in KavelEngine having the same layout.
void FakeCreateBundleHash(ScriptingObject*, ScriptingObject* url, const ::Hash128* engineHash, uint32_t crc)
{
    const auto* hash = reinterpret_cast<const KavelEngine::Hash128*>(engineHash);
    g_WebSeen.push_back("bundle " + U(FromBinding<srt::String>(url)) + " " + std::to_string(hash->m_Word0) + "," + std::to_string(hash->m_Word1) +
                        "," + std::to_string(hash->m_Word2) + "," + std::to_string(hash->m_Word3) + " crc " +
                        std::to_string(crc));
}
// Logs the class and not just the call, so a test can tell which handler went and whether it went
// before its request.
void FakeDownloadDestroy(ScriptingObject* self)
{
    g_WebSeen.push_back("destroyed " + HandlerName(self));
}
void FakeCreateRaw(ScriptingObject*, ScriptingObject* dataObject)
{
    auto* data = FromBinding<srt::Array<uint8_t>>(dataObject);
    // Only an empty array is refused; null goes through and is logged as <null>. The exception
    // leaves before the entry is made, so a refused body leaves no trace in g_WebSeen.
    if (data != nullptr && data->Length() == 0)
        srt::RaiseArgument("Cannot create a data handler without payload data");
    g_WebSeen.push_back("raw " + Raw(data));
}
void FakeUploadDestroy(ScriptingObject* self)
{
    g_WebSeen.push_back("destroyed " + HandlerName(self));
}
void FakeSetContentType(ScriptingObject*, ScriptingObject* type)
{
    g_WebSeen.push_back("content type " + U(FromBinding<srt::String>(type)));
}

// A form section with public fields.
struct TestFormPart : srt::Object
{
    // Makes the struct a class the script runtime knows, with RegisterClass below describing it.
    // In C++ it derives from Object alone; the form part interface is declared only to the
    // runtime.
    KV_CLASS(TestFormPart);
    srt::String* name;
    srt::Array<uint8_t>* bytes;
    srt::String* fileName;
    srt::String* contentType;
    // The getters hand out the fields unchanged, null included, so a test can build a part with
    // something left out.
    srt::String* get_PartName() { return name; }
    srt::Array<uint8_t>* get_PartBytes() { return bytes; }
    srt::String* get_PartFileName() { return fileName; }
    srt::String* get_PartContentType() { return contentType; }
};
// The getters are registered by name beside the implements entry, because the body builder
// receives a part as an IFormPart and not as this struct.
void TestFormPart::RegisterClass(srt::ClassBuilder<TestFormPart>& c)
{
    c.implements<IFormPart>();
    c.field<&TestFormPart::name>("name");
    c.field<&TestFormPart::bytes>("bytes");
    c.field<&TestFormPart::fileName>("fileName");
    c.field<&TestFormPart::contentType>("contentType");
    c.method<&TestFormPart::get_PartName>("get_PartName");
    c.method<&TestFormPart::get_PartBytes>("get_PartBytes");
    c.method<&TestFormPart::get_PartFileName>("get_PartFileName");
    c.method<&TestFormPart::get_PartContentType>("get_PartContentType");
}
// One function for each group of classes in the image. The count given to DeclareImage below has
// to match the length of this table.
const srt::ImageRegistration kWebTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<TestFormPart>("WebRequestTest", "TestFormPart"); },
};
// Declares the image while static variables are set up, and so before a test's SetUp starts the
// runtime. The comma drops the call's result and leaves true.
const bool g_WebTestImageAtStart = (srt::DeclareImage("ScriptAPIWebRequestTests.dll", kWebTestImage, 1), true);

class WebRequestApiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Puts the class name in front of a member. The temporary string lives until the end of
        // the full statement, so its c_str() stays valid during the registration call.
        auto name = [](const char* member) { return std::string("KavelEngine.Networking.KavelWebRequest::") + member; };
        srt::RegisterInternalCall(name("InternalCreate").c_str(), &FakeCreate);
        srt::RegisterInternalCall(name("InternalDestroy").c_str(), &FakeDestroy);
        srt::RegisterInternalCall(name("InternalSetUrl").c_str(), &FakeSetUrl);
        srt::RegisterInternalCall(name("InternalGetUrl").c_str(), &FakeGetUrl);
        srt::RegisterInternalCall(name("InternalSetMethod").c_str(), &FakeSetMethod);
        srt::RegisterInternalCall(name("InternalSetCustomMethod").c_str(), &FakeSetCustomMethod);
        srt::RegisterInternalCall(name("InternalGetMethod").c_str(), &FakeGetMethod);
        srt::RegisterInternalCall(name("InternalGetCustomMethod").c_str(), &FakeGetCustomMethod);
        srt::RegisterInternalCall(name("InternalSetRequestHeader").c_str(), &FakeSetHeader);
        srt::RegisterInternalCall(name("InternalGetResponseHeaderKeys").c_str(), &FakeResponseKeys);
        srt::RegisterInternalCall(name("GetResponseHeader").c_str(), &FakeResponseHeader);
        srt::RegisterInternalCall(name("set_uploadHandler").c_str(), &FakeSetUpload);
        srt::RegisterInternalCall(name("get_uploadHandler").c_str(), &FakeGetUpload);
        srt::RegisterInternalCall(name("set_downloadHandler").c_str(), &FakeSetDownload);
        srt::RegisterInternalCall(name("get_downloadHandler").c_str(), &FakeGetDownload);
        // The handler fakes belong to other classes than the request, so their names are written
        // out in full.
        srt::RegisterInternalCall("KavelEngine.Networking.DownloadHandler::InternalCreateBuffer", &FakeCreateBuffer);
        srt::RegisterInternalCall("KavelEngine.Networking.DownloadHandler::InternalCreateTexture", &FakeCreateTexture);
        srt::RegisterInternalCall("KavelEngine.Networking.DownloadHandler::INTERNAL_CALL_InternalCreateAssetBundle",
                                  &FakeCreateBundleHash);
        srt::RegisterInternalCall("KavelEngine.Networking.DownloadHandler::InternalDestroy", &FakeDownloadDestroy);
        srt::RegisterInternalCall("KavelEngine.Networking.UploadHandler::InternalCreateRaw", &FakeCreateRaw);
        srt::RegisterInternalCall("KavelEngine.Networking.UploadHandler::InternalDestroy", &FakeUploadDestroy);
        srt::RegisterInternalCall("KavelEngine.Networking.UploadHandlerRaw::InternalSetContentType",
                                  &FakeSetContentType);
    }
    // Clears the event log but not g_Requests, so a request left over from an earlier test still
    // has a record behind its handle.
    void SetUp() override
    {
        ASSERT_TRUE(math_test::StartWithMathFakes());
        ASSERT_TRUE(g_WebTestImageAtStart);
        g_WebSeen.clear();
    }
    // The constructor creates the engine side and stores the normalised url, so RequestOf works on
    // the result at once.
    static KavelWebRequest* NewRequest(const char* url)
    {
        auto* request = kvapi::NewObject<KavelWebRequest>();
        request->ctor_url(S(url));
        return request;
    }
    // A null name, file name or content type stays null, meaning the part has none. The bytes are
    // different: an empty string gives an empty array, so a test wanting null bytes has to set the
    // field afterwards.
    static TestFormPart* Part(const char* name, const std::string& bytes, const char* fileName = nullptr,
                              const char* contentType = nullptr)
    {
        auto* part = kvapi::NewObject<TestFormPart>();
        part->name = name != nullptr ? S(name) : nullptr;
        part->bytes = Bytes(bytes);
        part->fileName = fileName != nullptr ? S(fileName) : nullptr;
        part->contentType = contentType != nullptr ? S(contentType) : nullptr;
        return part;
    }
    // Builds the script list the body builder takes. The interface is not a C++ base of
    // TestFormPart, so the pointer has to be reinterpreted instead of converted.
    static FormPartList* Parts(std::initializer_list<TestFormPart*> parts)
    {
        auto* list = kvapi::NewObject<FormPartList>();
        list->ctor();
        for (TestFormPart* part : parts)
            list->Add(reinterpret_cast<IFormPart*>(part));
        return list;
    }
};

TEST_F(WebRequestApiTest, UrlsAreNormalisedAgainstTheBaseUri)
{
    const std::pair<const char*, const char*> cases[] = {
        {"//h/p", "http://h/p"},
        {"/p?q", "http://localhost/p?q"},
        {"example.org/x", "http://example.org/x"},
        {"example.org:8080", "http://example.org:8080/"},
        {"localhost:3000/a#f", "http://localhost:3000/a#f"},
        {"rel/x", "http://localhost/rel/x"},
        {"../up", "http://localhost/up"},
        {"HTTPS://Example.ORG/a/./b/../c?x=1", "https://example.org/a/c?x=1"},
        {"http://h/a b", "http://h/a%20b"},
    };
    for (const auto& [url, stored] : cases)
        EXPECT_EQ(U(NewRequest(url)->get_url()), stored) << url;
    // A port has 16 bits, so 99999 is above the highest one, 65535. The exception comes from the
    // constructor, before a request exists to be sent.
    EXPECT_EQ(RaisedBy([] { NewRequest("http://h:99999/"); }),
              "System.UriFormatException: Invalid URI: Invalid port specified.");
    EXPECT_EQ(RaisedBy([] { kvapi::NewObject<KavelWebRequest>()->ctor_url(nullptr); }),
              "System.NullReferenceException: Object reference not set to an instance of an object.");
}

TEST_F(WebRequestApiTest, VerbsAreStandardOrCustomAndRefusedWhenEmpty)
{
    KavelWebRequest* request = NewRequest("http://h/");
    // A standard verb is matched in any case and stored as a number; reading it back turns 1 into
    // "POST".
    request->set_method(S("post"));
    EXPECT_EQ(RequestOf(kvapi::ToBinding(request)).method, 1);
    EXPECT_EQ(U(request->get_method()), "POST");
    // No standard verb matches, so the name goes to the engine as a custom verb, in capitals.
    request->set_method(S("Patch"));
    EXPECT_EQ(RequestOf(kvapi::ToBinding(request)).customMethod, "PATCH");
    EXPECT_EQ(U(request->get_method()), "PATCH");
    // Null and the empty string are refused alike, with the same type of exception.
    for (srt::String* empty : {static_cast<srt::String*>(nullptr), S("")})
        EXPECT_EQ(RaisedBy([&] { request->set_method(empty); }).rfind("System.ArgumentException", 0), 0u);
    EXPECT_EQ(U(KavelWebRequest::CreateDelete(S("http://h/"))->get_method()), "DELETE");
    EXPECT_EQ(U(KavelWebRequest::CreateHead(S("http://h/"))->get_method()), "HEAD");
}

TEST_F(WebRequestApiTest, RequestHeadersAreCheckedBeforeTheEngineSeesThem)
{
    KavelWebRequest* request = NewRequest("http://h/");
    // Only the first case may reach the engine. The others fail for a blank in the name, a tab in
    // the value, a reserved name in any case, a reserved prefix such as Proxy- or Sec-, or an
    // empty name or value.
    const struct
    {
        const char* name;
        const char* value;
        bool stored;
    } cases[] = {
        {"X-Good", "a value with spaces", true}, {"X Bad", "v", false},     {"X-Tab", "a\tb", false},
        {"user-AGENT", "v", false},              {"Proxy-Foo", "v", false}, {"Sec-Thing", "v", false},
        {"DNT", "1", false},                     {"", "v", false},          {"X-Empty", "", false},
    };
    for (const auto& c : cases)
    {
        const std::string raised = RaisedBy([&] { request->SetRequestHeader(S(c.name), S(c.value)); });
        // The exception text is empty exactly when nothing was raised, so this one comparison
        // covers both accepted and refused headers.
        EXPECT_EQ(raised.empty(), c.stored) << c.name << ": " << raised;
        if (!c.stored)
            EXPECT_EQ(raised.rfind("System.ArgumentException", 0), 0u) << c.name;
    }
    // Shows that the refused headers were stopped before the binding and not merely reported. It
    // also guards the index in the next line.
    ASSERT_EQ(RequestOf(kvapi::ToBinding(request)).headers.size(), 1u);
    EXPECT_EQ(RequestOf(kvapi::ToBinding(request)).headers[0].first, "X-Good");
}

TEST_F(WebRequestApiTest, ResponseHeadersAreFoundInAnyCaseOnceDone)
{
    KavelWebRequest* request = NewRequest("http://h/");
    // The reference stays valid through the test because the record is held by pointer and not
    // inside the vector.
    FakeRequest& engine = RequestOf(kvapi::ToBinding(request));
    engine.response = {{"Content-Type", "text/plain"}, {"ETag", "\"x\""}};
    // The response is already filled here, so the null comes from the done flag alone.
    EXPECT_EQ(request->GetResponseHeaders(), nullptr);
    engine.done = true;
    HeaderDictionary* headers = request->GetResponseHeaders();
    ASSERT_NE(headers, nullptr);
    // The engine's name is Content-Type, and the fake would not find it in lowercase; the returned
    // dictionary is what ignores case.
    EXPECT_EQ(U(headers->get_Item(S("content-type"))), "text/plain");
    EXPECT_EQ(U(headers->get_Item(S("ETAG"))), "\"x\"");
}

TEST_F(WebRequestApiTest, DisposalFollowsTheHandlerFlags)
{
    auto* buffer = kvapi::NewObject<DownloadHandlerBuffer>();
    buffer->ctor();
    auto* raw = kvapi::NewObject<UploadHandlerRaw>();
    raw->ctor(Bytes("body"));
    auto* request = kvapi::NewObject<KavelWebRequest>();
    request->ctor_handlers(S("http://h/"), S("PUT"), buffer, raw);
    // With this flag off, disposing the request leaves the upload handler to its owner. The
    // download handler's flag is untouched, so that handler still goes with the request.
    request->set_disposesUploadHandler(false);
    // Drops the entries made while the handlers were created and attached, leaving only what
    // Dispose does.
    g_WebSeen.clear();
    request->Dispose();
    // The handler is destroyed before the request that refers to it, and the upload handler does
    // not appear.
    EXPECT_EQ(g_WebSeen, (std::vector<std::string>{"destroyed KavelEngine.Networking.DownloadHandlerBuffer",
                                                   "request destroyed"}));
    raw->set_contentType(S("text/plain")); // still usable
    raw->Dispose();
    EXPECT_EQ(g_WebSeen.back(), "destroyed KavelEngine.Networking.UploadHandlerRaw");
    // A code without a text of its own, such as 99, gets the same general text as code 1, while 14
    // has its own.
    EXPECT_EQ(U(KavelWebRequest::DescribeError(1)), U(KavelWebRequest::DescribeError(99)));
    EXPECT_NE(U(KavelWebRequest::DescribeError(14)), U(KavelWebRequest::DescribeError(1)));
}

TEST_F(WebRequestApiTest, FactoriesAttachTheirHandlersAndBodies)
{
    // The text is escaped as a whole, so its & becomes %26 and does not split it into fields. The
    // order is fixed too: the upload handler is made, attached and given its content type before
    // the download handler is made.
    KavelWebRequest::CreatePost(S("http://h/"), S("a b&c"));
    EXPECT_EQ(g_WebSeen, (std::vector<std::string>{"raw a+b%26c", "upload KavelEngine.Networking.UploadHandlerRaw",
                                                   "content type application/x-www-form-urlencoded", "buffer",
                                                   "download KavelEngine.Networking.DownloadHandlerBuffer"}));

    // The form's constructor takes these 40 words for its boundary, so they have to be queued
    // first.
    for (int i = 0; i < 40; ++i)
        math_test::QueuedWords().push_back(0);
    auto* form = kvapi::NewObject<WebForm>();
    form->ctor();
    form->AddTextField(S("k"), S("v"));
    // With a form, the content type travels as a request header copied from the form's own
    // headers, and not only through the upload handler.
    KavelWebRequest* post = KavelWebRequest::CreatePost(S("http://h/"), form);
    const auto& headers = RequestOf(kvapi::ToBinding(post)).headers;
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0], (std::pair<std::string, std::string>{"Content-Type", "application/x-www-form-urlencoded"}));

    // Leaves only the entries of the two GET factories below.
    g_WebSeen.clear();
    KavelWebRequest::CreateTextureGet(S("http://h/t.png"));
    // The version number 9 ends up in the last word of the hash with the other three at zero, and
    // 77 is passed on as the checksum.
    KavelWebRequest::CreateAssetBundleGet(S("http://h/b"), 9u, 77u);
    EXPECT_EQ(g_WebSeen, (std::vector<std::string>{"texture not readable",
                                                   "download KavelEngine.Networking.DownloadHandlerTexture",
                                                   "upload null", "bundle http://h/b 0,0,0,9 crc 77",
                                                   "download KavelEngine.Networking.DownloadHandlerAssetBundle",
                                                   "upload null"}));
    // An empty text becomes an empty array, which the raw handler's binding refuses; the exception
    // passes through the factory unchanged.
    EXPECT_EQ(RaisedBy([] { KavelWebRequest::CreatePut(S("http://h/"), S("")); }),
              "System.ArgumentException: Cannot create a data handler without payload data");
    // The cast picks the overload that takes a form, as a bare null could also mean the text one.
    EXPECT_EQ(RaisedBy([] { KavelWebRequest::CreatePost(S("http://h/"), static_cast<WebForm*>(nullptr)); }),
              "System.NullReferenceException: Object reference not set to an instance of an object.");
}

TEST_F(WebRequestApiTest, BodiesAreBuiltFromBoundariesFieldsAndParts)
{
    // These words are the first and last of the digits, the capitals and the small letters, so 0
    // gives "0", 35 gives "Z" and 61 gives "z". The 34 zeros after them fill the rest of the 40
    // draws.
    for (uint32_t word : {0u, 9u, 10u, 35u, 36u, 61u})
        math_test::QueuedWords().push_back(word);
    for (int i = 6; i < 40; ++i)
        math_test::QueuedWords().push_back(0);
    EXPECT_EQ(Raw(KavelWebRequest::MakeBoundary()).substr(0, 6), "09AZaz");
    EXPECT_TRUE(math_test::QueuedWords().empty());

    auto* fields = kvapi::NewObject<HeaderDictionary>();
    fields->ctor();
    fields->Add(S("k~!"), S("v(1)"));
    fields->Add(S("x y"), S("\xC3\xA9"));
    // These rules differ from WebTextEncoder::UrlEncode: a blank becomes %20 and not a plus, the
    // hex digits are capitals, and ~ ! ( ) pass unescaped.
    EXPECT_EQ(Raw(KavelWebRequest::EncodeFormFields(fields)), "k~!=v(1)&x%20y=%C3%A9");

    // A one-letter boundary keeps the expected bodies below readable; the builder uses whatever
    // bytes it is given.
    srt::Array<uint8_t>* boundary = Bytes("B");
    // Between building and encoding, this part is held only by the list, so a list that did not
    // keep its parts alive would show up in the encoded body.
    FormPartList* kept = Parts({Part("k", "kept")});
    for (int i = 0; i < 3; ++i)
        srt::GCCollect(); // the list keeps its parts alive
    EXPECT_EQ(Raw(KavelWebRequest::EncodeMultipartBody(kept, boundary)),
              "\r\n--B\r\nContent-Disposition: form-data; name=\"k\"\r\n\r\nkept\r\n--B--\r\n");
    // The file name and the Content-Type line are written only for a part that has them, so the
    // first part has neither. The content follows a blank line byte for byte, unprintable bytes
    // included.
    EXPECT_EQ(Raw(KavelWebRequest::EncodeMultipartBody(
                  Parts({Part("a", "1"), Part("f", std::string("\x01\x02", 2), "x.bin", "application/octet-stream")}),
                  boundary)),
              std::string("\r\n--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1"
                          "\r\n--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x.bin\"\r\n"
                          "Content-Type: application/octet-stream\r\n\r\n\x01\x02"
                          "\r\n--B--\r\n"));
    // Without parts only the closing boundary is left, still with the line break in front of it.
    EXPECT_EQ(Raw(KavelWebRequest::EncodeMultipartBody(Parts({}), boundary)), "\r\n--B--\r\n");
    // A quote or line break in a name cannot end the header early.
    EXPECT_EQ(Raw(KavelWebRequest::EncodeMultipartBody(Parts({Part("a\"b", "", "x\r\nEvil: 1")}), boundary)),
              "\r\n--B\r\nContent-Disposition: form-data; name=\"a%22b\"; filename=\"x%0D%0AEvil: 1\"\r\n\r\n"
              "\r\n--B--\r\n");

    EXPECT_EQ(RaisedBy([] { KavelWebRequest::EncodeMultipartBody(nullptr, Bytes("B")); }),
              "System.NullReferenceException: Object reference not set to an instance of an object.");
    // Null bytes are an error, while the empty array in the check above is a valid part with no
    // content.
    TestFormPart* noBytes = Part("n", "");
    noBytes->bytes = nullptr;
    EXPECT_EQ(RaisedBy([&] { KavelWebRequest::EncodeMultipartBody(Parts({noBytes}), Bytes("B")); }),
              "System.NullReferenceException: Object reference not set to an instance of an object.");
    // A missing boundary names the argument at fault, unlike a missing list or missing bytes,
    // which raise a null reference.
    EXPECT_EQ(RaisedBy([&] { KavelWebRequest::EncodeMultipartBody(Parts({Part("n", "1")}), nullptr); })
                  .rfind("System.ArgumentNullException", 0),
              0u);
    EXPECT_EQ(RaisedBy([] { KavelWebRequest::EncodeFormFields(nullptr); }),
              "System.NullReferenceException: Object reference not set to an instance of an object.");
}
} // namespace

namespace
{
// Two threads give two requests their first verbs at once: the verb table
// is made once, and each request gets its own verb.
TEST_F(WebRequestApiTest, TwoThreadsSettingTheFirstVerbsAtOnceEachGetTheirOwn)
{
    KavelWebRequest* requests[2] = {NewRequest("http://h/a"), NewRequest("http://h/b")};
    // The handles keep the requests and verbs alive while the two threads use them, and are freed
    // at the end of the test.
    const uint32_t handles[2] = {srt::GCHandleNew(requests[0]), srt::GCHandleNew(requests[1])};
    // Two different standard verbs in mixed case, so a mix-up between the threads would show as a
    // wrong number.
    srt::String* verbs[2] = {S("put"), S("Head")};
    const uint32_t verbHandles[2] = {srt::GCHandleNew(verbs[0]), srt::GCHandleNew(verbs[1])};
    // A simple barrier: each thread adds one and spins until the count is 2, which brings the two
    // set_method calls as close together as possible.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back(
            [&, i]
            {
                // A thread has to be attached to the runtime before it touches script objects, and
                // is detached again before it ends. Attaching comes before the barrier, so its
                // cost does not separate the two calls.
                srt::Thread* attached = srt::ThreadAttach(srt::GetDomain());
                ready.fetch_add(1);
                while (ready.load() < 2)
                {
                }
                // Each thread writes only its own request's record. The fakes behind this call add
                // nothing to g_WebSeen or g_Requests, which have no lock.
                requests[i]->set_method(verbs[i]);
                srt::ThreadDetach(attached);
            });
    // Joining makes both threads' writes visible here, so the records are read only afterwards.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(RequestOf(kvapi::ToBinding(requests[0])).method, 2);
    EXPECT_EQ(RequestOf(kvapi::ToBinding(requests[1])).method, 3);
    // Comes after the last use of the requests, since the handles are what keeps them alive.
    for (uint32_t handle : {handles[0], handles[1], verbHandles[0], verbHandles[1]})
        srt::GCHandleFree(handle);
}
} // namespace


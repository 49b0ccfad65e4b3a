// The web request and WWW bindings called by their scripting names, on
// handle-backed stand-ins for the script classes.
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Network/Web/KavelWebRequest.h"
#include "Runtime/Network/Web/Tests/WebTestSupport.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/Network/Web/WebInstall.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace web_binding_test
{
using namespace srt;

// The script classes as the engine sees them: the native pointer first.
struct WebHandleObject : srt::Object
{
    KV_CLASS(WebHandleObject);
    // Address of the native object, null before one is made and again after it is destroyed. The
    // classes below derive from this one and add no fields, so the pointer sits at the same place
    // in each.
    IntPtr m_Ptr;
};
void WebHandleObject::RegisterClass(ClassBuilder<WebHandleObject>& c)
{
    // Registered once, here; the derived classes inherit the field and register none of their own.
    c.field<&WebHandleObject::m_Ptr>("m_Ptr");
}
struct WWWObject : WebHandleObject
{
    KV_CLASS(WWWObject);
};
// KV_CLASS declares this member, so it needs a definition even though WWWObject has no field to
// add. The same goes for the other empty ones below.
void WWWObject::RegisterClass(ClassBuilder<WWWObject>&) {}
struct AsyncOperationObject : WebHandleObject
{
    KV_CLASS(AsyncOperationObject);
};
void AsyncOperationObject::RegisterClass(ClassBuilder<AsyncOperationObject>&) {}
struct WebRequestObject : WebHandleObject
{
    KV_CLASS(WebRequestObject);
};
void WebRequestObject::RegisterClass(ClassBuilder<WebRequestObject>&) {}
struct UploadHandlerObject : WebHandleObject
{
    KV_CLASS(UploadHandlerObject);
};
void UploadHandlerObject::RegisterClass(ClassBuilder<UploadHandlerObject>&) {}
struct UploadHandlerRawObject : UploadHandlerObject
{
    KV_CLASS(UploadHandlerRawObject);
};
void UploadHandlerRawObject::RegisterClass(ClassBuilder<UploadHandlerRawObject>&) {}
struct DownloadHandlerObject : WebHandleObject
{
    KV_CLASS(DownloadHandlerObject);
};
void DownloadHandlerObject::RegisterClass(ClassBuilder<DownloadHandlerObject>&) {}

void RegisterWebTestImage(ImageBuilder& image)
{
    // The script names are what count here; the C++ struct names appear only as template
    // arguments. Base classes are added ahead of the classes that derive from them.
    image.add<WebHandleObject>("KavelEngine.Internal", "WebHandleObject");
    image.add<WWWObject>("KavelEngine", "WWW");
    image.add<AsyncOperationObject>("KavelEngine", "AsyncOperation");
    image.add<WebRequestObject>("KavelEngine.Networking", "KavelWebRequest");
    image.add<UploadHandlerObject>("KavelEngine.Networking", "UploadHandler");
    image.add<UploadHandlerRawObject>("KavelEngine.Networking", "UploadHandlerRaw");
    image.add<DownloadHandlerObject>("KavelEngine.Networking", "DownloadHandler");
}
const ImageRegistration kWebTestImage[] = {&RegisterWebTestImage};
// The comma expression runs DeclareImage during static initialisation, ahead of the runtime start
// in SetUp, and leaves true as the value. The 1 is the length of kWebTestImage and has to change
// with it.
const bool g_WebTestImage = (DeclareImage("KavelEngine.dll", kWebTestImage, 1), true);
} // namespace web_binding_test

namespace
{
using web_binding_test::AsyncOperationObject;
using web_binding_test::DownloadHandlerObject;
using web_binding_test::UploadHandlerRawObject;
using web_binding_test::WebRequestObject;
using web_binding_test::WWWObject;
using namespace web_test;
using Obj = ScriptingObjectPtr;
using Str = ScriptingStringPtr;
using Arr = ScriptingArrayPtr;

struct WebRaised
{
    std::string name;
    std::string message;
    // Compares both name and message, so a test that expects a WebRaised pins the exact wording as
    // well as the exception class.
    bool operator==(const WebRaised&) const = default;
};
// gtest prints the two sides of a failed comparison with this operator.
std::ostream& operator<<(std::ostream& out, const WebRaised& raised)
{
    return out << raised.name << ": " << raised.message;
}

// Turns a script exception into a value that can be compared. A call that raises nothing gives
// {"none", ""}, so a missing exception shows up as an ordinary mismatch; a C++ exception of
// another type passes through and fails the test.
WebRaised WebCatch(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const srt::ScriptException& e)
    {
        ScriptingClassPtr klass = ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(e.Get()));
        return {ScriptingClassGetName(klass), srt::ExceptionGetMessage(e.Get())};
    }
    return {"none", ""};
}

class WebBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A function-local static, so the runtime is started at most once for the whole process
        // and later tests reuse the result. The IsRunning check comes first in case something else
        // has started it already.
        static const bool started = srt::IsRunning() || ScriptingStart("Kavel Root Domain");
        ASSERT_TRUE(web_binding_test::g_WebTestImage && started) << srt::StartError();
        // Call finds bindings by name, so they are added and the list is registered before a test
        // body runs.
        AddWWWScriptBindings();
        AddWebRequestScriptBindings();
        RegisterBindingList();
        // The scripted transport is in place before the module starts, and TearDown goes the other
        // way: it drains the transport first and cleans up the module second.
        m_Scripted = &ScriptedTransport::Install();
        InitializeWebRequestModule();
    }
    void TearDown() override
    {
        m_Scripted->Drain();
        CleanupWebRequestModule();
        // Runs whatever was queued for the main thread, last, so that callbacks queued by the
        // draining and the cleanup do not wait into the next test.
        GetBackgroundJobQueue().ExecuteMainThreadCallbacks();
    }
    template <class F> static F* Call(const char* member)
    {
        // The signature F goes into the lookup along with the name, so it has to be spelled
        // exactly as the binding declares it, return type included. An unknown member is reported
        // by name.
        auto* function = reinterpret_cast<F*>(srt::ResolveInternalCallRaw(member, &typeid(F)));
        if (function == nullptr)
            ADD_FAILURE() << "no binding " << member;
        return function;
    }
    template <class T> static Obj New()
    {
        // Makes the script object only. Its native object comes from a binding such as
        // InternalCreate or InitWWW; until then the handle is null.
        return reinterpret_cast<Obj>(srt::ObjectNew(srt::ClassOf<T>()));
    }
    static Str S(const char* text) { return ScriptingStringNew(text); }
    // A null string reads as "<null>", which keeps it apart from an empty one in comparisons and
    // in failure output.
    static std::string Text(Str text) { return text == nullptr ? "<null>" : ScriptingStringToUTF8(text); }
    static Arr Bytes(const std::string& bytes)
    {
        Arr array = ScriptingArrayNew(ScriptingClassFromName(ScriptingGetCorlib(), "System", "Byte"), 1,
                                      static_cast<intptr_t>(bytes.size()));
        // An empty array has no element 0 to copy to, so the copy is skipped.
        if (!bytes.empty())
            std::memcpy(ScriptingArrayGetElementAddress(array, 0, 1), bytes.data(), bytes.size());
        return array;
    }
    static Arr Strings(const std::vector<std::string>& texts)
    {
        // The elements are references, so the element size is that of a pointer, and each one is
        // stored through ScriptingArraySetElement instead of being copied as raw bytes.
        Arr array = ScriptingArrayNew(ScriptingClassFromName(ScriptingGetCorlib(), "System", "String"),
                                      static_cast<int32_t>(sizeof(void*)), static_cast<intptr_t>(texts.size()));
        for (size_t i = 0; i < texts.size(); ++i)
            ScriptingArraySetElement(array, i, reinterpret_cast<Obj>(ScriptingStringNew(texts[i].c_str())));
        return array;
    }
    static std::string ByteText(Arr array)
    {
        // Null and empty arrays read differently, "<null>" and "". The test of incomplete WWW data
        // depends on that difference.
        if (array == nullptr)
            return "<null>";
        return std::string(static_cast<const char*>(ScriptingArrayGetElementAddress(array, 0, 1)),
                           ScriptingArrayLength(array));
    }
    // Gives the script object its native request, sets the URL and remembers the object for
    // DestroyAll. The test has to call DestroyAll itself, since TearDown does not.
    Obj NewRequest(const char* url)
    {
        Obj request = New<WebRequestObject>();
        Call<void(Obj)>("KavelEngine.Networking.KavelWebRequest::InternalCreate")(request);
        Call<void(Obj, Str)>("KavelEngine.Networking.KavelWebRequest::InternalSetUrl")(request, S(url));
        m_Objects.push_back(request);
        return request;
    }
    void DestroyAll()
    {
        for (Obj object : m_Objects)
            Call<void(Obj)>("KavelEngine.Networking.KavelWebRequest::InternalDestroy")(object);
        m_Objects.clear();
    }
    // Valid only while the request has its native object: after InternalDestroy the handle is null
    // and there is nothing to refer to.
    static KavelWebRequest& Native(Obj request) { return *static_cast<KavelWebRequest*>(GetPlainHandle(request)); }

    ScriptedTransport* m_Scripted = nullptr;
    std::vector<Obj> m_Objects;
};

TEST_F(WebBindingTest, RegistersFortyThreeRequestAndSixWWWNames)
{
    int32_t networking = 0;
    int32_t www = 0;
    for (const BindingRegistration& registration : GetBindingRegistrations())
    {
        const std::string name = registration.name;
        networking += name.rfind("KavelEngine.Networking.", 0) == 0 ? 1 : 0;
        www += name.rfind("KavelEngine.WWW::", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(networking, 43);
    EXPECT_EQ(www, 6);
}

TEST_F(WebBindingTest, SettersCheckTheirArguments)
{
    Obj request = NewRequest("http://a/");
    // The method number is stored unchecked: 7 reads back as 7, though the transport has no name
    // for it and sends "unknown".
    Call<void(Obj, int32_t)>("KavelEngine.Networking.KavelWebRequest::InternalSetMethod")(request, 7);
    EXPECT_EQ(Call<int32_t(Obj)>("KavelEngine.Networking.KavelWebRequest::InternalGetMethod")(request), 7);
    // Setting a custom name also switches the method to 4, so the 7 set above is gone.
    Call<void(Obj, Str)>("KavelEngine.Networking.KavelWebRequest::InternalSetCustomMethod")(request, S("PATCH"));
    EXPECT_EQ(Call<int32_t(Obj)>("KavelEngine.Networking.KavelWebRequest::InternalGetMethod")(request), 4);
    EXPECT_EQ(Text(Call<Str(Obj)>("KavelEngine.Networking.KavelWebRequest::InternalGetCustomMethod")(request)),
              "PATCH");

    auto* setLimit = Call<void(Obj, int32_t)>("KavelEngine.Networking.KavelWebRequest::set_redirectLimit");
    auto* getLimit = Call<int32_t(Obj)>("KavelEngine.Networking.KavelWebRequest::get_redirectLimit");
    // 32 is the limit of a request that has not been given one.
    EXPECT_EQ(getLimit(request), 32);
    EXPECT_EQ(WebCatch([&] { setLimit(request, 200); }),
              (WebRaised{"ArgumentException", "Cannot set a redirect limit higher than 128 redirects"}));
    // 129 is the first value over the limit of 128 that the message names, so a check that is off
    // by one shows up here.
    EXPECT_EQ(WebCatch([&] { setLimit(request, 129); }).name, "ArgumentException");
    // Negative limits are not refused but folded to a single value: -5 reads back as -1.
    setLimit(request, -5);
    EXPECT_EQ(getLimit(request), -1);

    auto* setHeader = Call<void(Obj, Str, Str)>("KavelEngine.Networking.KavelWebRequest::InternalSetRequestHeader");
    // There are two kinds of refusal: names that the system sets itself, such as User-Agent and
    // Host, and characters that would break the header's form. A line feed in a value would begin
    // a new header line, and a space may not stand in a name.
    EXPECT_EQ(WebCatch([&] { setHeader(request, S("User-Agent"), S("mine")); }),
              (WebRaised{"InvalidOperationException", "Cannot override system-specified headers"}));
    EXPECT_EQ(WebCatch([&] { setHeader(request, S("Host"), S("x")); }).message,
              "Cannot override system-specified headers");
    EXPECT_EQ(WebCatch([&] { setHeader(request, S("X-A"), S("a\nb")); }).message,
              "Header value contains invalid characters");
    EXPECT_EQ(WebCatch([&] { setHeader(request, S("X A"), S("b")); }).message, "Header name contains invalid characters");
    setHeader(request, S("X-A"), S("fine"));
    // Set as "X-A" and found as "x-a": lookup ignores case. A name that was not set gives null and
    // not an empty string.
    EXPECT_EQ(Text(Call<Str(Obj, Str)>("KavelEngine.Networking.KavelWebRequest::GetRequestHeader")(request, S("x-a"))),
              "fine");
    EXPECT_EQ(Call<Str(Obj, Str)>("KavelEngine.Networking.KavelWebRequest::GetRequestHeader")(request, S("none")),
              nullptr);
    DestroyAll();
}

TEST_F(WebBindingTest, AnHttpErrorReadsAsAnError)
{
    m_Scripted->Queue(Answer(404, "gone", {{"X-Why", "missing"}}));
    Obj request = NewRequest("http://a/");
    auto* getError = Call<Str(Obj)>("KavelEngine.Networking.KavelWebRequest::get_error");
    auto* isError = Call<bool(Obj)>("KavelEngine.Networking.KavelWebRequest::get_isError");
    auto* isDone = Call<bool(Obj)>("KavelEngine.Networking.KavelWebRequest::get_isDone");
    auto* code = Call<int64_t(Obj)>("KavelEngine.Networking.KavelWebRequest::get_responseCode");
    auto* keys = Call<Arr(Obj)>("KavelEngine.Networking.KavelWebRequest::InternalGetResponseHeaderKeys");
    EXPECT_EQ(getError(request), nullptr);
    EXPECT_TRUE(Call<bool(Obj)>("KavelEngine.Networking.KavelWebRequest::get_isModifiable")(request));
    // Before there is a response the keys are a null array, not an empty one.
    EXPECT_EQ(keys(request), nullptr);
    // Without the script assembly's operation class there is no script
    // object to return; the request runs all the same.
    Obj operation = Call<Obj(Obj)>("KavelEngine.Networking.KavelWebRequest::InternalBegin")(request);
    // The two sides have to agree: an operation object comes back exactly when the class table has
    // a class for it.
    EXPECT_EQ(operation == nullptr, GetScriptingClassTable().klass_AsyncOperation == nullptr);
    EXPECT_EQ(getError(request) == nullptr, !Native(request).IsDone());
    ASSERT_TRUE(WaitUntil([&] { return isDone(request); }));
    EXPECT_TRUE(isError(request));
    // The request reports a 404 by its general result, 2, and the matching text; the status itself
    // has to be read from responseCode. WWW differs: for the same status its error text is "not
    // found".
    EXPECT_EQ(Text(getError(request)), "Unknown Error");
    EXPECT_EQ(Call<int32_t(Obj)>("KavelEngine.Networking.KavelWebRequest::InternalGetError")(request), 2);
    EXPECT_EQ(code(request), 404);
    EXPECT_EQ(Text(Call<Str(Obj, Str)>("KavelEngine.Networking.KavelWebRequest::GetResponseHeader")(request, S("x-why"))),
              "missing");
    Arr names = keys(request);
    ASSERT_NE(names, nullptr);
    // One header was queued but two names come back, and X-Why is the second, so code that reads
    // the keys cannot assume they are just the server's own in the order sent.
    ASSERT_EQ(ScriptingArrayLength(names), 2u);
    EXPECT_EQ(Text(reinterpret_cast<Str>(ScriptingArrayGetElement(names, 1))), "X-Why");
    // The operation holds a native object of its own, and destroying the request does not stand in
    // for this Release.
    if (operation != nullptr)
        static_cast<AsyncOperation*>(GetPlainHandle(operation))->Release();
    DestroyAll();
}

TEST_F(WebBindingTest, ASentRequestRefusesEverySetting)
{
    ScriptedAnswer hang;
    // The connection never answers, so the request stays sent but unfinished while each setter is
    // tried.
    hang.steps = {{ScriptedStep::kHang}};
    m_Scripted->Queue(hang);
    Obj request = NewRequest("http://a/");
    Obj operation = Call<Obj(Obj)>("KavelEngine.Networking.KavelWebRequest::InternalBegin")(request);
    const std::string prefix = "KavelEngine.Networking.KavelWebRequest::";
    // Returns a temporary string. Its c_str() may be used inside one full expression, as below,
    // but must not be kept in a variable.
    auto name = [&](const char* member) { return prefix + member; };
    struct Case
    {
        std::function<void()> call;
        const char* message;
    };
    // The lambdas capture by reference and run only in the loop below, where WebCatch can see what
    // they raise. The exception class is the same for each row, so it is the message that tells
    // which check refused; the two method setters share one.
    const Case cases[] = {
        {[&] { Call<Obj(Obj)>(name("InternalBegin").c_str())(request); },
         "KavelWebRequest has already been sent; cannot begin sending the request again"},
        {[&] { Call<void(Obj, int32_t)>(name("InternalSetMethod").c_str())(request, 1); },
         "KavelWebRequest has already been sent and its request method can no longer be altered"},
        {[&] { Call<void(Obj, Str)>(name("InternalSetCustomMethod").c_str())(request, S("X")); },
         "KavelWebRequest has already been sent and its request method can no longer be altered"},
        {[&] { Call<void(Obj, bool)>(name("set_useHttpContinue").c_str())(request, false); },
         "KavelWebRequest has already been sent and its 100-Continue setting cannot be altered"},
        {[&] { Call<void(Obj, Str)>(name("InternalSetUrl").c_str())(request, S("http://b/")); },
         "KavelWebRequest has already been sent and its URL cannot be altered"},
        {[&] { Call<void(Obj, int32_t)>(name("set_redirectLimit").c_str())(request, 3); },
         "KavelWebRequest has already been sent and its redirect limit cannot be altered"},
        {[&] { Call<void(Obj, bool)>(name("set_chunkedTransfer").c_str())(request, false); },
         "KavelWebRequest has already been sent and its chunked transfer encoding setting cannot be altered"},
        {[&] { Call<void(Obj, Str, Str)>(name("InternalSetRequestHeader").c_str())(request, S("X-A"), S("b")); },
         "KavelWebRequest has already been sent and its request headers cannot be altered"},
        {[&] { Call<void(Obj, Obj)>(name("set_uploadHandler").c_str())(request, nullptr); },
         "KavelWebRequest has already been sent; cannot modify the upload handler"},
        {[&] { Call<void(Obj, Obj)>(name("set_downloadHandler").c_str())(request, nullptr); },
         "KavelWebRequest has already been sent; cannot modify the download handler"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebCatch(c.call), (WebRaised{"InvalidOperationException", c.message}));
    EXPECT_EQ(Text(Call<Str(Obj)>(name("InternalGetUrl").c_str())(request)), "http://a/");
    // Abort is still accepted after sending, and it is what ends the hanging request; without it
    // the wait below would run out.
    Call<void(Obj)>(name("InternalAbort").c_str())(request);
    ASSERT_TRUE(WaitUntil([&] { return Native(request).IsDone(); }));
    if (operation != nullptr)
        static_cast<AsyncOperation*>(GetPlainHandle(operation))->Release();
    DestroyAll();
}

TEST_F(WebBindingTest, DestroyedObjectsRaise)
{
    Obj request = NewRequest("http://a/");
    auto* destroy = Call<void(Obj)>("KavelEngine.Networking.KavelWebRequest::InternalDestroy");
    destroy(request);
    // Destroying twice is allowed. The call is made outside WebCatch, so an exception here would
    // fail the test.
    destroy(request);
    EXPECT_EQ(GetPlainHandle(request), nullptr);
    // These four share the signature bool(Obj), so one Call type serves for them all; a getter
    // with another return type cannot be added to this list.
    for (const char* member : {"get_isDone", "get_isError", "get_isModifiable", "get_useHttpContinue"})
        EXPECT_EQ(WebCatch([&] {
                      Call<bool(Obj)>((std::string("KavelEngine.Networking.KavelWebRequest::") + member).c_str())(
                          request);
                  }),
                  (WebRaised{"NullReferenceException", "KavelWebRequest has already been destroyed"}))
            << member;
    // A null script object is answered like a destroyed one.
    EXPECT_EQ(WebCatch([&] { Call<void(Obj)>("KavelEngine.Networking.KavelWebRequest::InternalAbort")(nullptr); }).message,
              "KavelWebRequest has already been destroyed");
    // The request is destroyed already, so only its entry in the list has to go.
    m_Objects.clear();

    Obj upload = New<UploadHandlerRawObject>();
    // An empty array is refused and no native handler is made. That is why the next call reports
    // the object as destroyed although it never existed: both cases are seen as a null handle.
    EXPECT_EQ(WebCatch([&] { Call<void(Obj, Arr)>("KavelEngine.Networking.UploadHandler::InternalCreateRaw")(upload, Bytes("")); }),
              (WebRaised{"ArgumentException", "Cannot create a data handler without payload data"}));
    EXPECT_EQ(WebCatch([&] {
                  Call<void(Obj, Str)>("KavelEngine.Networking.UploadHandlerRaw::InternalSetContentType")(upload,
                                                                                                         S("a/b"));
              }),
              (WebRaised{"NullReferenceException", "UploadHandlerRaw has already been destroyed"}));
}

TEST_F(WebBindingTest, HandlersFollowTheirScriptObjects)
{
    Obj request = NewRequest("http://a/");
    Obj upload = New<UploadHandlerRawObject>();
    Obj download = New<DownloadHandlerObject>();
    Call<void(Obj, Arr)>("KavelEngine.Networking.UploadHandler::InternalCreateRaw")(upload, Bytes("body"));
    Call<void(Obj, Str)>("KavelEngine.Networking.UploadHandlerRaw::InternalSetContentType")(upload, S("text/plain"));
    Call<void(Obj)>("KavelEngine.Networking.DownloadHandler::InternalCreateBuffer")(download);
    auto* native = static_cast<UploadHandler*>(GetPlainHandle(upload));
    EXPECT_EQ(native->GetContentType(), "text/plain");
    EXPECT_EQ(native->GetRemainingBytes(), 4u);
    Call<void(Obj, Obj)>("KavelEngine.Networking.KavelWebRequest::set_uploadHandler")(request, upload);
    Call<void(Obj, Obj)>("KavelEngine.Networking.KavelWebRequest::set_downloadHandler")(request, download);
    // The getters give back the very object that was set, not a new wrapper for the same native
    // handler.
    EXPECT_EQ(Call<Obj(Obj)>("KavelEngine.Networking.KavelWebRequest::get_uploadHandler")(request), upload);
    EXPECT_EQ(Call<Obj(Obj)>("KavelEngine.Networking.KavelWebRequest::get_downloadHandler")(request), download);
    // The handlers' scripts let go: the request still holds them.
    Call<void(Obj)>("KavelEngine.Networking.UploadHandler::InternalDestroy")(upload);
    Call<void(Obj)>("KavelEngine.Networking.DownloadHandler::InternalDestroy")(download);
    // A second destroy of the same handler is harmless, as it is for requests.
    Call<void(Obj)>("KavelEngine.Networking.DownloadHandler::InternalDestroy")(download);
    EXPECT_EQ(WebCatch([&] { Call<Obj(Obj)>("KavelEngine.Networking.KavelWebRequest::get_uploadHandler")(request); }),
              (WebRaised{"NullReferenceException", "UploadHandler has already been destroyed"}));
    EXPECT_EQ(WebCatch([&] { Call<Obj(Obj)>("KavelEngine.Networking.KavelWebRequest::get_downloadHandler")(request); }),
              (WebRaised{"NullReferenceException", "DownloadHandler has already been destroyed"}));
    // The script's reference is gone and the request's is the one left, so `native` can still be
    // read here. Setting the upload handler to null below gives that one up, and the pointer must
    // not be used after it.
    EXPECT_EQ(native->GetRefCount(), 1);
    Call<void(Obj, Obj)>("KavelEngine.Networking.KavelWebRequest::set_uploadHandler")(request, nullptr);
    // No handler gives null, while a handler whose script object has let go raises, as above.
    // Callers can tell the two apart.
    EXPECT_EQ(Call<Obj(Obj)>("KavelEngine.Networking.KavelWebRequest::get_uploadHandler")(request), nullptr);

    // Every kind of download handler can be made.
    const Hash128 hash{};
    // The numbers only pick a branch of this loop. Each branch has its own signature, so the calls
    // cannot share one function type.
    for (int kind = 0; kind < 4; ++kind)
    {
        Obj handler = New<DownloadHandlerObject>();
        if (kind == 0)
            Call<void(Obj, bool)>("KavelEngine.Networking.DownloadHandler::InternalCreateTexture")(handler, false);
        else if (kind == 1)
            Call<void(Obj, Str, uint32_t)>("KavelEngine.Networking.DownloadHandler::InternalCreateAssetBundle")(
                handler, S("http://a/b"), 7u);
        else if (kind == 2)
            Call<void(Obj, Str, const Hash128*, uint32_t)>(
                "KavelEngine.Networking.DownloadHandler::INTERNAL_CALL_InternalCreateAssetBundle")(handler, S("http://a/b"),
                                                                                                   &hash, 7u);
        else
            Call<void(Obj, Str, int32_t)>("KavelEngine.Networking.DownloadHandler::InternalCreateAudioClip")(
                handler, S("http://a/c"), 14);
        ASSERT_NE(GetPlainHandle(handler), nullptr) << kind;
        // The native handler points back at its script object, the other half of the link that the
        // handle makes.
        EXPECT_EQ(static_cast<DownloadHandler*>(GetPlainHandle(handler))->GetScriptObject(), handler);
        // These handlers are not in m_Objects, which holds requests, so each is destroyed within
        // its own turn of the loop.
        Call<void(Obj)>("KavelEngine.Networking.DownloadHandler::InternalDestroy")(handler);
    }
    DestroyAll();
}

TEST_F(WebBindingTest, WWWBindingsTable)
{
    m_Scripted->Queue(Answer(200, "payload"));
    Obj www = New<WWWObject>();
    // The header array alternates names and values. "X-Odd" has no value after it and is dropped,
    // while the pair before it is still sent. The post data makes the request a POST.
    Call<void(Obj, Str, Arr, Arr)>("KavelEngine.WWW::InitWWW")(www, S("http://a/"), Bytes("posted"),
                                                              Strings({"X-One", "1", "X-Odd"}));
    ASSERT_NE(GetPlainHandle(www), nullptr);
    auto* isDone = Call<bool(Obj)>("KavelEngine.WWW::get_isDone");
    ASSERT_TRUE(WaitUntil([&] { return isDone(www); }));
    EXPECT_EQ(ByteText(Call<Arr(Obj)>("KavelEngine.WWW::get_bytes")(www)), "payload");
    // Success reads as a null error, not as an empty string.
    EXPECT_EQ(Call<Str(Obj)>("KavelEngine.WWW::get_error")(www), nullptr);
    EXPECT_EQ(Text(Call<Str(Obj)>("KavelEngine.WWW::get_responseHeadersString")(www)),
              "Status: HTTP/1.1 200 no error\r\n");
    const SentRequest sent = m_Scripted->Sent().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.body, "posted");
    ASSERT_NE(sent.Header("X-One"), nullptr);
    EXPECT_EQ(sent.Header("X-Odd"), nullptr);

    auto* destroy = Call<void(Obj, bool)>("KavelEngine.WWW::DestroyWWW");
    // Called twice, once with each flag, to show that a second dispose is accepted whatever the
    // flag. The getters below then raise for the missing native object.
    destroy(www, false);
    destroy(www, true);
    const char* members[] = {"KavelEngine.WWW::get_responseHeadersString", "KavelEngine.WWW::get_bytes",
                             "KavelEngine.WWW::get_error", "KavelEngine.WWW::get_isDone"};
    for (const char* member : members)
    {
        // The return type is part of the signature used in the lookup, so each member has to be
        // called with its own: bool for isDone, an array for bytes, a string for the other two.
        const WebRaised raised = WebCatch([&] {
            if (std::string(member).find("isDone") != std::string::npos)
                Call<bool(Obj)>(member)(www);
            else if (std::string(member).find("bytes") != std::string::npos)
                Call<Arr(Obj)>(member)(www);
            else
                Call<Str(Obj)>(member)(www);
        });
        EXPECT_EQ(raised, (WebRaised{"NullReferenceException", "WWW class has already been disposed."})) << member;
    }
}

TEST_F(WebBindingTest, WWWBytesAreEmptyUntilTheDataIsComplete)
{
    ScriptedAnswer partial;
    // The response announces 10 bytes, 5 arrive, and then the connection hangs, so the data stays
    // incomplete for the rest of the test.
    partial.steps = {{ScriptedStep::kResponse, 200, "10"}, {ScriptedStep::kData, 0, "01234"}, {ScriptedStep::kHang}};
    m_Scripted->Queue(partial);
    Obj www = New<WWWObject>();
    Call<void(Obj, Str, Arr, Arr)>("KavelEngine.WWW::InitWWW")(www, S("http://a/"), nullptr, nullptr);
    auto* native = static_cast<WWW*>(GetPlainHandle(www));
    ASSERT_TRUE(WaitUntil([&] { return native->GetUploadProgress() == 1.0f; }));
    // The 5 bytes received are held back: the script gets an empty array, not a part of the data
    // and not null.
    EXPECT_EQ(ByteText(Call<Arr(Obj)>("KavelEngine.WWW::get_bytes")(www)), "");
    EXPECT_EQ(m_Scripted->Sent().at(0).method, "GET");
    // 5 of the 10 announced bytes gives 0.5, so progress does count the data that get_bytes
    // withholds.
    EXPECT_FLOAT_EQ(native->GetProgress(), 0.5f);
    // DestroyWWW gives up the script's reference. This extra one keeps the native object alive for
    // the checks after it and is returned by the Release at the end.
    native->Retain();
    Call<void(Obj, bool)>("KavelEngine.WWW::DestroyWWW")(www, true);
    // Destroying an unfinished download with true ends it before the call returns, with the same
    // result, 17, that Cancel leaves.
    EXPECT_TRUE(native->IsDone());
    EXPECT_EQ(static_cast<iPhoneWWW*>(native)->GetTransport().GetResultCode(), 17);
    native->Release();
}
} // namespace

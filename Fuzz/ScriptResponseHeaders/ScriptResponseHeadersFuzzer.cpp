// Input: a response header text (UTF-8), a zero byte, then the body. The
// text is parsed as a download's headers are, and the body decoded in the
// character set they announce; neither may raise, and every parsed key is
// upper case and found again. The header text is also normalised as a web
// request's URL, which may raise only a format exception.
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Networking/WWW.h"
#include "ScriptAPI/Networking/WebRequest.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// The header text and the body of the current input. The internal calls below have no other way to
// reach the input, so both are set before a WWW object is used.
std::string g_HeaderText;
std::string g_Body;

void FuzzInitWWW(ScriptingObject*, ScriptingObject*, ScriptingObject*, ScriptingObject*) {}
void FuzzDestroyWWW(ScriptingObject*, bool) {}
bool FuzzIsDone(ScriptingObject*)
{
    // The download counts as finished at once, so asking for its text has nothing to wait for.
    return true;
}
ScriptingObject* FuzzBytes(ScriptingObject*)
{
    // Each call builds a new managed array. An empty body gives an array of length 0 and skips the
    // copy.
    auto* bytes = srt::Array<uint8_t>::New(static_cast<intptr_t>(g_Body.size()));
    if (!g_Body.empty())
        std::memcpy(bytes->data(), g_Body.data(), g_Body.size());
    return kvapi::ToBinding(bytes);
}
ScriptingObject* FuzzHeaders(ScriptingObject*)
{
    return kvapi::ToBinding(srt::StringNewUTF16(g_HeaderText.data(), g_HeaderText.size()));
}
// The charset message goes to the log; it is not what is tested.
void FuzzLog(int32_t, ScriptingObject*, ScriptingObject*) {}

bool StartRuntime()
{
    static const bool started = []
    {
        // The image is declared and the internal calls are registered before the runtime starts,
        // and the static keeps the result for later inputs.
        kvapi::DeclareKavelEngineImage();
        srt::RegisterInternalCall("KavelEngine.WWW::InitWWW", &FuzzInitWWW);
        srt::RegisterInternalCall("KavelEngine.WWW::DestroyWWW", &FuzzDestroyWWW);
        srt::RegisterInternalCall("KavelEngine.WWW::get_isDone", &FuzzIsDone);
        srt::RegisterInternalCall("KavelEngine.WWW::get_bytes", &FuzzBytes);
        srt::RegisterInternalCall("KavelEngine.WWW::get_responseHeadersString", &FuzzHeaders);
        srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_Log", &FuzzLog);
        return srt::Start("Kavel Root Domain");
    }();
    return started;
}

// Ends the process with abort and throws nothing, so a call inside a try block below is not
// swallowed by its catch.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!StartRuntime())
        Fail("the script runtime did not start");
    const auto* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    // Without a zero byte the whole input is header text and the body is empty.
    const size_t split = zero != nullptr ? static_cast<size_t>(zero - data) : size;
    g_HeaderText.assign(reinterpret_cast<const char*>(data), split);
    // The body starts one past the zero byte, and the minimum keeps that start within the input.
    // For 4 bytes with the zero at index 1, the body is the 2 bytes from index 2. For 3 bytes
    // without a zero, split is 3, the start is held at 3 and the length is 0.
    g_Body.assign(reinterpret_cast<const char*>(data) + std::min(size, split + 1), size - std::min(size, split + 1));
    try
    {
        KavelEngine::HeaderDictionary* headers =
            KavelEngine::WWW::ParseHeaderText(srt::StringNewUTF16(g_HeaderText.data(), g_HeaderText.size()));
        srt::Array<srt::String*>* keys = headers->get_Keys();
        for (intptr_t i = 0; i < keys->Length(); ++i)
        {
            srt::String* key = (*keys)[i];
            // The ordinal comparison checks the key unit by unit against its own upper-case form,
            // and the lookup shows that the dictionary finds the key in the form it lists.
            if (!srt::StringOps::Equals(key, srt::Str(key)->ToUpperInvariant(), srt::StringComparison::Ordinal) ||
                !headers->ContainsKey(key))
                Fail("a parsed key is not upper case or not found again");
        }
        auto* www = kvapi::NewObject<KavelEngine::WWW>();
        www->ctor(srt::StringNew("http://localhost/"));
        // Decoding gets its bytes and its header text from the two globals through FuzzBytes and
        // FuzzHeaders. An empty body must still give a string, not null.
        srt::String* text = www->get_text();
        if (text == nullptr)
            Fail("no text");
    }
    catch (const srt::ScriptException& e)
    {
        // The class and message of the exception are printed before the abort, as nothing else
        // would tell which one was raised.
        std::fprintf(stderr, "%s: %s\n", srt::ClassGetFullName(e.Get()->klass).c_str(),
                     srt::ExceptionGetMessage(e.Get()).c_str());
        Fail("parsing or decoding raised");
    }
    // A separate try block, because here a format exception is an accepted answer, while in the
    // block above no script exception is.
    try
    {
        srt::String* url = KavelEngine::Networking::KavelWebRequest::NormaliseUrl(
            srt::StringNewUTF16(g_HeaderText.data(), g_HeaderText.size()));
        // When normalising succeeds the result must hold at least one character; text that cannot
        // become a URL has to raise instead.
        if (url == nullptr || url->length == 0)
            Fail("an empty URL");
    }
    catch (const srt::ScriptException& e)
    {
        // A format exception, or a class derived from it, ends the input normally.
        if (!srt::ClassIsSubclassOf(e.Get()->klass, srt::ClassOf<srt::FormatException>()))
        {
            std::fprintf(stderr, "%s: %s\n", srt::ClassGetFullName(e.Get()->klass).c_str(),
                         srt::ExceptionGetMessage(e.Get()).c_str());
            Fail("URL normalisation raised something other than a format exception");
        }
    }
    return 0;
}

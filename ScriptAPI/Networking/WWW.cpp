/*
 * Runs simple downloads for scripts and prepares the form data they post. WWW hands its work to
 * engine bindings, while the encoding, header flattening and response parsing happen here. WebForm
 * collects names and values, and ctor_form turns them into a URL-encoded body and a flat header
 * array before InitWWW gets them. The escaping goes through WebTextEncoder, whose shared tables
 * are filled by its static initializer and must be ready before they are read. Response headers
 * and text can be asked for once get_isDone is true; before that they raise a script exception.
 */
#include "ScriptAPI/Networking/WWW.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Core/KavelException.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Math/Random.h"

#include <cstring>

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;

namespace
{
// Goes through the ASCII encoding, so each character of an ASCII literal becomes one byte and no
// terminator is stored.
srt::Array<uint8_t>* PlainBytes(const char* text)
{
    return WWW::get_plainEncoding()->GetBytes(srt::StringNew(text));
}

// Raises a script exception and does not return, so callers carry on after their check without an
// else branch.
[[noreturn]] void RaiseNotReady(const char* message)
{
    auto* exception = kvapi::NewObject<KavelException>();
    exception->ctor_message(srt::StringNew(message));
    srt::RaiseException(exception);
}

// The capacity is a starting size and not a limit; the stream grows when more is written.
srt::MemoryStream* NewMemoryStream(int32_t capacity)
{
    auto* stream = kvapi::NewObject<srt::MemoryStream>();
    stream->ctor_capacity(capacity);
    return stream;
}

// The array is read without a null check, so callers pass one that exists, even if it is empty.
void WriteArray(srt::MemoryStream* stream, srt::Array<uint8_t>* bytes)
{
    stream->WriteBytes(bytes->data(), static_cast<int32_t>(bytes->Length()));
}
} // namespace

// ParseHeaderText and the web request's GetResponseHeaders both build on this. It lets a lookup of
// Content-Type find the key that the parser stored as CONTENT-TYPE.
HeaderDictionary* NewCaseInsensitiveHeaders()
{
    auto* headers = kvapi::NewObject<HeaderDictionary>();
    headers->ctor_comparer(srt::StringComparer::get_OrdinalIgnoreCase());
    return headers;
}

// ---- WebTextEncoder ----------------------------------------------------------------------------

void WebTextEncoder::StaticInitializer()
{
    // The tables are script arrays, so they can be made only once the runtime is up; methods that
    // read them run the class constructor first.
    upperHexDigits = PlainBytes("0123456789ABCDEF");
    urlHexDigits = PlainBytes("0123456789abcdef");
    urlEscapeAndSpace = 0x2B25;
    // Every printable byte but letters, digits and "-_.*": the separators,
    // the space substitute and the escape among them.
    urlForbiddenBytes = PlainBytes("!\"#$%&'(),/:;<=>?@[\\]^`{|}~+");
    qpEscapeAndSpace = 0x5F3D;
    // The escape byte, the space substitute and the question mark, which delimits an encoded word
    // in a mail header. Control and non-ASCII bytes need no entry, because EscapeBytes catches
    // them by range.
    qpForbiddenBytes = PlainBytes("=_?");
}

// Gives the high half of the byte first: 0xAF with the upper-case table yields 'A' then 'F'. The
// first lookup checks the table for null, which covers the second one too.
srt::Array<uint8_t>* WebTextEncoder::ByteToHexDigits(uint8_t b, srt::Array<uint8_t>* table)
{
    auto* digits = kvapi::NewArray<uint8_t>(2);
    (*digits)[0] = (*srt::Checked(table))[b >> 4];
    (*digits)[1] = (*table)[b & 15];
    return digits;
}

// The given encoding decides which bytes are escaped. The escaped result is plain ASCII, so
// turning it back into a string loses nothing.
srt::String* WebTextEncoder::UrlEncode(srt::String* text, srt::Encoding* encoding)
{
    return WWW::get_plainEncoding()->GetString(UrlEncode(srt::Checked(encoding)->GetBytes(text)));
}

srt::Array<uint8_t>* WebTextEncoder::UrlEncode(srt::Array<uint8_t>* bytes)
{
    // Needed although EscapeBytes does the same: the statics below are read as arguments, before
    // EscapeBytes starts, and would still be zero and null on a first use.
    kvapi::RunClassConstructor<WebTextEncoder>();
    // The low byte of 0x2B25 is 0x25, '%', and the high byte is 0x2B, '+'.
    return EscapeBytes(bytes, static_cast<uint8_t>(urlEscapeAndSpace & 0xFF), static_cast<uint8_t>(urlEscapeAndSpace >> 8),
                       urlForbiddenBytes, false);
}

// Works like UrlEncode but with '=' as the escape, '_' for a space and upper-case digits: "a=b c"
// becomes "a=3Db_c".
srt::String* WebTextEncoder::QuotedPrintableEncode(srt::String* text, srt::Encoding* encoding)
{
    kvapi::RunClassConstructor<WebTextEncoder>();
    return WWW::get_plainEncoding()->GetString(EscapeBytes(srt::Checked(encoding)->GetBytes(text),
                                                           static_cast<uint8_t>(qpEscapeAndSpace & 0xFF),
                                                           static_cast<uint8_t>(qpEscapeAndSpace >> 8),
                                                           qpForbiddenBytes, true));
}

srt::Array<uint8_t>* WebTextEncoder::EscapeBytes(srt::Array<uint8_t>* input, uint8_t escapeByte, uint8_t spaceByte,
                                                 srt::Array<uint8_t>* forbidden, bool upperCase)
{
    // This method is also registered for direct calls, so it cannot count on a caller having
    // filled the digit tables.
    kvapi::RunClassConstructor<WebTextEncoder>();
    srt::Checked(input);
    const intptr_t length = input->Length();
    // Twice the length is a guess at the result, capped to fit the 32-bit capacity. Input made up
    // of escaped bytes needs three times its length, and the stream then grows.
    srt::MemoryStream* stream = NewMemoryStream(static_cast<int32_t>(std::min<intptr_t>(length * 2, INT32_MAX)));
    srt::Array<uint8_t>* table = upperCase ? upperHexDigits : urlHexDigits;
    for (intptr_t i = 0; i < length; ++i)
    {
        const uint8_t c = (*input)[i];
        // Tested ahead of the forbidden list, so a space gets its one-byte substitute whatever
        // that list holds.
        if (c == 32)
            stream->WriteBytes(&spaceByte, 1);
        else if (c < 32 || c > 126 || ContainsByte(forbidden, c))
        {
            const uint8_t escaped[3] = {escapeByte, (*table)[c >> 4], (*table)[c & 15]};
            stream->WriteBytes(escaped, 3);
        }
        else
            stream->WriteBytes(&c, 1);
    }
    return stream->ToArray();
}

// A linear scan, which does for the short tables used here. An empty array contains nothing and a
// null one raises.
bool WebTextEncoder::ContainsByte(srt::Array<uint8_t>* array, uint8_t b)
{
    srt::Checked(array);
    for (intptr_t i = 0; i < array->Length(); ++i)
        if ((*array)[i] == b)
            return true;
    return false;
}

bool WebTextEncoder::IsSevenBitClean(srt::String* text, srt::Encoding* encoding)
{
    return IsSevenBitClean(srt::Checked(encoding)->GetBytes(text));
}

// Clean means printable ASCII, 32 to 126, so tabs and line ends fail the test as well as bytes
// above 126. An empty array passes.
bool WebTextEncoder::IsSevenBitClean(srt::Array<uint8_t>* bytes)
{
    srt::Checked(bytes);
    for (intptr_t i = 0; i < bytes->Length(); ++i)
        if ((*bytes)[i] < 32 || (*bytes)[i] > 126)
            return false;
    return true;
}

void WebTextEncoder::RegisterClass(srt::ClassBuilder<WebTextEncoder>& c)
{
    c.static_field<&WebTextEncoder::upperHexDigits>("upperHexDigits", srt::Private);
    c.static_field<&WebTextEncoder::urlHexDigits>("urlHexDigits", srt::Private);
    c.static_field<&WebTextEncoder::urlEscapeAndSpace>("urlEscapeAndSpace", srt::Private);
    c.static_field<&WebTextEncoder::urlForbiddenBytes>("urlForbiddenBytes", srt::Private);
    c.static_field<&WebTextEncoder::qpEscapeAndSpace>("qpEscapeAndSpace", srt::Private);
    c.static_field<&WebTextEncoder::qpForbiddenBytes>("qpForbiddenBytes", srt::Private);
    c.method<&WebTextEncoder::ByteToHexDigits>("ByteToHexDigits");
    // UrlEncode and IsSevenBitClean are overloaded, so a cast has to pick the function meant
    // before its address can be a template argument.
    c.method<static_cast<srt::String* (*)(srt::String*, srt::Encoding*)>(&WebTextEncoder::UrlEncode)>("UrlEncode");
    c.method<static_cast<srt::Array<uint8_t>* (*)(srt::Array<uint8_t>*)>(&WebTextEncoder::UrlEncode)>("UrlEncode");
    c.method<&WebTextEncoder::QuotedPrintableEncode>("QuotedPrintableEncode");
    c.method<&WebTextEncoder::EscapeBytes>("EscapeBytes");
    c.method<&WebTextEncoder::ContainsByte>("ContainsByte");
    c.method<static_cast<bool (*)(srt::String*, srt::Encoding*)>(&WebTextEncoder::IsSevenBitClean)>(
        "IsSevenBitClean");
    c.method<static_cast<bool (*)(srt::Array<uint8_t>*)>(&WebTextEncoder::IsSevenBitClean)>("IsSevenBitClean");
}

// ---- WebForm -----------------------------------------------------------------------------------

srt::Array<uint8_t>* MakeFormBoundary()
{
    auto* boundary = kvapi::NewArray<uint8_t>(40);
    for (int32_t i = 0; i < 40; ++i)
    {
        // 48..109 onto '0'-'9', 'A'-'Z' and 'a'-'z'.
        int32_t r = Random::Range(48, 110);
        // The first step jumps the gap between '9' and 'A', the second the gap between 'Z' and
        // 'a'. So 57 stays '9', 58 becomes 65 or 'A', 84 becomes 91 and then 97 or 'a', and 109
        // ends at 122 or 'z'.
        if (r >= 58)
            r += 7;
        // Tests the value already moved by 7, so the two steps must stay in this order.
        if (r > 90)
            r += 6;
        (*boundary)[i] = static_cast<uint8_t>(r);
    }
    return boundary;
}

// The two lists run in parallel: the name at an index belongs to the value at the same index.
void WebForm::ctor()
{
    fieldValues = kvapi::NewObject<srt::List<srt::Array<uint8_t>*>>();
    fieldValues->ctor();
    fieldNames = kvapi::NewObject<srt::List<srt::String*>>();
    fieldNames->ctor();
    boundary = MakeFormBoundary();
}

void WebForm::AddTextField(srt::String* name, srt::String* value)
{
    // UTF-8 is the default, matching the encoding get_body uses for the names.
    AddTextField(name, value, srt::Encoding::get_UTF8());
}

// The name is kept as text and the value as bytes in the caller's encoding, so the encoding is
// settled here and get_body has no need to know it.
void WebForm::AddTextField(srt::String* name, srt::String* value, srt::Encoding* encoding)
{
    fieldNames->Add(name);
    fieldValues->Add(srt::Checked(encoding)->GetBytes(value));
}

// Builds a new dictionary on each call, so a caller may add to the result without changing the
// form.
HeaderDictionary* WebForm::get_requestHeaders()
{
    auto* headers = kvapi::NewObject<HeaderDictionary>();
    headers->ctor();
    headers->set_Item(srt::StringNew("Content-Type"), srt::StringNew("application/x-www-form-urlencoded"));
    return headers;
}

// Writes name=value pairs in the order they were added. A field a with "1 2" and a field b with
// "&" give a=1+2&b=%26.
srt::Array<uint8_t>* WebForm::get_body()
{
    srt::Array<uint8_t>* amp = PlainBytes("&");
    srt::Array<uint8_t>* eq = PlainBytes("=");
    srt::MemoryStream* stream = NewMemoryStream(1024);
    for (int32_t i = 0; i < fieldValues->get_Count(); ++i)
    {
        // The separator goes ahead of every pair but the first, so a form with one field has none
        // and an empty form gives an empty body.
        if (i > 0)
            WriteArray(stream, amp);
        WriteArray(stream, WebTextEncoder::UrlEncode(srt::Encoding::get_UTF8()->GetBytes(fieldNames->get_Item(i))));
        WriteArray(stream, eq);
        WriteArray(stream, WebTextEncoder::UrlEncode(fieldValues->get_Item(i)));
    }
    return stream->ToArray();
}

void WebForm::RegisterClass(srt::ClassBuilder<WebForm>& c)
{
    c.field<&WebForm::fieldValues>("fieldValues", srt::Private);
    c.field<&WebForm::fieldNames>("fieldNames", srt::Private);
    c.field<&WebForm::boundary>("boundary", srt::Private);
    c.constructor<&WebForm::ctor>();
    c.method<static_cast<void (WebForm::*)(srt::String*, srt::String*)>(&WebForm::AddTextField)>("AddTextField");
    c.method<static_cast<void (WebForm::*)(srt::String*, srt::String*, srt::Encoding*)>(&WebForm::AddTextField)>(
        "AddTextField");
    c.method<&WebForm::get_requestHeaders>("get_requestHeaders");
    c.method<&WebForm::get_body>("get_body");
}

// ---- WWW ---------------------------------------------------------------------------------------

void WWW::ctor(srt::String* url)
{
    // With neither post data nor headers the engine gets a bare address to fetch.
    InitWWW(url, nullptr, nullptr);
}

void WWW::ctor_form(srt::String* url, WebForm* form)
{
    // Raises for a null form before anything is read from it or any native work begins.
    srt::Checked(form);
    // The headers and the body are both ready before InitWWW is called, as that call starts the
    // transfer.
    srt::Array<srt::String*>* headers = FlattenHeaders(form->get_requestHeaders());
    InitWWW(url, form->get_body(), headers);
}

void WWW::Dispose()
{
    // An explicit Dispose passes true for cancel, while the finalizer passes false.
    DestroyWWW(true);
}

void WWW::Finalize()
{
    DestroyWWW(false);
}

// The string names the binding by its script signature. The C++ type beside it has the object
// itself first and then the arguments in the same order, so the two must be changed together.
void WWW::InitWWW(srt::String* url, srt::Array<uint8_t>* postData, srt::Array<srt::String*>* headers)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, ScriptingObject*, ScriptingObject*),
               "KavelEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])")
    (ToBinding(this), ToBinding(url), ToBinding(postData), ToBinding(headers));
}

void WWW::DestroyWWW(bool cancel)
{
    KV_BINDING(void(ScriptingObject*, bool), "KavelEngine.WWW::DestroyWWW(System.Boolean)")(ToBinding(this), cancel);
}

bool WWW::get_isDone()
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.WWW::get_isDone()")(ToBinding(this));
}

srt::Array<uint8_t>* WWW::get_bytes()
{
    return FromBinding<srt::Array<uint8_t>>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.WWW::get_bytes()")(ToBinding(this)));
}

srt::String* WWW::get_error()
{
    return FromBinding<srt::String>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.WWW::get_error()")(ToBinding(this)));
}

srt::String* WWW::get_responseHeadersString()
{
    return FromBinding<srt::String>(KV_BINDING(ScriptingObject * (ScriptingObject*),
                                               "KavelEngine.WWW::get_responseHeadersString()")(ToBinding(this)));
}

// Parses the header text anew on each call and returns a fresh dictionary, so a caller that needs
// several headers does better to keep the result.
HeaderDictionary* WWW::get_responseHeaders()
{
    if (!get_isDone())
        RaiseNotReady(kHeadersNotReadyMessage);
    return ParseHeaderText(get_responseHeadersString());
}

// Decodes the received bytes with the encoding the response names, or UTF-8.
srt::String* WWW::get_text()
{
    // Checked here although get_responseHeaders checks again further down, so that the exception
    // carries the message about text.
    if (!get_isDone())
        RaiseNotReady(kTextNotReadyMessage);
    srt::Array<uint8_t>* bytes = get_bytes();
    srt::Encoding* encoding = ChooseTextEncoding();
    srt::Checked(bytes);
    return encoding->GetString(bytes, 0, static_cast<int32_t>(bytes->Length()));
}

// Reads the charset parameter of the content type. From text/html; charset="iso-8859-1"; x=1 it
// takes what follows the '=', cuts at the semicolon and strips the quotes, leaving iso-8859-1. A
// missing header, a missing parameter or an unknown name leads to UTF-8.
srt::Encoding* WWW::ChooseTextEncoding()
{
    HeaderDictionary* headers = get_responseHeaders();
    srt::String* contentType = nullptr;
    if (headers->TryGetValue(srt::StringNew("Content-Type"), contentType) && contentType != nullptr)
    {
        srt::StringOps* value = srt::Str(contentType);
        const int32_t i = value->IndexOf(srt::StringNew("charset"), srt::StringComparison::OrdinalIgnoreCase);
        if (i >= 0)
        {
            // The search starts at the word charset, so the '=' of an earlier parameter is not
            // mistaken for this one.
            const int32_t j = value->IndexOf(u'=', i);
            if (j >= 0)
            {
                static const char16_t quotes[] = {u'\'', u'"'};
                auto* quoteSet = kvapi::NewArray<char16_t>(2);
                std::memcpy(quoteSet->data(), quotes, sizeof quotes);
                // Cut at the next parameter before trimming, so that a quoted
                // name followed by more parameters loses both its quotes.
                srt::String* name = value->Substring(j + 1);
                const int32_t semicolon = srt::Str(name)->IndexOf(u';');
                if (semicolon >= 0)
                    name = srt::Str(name)->Substring(0, semicolon);
                // Spaces go first so that the quotes are at the ends, then the quotes, then the
                // spaces that were inside them.
                name = srt::Str(srt::Str(srt::Str(name)->Trim())->Trim(quoteSet))->Trim();
                try
                {
                    // Raises for a name the runtime does not know. The catch logs it and lets the
                    // method go on to UTF-8, so an odd header from a server does not keep a script
                    // from reading the text.
                    return srt::Encoding::GetEncoding(name);
                }
                catch (const srt::ScriptException&)
                {
                    Debug::Log(srt::StringOps::Concat(srt::StringNew("Unsupported encoding: '"), name,
                                                      srt::StringNew("'")));
                }
            }
        }
    }
    return srt::Encoding::get_UTF8();
}

// Puts each key at an even index and its value right after it: {A: 1, B: 2} becomes A, 1, B, 2.
// Null headers stay null, and a null value raises.
srt::Array<srt::String*>* WWW::FlattenHeaders(HeaderDictionary* headers)
{
    if (headers == nullptr)
        return nullptr;
    auto* flat = kvapi::NewArray<srt::String*>(static_cast<intptr_t>(headers->get_Count()) * 2);
    intptr_t k = 0;
    for (const srt::KeyValuePair<srt::String*, srt::String*>& entry : *headers)
    {
        (*flat)[2 * k] = srt::Checked(entry.key)->ToString();
        (*flat)[2 * k + 1] = srt::Checked(entry.value)->ToString();
        ++k;
    }
    return flat;
}

// Splits each line at its first ": ". For "Content-Type: text/html" the separator is at 12, so the
// key is CONTENT-TYPE and the value starts at 14. A repeated name keeps its last value, because
// set_Item overwrites.
HeaderDictionary* WWW::ParseHeaderText(srt::String* text)
{
    if (text == nullptr)
        srt::RaiseArgument("The response header text is null.");
    HeaderDictionary* headers = NewCaseInsensitiveHeaders();
    auto* reader = kvapi::NewObject<srt::StringReader>();
    reader->ctor(text);
    srt::String* separator = srt::StringNew(": ");
    bool first = true;
    for (srt::String* line = reader->ReadLine(); line != nullptr; line = reader->ReadLine())
    {
        // Just the first line can be the status line; it is kept whole under its own key. A later
        // line with the same prefix is treated like any other header.
        if (first && srt::Str(line)->StartsWith(srt::StringNew(kStatusLinePrefix)))
        {
            first = false;
            headers->set_Item(srt::StringNew(kStatusKey), line);
            continue;
        }
        first = false;
        const int32_t at = srt::Str(line)->IndexOf(separator, srt::StringComparison::Ordinal);
        // Lines without a colon and a space, the blank one at the end among them, are passed over.
        if (at < 0)
            continue;
        srt::String* key = srt::Str(srt::Str(line)->Substring(0, at))->ToUpperInvariant();
        // Skips both characters of the separator. Any further ": " stays part of the value.
        headers->set_Item(key, srt::Str(line)->Substring(at + 2));
    }
    return headers;
}

void WWW::RegisterClass(srt::ClassBuilder<WWW>& c)
{
    c.field<&WWW::m_NativeHandle>("m_NativeHandle", srt::Private);
    c.implements<srt::IDisposable>();
    c.constructor<&WWW::ctor>();
    c.constructor<&WWW::ctor_form>();
    c.method<&WWW::Dispose>("Dispose");
    c.finalizer<&WWW::Finalize>();
    c.method<&WWW::InitWWW>("InitWWW", srt::Private);
    c.method<&WWW::DestroyWWW>("DestroyWWW", srt::Private);
    c.method<&WWW::get_isDone>("get_isDone");
    c.method<&WWW::get_bytes>("get_bytes");
    c.method<&WWW::get_error>("get_error");
    c.method<&WWW::get_responseHeadersString>("get_responseHeadersString", srt::Private);
    c.method<&WWW::get_responseHeaders>("get_responseHeaders");
    c.method<&WWW::get_text>("get_text");
    c.method<&WWW::get_plainEncoding>("get_plainEncoding", srt::Private);
    c.method<&WWW::ChooseTextEncoding>("ChooseTextEncoding", srt::Private);
    c.method<&WWW::FlattenHeaders>("FlattenHeaders", srt::Private);
    c.method<&WWW::ParseHeaderText>("ParseHeaderText", srt::Private);
}
} // namespace KavelEngine

namespace kvapi
{
// The dictionary behind HeaderDictionary and the two list types held by WebForm are instantiations
// of their own, so each is registered beside the classes that use it.
void RegisterNetworkingTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    srt::RegisterDictionary<srt::String*, srt::String*>(image);
    image.add_generic<srt::List<srt::Array<uint8_t>*>>();
    image.add_generic<srt::List<srt::String*>>();
    image.add<WebTextEncoder>("KavelEngine", "WebTextEncoder");
    image.add<WebForm>("KavelEngine", "WebForm");
    image.add<WWW>("KavelEngine", "WWW");
}
} // namespace kvapi

#pragma once

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/TextIO.h"
#include "ScriptAPI/Core/Object.h"

#include <cstdint>

namespace srt
{
class ImageBuilder;
}

namespace KavelEngine
{
using HeaderDictionary = srt::Dictionary<srt::String*, srt::String*>;
// An empty header dictionary whose names compare ordinally ignoring case.
HeaderDictionary* NewCaseInsensitiveHeaders();

// Byte-level escaping for URL-encoded bodies and quoted-printable header
// text; encoding only.
struct WebTextEncoder : srt::Object
{
    KV_CLASS(WebTextEncoder);

    static inline srt::Array<uint8_t>* upperHexDigits = nullptr;
    static inline srt::Array<uint8_t>* urlHexDigits = nullptr;
    // Escape byte low, space substitute high: '%' and '+', '=' and '_'.
    static inline uint16_t urlEscapeAndSpace = 0;
    static inline uint16_t qpEscapeAndSpace = 0;
    static inline srt::Array<uint8_t>* urlForbiddenBytes = nullptr;
    static inline srt::Array<uint8_t>* qpForbiddenBytes = nullptr;
    static void StaticInitializer();

    static srt::Array<uint8_t>* ByteToHexDigits(uint8_t b, srt::Array<uint8_t>* table);
    static srt::String* UrlEncode(srt::String* text, srt::Encoding* encoding);
    static srt::Array<uint8_t>* UrlEncode(srt::Array<uint8_t>* bytes);
    static srt::String* QuotedPrintableEncode(srt::String* text, srt::Encoding* encoding);
    static srt::Array<uint8_t>* EscapeBytes(srt::Array<uint8_t>* input, uint8_t escapeByte, uint8_t spaceByte,
                                            srt::Array<uint8_t>* forbidden, bool upperCase);
    static bool ContainsByte(srt::Array<uint8_t>* array, uint8_t b);
    static bool IsSevenBitClean(srt::String* text, srt::Encoding* encoding);
    static bool IsSevenBitClean(srt::Array<uint8_t>* bytes);
};

// 40 random letters and digits for a multipart boundary, each of the 62
// equally likely, drawn from the engine's random sequence.
srt::Array<uint8_t>* MakeFormBoundary();

// Text fields of a form post, URL-encoded into its body.
struct WebForm : srt::Object
{
    KV_CLASS(WebForm);

    srt::List<srt::Array<uint8_t>*>* fieldValues;
    srt::List<srt::String*>* fieldNames;
    srt::Array<uint8_t>* boundary;

    // Draws the 40 boundary characters from the engine's random sequence.
    void ctor();
    void AddTextField(srt::String* name, srt::String* value);
    void AddTextField(srt::String* name, srt::String* value, srt::Encoding* encoding);
    HeaderDictionary* get_requestHeaders();
    srt::Array<uint8_t>* get_body();
};

// A download started when the object is made: a GET, or a POST of a form.
struct WWW : srt::Object
{
    KV_CLASS(WWW);

    srt::IntPtr m_NativeHandle;

    static constexpr const char* kHeadersNotReadyMessage = "WWW is not ready downloading yet";
    static constexpr const char* kTextNotReadyMessage = "WWW is not finished downloading yet";
    static constexpr const char* kStatusLinePrefix = "HTTP/";
    static constexpr const char* kStatusKey = "STATUS";

    void ctor(srt::String* url);
    void ctor_form(srt::String* url, WebForm* form);
    void Dispose();
    void Finalize();

    // Bindings.
    void InitWWW(srt::String* url, srt::Array<uint8_t>* postData, srt::Array<srt::String*>* headers);
    void DestroyWWW(bool cancel);
    bool get_isDone();
    srt::Array<uint8_t>* get_bytes();
    srt::String* get_error();
    srt::String* get_responseHeadersString();

    HeaderDictionary* get_responseHeaders();
    srt::String* get_text();
    static srt::Encoding* get_plainEncoding() { return srt::Encoding::get_ASCII(); }
    srt::Encoding* ChooseTextEncoding();
    static srt::Array<srt::String*>* FlattenHeaders(HeaderDictionary* headers);
    static HeaderDictionary* ParseHeaderText(srt::String* text);
};
static_assert(sizeof(WWW) == 24);
} // namespace KavelEngine

namespace kvapi
{
void RegisterNetworkingTypes(srt::ImageBuilder& image);
}

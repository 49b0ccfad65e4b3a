// Texts sent to the translation service of the first language source, one
// at a time or in batches, and its answers read back.
#include "Game/Localization/LanguageCodes.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Localization/LocalizationNames.h"
#include "Game/Localization/LocalizationWeb.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Networking/WWW.h"

#include <chrono>
#include <string>
#include <thread>

namespace kvgame
{
namespace
{
namespace names = kvlocalization;
using srt::String;

// Looked up afresh on every call, so a change of the first source or of its URL takes effect with
// the next request. Null when there is no list, no entry or a null first entry; later sources are
// not tried.
String* TranslateServiceUrl()
{
    LanguageSourceList* sources = LocalizationCore::s_Sources;
    if (sources == nullptr || sources->get_Count() == 0)
        return nullptr;
    LanguageSource* first = sources->get_Item(0);
    return first == nullptr ? nullptr : first->webServiceUrl;
}

// True when title-casing leaves the text as it is; null is never title case. Both request builders
// lower-case such a text before sending, and both parsers use the same test on the untouched
// original to put the capitals back into the answer.
bool TranslateIsTitleCase(String* text)
{
    return text != nullptr && srt::EqualStrings(LanguageCodes::TitleCase(text), text, false);
}

// Splitting "a|b" at "|": from 0 the separator is found at 1, giving "a" and from = 2; then none
// is found, giving "b" and from = -1. The separator must not be empty, or `from` would stop
// advancing and the caller's loop would not end.
String* TranslateSplitPiece(String* text, const char16_t* separator, size_t length, int32_t& from)
{
    // The piece from `from` up to the separator; `from` moves past it, or to -1 after the last piece.
    srt::StringOps* s = srt::Str(text);
    String* sep = srt::StringFromUTF16(separator, length);
    const int32_t at = s->IndexOf(sep, from);
    String* piece = s->Substring(from, (at < 0 ? s->length : at) - from);
    from = at < 0 ? -1 : at + static_cast<int32_t>(length);
    return piece;
}
// N counts the literal's terminating zero, hence N - 1 below. At least one piece comes back: an
// empty text gives a single empty string. The text itself must not be null.
template <unsigned N> srt::Array<String*>* TranslateSplit(String* text, const char16_t (&separator)[N])
{
    auto* pieces = kvapi::NewObject<StringList>();
    pieces->ctor();
    int32_t from = 0;
    while (from >= 0)
        pieces->Add(TranslateSplitPiece(text, separator, N - 1, from));
    return pieces->ToArray();
}

} // namespace

void TranslationCallback::Invoke(String* result)
{
    KavelEngine::EventAction<String*>::InvokeAll(this, result);
}

void BatchTranslationCallback::Invoke(TranslationRequestList* requests)
{
    KavelEngine::EventAction<TranslationRequestList*>::InvokeAll(this, requests);
}

// Tests only that an address is set; nothing is contacted. The request builders do not ask this
// themselves and put an empty address in place of a null one.
bool LanguageCodes::HasTranslationService()
{
    String* url = TranslateServiceUrl();
    return url != nullptr && url->length > 0;
}

KavelEngine::WWW* LanguageCodes::CreateTranslationRequest(String* text, String* from, String* to)
{
    from = GetWebServiceCode(from);
    to = GetWebServiceCode(to);
    if (TranslateIsTitleCase(text))
        text = srt::Str(text)->ToLowerInvariant();
    String* url = TranslateServiceUrl();
    // The positions matter: the template's numbered placeholders refer to address, source
    // language, target language and text in this order. Only the text is escaped, as it is free
    // text that may hold characters with a meaning in a URL.
    auto* args = kvapi::NewArray<srt::Object*>(4);
    args->data()[0] = url != nullptr ? url : LocalizationCore::EmptyText();
    args->data()[1] = from;
    args->data()[2] = to;
    args->data()[3] = EscapeUriData(text);
    auto* request = kvapi::NewObject<KavelEngine::WWW>();
    request->ctor(srt::StringOps::Format(LocString(names::kTranslateUrlTemplate), args));
    return request;
}

void LanguageCodes::TranslateAsync(String* text, String* from, String* to, TranslationCallback* callback)
{
    KavelEngine::WWW* request = CreateTranslationRequest(text, from, to);
    WebAnswerRoutine* routine = NewWebAnswerRoutine(request);
    // The text as the caller gave it, not the lower-cased form that was sent: its capitals decide
    // how the answer is cased. The routine gets its fields before it is started, so it cannot run
    // without them.
    routine->original = text;
    routine->callback = callback;
    LocalizationCoroutineHost::GetInstance()->StartCoroutine(routine);
}

// The callback runs on failure too, with an empty text, while the error itself goes only to the
// log. A null and an empty error both count as success.
void LanguageCodes::FinishTranslation(KavelEngine::WWW* request, String* original, TranslationCallback* callback)
{
    String* error = request->get_error();
    String* result = LocalizationCore::EmptyText();
    if (error == nullptr || error->length == 0)
        result = ParseTranslationResult(request->get_text(), original);
    else
        KavelEngine::Debug::LogError(error);
    if (callback != nullptr)
        callback->Invoke(result);
}

// Answers are written into the given list, which is then handed to the callback. After an error
// the list arrives with the results it held before.
void LanguageCodes::FinishBatch(KavelEngine::WWW* request, TranslationRequestList* requests,
                                BatchTranslationCallback* callback)
{
    String* error = request->get_error();
    if (error == nullptr || error->length == 0)
        ParseBatchResult(request->get_text(), requests);
    else
        KavelEngine::Debug::LogError(error);
    if (callback != nullptr)
        callback->Invoke(requests);
}

// Holds up the calling thread until the answer or the deadline. A failure, like a timeout, is
// logged and returns an empty text.
String* LanguageCodes::TranslateBlocking(String* text, String* from, String* to)
{
    KavelEngine::WWW* request = CreateTranslationRequest(text, from, to);
    // The download machinery runs on its own threads; this waits without
    // running the player loop, and not for ever.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(s_BlockingDeadlineSeconds));
    // Completion is tested before the deadline, so a finished request returns without sleeping.
    // Otherwise it is polled about every 2 ms.
    while (!request->get_isDone())
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            KavelEngine::Debug::LogError(
                srt::StringOps::Concat(LocString(names::kTranslateErrorPrefix), LocString(names::kTranslateTimedOut)));
            return LocalizationCore::EmptyText();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    String* error = request->get_error();
    if (error == nullptr || error->length == 0)
        return ParseTranslationResult(request->get_text(), text);
    KavelEngine::Debug::LogError(srt::StringOps::Concat(LocString(names::kTranslateErrorPrefix), error));
    for (const auto& header : *request->get_responseHeaders())
        KavelEngine::Debug::Log(
            srt::StringOps::Concat(header.key, LocString(names::kTranslateHeaderSeparator), header.value));
    return LocalizationCore::EmptyText();
}

// The whole answer is taken as the translation. A script exception on the way is logged and
// becomes an empty text instead of reaching the caller.
String* LanguageCodes::ParseTranslationResult(String* answer, String* original)
{
    try
    {
        if (TranslateIsTitleCase(original))
            return TitleCase(answer);
        return answer != nullptr ? answer : LocalizationCore::EmptyText();
    }
    catch (const srt::ScriptException& e)
    {
        KavelEngine::Debug::LogError(srt::StringNew(srt::ExceptionGetMessage(e.Get()).c_str()));
        return LocalizationCore::EmptyText();
    }
}

// Packs all requests into one URL: each gives its source code, its targets and its escaped text,
// with separators between. A request with two targets reads code, code separator, target 1, target
// separator, target 2, text separator, text. Language codes are appended unchanged, so the caller
// supplies them in the form the service takes.
KavelEngine::WWW* LanguageCodes::CreateBatchRequest(TranslationRequestList* requests)
{
    String* url = TranslateServiceUrl();
    std::u16string text = url != nullptr ? std::u16string(url->chars(), static_cast<size_t>(url->length)) : u"";
    text += names::kBatchQueryStart;
    // A null string adds nothing, but the separators around it are still written, so the other
    // parts keep their places.
    auto append = [&text](String* s)
    {
        if (s != nullptr)
            text.append(s->chars(), static_cast<size_t>(s->length));
    };
    for (int32_t i = 0; i < requests->get_Count(); ++i)
    {
        TranslationRequest request = requests->get_Item(i);
        if (i > 0)
            text += names::kBatchRequestSeparator;
        append(request.languageCode);
        text += names::kBatchCodeSeparator;
        const int32_t targets = request.TargetLanguagesCode == nullptr ? 0 : request.TargetLanguagesCode->Length();
        for (int32_t t = 0; t < targets; ++t)
        {
            if (t > 0)
                text += names::kBatchTargetSeparator;
            append(request.TargetLanguagesCode->data()[t]);
        }
        text += names::kBatchTextSeparator;
        String* original = request.originalText != nullptr ? request.originalText : LocalizationCore::EmptyText();
        // Changes only the local variable; the request in the list keeps its capitals for
        // ParseBatchResult to test.
        if (TranslateIsTitleCase(original))
            original = srt::Str(original)->ToLowerInvariant();
        append(EscapeUriData(original));
    }
    auto* www = kvapi::NewObject<KavelEngine::WWW>();
    www->ctor(srt::StringFromUTF16(text.data(), text.size()));
    return www;
}

// The routine holds this very list, not a copy. Answers are matched by position, so its order
// should stay as it is until the callback has run.
void LanguageCodes::TranslateBatchAsync(TranslationRequestList* requests, BatchTranslationCallback* callback)
{
    KavelEngine::WWW* request = CreateBatchRequest(requests);
    WebAnswerRoutine* routine = NewWebAnswerRoutine(request);
    routine->requests = requests;
    routine->batchCallback = callback;
    LocalizationCoroutineHost::GetInstance()->StartCoroutine(routine);
}

String* LanguageCodes::ParseBatchResult(String* answer, TranslationRequestList* requests)
{
    srt::Array<String*>* pieces =
        TranslateSplit(answer != nullptr ? answer : LocalizationCore::EmptyText(), names::kBatchRequestSeparator);
    // With three requests and two pieces, the first two get results and the third keeps what it
    // had; surplus pieces are dropped.
    const int32_t n = std::min(requests->get_Count(), static_cast<int32_t>(pieces->Length()));
    for (int32_t i = 0; i < n; ++i)
    {
        TranslationRequest request = requests->get_Item(i);
        request.results = TranslateSplit(pieces->data()[i], names::kBatchResultSeparator);
        if (TranslateIsTitleCase(request.originalText))
            for (int32_t r = 0; r < request.results->Length(); ++r)
                request.results->data()[r] = TitleCase(request.results->data()[r]);
        // `request` is a copy of the list's element, so without this write-back the new results
        // would be lost.
        requests->set_Item(i, request);
    }
    return LocalizationCore::EmptyText();
}

// The registered names are separate literals, so renaming a member does not change the name the
// runtime knows it by.
void TranslationRequest::RegisterClass(srt::ClassBuilder<TranslationRequest>& c)
{
    c.field<&TranslationRequest::requestTag>("requestTag");
    c.field<&TranslationRequest::originalText>("originalText");
    c.field<&TranslationRequest::languageCode>("languageCode");
    c.field<&TranslationRequest::TargetLanguagesCode>("TargetLanguagesCode");
    c.field<&TranslationRequest::results>("results");
}

void TranslationCallback::RegisterClass(srt::ClassBuilder<TranslationCallback>& c)
{
    c.extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    c.method<&TranslationCallback::Invoke>("Invoke");
}

void BatchTranslationCallback::RegisterClass(srt::ClassBuilder<BatchTranslationCallback>& c)
{
    c.extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    c.method<&BatchTranslationCallback::Invoke>("Invoke");
}
} // namespace kvgame

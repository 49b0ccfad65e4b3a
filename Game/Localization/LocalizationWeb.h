#pragma once

#include "Game/Localization/LanguageCodes.h"
#include "Game/Localization/LanguageSource.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

namespace kvgame
{
// The UTF-8 bytes of every character outside the unreserved set of URIs
// (ASCII letters and digits, '-', '_', '.', '~') as %XX in upper-case hex.
// UriFormatException for a text longer than 32766 characters.
srt::String* EscapeUriData(srt::String* text);

// A routine that waits, a frame at a time, for a web request and then hands
// its answer on: to the source that downloaded it, or to a translation's
// callback. (A plain enumerator: it needs nothing of a coroutine frame.)
struct WebAnswerRoutine : srt::Object
{
    KV_CLASS(WebAnswerRoutine);
    KavelEngine::WWW* request; // cleared once the answer was handed on
    LanguageSource* source;
    srt::String* original;
    TranslationCallback* callback;
    TranslationRequestList* requests;
    BatchTranslationCallback* batchCallback;
    bool started; // a download makes its request at its first step

    bool MoveNext();
    srt::Object* get_Current() { return nullptr; }
    void Reset() {}
};
WebAnswerRoutine* NewWebAnswerRoutine(KavelEngine::WWW* request);

// A hidden object whose only role is to run the localization's routines.
struct LocalizationCoroutineHost : KavelEngine::MonoBehaviour
{
    KV_CLASS(LocalizationCoroutineHost);
    static inline LocalizationCoroutineHost* s_Instance = nullptr;
    void ctor() { MonoBehaviour::ctor(); }
    static LocalizationCoroutineHost* GetInstance();
};

// A general routine runner on a hidden object kept across scene loads.
struct CoroutineHost : KavelEngine::MonoBehaviour
{
    KV_CLASS(CoroutineHost);
    static inline CoroutineHost* s_Instance = nullptr;
    void ctor() { MonoBehaviour::ctor(); }
    static KavelEngine::Coroutine* Start(srt::Object* routine);
};

void RegisterLocalizationWebTypes(srt::ImageBuilder& image);
} // namespace kvgame

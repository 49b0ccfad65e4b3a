#pragma once

#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace kvgame
{
// The case change applied to a translation.
enum class TermModifier : int32_t
{
    None = 0,
    Upper = 1,
    Lower = 2,
    UpperFirst = 3,
    Title = 4,
};

// The target kinds, in registration order; a component binds the first its
// game object carries.
enum class LocalizedTargetKind : int32_t
{
    None = 0,
    UiText = 1,
    UiImage = 2,
    UiRawImage = 3,
    GuiText = 4,
    TextMesh = 5,
    AudioSource = 6,
    GuiTexture = 7,
    PrefabChild = 8,
};

struct LocalizedComponent;

// One find-target step of a component: binds the target when its kind fits.
struct FindTargetHandler : srt::MulticastDelegate
{
    KV_CLASS(FindTargetHandler);
    void Invoke();
};

// A script component that sees every translation of its component before it
// is applied: the message `methodName` goes to its game object.
struct LocalizedCallback : srt::Object
{
    KV_CLASS(LocalizedCallback);
    KavelEngine::MonoBehaviour* target;
    srt::String* methodName;
    void ctor();
    void Execute(srt::Object* argument);
};

// The translated text and the split-off object name of a translation.
struct SplitText
{
    KV_CLASS(SplitText);
    srt::String* text;
    srt::String* objectName;
};

// Puts its term's translation on the target of its game object and follows
// language changes. Of the target kinds the prefab child is bound here; the
// UI, GUI, text mesh and audio kinds bind once their script classes exist.
struct LocalizedComponent : KavelEngine::MonoBehaviour
{
    KV_CLASS(LocalizedComponent);
    srt::String* primaryTerm;
    srt::String* secondaryTerm;
    srt::String* finalTerm;
    srt::String* finalSecondaryTerm;
    TermModifier primaryModifier;
    TermModifier secondaryModifier;
    bool localizeOnAwake;
    srt::String* lastLocalizedLanguage;
    KavelEngine::Object* target;
    LocalizedTargetKind boundKind; // the kind whose term and apply steps serve the target
    bool usesSecondaryTerm;
    bool mainRightToLeft;
    bool secondaryRightToLeft;
    bool ignoreRightToLeft;
    int32_t maxRightToLeftLineLength;
    bool alignForRightToLeft;
    srt::Array<KavelEngine::Ref<KavelEngine::Object>>* translatedObjects;
    LocalizedCallback* callback;
    KavelEngine::GameObject* prefabInstance;
    bool alignmentNotSaved;
    srt::List<FindTargetHandler*>* findTargetHandlers; // the find-target steps, in registration order

    // The pass being applied (valid only inside a pass).
    static inline srt::String* s_MainTranslation = nullptr;
    static inline srt::String* s_SecondaryTranslation = nullptr;
    static inline srt::String* s_CallbackTerm = nullptr;
    static inline srt::String* s_CallbackSecondaryTerm = nullptr;
    static inline LocalizedComponent* s_CurrentComponent = nullptr;

    void ctor();
    void Awake();
    void OnEnable();
    void OnLocalize(bool force);
    bool FindTarget();
    void RegisterTargetKinds();
    // The primary and secondary terms of the next pass.
    void GetFinalTerms(srt::String** primary, srt::String** secondary);
    void SetTerm(srt::String* primary, srt::String* secondary);
    void SetTerm(srt::String* primary) { SetTerm(primary, nullptr); }
    srt::String* GetTerm() { return primaryTerm; }
    srt::String* GetSecondaryTerm() { return secondaryTerm; }
    srt::String* GetMainTargetsText();
    void AddFindTargetHandler(FindTargetHandler* handler);
    void RemoveFindTargetHandler(FindTargetHandler* handler);
    void AddTranslatedObject(KavelEngine::Object* object);
    bool HasTranslatedObject(KavelEngine::Object* object);
    KavelEngine::Object* GetTranslatedObject(const srt::Class* klass, srt::String* name);
    // By name, then by the part after the last category separator.
    KavelEngine::Object* FindTranslatedObjectByName(const srt::Class* klass, srt::String* name);
    // Splits the object name off the main text, then looks it up, else the secondary text.
    KavelEngine::Object* GetSecondaryTranslatedObject(const srt::Class* klass, srt::String** main,
                                                      srt::String* secondary);
    static SplitText SplitTranslation(srt::String* translation);
    static srt::String* ApplyModifier(srt::String* text, TermModifier modifier);
    static void SetLanguage(srt::String* language);

    // The kinds' steps.
    void FindPrefabChildTarget();
    void ReadTerms(srt::String** primary, srt::String** secondary);
    void ApplyTranslations(srt::String* main, srt::String* secondary);
    void ApplyPrefabChild(srt::String* main);
};

void RegisterLocalizedComponentTypes(srt::ImageBuilder& image);
} // namespace kvgame

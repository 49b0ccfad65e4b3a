#pragma once

#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace kvgame
{
struct XmlDocument;
struct XmlNode;

// Random names for tiles and characters, from the five name lists of an XML
// text resource. Class-wide; loaded on first use.
struct NameGenerator : srt::Object
{
    KV_CLASS(NameGenerator);
    static inline XmlDocument* s_Document = nullptr;
    static inline XmlNode* s_Root = nullptr;
    static inline XmlNode* s_List1 = nullptr;
    static inline XmlNode* s_List2 = nullptr;
    static inline XmlNode* s_List3 = nullptr;
    static inline XmlNode* s_List4 = nullptr;
    static inline XmlNode* s_List5 = nullptr;

    static void Load();
    // Category 0 list 1, 1 list 3, 2 list 4, 3 list 5, 4 list 2; any other
    // the fixed text.
    static srt::String* Generate(int32_t category);
    static void Reset();
    static XmlNode* ListOf(int32_t category);
};

// Fades the music source on its object in from silence to the stored music
// volume at scene start.
struct MusicFadeIn : KavelEngine::MonoBehaviour
{
    KV_CLASS(MusicFadeIn);
    float duration;

    void ctor() { duration = 5.0f; }
    void Start();
    // Rising from 0 to the stored volume, or falling from it to 0.
    srt::Enumerator Fade(bool fallToSilence);
};
} // namespace kvgame

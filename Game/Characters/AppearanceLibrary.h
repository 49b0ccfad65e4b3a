#pragma once

// The catalogue of character looks and the prefabs characters are made
// from. Scaffolding: its static state and the calls made of it so far; the
// issue on character looks completes it.
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"

#include <cstdint>

namespace KavelEngine
{
struct GameObject;
struct ScriptableObject;
} // namespace KavelEngine

namespace kvgame
{
struct Character;

struct AppearanceLibrary : srt::Object
{
    KV_CLASS(AppearanceLibrary);
    static inline KavelEngine::ScriptableObject* spriteSet = nullptr;
    static inline KavelEngine::GameObject* characterPrefab = nullptr;
    static inline KavelEngine::GameObject* kindPrefab = nullptr;
    static inline KavelEngine::GameObject* poweredPrefab = nullptr;
    static inline KavelEngine::GameObject* fixedPrefab = nullptr;
    static inline KavelEngine::GameObject* kindSevenPrefab = nullptr;
    static inline srt::Array<int32_t>* generatedParts = nullptr;
    static inline srt::Object* spriteIds = nullptr; // sprite -> id, typed with the looks' issue

    static void RandomizeAppearance(Character*, int32_t) {}
    static void BuildAppearance(Character*, int32_t, int32_t) {}
};
} // namespace kvgame

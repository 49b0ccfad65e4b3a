#pragma once

// The catalogue of character looks, the five prefabs characters are made
// from, the rules that generate a look, and the small sprite ids of saves.
#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/ScriptableObject.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <cstdint>

namespace KavelEngine
{
struct GameObject;
} // namespace KavelEngine

namespace kvgame
{
struct Character;
struct CharacterAppearance;

// One sprite array per generated body part, authored content.
struct AppearanceSpriteSet : KavelEngine::ScriptableObject
{
    KV_CLASS(AppearanceSpriteSet);
    using Sprites = srt::Array<KavelEngine::Sprite*>;
    // The parts of the arrays, in declaration order.
    static constexpr int32_t kParts[] = {2, 25, 23, 3, 27, 14, 13, 11, 12, 22, 4, 10, 5, 8, 18, 21, 7, 6};
    static constexpr int32_t kPartCount = 18;
    Sprites* part2;
    Sprites* part25;
    Sprites* part23;
    Sprites* part3;
    Sprites* part27;
    Sprites* part14;
    Sprites* part13;
    Sprites* part11;
    Sprites* part12;
    Sprites* part22;
    Sprites* part4;
    Sprites* part10;
    Sprites* part5;
    Sprites* part8;
    Sprites* part18;
    Sprites* part21;
    Sprites* part7;
    Sprites* part6;

    // None for a part without an array.
    Sprites* GetSprites(int32_t part);
    void SetSprites(int32_t part, Sprites* sprites);

private:
    Sprites** Slot(int32_t part);
};

struct AppearanceLibrary : srt::Object
{
    KV_CLASS(AppearanceLibrary);
    using SpriteIds = srt::Dictionary<KavelEngine::Sprite*, int8_t>;
    using SpriteList = srt::List<KavelEngine::Sprite*>;
    static constexpr int32_t kMaxPartSprites = 127;
    static inline AppearanceSpriteSet* spriteSet = nullptr;
    static inline KavelEngine::GameObject* characterPrefab = nullptr;
    static inline KavelEngine::GameObject* kindPrefab = nullptr;
    static inline KavelEngine::GameObject* poweredPrefab = nullptr;
    static inline KavelEngine::GameObject* fixedPrefab = nullptr;
    static inline KavelEngine::GameObject* kindSevenPrefab = nullptr;
    static inline srt::Array<int32_t>* generatedParts = nullptr;
    static inline SpriteIds* spriteIds = nullptr;
    // How many times the static state was built in this run.
    static inline int32_t setUpCount = 0;

    // Builds the static state on first use; raises for faulty content, and
    // then again on every later use.
    static void EnsureSetUp();
    // Forgets the static state, so the next use builds it anew.
    static void Reset();

    static Character* CreatePlainCharacter(int32_t kind, bool randomize);
    static Character* CreateCharacterWithLook(int32_t gender, int32_t kind, bool build);
    static Character* CreateKindCharacter(int32_t kind, int32_t basePower);
    static Character* CreatePoweredCharacter(int32_t unused, int32_t basePower);
    static Character* CreateFixedCharacter();
    static void RandomizeAppearance(Character* character, int32_t kind);
    static void BuildAppearance(Character* character, int32_t gender, int32_t kind);
    static SpriteList* GetSpritesWithPrefix(int32_t part, srt::String* prefix);
    static void ApplyRandomSprites(CharacterAppearance* appearance, srt::String* prefix, srt::Array<int32_t>* parts);
    static KavelEngine::Sprite* FindSprite(int32_t part, srt::String* name);
    static KavelEngine::Sprite* GetSprite(int32_t part, int32_t id);
    static int32_t GetSpriteId(KavelEngine::Sprite* sprite);
    static KavelEngine::Sprite* GetStageSprite(int32_t part, int32_t gender, int32_t stage, int32_t index);
    static KavelEngine::Color RandomSkinColor();
    static KavelEngine::Color RandomHairColor();

    // The enumeration names of kinds and genders, in lower case; a number
    // without a name gives its decimal text.
    static srt::String* KindText(int32_t kind);
    static srt::String* GenderText(int32_t gender);

    // The towns' character maker: gender -1 a random look of the kind, else
    // a look built for the gender and kind.
    static Character* MakeTownCharacter(int32_t gender, int32_t kind);

private:
    static Character* Instantiate(KavelEngine::GameObject* prefab);
    static void ApplyPartSprites(CharacterAppearance* appearance, srt::String* prefix, int32_t part);
};
} // namespace kvgame

// The game's character looks: AppearanceLibrary::BuildAppearance for kind 0
// (13 parts, prefix searches over catalogues of 50 sprites per part), beside
// a plain C++ row that walks the same sprite arrays with the same
// Object::get_name binding calls and ordinal prefix compares into
// std::vectors, makes the same Random draws in the same order and sets the
// same sprites and colours through the same renderer bindings.
#include "Game/Characters/AppearanceLibrary.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterAppearance.h"
#include "Game/Core/SceneNames.h"
#include "Game/GameImage.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Math/Random.h"
#include "UIToolkit/UIToolkitImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

// Times one character look per iteration, built by the library or by ReferenceBuild, with no real
// engine behind either. LooksBenchStart runs once: it registers fake engine calls, starts the
// runtime, fills the sprite catalogue and one character, and roots them in LooksBenchRoots.
// RunLooks then reseeds the generator, alternates the genders and checks every build. Both
// builders reach the fakes through the bindings, so their sprites, colours and set calls land in
// the same global tables, which LooksDidItsWork reads. No script object may be made before the
// runtime has started.
struct ColorRGBA;

namespace
{
namespace names = kvgame::names;
using kvgame::AppearanceLibrary;
using kvgame::AppearanceSpriteSet;
using kvgame::Character;
using kvgame::CharacterAppearance;
using KavelEngine::Color;
using KavelEngine::Sprite;
using KavelEngine::SpriteRenderer;

constexpr int32_t kSpritesPerPart = 50;
// The renderer array has this length, and the highest index the reference touches is 27, drawn
// together with part 3.
constexpr int32_t kParts = 28;

// A deque keeps the addresses of its elements when it grows at the end. The wrappers store those
// addresses, so a vector, which moves its elements, would leave them dangling.
std::deque<int64_t> g_LooksNatives; // one live engine object per wrapper
std::unordered_map<const void*, srt::String*> g_LooksNames;
std::unordered_map<const void*, srt::Object*> g_LooksSprites; // renderer -> sprite
std::unordered_map<const void*, Color> g_LooksColors;         // renderer -> colour
std::unordered_map<std::string, srt::Object*> g_LooksResources;
// Must never be zero: the shifts and xors in LooksNext turn zero into zero, and every later draw
// would repeat it.
uint32_t g_LooksRandom = 1;
int64_t g_LooksSetCalls = 0;

// A 32-bit xorshift step, so one seed gives one fixed sequence and both benchmarks can draw the
// same looks. From state 1 the first shift gives 8193, the second changes nothing, and the third
// gives 270369, which is both the result and the next state.
uint32_t LooksNext()
{
    g_LooksRandom ^= g_LooksRandom << 13;
    g_LooksRandom ^= g_LooksRandom >> 17;
    g_LooksRandom ^= g_LooksRandom << 5;
    return g_LooksRandom;
}
// Finds the name by the wrapper's address, so a sprite must have been entered in the table by
// LooksBenchStart before its name is asked for.
ScriptingObject* LooksGetName(ScriptingObject* object)
{
    return kvapi::ToBinding(g_LooksNames[object]);
}
void LooksSetSprite(ScriptingObject* renderer, ScriptingObject* sprite)
{
    g_LooksSprites[renderer] = kvapi::FromBinding<srt::Object>(sprite);
    ++g_LooksSetCalls;
}
// The cast relies on ColorRGBA having the same memory layout as Color; the engine's type is only
// forward-declared here.
void LooksSetColor(ScriptingObject* renderer, ColorRGBA* value)
{
    g_LooksColors[renderer] = *reinterpret_cast<Color*>(value);
}
// The upper bound is exclusive. With the draw 270369 and the range 0 to 7 the remainder is 1, so 1
// is returned. An empty range returns min and leaves the generator's state alone, so an empty
// match list uses up no draw.
int32_t LooksRange(int32_t min, int32_t max)
{
    return max > min ? min + static_cast<int32_t>(LooksNext() % static_cast<uint32_t>(max - min)) : min;
}
// Yields steps of one millionth from 0 up to 0.999999, never 1.
float LooksValue()
{
    return static_cast<float>(LooksNext() % 1000000u) / 1000000.0f;
}
// Looks up the path's UTF-8 text and ignores the second argument. A path that was not entered
// beforehand gives a null entry.
ScriptingObject* LooksLoad(ScriptingObject* path, ScriptingObject*)
{
    return kvapi::ToBinding(g_LooksResources[srt::StringToUTF8(kvapi::FromBinding<srt::String>(path))]);
}

// Holds what the benchmarks keep between runs, for the collector.
struct LooksBenchRoots : srt::Object
{
    KV_CLASS(LooksBenchRoots);
    static inline AppearanceSpriteSet* s_Set = nullptr;
    static inline Character* s_Character = nullptr;
    static inline srt::Array<srt::Object*>* s_Prefabs = nullptr;
    static inline srt::Array<srt::String*>* s_Names = nullptr; // the sprites' names
};
// Registering the C++ statics makes them fields of a runtime class, which is how the collector
// learns of the objects they point to. The global maps hold bare pointers and do not do this job.
void LooksBenchRoots::RegisterClass(srt::ClassBuilder<LooksBenchRoots>& c)
{
    c.static_field<&LooksBenchRoots::s_Set>("set", srt::Private);
    c.static_field<&LooksBenchRoots::s_Character>("character", srt::Private);
    c.static_field<&LooksBenchRoots::s_Prefabs>("prefabs", srt::Private);
    c.static_field<&LooksBenchRoots::s_Names>("names", srt::Private);
}
const srt::ImageRegistration kLooksBenchImage[] = {
    [](srt::ImageBuilder& image) { image.add<LooksBenchRoots>("GameBench", "LooksBenchRoots"); },
};

// Makes a script object whose native pointer is the address of its own deque element, so it is
// non-zero and differs from that of every other wrapper. The runtime must be running, since the
// class is looked up and the object allocated there.
template <class T> T* LooksAlive()
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_LooksNatives.emplace_back(1));
    return object;
}

// Each part's 50 sprites: the people's, each gender's, another kind's and
// the head and body texts, so every prefix matches some and skips most.
std::vector<std::string> LooksNamesOf(int32_t part)
{
    // The heads repeat every eight sprites, so of 50 names "human" and "boy" get 7 each (human at
    // 0, 8, up to 48) and the other six heads get 6 each. Part 2's sprite 8 is "human_p2_8". The
    // underscore after the head is what lets the prefixes "body_" and "extra_" match.
    std::vector<std::string> out;
    const std::string p = "_p" + std::to_string(part) + "_";
    for (int32_t i = 0; out.size() < static_cast<size_t>(kSpritesPerPart); ++i)
    {
        const char* heads[] = {"human", "boy", "girl", "goblin", "head_boy", "head_girl", "body", "extra"};
        out.push_back(heads[i % 8] + p + std::to_string(i));
    }
    return out;
}

bool LooksBenchStart()
{
    // The static makes the set-up run once per process, and a failed start is remembered as false.
    // Images and internal calls are registered before srt::Start; objects are made only after it
    // succeeds.
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        srt::DeclareImage("GameAppearanceBenchmarks.dll", kLooksBenchImage, 1);
        srt::RegisterInternalCall("KavelEngine.Object::get_name", &LooksGetName);
        srt::RegisterInternalCall("KavelEngine.SpriteRenderer::SetSprite_INTERNAL", &LooksSetSprite);
        srt::RegisterInternalCall("KavelEngine.SpriteRenderer::INTERNAL_set_color", &LooksSetColor);
        srt::RegisterInternalCall("KavelEngine.Random::RandomRangeInt", &LooksRange);
        srt::RegisterInternalCall("KavelEngine.Random::get_value", &LooksValue);
        srt::RegisterInternalCall("KavelEngine.Resources::Load", &LooksLoad);
        if (!srt::Start("Kavel Benchmark Domain"))
            return false;
        auto* set = LooksBenchRoots::s_Set = LooksAlive<AppearanceSpriteSet>();
        // One array holds the names of all parts end to end, so kPartCount has to equal the number
        // of entries in kParts. The running index puts sprite 4 of the third part at 2 * 50 + 4 =
        // 104.
        LooksBenchRoots::s_Names = srt::Array<srt::String*>::New(AppearanceSpriteSet::kPartCount * kSpritesPerPart);
        int32_t named = 0;
        for (int32_t part : AppearanceSpriteSet::kParts)
        {
            const std::vector<std::string> spriteNames = LooksNamesOf(part);
            auto* sprites = AppearanceSpriteSet::Sprites::New(kSpritesPerPart);
            for (int32_t i = 0; i < kSpritesPerPart; ++i)
            {
                Sprite* sprite = LooksAlive<Sprite>();
                // One chained assignment stores the new string twice: in the rooted array, which
                // keeps it alive, and in the map, which LooksGetName reads.
                g_LooksNames[sprite] = LooksBenchRoots::s_Names->data()[named++] =
                    srt::StringNew(spriteNames[static_cast<size_t>(i)].c_str());
                sprites->data()[i] = sprite;
            }
            set->SetSprites(part, sprites);
        }
        g_LooksResources[names::kAppearanceSpriteSetPath] = set;
        // The length must match the list of paths below, as n advances once per path.
        LooksBenchRoots::s_Prefabs = srt::Array<srt::Object*>::New(5);
        int32_t n = 0;
        for (const char* path : {names::kCharacterPrefabPath, names::kKindCharacterPrefabPath,
                                 names::kPoweredCharacterPrefabPath, names::kFixedCharacterPrefabPath,
                                 names::kKindSevenPrefabPath})
            g_LooksResources[path] = LooksBenchRoots::s_Prefabs->data()[n++] = LooksAlive<KavelEngine::GameObject>();
        // A character as its prefab makes it, its eyes already blinking.
        auto* character = LooksBenchRoots::s_Character = LooksAlive<Character>();
        auto* looks = LooksAlive<CharacterAppearance>();
        looks->renderers = CharacterAppearance::RendererArray::New(kParts);
        for (int32_t i = 0; i < kParts; ++i)
            looks->renderers->data()[i] = LooksAlive<SpriteRenderer>();
        looks->blinking = true;
        character->appearance = looks;
        // Comes last, once the resource table is filled, so that loads made during set-up find
        // their objects. Doing it here also keeps this one-time cost out of the timed loop.
        AppearanceLibrary::EnsureSetUp();
        return true;
    }();
    return started;
}

// --- The reference ------------------------------------------------------------

bool LooksStartsWith(srt::String* name, const std::u16string& prefix)
{
    // The length test keeps the loop from reading past the end of a shorter name. The comparison
    // is by UTF-16 code unit, without culture or case rules, and an empty prefix matches any name.
    if (name->length < static_cast<int32_t>(prefix.size()))
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (name->chars()[i] != prefix[i])
            return false;
    return true;
}
std::vector<Sprite*> LooksMatches(AppearanceSpriteSet* set, int32_t part, const std::u16string& prefix)
{
    // Reads every sprite's name through the binding, 50 calls per search, and keeps catalogue
    // order, so an index drawn later picks the same sprite for the same seed.
    std::vector<Sprite*> out;
    AppearanceSpriteSet::Sprites* sprites = set->GetSprites(part);
    for (int32_t i = 0; i < sprites->Length(); ++i)
        if (LooksStartsWith(sprites->data()[i]->get_name(), prefix))
            out.push_back(sprites->data()[i]);
    return out;
}
void LooksApply(SpriteRenderer** parts, AppearanceSpriteSet* set, const std::u16string& prefix,
                std::initializer_list<int32_t> which)
{
    // Linked parts share one index, drawn from the size of the first part's list. For {2, 25} with
    // "human", part 2 has 7 matches; a draw of 6 picks "human_p2_48", and part 25 takes entry 6 of
    // its own list. A part whose list is too short gets a null sprite.
    bool drawn = false;
    int32_t shared = 0;
    for (int32_t part : which)
    {
        const std::vector<Sprite*> list = LooksMatches(set, part, prefix);
        if (!drawn)
        {
            shared = KavelEngine::Random::Range(0, static_cast<int32_t>(list.size()));
            drawn = true;
        }
        parts[part]->set_sprite(shared < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(shared)]
                                                                            : nullptr);
    }
}
// The same rules for kind 0 and a character that does not grow.
[[gnu::noinline]] void ReferenceBuild(Character* character, int32_t gender)
{
    // The order of the random draws is part of the contract here: moving, adding or dropping one
    // shifts every later choice away from the sequence the library is compared on.
    AppearanceSpriteSet* set = LooksBenchRoots::s_Set;
    CharacterAppearance* looks = character->appearance;
    SpriteRenderer* parts[kParts];
    for (int32_t i = 0; i < kParts; ++i)
        parts[i] = looks->renderers->data()[i].object();
    character->gender = gender;
    const std::u16string kind = u"human";
    const std::u16string genderText = gender == 1 ? u"girl" : u"boy";
    for (int32_t part : {2, 3, 4, 5, 7, 10, 11, 12, 13, 18, 21, 22, 23})
    {
        std::u16string prefix = kind;
        // The && decides whether a number is drawn at all: gender 0 takes kind without touching
        // the generator, while gender 1 uses up one draw and gets its own sprites about half the
        // time.
        if (part == 4 || part == 13 || part == 18)
            prefix = gender == 1 && KavelEngine::Random::get_value() > 0.5f ? genderText : kind;
        else if (part == 7)
            prefix = genderText;
        else if (part == 10)
            prefix = u"head_" + genderText;
        else if (part == 12)
            prefix = gender == 0 ? genderText : kind;
        else if (part == 21)
            prefix = u"body_";
        else if (part == 22)
            prefix = KavelEngine::Random::get_value() > 1.0f / 3.0f ? genderText : kind;
        switch (part)
        {
        case 2:
            LooksApply(parts, set, prefix, {2, 25});
            break;
        case 3:
            LooksApply(parts, set, prefix, {3, 27});
            break;
        // The number is drawn for both genders, then gender 0 gets a sprite about one time in
        // seven and gender 1 about five times in six. Otherwise no set call is made for part 4.
        case 4:
        {
            const float r = KavelEngine::Random::get_value();
            if ((gender == 0 && r < 1.0f / 7.0f) || (gender == 1 && r > 1.0f / 6.0f))
                LooksApply(parts, set, prefix, {4});
            break;
        }
        case 5:
            LooksApply(parts, set, prefix, {5, 8, 6});
            break;
        // Drawn about one time in eight, and with its own prefix instead of the one chosen above.
        case 11:
            if (KavelEngine::Random::get_value() < 0.125f)
                LooksApply(parts, set, u"extra_", {11});
            break;
        // Clearing first means that the part always costs one set call and that a sprite from the
        // previous look cannot stay. Gender 0 then gets a new one about six times in seven; gender
        // 1 still uses up the draw.
        case 12:
        {
            parts[12]->set_sprite(nullptr);
            const float r = KavelEngine::Random::get_value();
            if (gender == 0 && r > 1.0f / 7.0f)
                LooksApply(parts, set, prefix, {12});
            break;
        }
        default:
            LooksApply(parts, set, prefix, {part});
            break;
        }
    }
    // Part 14 searches by kind whatever the gender, and neither draws nor sets anything when
    // nothing matches.
    const std::vector<Sprite*> closed = LooksMatches(set, 14, kind);
    if (!closed.empty())
        parts[14]->set_sprite(closed[static_cast<size_t>(KavelEngine::Random::Range(0, static_cast<int32_t>(closed.size())))]);
    // One colour covers three parts, so they always agree. It is drawn before the hair colour, and
    // swapping the two would exchange the random values they get.
    const Color skin = KavelEngine::Random::ColorHSV(0.0f, 1.0f, 0.5f, 0.8f, 0.4f, 0.8f);
    for (int32_t part : {10, 23, 21})
        parts[part]->set_color(skin);
    const Color hair = KavelEngine::Random::ColorHSV(0.0f, 1.0f, 0.2f, 0.8f, 0.4f, 0.8f);
    for (int32_t part : {22, 4, 12})
        parts[part]->set_color(hair);
}

// Every build sets the sixteen sprites of the parts always drawn (part 12 is
// at least cleared) and tints the hair.
bool LooksDidItsWork(int64_t setCallsBefore)
{
    // The sixteen are 2 for part 2, 2 for part 3, 3 for part 5, one each for 7, 10, 13, 18, 21, 22
    // and 23, the clearing of 12, and part 14. Parts 4, 11 and 12 can raise the count to 19, hence
    // the "at least" comparison.
    Character* character = LooksBenchRoots::s_Character;
    return g_LooksSetCalls - setCallsBefore >= 16 &&
           g_LooksSprites[character->appearance->renderers->data()[2].object()] != nullptr &&
           g_LooksColors.count(character->appearance->renderers->data()[22].object()) != 0;
}

// Builds a look per iteration, the genders taking turns, and checks each.
template <class Build> void RunLooks(benchmark::State& state, Build build)
{
    if (!LooksBenchStart())
        return state.SkipWithError("the script runtime did not start");
    Character* character = LooksBenchRoots::s_Character;
    // The same seed for each run gives both benchmarks the same sequence of draws.
    g_LooksRandom = 7;
    int32_t gender = 0;
    for (auto _ : state)
    {
        const int64_t before = g_LooksSetCalls;
        build(character, gender);
        // The check sits inside the timed loop of both rows, so it adds the same work to each.
        if (!LooksDidItsWork(before))
            return state.SkipWithError("the look was not built");
        gender ^= 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BuildAppearance(benchmark::State& state)
{
    RunLooks(state, [](Character* c, int32_t gender) { AppearanceLibrary::BuildAppearance(c, gender, 0); });
    // The count covers the whole process, so it must still be 1 after the set-up call and all the
    // builds.
    if (AppearanceLibrary::setUpCount != 1)
        state.SkipWithError("the sprite ids were built more than once");
}
BENCHMARK(BM_BuildAppearance);

void BM_BuildAppearanceReference(benchmark::State& state)
{
    RunLooks(state, &ReferenceBuild);
}
BENCHMARK(BM_BuildAppearanceReference);
// bench-target: BM_BuildAppearance <= 1.5x BM_BuildAppearanceReference
} // namespace

BENCHMARK_MAIN();

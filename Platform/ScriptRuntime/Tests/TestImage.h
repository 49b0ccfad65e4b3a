#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/List.h"

#include <functional>
#include <string>

// A small engine image and game image for the runtime's tests.
namespace test
{
using namespace srt;

// KavelEngine.Object: the wrapper of an engine object.
struct EngineObject : Object
{
    KV_CLASS(EngineObject);
    IntPtr m_CachedPtr;
};

struct TagAttribute : Attribute_
{
    KV_CLASS(TagAttribute);
    String* tag;
};

struct Vec2
{
    KV_CLASS(Vec2);
    float x;
    float y;
    float LengthSquared() const { return x * x + y * y; }
    void Scale(float f)
    {
        x *= f;
        y *= f;
    }
};

// Sixteen bytes: wider than a pointer and two of them.
struct Vec4
{
    KV_CLASS(Vec4);
    float x, y, z, w;
};
static_assert(sizeof(Vec4) == 16);

enum class Kind : int32_t
{
    Small = 1,
    Large = 2,
};
enum class Flags8 : uint8_t
{
    None = 0,
    One = 1,
};

struct Enemy : EngineObject
{
    KV_CLASS(Enemy);
    int32_t hp;
    float speed;
    String* name;
    Vec2 position;
    Kind kind;

    static inline Object* s_Keep = nullptr;

    void ctor() { hp = 100; }
    KV_VIRTUAL(int32_t, OnHit, (int32_t damage), (damage));
    int32_t OnHit_impl(int32_t damage)
    {
        hp -= damage;
        return hp;
    }
    int32_t GetHp() { return hp; }
    static int32_t Twice(int32_t v) { return v * 2; }
    Vec2 Moved(Vec2 by, float& outLength);
    void Throw(String* message);
    void Fail() { RaiseInvalidOperation("failed"); }
    void CallsVirtual(int32_t damage) { OnHit(damage); }
    void Dispose() { hp = -1; }
    Enumerator Countdown(int32_t from);
    Enumerator Explode();
};

struct Boss : Enemy
{
    KV_CLASS(Boss);
    int32_t armor;
    int32_t OnHit_impl(int32_t damage);
    void ThrowFromHit(int32_t);
};

struct Stats : Object
{
    KV_CLASS(Stats);
    int32_t level;
};

struct Finalizable : Object
{
    KV_CLASS(Finalizable);
    int32_t id;
    static inline int s_Finalized = 0;
    void Finalize_impl() { ++s_Finalized; }
};

// A key compared by its id: overrides System.Object's virtual methods.
struct Key : Object
{
    KV_CLASS(Key);
    int32_t id;
    bool Equals_impl(Object* other);
    int32_t GetHashCode_impl() { return id % 7; }
    String* ToString_impl();
};

// System.Comparison<int> and a method to make one of.
struct IntComparison : MulticastDelegate
{
    KV_CLASS(IntComparison);
};
struct SortHelpers : Object
{
    KV_CLASS(SortHelpers);
    static int32_t Descending(int32_t a, int32_t b) { return b < a ? -1 : (b > a ? 1 : 0); }
    static int32_t Fails(int32_t, int32_t) { RaiseInvalidOperation("no order"); }
};

// The class library's generic instances and the helpers its tests use; part
// of the game's image.
void RegisterClassLibraryInstances(ImageBuilder& image);

// Registers "KavelEngine.dll" and the game's image, kGameImageName (call
// before srt::Start).
void DeclareTestImages();
// The full class name of the script exception that f raises; empty for none.
std::string Thrown(const std::function<void()>& f);

// DeclareTestImages + Start, once per process.
bool StartTestRuntime();
} // namespace test

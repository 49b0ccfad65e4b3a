/*
 * Describes the test classes to the runtime and starts it with them. Each RegisterClass lists a
 * class's fields, methods and attributes; the image functions below gather the classes, and the
 * declarations hand those functions to the runtime before Start. The class bodies are small on
 * purpose-built behaviour that other tests rely on, such as raising, yielding or counting.
 */
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Platform/ScriptRuntime/Tests/TestImage.h"

#include "Platform/ScriptRuntime/Collections.h"

#include <string>

namespace test
{
void EngineObject::RegisterClass(ClassBuilder<EngineObject>& c)
{
    c.field<&EngineObject::m_CachedPtr>("m_CachedPtr", Private);
}

void TagAttribute::RegisterClass(ClassBuilder<TagAttribute>& c)
{
    c.extends<Attribute_>();
    c.field<&TagAttribute::tag>("tag");
}

void Vec2::RegisterClass(ClassBuilder<Vec2>& c)
{
    c.flags(TypeSerializable);
    c.field<&Vec2::x>("x");
    c.field<&Vec2::y>("y");
    c.method<&Vec2::LengthSquared>("LengthSquared");
    c.method<&Vec2::Scale>("Scale");
}

void Vec4::RegisterClass(ClassBuilder<Vec4>& c)
{
    c.field<&Vec4::x>("x");
    c.field<&Vec4::y>("y");
    c.field<&Vec4::z>("z");
    c.field<&Vec4::w>("w");
}

// Leaves position unchanged. outLength receives x * x + y * y of the new point, without a square
// root: position (1, 1) moved by (2, 3) returns (3, 4) and stores 25.
Vec2 Enemy::Moved(Vec2 by, float& outLength)
{
    Vec2 v{position.x + by.x, position.y + by.y};
    outLength = v.LengthSquared();
    return v;
}

void Enemy::Throw(String* message)
{
    Raise("System", "InvalidOperationException", StringToUTF8(message).c_str());
}

// Yields from down to 1, so 3 gives 3, 2, 1. hp drops to 0 only when the enumerator is advanced
// past the last value; with from at 0 or below nothing is yielded and that happens on the first
// step.
Enumerator Enemy::Countdown(int32_t from)
{
    for (int32_t i = from; i > 0; --i)
        co_yield i;
    hp = 0;
}

Enumerator Enemy::Explode()
{
    // The null comes first so that the exception is raised in a later step, not in the first one.
    co_yield nullptr;
    RaiseInvalidOperation("boom");
}

void Enemy::RegisterClass(ClassBuilder<Enemy>& c)
{
    c.extends<EngineObject>().implements<IDisposable>();
    c.field<&Enemy::hp>("hp");
    // The attribute is given as a factory because it consists of script objects, which are not to
    // be allocated while the class is still being described.
    c.field<&Enemy::speed>("speed").attribute<TagAttribute>(
        []
        {
            auto* a = static_cast<TagAttribute*>(ObjectNew(ClassOf<TagAttribute>()));
            a->tag = StringNew("fast");
            return a;
        });
    c.field<&Enemy::name>("name", Private);
    c.field<&Enemy::position>("position");
    c.field<&Enemy::kind>("kind");
    c.static_field<&Enemy::s_Keep>("s_Keep", Private);
    c.constructor<&Enemy::ctor>();
    // The _impl body is registered under the plain name. Boss registers its own body under the
    // same name, and a lookup on Boss finds that one first.
    c.virtual_method<&Enemy::OnHit_impl>("OnHit");
    c.method<&Enemy::GetHp>("GetHp");
    c.method<&Enemy::Twice>("Twice");
    c.method<&Enemy::Moved>("Moved");
    c.method<&Enemy::Throw>("Throw");
    c.method<&Enemy::Fail>("Fail");
    c.method<&Enemy::CallsVirtual>("CallsVirtual");
    c.method<&Enemy::Dispose>("Dispose");
    c.method<&Enemy::Countdown>("Countdown");
    c.method<&Enemy::Explode>("Explode");
    // An open definition has no body to call, so a method lookup for Find gives null.
    c.generic_method_definition("Find", 1);
    c.attribute<TagAttribute>();
}

int32_t Boss::OnHit_impl(int32_t damage)
{
    // Checked before any change, so a refused hit leaves hp as it was.
    if (damage < 0)
        RaiseArgument("negative damage");
    // Armor absorbs part of the hit: damage 30 against armor 10 costs 20 hp, and damage 5 costs
    // none. The call names Enemy's body directly; going through OnHit would dispatch back to this
    // method without end.
    return Enemy::OnHit_impl(damage > armor ? damage - armor : 0);
}

void Boss::ThrowFromHit(int32_t damage)
{
    // The hit is applied before the check, so hp stays reduced when this raises. With hp 100 and
    // no armor, damage 60 leaves 40 and raises, while damage 50 leaves exactly 50 and does not.
    if (OnHit(damage) < 50)
        RaiseArgument("too weak");
}

void Boss::RegisterClass(ClassBuilder<Boss>& c)
{
    c.extends<Enemy>();
    c.field<&Boss::armor>("armor");
    c.virtual_method<&Boss::OnHit_impl>("OnHit");
    c.method<&Boss::ThrowFromHit>("ThrowFromHit");
    // Shares its name with Enemy's ordinary GetHp, so that lookups on Boss have to pass over it to
    // reach the base class.
    c.generic_method_definition("GetHp", 0);
}

void Stats::RegisterClass(ClassBuilder<Stats>& c)
{
    c.flags(TypeSerializable);
    c.field<&Stats::level>("level");
}

void Finalizable::RegisterClass(ClassBuilder<Finalizable>& c)
{
    c.field<&Finalizable::id>("id");
    c.finalizer<&Finalizable::Finalize_impl>();
}

bool Key::Equals_impl(Object* other)
{
    // The class is compared before the cast, which would otherwise read id from an unrelated
    // object. Only the exact same class can be equal.
    return other != nullptr && other->klass == klass && static_cast<Key*>(other)->id == id;
}

String* Key::ToString_impl()
{
    return StringNew(("Key " + std::to_string(id)).c_str());
}

void Key::RegisterClass(ClassBuilder<Key>& c)
{
    c.field<&Key::id>("id");
    c.virtual_method<&Key::Equals_impl>("Equals");
    // The hash is id % 7, so equal keys hash alike, but ids 1 and 8 both give 1 and only Equals
    // tells them apart.
    c.virtual_method<&Key::GetHashCode_impl>("GetHashCode");
    c.virtual_method<&Key::ToString_impl>("ToString");
}

void IntComparison::RegisterClass(ClassBuilder<IntComparison>& c)
{
    c.extends<MulticastDelegate>().flags(TypeSealed);
}

void SortHelpers::RegisterClass(ClassBuilder<SortHelpers>& c)
{
    c.method<&SortHelpers::Descending>("Descending");
    c.method<&SortHelpers::Fails>("Fails");
}

void RegisterClassLibraryInstances(ImageBuilder& image)
{
    image.add<IntComparison>("Game", "IntComparison");
    image.add<SortHelpers>("Game", "SortHelpers");
    RegisterDictionary<int32_t, Object*>(image);
    RegisterDictionary<String*, int32_t>(image);
    RegisterDictionary<Vec2, int32_t>(image);
    RegisterDictionary<Key*, String*>(image);
    image.add_generic<HashSet<Key*>>();
    image.add_generic<HashSet<int32_t>>();
    image.add_generic<Queue<String*>>();
    // Vec2 fills 8 bytes and Vec4 16, so the stacks are used with elements of pointer size and
    // wider.
    image.add_generic<GenericStack<Vec2>>();
    image.add_generic<GenericStack<Vec4>>();
    image.add_generic<List<String*>>();
}

namespace
{
void RegisterEngine(ImageBuilder& image)
{
    image.add<EngineObject>("KavelEngine", "Object");
}

void RegisterGame(ImageBuilder& image)
{
    image.add<TagAttribute>("Game", "TagAttribute");
    image.add<Vec2>("Game", "Vec2");
    image.add<Vec4>("Game", "Vec4");
    image.add_enum<Kind>("Game", "Kind",
                         [](EnumBuilder<Kind>& e)
                         {
                             e.value("Small", Kind::Small);
                             e.value("Large", Kind::Large);
                         });
    // Without a callback the enum gets no named values; its base type is still recorded.
    image.add_enum<Flags8>("Game", "Flags8", nullptr);
    image.add<Enemy>("Game", "Enemy");
    image.add<Boss>("Game", "Boss");
    // In C++ Stats stands beside Enemy; the nesting exists only in the class records.
    image.add_nested<Enemy, Stats>("Stats");
    image.add<Finalizable>("Game", "Finalizable");
    image.add<Key>("Game", "Key");
    image.add_generic<List<int32_t>>();
    image.add_generic<List<Enemy*>>();
}

const ImageRegistration kEngine[] = {&RegisterEngine};
const ImageRegistration kGame[] = {&RegisterGame, &RegisterClassLibraryInstances};
} // namespace

void DeclareTestImages()
{
    DeclareImage("KavelEngine.dll", kEngine, 1);
    // The count is written by hand and must match the length of kGame, or a registration is left
    // out or read past the end.
    DeclareImage(kGameImageName, kGame, 2);
}

std::string Thrown(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const ScriptException& e)
    {
        // Only script exceptions are turned into a name; any other C++ exception passes through to
        // the caller.
        return ClassGetFullName(e.Get()->klass);
    }
    return std::string();
}

bool StartTestRuntime()
{
    // A local static is initialized once, even with several threads calling. A failed start is
    // remembered as well, so later callers get false without another attempt and the error is
    // printed once.
    static bool started = []
    {
        DeclareTestImages();
        bool ok = Start("Kavel Root Domain");
        if (!ok)
            fprintf(stderr, "%s", StartError().c_str());
        return ok;
    }();
    return started;
}
} // namespace test

/*
 * Tests how the engine calls script methods through their method records: packing arguments,
 * choosing the override for the receiver, and turning raised exceptions into a result. Objects
 * come from NewEnemy and records from Find; MethodInvoke then takes a target and an array of
 * argument pointers, and reports an exception through an out slot. Direct calls through the C++
 * dispatchers, such as IDisposable::Dispose, throw ScriptException instead, and the tests check
 * both routes. Prepared calls are compared with MethodInvoke for results, exceptions and stack
 * traces. The later tests exercise enumerators, collections, DateTime and delegates by the same
 * means.
 */
#include "Platform/ScriptRuntime/Tests/TestImage.h"

#include <gtest/gtest.h>

using namespace srt;

namespace
{
// Raises a plain C++ exception that is no script exception, to see what the invoker makes of it.
void ThrowsNative()
{
    throw std::runtime_error("native failure");
}

class ScriptInvoke : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(test::StartTestRuntime()); }

    // ObjectNew allocates without running the script constructor, so that is a second step;
    // without it hp would not be 100. k has to be Enemy or a class derived from it, because the
    // result is cast without a check.
    test::Enemy* NewEnemy(const Class* k = ClassOf<test::Enemy>())
    {
        auto* e = static_cast<test::Enemy*>(ObjectNew(k));
        Object* exception = nullptr;
        ObjectRunConstructor(e, &exception);
        EXPECT_EQ(exception, nullptr);
        return e;
    }
    // Passes -1 to accept any parameter count, so GetHp with none and Moved with two are found
    // alike. Inherited methods are found as well: looking up Throw on Boss gives the record
    // declared by Enemy.
    const Method* Find(const Class* k, const char* name) { return ClassGetMethodByName(k, name, -1, 0); }
};

TEST_F(ScriptInvoke, ArgumentBlocksCarryValuesReferencesAndByRefs)
{
    test::Enemy* e = NewEnemy();
    EXPECT_EQ(e->hp, 100); // the registered .ctor ran
    e->position = {1, 2};
    Object* exception = nullptr;

    // A value argument by address, a by-ref out, a boxed value result.
    test::Vec2 by{2, 2};
    float length = 0;
    // Each slot holds a pointer to the data. The by-ref argument has the same form, and the method
    // writes its result through it.
    void* args[] = {&by, &length};
    // Moves (1, 2) by (2, 2) to (3, 4). The boxed result has y = 4, and length receives 3 * 3 + 4
    // * 4 = 25.
    Object* result = MethodInvoke(Find(e->klass, "Moved"), e, args, &exception, false);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->klass, ClassOf<test::Vec2>());
    EXPECT_EQ(static_cast<test::Vec2*>(ObjectUnbox(result))->y, 4.0f);
    EXPECT_EQ(length, 25.0f);

    // With the convert flag value arguments arrive boxed.
    int32_t seven = 7;
    void* boxed[] = {ValueBox(ClassOf<int32_t>(), &seven)};
    // Twice is static, so the target is null.
    result = MethodInvoke(Find(e->klass, "Twice"), nullptr, boxed, &exception, true);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(ObjectUnbox(result)), 14);

    // A void method gives null; a value-type method gets the boxed object as target.
    test::Vec2 v{3, 4};
    // The box is the target of both calls below. Scale changes the value inside it from (3, 4) to
    // (6, 8), and LengthSquared then sees 36 + 64 = 100; a call working on a copy would give 25.
    Object* box = ValueBox(ClassOf<test::Vec2>(), &v);
    float two = 2;
    void* scale[] = {&two};
    EXPECT_EQ(MethodInvoke(Find(ClassOf<test::Vec2>(), "Scale"), box, scale, &exception, false), nullptr);
    result = MethodInvoke(Find(ClassOf<test::Vec2>(), "LengthSquared"), box, nullptr, &exception, false);
    EXPECT_EQ(*static_cast<float*>(ObjectUnbox(result)), 100.0f);
}

TEST_F(ScriptInvoke, BadArgumentsAndTargetsComeBackAsExceptions)
{
    test::Enemy* e = NewEnemy();
    float f = 1;
    struct Case
    {
        const char* method;
        Object* target;
        void* arg;
        bool convert;
        const Class* expected;
    };
    // The rows cover a missing target, a missing value argument, a boxed float where an int32
    // belongs, a reference of the wrong class, and a target of an unrelated class. They must be
    // caught before the method body runs on them.
    const Case cases[] = {
        {"GetHp", nullptr, nullptr, false, ClassOf<NullReferenceException>()},
        {"Twice", nullptr, nullptr, false, ClassOf<ArgumentNullException>()},
        {"Twice", nullptr, ValueBox(ClassOf<float>(), &f), true, ClassOf<ArgumentException>()},
        {"Throw", e, e, false, ClassOf<ArgumentException>()}, // an Enemy where a String goes
        {"GetHp", ObjectNew(ClassOf<test::Stats>()), nullptr, false, ClassOf<ArgumentException>()},
    };
    for (const Case& c : cases)
    {
        Object* exception = nullptr;
        // One slot is passed for each case; GetHp takes no parameters, so its slot is not used.
        void* args[] = {c.arg};
        EXPECT_EQ(MethodInvoke(Find(e->klass, c.method), c.target, args, &exception, c.convert), nullptr);
        ASSERT_NE(exception, nullptr) << c.method;
        // Compares the class exactly, so a derived or more general exception would fail too.
        EXPECT_EQ(exception->klass, c.expected) << c.method << ": " << ClassGetFullName(exception->klass);
    }
}

TEST_F(ScriptInvoke, VirtualCallsDispatchOnTheObjectsClass)
{
    auto* boss = static_cast<test::Boss*>(NewEnemy(ClassOf<test::Boss>()));
    boss->armor = 5;
    // From script code through the dispatcher, and from the engine through the base method record.
    EXPECT_EQ(boss->OnHit(15), 90);
    int32_t damage = 20;
    void* args[] = {&damage};
    Object* exception = nullptr;
    // The record is Enemy's, yet Boss's override must run: 90 - (20 - 5) = 75, where the base
    // version would give 70.
    Object* r = MethodInvoke(Find(ClassOf<test::Enemy>(), "OnHit"), boss, args, &exception, false);
    EXPECT_EQ(*static_cast<int32_t*>(ObjectUnbox(r)), 75);
    EXPECT_EQ(ObjectGetVirtualMethod(boss, Find(ClassOf<test::Enemy>(), "OnHit"))->klass, ClassOf<test::Boss>());
    test::Enemy* plain = NewEnemy();
    // The same call on a plain Enemy takes the full damage: 100 - 15 = 85.
    EXPECT_EQ(plain->OnHit(15), 85);

    // Interfaces: the class's implementation, through the interface method record.
    const Method* dispose = Find(ClassOf<IDisposable>(), "Dispose");
    // Boss inherits Dispose, so the interface record resolves to the one Enemy declares.
    EXPECT_EQ(ObjectGetVirtualMethod(boss, dispose), Find(ClassOf<test::Enemy>(), "Dispose"));
    MethodInvoke(dispose, boss, nullptr, &exception, false);
    EXPECT_EQ(boss->hp, -1);
    IDisposable::Dispose(plain);
    EXPECT_EQ(plain->hp, -1);
    // For a class without the interface the lookup returns null, while the direct dispatcher has
    // no out slot to report through and throws.
    EXPECT_EQ(ObjectGetVirtualMethod(ObjectNew(ClassOf<test::Stats>()), dispose), nullptr);
    EXPECT_THROW(IDisposable::Dispose(ObjectNew(ClassOf<test::Stats>())), ScriptException);
}

TEST_F(ScriptInvoke, PreparedCallsRunWhatMethodInvokeRunsForTheReceiver)
{
    auto* boss = static_cast<test::Boss*>(NewEnemy(ClassOf<test::Boss>()));
    boss->armor = 5;
    test::Enemy* plain = NewEnemy();
    test::Vec2 v{3, 4};
    Object* box = ValueBox(ClassOf<test::Vec2>(), &v);
    const Method* onHit = Find(ClassOf<test::Enemy>(), "OnHit");
    // PrepareCall resolves the method for one receiver ahead of time. A null in the last column
    // means it declines, and the caller then has to use MethodInvoke; value types are among these
    // even though the call itself is valid.
    const struct
    {
        const char* name;
        const Method* method;
        Object* receiver;
        const Method* expected; // null: left to the general path
    } cases[] = {
        {"override of a virtual method", onHit, boss, Find(ClassOf<test::Boss>(), "OnHit")},
        {"virtual method of the receiver's own class", onHit, plain, onHit},
        {"non-virtual method", Find(ClassOf<test::Enemy>(), "GetHp"), boss, Find(ClassOf<test::Enemy>(), "GetHp")},
        {"interface method", Find(ClassOf<IDisposable>(), "Dispose"), plain, Find(ClassOf<test::Enemy>(), "Dispose")},
        {"interface not implemented", Find(ClassOf<IDisposable>(), "Dispose"), ObjectNew(ClassOf<test::Stats>()),
         nullptr},
        {"value type's method", Find(ClassOf<test::Vec2>(), "Scale"), box, nullptr},
        {"no receiver", onHit, nullptr, nullptr},
        {"no method", nullptr, boss, nullptr},
    };
    for (const auto& c : cases)
    {
        const PreparedCall prepared = PrepareCall(c.method, c.receiver);
        EXPECT_EQ(prepared.method, c.expected) << c.name;
        // Method and invoker are set or left null together, so testing the invoker is enough to
        // know whether the prepared call can be used.
        EXPECT_EQ(prepared.invoker != nullptr, c.expected != nullptr) << c.name;
    }

    // Running it is the call MethodInvoke makes, exceptions included.
    const PreparedCall hit = PrepareCall(onHit, boss);
    int32_t damage = 20;
    void* args[] = {&damage};
    Object* exception = nullptr;
    // Pass the prepared method, not onHit: it is the already resolved override. Boss starts at
    // 100, so the result is 100 - (20 - 5) = 85.
    Object* r = hit.invoker(hit.method, boss, args, &exception, false);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(ObjectUnbox(r)), 85);
    // args holds the address of damage, so changing the variable changes the argument of the next
    // call. A negative damage makes OnHit raise.
    damage = -1;
    EXPECT_EQ(hit.invoker(hit.method, boss, args, &exception, false), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->klass, ClassOf<ArgumentException>());
}

// A call without arguments prepared for a receiver skips the checks made
// when it was prepared; what it does stays what MethodInvoke does.
TEST_F(ScriptInvoke, PreparedCallsWithoutArgumentsActAsMethodInvoke)
{
    auto* boss = static_cast<test::Boss*>(NewEnemy(ClassOf<test::Boss>()));
    // Differs from the 100 set by the constructor, so the result must come from this object's
    // current state.
    boss->hp = 42;
    Object* stats = ObjectNew(ClassOf<test::Stats>());
    // The last row prepares GetHp for a receiver that is not an Enemy. Preparing succeeds, and the
    // mismatch is raised when the call runs, with GetHp itself in the stack trace.
    const struct
    {
        const char* name;
        const char* method;
        Object* receiver;
        const Class* exceptionClass; // null: no exception
        const char* stackTrace;
    } cases[] = {
        {"result", "GetHp", boss, nullptr, ""},
        {"raise", "Fail", boss, ClassOf<InvalidOperationException>(), "  at Game.Enemy.Fail ()\n"},
        {"receiver of another class", "GetHp", stats, ClassOf<ArgumentException>(), "  at Game.Enemy.GetHp ()\n"},
    };
    for (const auto& c : cases)
    {
        const Method* method = Find(ClassOf<test::Enemy>(), c.method);
        const PreparedCall prepared = PrepareCall(method, c.receiver);
        ASSERT_NE(prepared.invoker, nullptr) << c.name;
        // The two routes get separate exception slots, so one cannot hide or overwrite the outcome
        // of the other.
        Object* expectedException = nullptr;
        Object* expected = MethodInvoke(method, c.receiver, nullptr, &expectedException, false);
        Object* exception = nullptr;
        Object* r = prepared.invoker(prepared.method, c.receiver, nullptr, &exception, false);
        EXPECT_EQ(CurrentStackTrace(), "") << c.name; // the frame was popped
        // After a normal return there is no exception to inspect, so the row ends here once both
        // results have been unboxed and compared.
        if (c.exceptionClass == nullptr)
        {
            ASSERT_EQ(exception, nullptr) << c.name;
            EXPECT_EQ(*static_cast<int32_t*>(ObjectUnbox(r)), *static_cast<int32_t*>(ObjectUnbox(expected))) << c.name;
            continue;
        }
        EXPECT_EQ(r, nullptr) << c.name;
        ASSERT_NE(exception, nullptr) << c.name;
        ASSERT_NE(expectedException, nullptr) << c.name;
        EXPECT_EQ(exception->klass, c.exceptionClass) << c.name;
        EXPECT_EQ(expectedException->klass, c.exceptionClass) << c.name;
        // The traces must match as well: a prepared call has to push the same frame as
        // MethodInvoke, even if it fails before the body runs.
        EXPECT_EQ(ExceptionGetStackTrace(exception), c.stackTrace) << c.name;
        EXPECT_EQ(ExceptionGetStackTrace(expectedException), c.stackTrace) << c.name;
    }
}

TEST_F(ScriptInvoke, ExceptionsStopAtTheInvokerWithAScriptStackTrace)
{
    auto* boss = static_cast<test::Boss*>(NewEnemy(ClassOf<test::Boss>()));
    boss->armor = 0;
    int32_t damage = 60;
    void* args[] = {&damage};
    Object* exception = nullptr;
    // The raise happens in a binding-like helper inside Boss.ThrowFromHit, which went through a virtual call.
    Object* r = MethodInvoke(Find(boss->klass, "ThrowFromHit"), boss, args, &exception, false);
    EXPECT_EQ(r, nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->klass, ClassOf<ArgumentException>());
    EXPECT_EQ(ExceptionGetMessage(exception), "too weak");
    // The trace line names the declaring class, the method and the parameter types by their full
    // script names.
    EXPECT_EQ(ExceptionGetStackTrace(exception), "  at Game.Boss.ThrowFromHit (System.Int32)\n");

    String* message = StringNew("outer");
    // A reference argument goes into the slot as the object pointer itself, not as the address of
    // a variable holding it.
    void* throwArgs[] = {message};
    MethodInvoke(Find(boss->klass, "Throw"), boss, throwArgs, &exception, false);
    EXPECT_EQ(ExceptionGetMessage(exception), "outer");
    // Throw was looked up on Boss but is declared by Enemy, and the trace names the declaring
    // class.
    EXPECT_EQ(ExceptionGetStackTrace(exception), "  at Game.Enemy.Throw (System.String)\n");

    boss->armor = 0;
    // Sets a known starting point after the earlier calls on this object; with armor 0 a hit of 80
    // leaves 20.
    boss->hp = 100;
    int32_t big = 80;
    void* callArgs[] = {&big};
    MethodInvoke(Find(boss->klass, "CallsVirtual"), boss, callArgs, &exception, false);
    // The slot still held the "outer" exception before this call, so null here shows that
    // MethodInvoke clears it on success.
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(boss->hp, 20);
}

TEST_F(ScriptInvoke, NestedFramesAreListedInnermostFirst)
{
    // Enemy.CallsVirtual calls the script-virtual OnHit, whose Boss override raises.
    auto* boss = static_cast<test::Boss*>(NewEnemy(ClassOf<test::Boss>()));
    // A negative damage is what Boss.OnHit refuses, so the raise happens one call below the method
    // invoked here.
    int32_t d = -1;
    void* args[] = {&d};
    Object* exception = nullptr;
    MethodInvoke(Find(boss->klass, "CallsVirtual"), boss, args, &exception, false);
    ASSERT_NE(exception, nullptr);
    // The frame that raised comes first and its caller after it, one line for each script method.
    EXPECT_EQ(ExceptionGetStackTrace(exception),
              "  at Game.Boss.OnHit (System.Int32)\n  at Game.Enemy.CallsVirtual (System.Int32)\n");
    EXPECT_EQ(CurrentStackTrace(), ""); // every frame was popped on the way out
}

TEST_F(ScriptInvoke, NativeExceptionsBecomeManagedOnes)
{
    // Registered late by hand: a method record around a static function.
    static Method m;
    // The record is static, so a pointer to it stays valid after the test returns.
    m.name = "Throws";
    m.klass = ClassOf<test::Enemy>();
    m.flags = MethodStatic;
    m.returnType = &ClassOf<void>()->byvalType;
    // Two parts work together: the shared invoker handles the target, the result and exceptions,
    // and the caller, generated from the function's C++ signature, unpacks the arguments and makes
    // the call.
    m.invoker = &detail::InvokeWithCaller;
    m.caller = &detail::Signature<decltype(&ThrowsNative)>::Call<&ThrowsNative>;
    Object* exception = nullptr;
    EXPECT_EQ(MethodInvoke(&m, nullptr, nullptr, &exception, false), nullptr);
    ASSERT_NE(exception, nullptr);
    // A C++ exception without a script class becomes a plain System.Exception, with the what()
    // text as its message.
    EXPECT_EQ(exception->klass, ClassOf<Exception>());
    EXPECT_EQ(ExceptionGetMessage(exception), "native failure");
}

TEST_F(ScriptInvoke, EnumeratorsRunLazilyYieldAndEnd)
{
    test::Enemy* e = NewEnemy();
    int32_t from = 3;
    void* args[] = {&from};
    Object* exception = nullptr;
    // Invoking an iterator method just creates the enumerator; the body starts with the first
    // MoveNext, so hp is still 100 below.
    Object* it = MethodInvoke(Find(e->klass, "Countdown"), e, args, &exception, false);
    ASSERT_NE(it, nullptr);
    EXPECT_TRUE(ObjectIsInstanceOf(it, ClassOf<IEnumerator>()));
    EXPECT_EQ(e->hp, 100); // nothing ran yet

    // These are the interface's own records. MethodInvoke finds the enumerator's implementation
    // from the object, so the concrete class need not be known.
    const Method* moveNext = Find(ClassOf<IEnumerator>(), "MoveNext");
    const Method* current = Find(ClassOf<IEnumerator>(), "get_Current");
    std::vector<int32_t> seen;
    // MoveNext has to come before get_Current on each round: it runs the body to its next yield
    // and so sets the value that get_Current returns.
    for (;;)
    {
        Object* more = MethodInvoke(moveNext, it, nullptr, &exception, false);
        ASSERT_EQ(exception, nullptr);
        if (!*static_cast<bool*>(ObjectUnbox(more)))
            break;
        Object* value = MethodInvoke(current, it, nullptr, &exception, false);
        seen.push_back(*static_cast<int32_t*>(ObjectUnbox(value)));
    }
    // Starting from 3, the body yields 3, 2 and 1 and then ends.
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(e->hp, 0); // the code after the last yield ran
    // Asking again after the end keeps returning false and does not restart the body.
    EXPECT_FALSE(IEnumerator::MoveNext(it));
}

TEST_F(ScriptInvoke, AnExceptionInsideAnEnumeratorIsReportedAndEndsIt)
{
    test::Enemy* e = NewEnemy();
    // Called directly as a C++ member, which likewise creates the enumerator without running its
    // body.
    Object* it = e->Explode();
    const Method* moveNext = Find(ClassOf<IEnumerator>(), "MoveNext");
    Object* exception = nullptr;
    EXPECT_NE(MethodInvoke(moveNext, it, nullptr, &exception, false), nullptr); // up to the first yield
    EXPECT_EQ(exception, nullptr);
    // The second step runs on from the yield into the raise. The null result means failure here,
    // unlike a boxed false, which means a normal end.
    EXPECT_EQ(MethodInvoke(moveNext, it, nullptr, &exception, false), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ExceptionGetMessage(exception), "boom");
    // After the raise the enumerator is finished: another step returns false with the slot
    // cleared, instead of raising again.
    Object* more = MethodInvoke(moveNext, it, nullptr, &exception, false);
    EXPECT_EQ(exception, nullptr);
    EXPECT_FALSE(*static_cast<bool*>(ObjectUnbox(more)));
}

TEST_F(ScriptInvoke, CollectionsWorkThroughTheirInterfaces)
{
    auto* table = static_cast<Hashtable*>(ObjectNew(ClassOf<Hashtable>()));
    table->ctor();
    // The box takes a copy of i, so the stored numbers stay distinct while the loop variable
    // changes.
    for (int32_t i = 0; i < 40; ++i)
        IDictionary::Add(table, StringNew(("k" + std::to_string(i)).c_str()), ValueBox(ClassOf<int32_t>(), &i));
    EXPECT_EQ(ICollection::get_Count(table), 40);
    // A new string object with equal text finds the entry, so keys are compared by content and not
    // by identity.
    Object* v = IDictionary::get_Item(table, StringNew("k17"));
    EXPECT_EQ(*static_cast<int32_t*>(ObjectUnbox(v)), 17);
    // Add refuses a key that is already present and does not replace its value.
    EXPECT_THROW(table->Add(StringNew("k3"), nullptr), ScriptException);
    table->Remove(StringNew("k3"));
    EXPECT_FALSE(table->Contains(StringNew("k3")));
    int entries = 0;
    Object* it = table->GetEnumerator();
    while (IEnumerator::MoveNext(it))
    {
        EXPECT_EQ(IDictionaryEnumerator::get_Value(it), table->get_Item(IDictionaryEnumerator::get_Key(it)));
        ++entries;
    }
    // Forty entries were added and k3 was removed, so the walk must visit 39.
    EXPECT_EQ(entries, 39);

    auto* list = static_cast<ArrayList*>(ObjectNew(ClassOf<ArrayList>()));
    list->ctor();
    IList::Add(list, StringNew("a"));
    IList::Add(list, StringNew("b"));
    // The enumerator is tied to the list as it is now. Adding an element later, even null, makes
    // its next step raise instead of continuing over changed contents.
    Object* e = IEnumerable::GetEnumerator(list);
    ASSERT_TRUE(IEnumerator::MoveNext(e));
    EXPECT_EQ(StringToUTF8(static_cast<String*>(IEnumerator::get_Current(e))), "a");
    list->Add(nullptr);
    EXPECT_THROW(IEnumerator::MoveNext(e), ScriptException); // modified while enumerating

    auto* ints = static_cast<List<int32_t>*>(ObjectNew(ClassOf<List<int32_t>>()));
    ints->ctor();
    int32_t five = 5;
    // Through the untyped interface an int list takes a boxed int, stores the plain value and
    // boxes it again on the way out.
    IList::Add(ints, ValueBox(ClassOf<int32_t>(), &five));
    EXPECT_EQ(*static_cast<int32_t*>(ObjectUnbox(IList::get_Item(ints, 0))), 5);
    // A string cannot be unboxed to int32, so the typed list refuses it with an exception.
    EXPECT_THROW(IList::Add(ints, StringNew("x")), ScriptException);
}

TEST_F(ScriptInvoke, DateTimeTicksRoundTrip)
{
    const Class* dateTime = ClassFromName(GetCorlib(), "System", "DateTime");
    // For a value type this gives a box, and the constructor invoked below fills that box in
    // place.
    Object* boxed = ObjectNew(dateTime);
    int64_t ticks = 631139040000000000; // 2001-01-01
    void* args[] = {&ticks};
    Object* exception = nullptr;
    MethodInvoke(ClassGetMethodByName(dateTime, ".ctor", 1), boxed, args, &exception, false);
    ASSERT_EQ(exception, nullptr);
    // The result is again a boxed DateTime and can serve directly as the target of the next call.
    Object* utc = MethodInvoke(ClassGetMethodByName(dateTime, "ToUniversalTime", 0), boxed, nullptr, &exception, false);
    Object* back = MethodInvoke(ClassGetMethodByName(dateTime, "get_Ticks", 0), utc, nullptr, &exception, false);
    ASSERT_NE(back, nullptr);
    // The value is read as local time; in UTC (the test environment's zone unless TZ says otherwise) it stays.
    if (getenv("TZ") == nullptr || std::string(getenv("TZ")) == "UTC")
    {
        EXPECT_EQ(*static_cast<int64_t*>(ObjectUnbox(back)), ticks);
    }
    // Ticks count up from the start of year 1, so a negative number lies below the range and the
    // constructor must refuse it.
    int64_t negative = -1;
    void* badArgs[] = {&negative};
    MethodInvoke(ClassGetMethodByName(dateTime, ".ctor", 1), boxed, badArgs, &exception, false);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->klass, ClassOf<ArgumentOutOfRangeException>());
}

TEST_F(ScriptInvoke, DelegatesCombineAndRemoveImmutably)
{
    const Class* delegateClass = ClassOf<MulticastDelegate>();
    test::Enemy* a = NewEnemy();
    test::Enemy* b = NewEnemy();
    const Method* getHp = Find(a->klass, "GetHp");
    // A delegate pairs a target object with a method record; da and db share the method and differ
    // in the target.
    Delegate* da = DelegateNew(delegateClass, a, getHp);
    Delegate* db = DelegateNew(delegateClass, b, getHp);
    // Combining builds a new delegate with a list of two entries and leaves da and db as they
    // were.
    Delegate* both = Delegate::Combine(da, db);
    EXPECT_NE(both, da);
    EXPECT_EQ(static_cast<MulticastDelegate*>(both)->_invocationList->Length(), 2);
    b->hp = 7;
    // The handlers run in order and the last one's result is returned: 7 from b, not the 100 of a.
    EXPECT_EQ(*static_cast<int32_t*>(ObjectUnbox(both->DynamicInvoke(nullptr))), 7);
    // With one entry left, the result is that entry's own delegate, not a list of one. The
    // combined delegate is unchanged, and the removal from it further down relies on that.
    EXPECT_EQ(Delegate::Remove(both, db), da);
    EXPECT_EQ(Delegate::Remove(da, da), nullptr);
    // One entry off one entry: another handler leaves it, an equal one (same
    // target and method, another object) takes it off.
    EXPECT_EQ(Delegate::Remove(da, db), da);
    EXPECT_EQ(Delegate::Remove(da, DelegateNew(delegateClass, a, getHp)), nullptr);
    EXPECT_EQ(Delegate::Remove(both, DelegateNew(delegateClass, a, getHp)), db);
    // Null stands for an empty list of handlers, so combining it with db returns db itself.
    EXPECT_EQ(Delegate::Combine(nullptr, db), db);
}
} // namespace

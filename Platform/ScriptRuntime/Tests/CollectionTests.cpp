#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/Tests/TestImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace srt;

namespace
{
class ScriptCollections : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(test::StartTestRuntime()); }

    template <class T> static T* New()
    {
        auto* o = static_cast<T*>(ObjectNew(ClassOf<T>()));
        o->ctor();
        return o;
    }
    static test::Key* NewKey(int32_t id)
    {
        auto* k = static_cast<test::Key*>(ObjectNew(ClassOf<test::Key>()));
        k->id = id;
        return k;
    }
};

TEST_F(ScriptCollections, DictionaryCases)
{
    using IntMap = Dictionary<int32_t, Object*>;
    struct Case
    {
        const char* what;
        std::function<void(IntMap*)> run;
        const char* exception;
    };
    const Case cases[] = {
        {"duplicate add",
         [](IntMap* d)
         {
             d->Add(1, nullptr);
             d->Add(1, nullptr);
         },
         "System.ArgumentException"},
        {"missing key in the indexer", [](IntMap* d) { d->get_Item(5); },
         "System.Collections.Generic.KeyNotFoundException"},
        {"remove during enumeration",
         [](IntMap* d)
         {
             for (int32_t i = 0; i < 3; ++i)
                 d->Add(i, nullptr);
             for (const auto& entry : *d)
                 d->Remove(entry.key);
         },
         "System.InvalidOperationException"},
        {"set during managed enumeration",
         [](IntMap* d)
         {
             d->Add(1, nullptr);
             d->Add(2, nullptr);
             Object* e = d->GetEnumerator();
             IEnumerator::MoveNext(e);
             d->set_Item(1, StringNew("x"));
             IEnumerator::MoveNext(e);
         },
         "System.InvalidOperationException"},
        {"set and lookup",
         [](IntMap* d)
         {
             d->set_Item(7, StringNew("a"));
             d->set_Item(7, StringNew("b"));
             Object* v = nullptr;
             if (d->get_Count() != 1 || !d->TryGetValue(7, v) || StringToUTF8(static_cast<String*>(v)) != "b" ||
                 d->TryGetValue(8, v) || v != nullptr || d->Remove(8) || !d->ContainsKey(7))
                 RaiseInvalidOperation("wrong content");
         },
         ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(test::Thrown([&] { c.run(New<IntMap>()); }), c.exception) << c.what;

    // Null string keys are refused.
    auto* names = New<Dictionary<String*, int32_t>>();
    EXPECT_EQ(test::Thrown([&] { names->Add(nullptr, 1); }), "System.ArgumentNullException");
}

TEST_F(ScriptCollections, ManyInsertsAndRemovalsKeepTheCount)
{
    auto* d = New<Dictionary<int32_t, Object*>>();
    std::map<int32_t, int32_t> model;
    uint32_t state = 12345;
    for (int32_t step = 0; step < 100000; ++step)
    {
        state = state * 1664525u + 1013904223u;
        const int32_t key = static_cast<int32_t>(state >> 16) % 5000 - 2500;
        if ((state & 3) != 0)
        {
            d->set_Item(key, Box(step));
            model[key] = step;
        }
        else
        {
            EXPECT_EQ(d->Remove(key), model.erase(key) == 1);
        }
    }
    ASSERT_EQ(d->get_Count(), static_cast<int32_t>(model.size()));
    for (const auto& [key, value] : model)
        ASSERT_EQ(Unbox<int32_t>(d->get_Item(key)), value) << key;
    int32_t seen = 0;
    for (const auto& entry : *d)
    {
        EXPECT_EQ(model.count(entry.key), 1u);
        ++seen;
    }
    EXPECT_EQ(seen, d->get_Count());
    EXPECT_EQ(d->get_Keys()->Length(), seen);
    d->Clear();
    EXPECT_EQ(d->get_Count(), 0);
    EXPECT_FALSE(d->ContainsKey(model.begin()->first));
}

TEST_F(ScriptCollections, KeysCompareThroughTheRuntimeOrAComparer)
{
    // The ordinal-ignore-case comparer, as a skin's name table uses it.
    auto* byName = static_cast<Dictionary<String*, int32_t>*>(ObjectNew(ClassOf<Dictionary<String*, int32_t>>()));
    byName->ctor_comparer(StringComparer::get_OrdinalIgnoreCase());
    byName->Add(StringNew("Button"), 1);
    byName->Add(StringNew("\xc3\x89t\xc3\xa9"), 2); // "Été"
    EXPECT_EQ(byName->get_Item(StringNew("BUTTON")), 1);
    EXPECT_EQ(byName->get_Item(StringNew("\xc3\xa9T\xc3\x89")), 2);
    EXPECT_EQ(test::Thrown([&] { byName->Add(StringNew("button"), 3); }), "System.ArgumentException");
    EXPECT_FALSE(byName->ContainsKey(StringNew("Buttons")));

    // Ordinal (also the default): case matters; equal texts in other objects match.
    auto* ordinal = static_cast<Dictionary<String*, int32_t>*>(ObjectNew(ClassOf<Dictionary<String*, int32_t>>()));
    ordinal->ctor_comparer(StringComparer::get_Ordinal());
    ordinal->Add(StringNew("Button"), 1);
    EXPECT_FALSE(ordinal->ContainsKey(StringNew("BUTTON")));
    auto* plain = New<Dictionary<String*, int32_t>>();
    plain->Add(StringNew("Button"), 1);
    EXPECT_TRUE(plain->ContainsKey(StringNew("Button")));
    EXPECT_FALSE(plain->ContainsKey(StringNew("button")));

    // A registered struct as the key: by value through ValueType's GetHashCode.
    auto* byPoint = New<Dictionary<test::Vec2, int32_t>>();
    for (int32_t i = 0; i < 50; ++i)
        byPoint->Add(test::Vec2{static_cast<float>(i), 0.5f}, i);
    EXPECT_EQ(byPoint->get_Item(test::Vec2{17, 0.5f}), 17);
    EXPECT_FALSE(byPoint->ContainsKey(test::Vec2{17, 0.25f}));
    EXPECT_EQ(test::Thrown([&] { byPoint->Add(test::Vec2{-0.0f, 0.5f}, 0); }), "System.ArgumentException"); // -0 == +0

    // A script class that overrides Equals and GetHashCode (id % 7: many collisions).
    auto* byKey = New<Dictionary<test::Key*, String*>>();
    for (int32_t i = 0; i < 40; ++i)
        byKey->Add(NewKey(i), StringNew(std::to_string(i).c_str()));
    EXPECT_EQ(StringToUTF8(byKey->get_Item(NewKey(33))), "33");
    EXPECT_TRUE(byKey->Remove(NewKey(33)));
    EXPECT_FALSE(byKey->ContainsKey(NewKey(33)));
    EXPECT_EQ(StringToUTF8(byKey->get_Item(NewKey(26))), "26"); // same bucket chain
    auto* set = New<HashSet<test::Key*>>();
    EXPECT_TRUE(set->Add(NewKey(3)));
    EXPECT_FALSE(set->Add(NewKey(3)));
    EXPECT_TRUE(set->Add(NewKey(10)));
    EXPECT_TRUE(set->Contains(NewKey(10)));
    EXPECT_EQ(set->get_Count(), 2);
    EXPECT_TRUE(set->Remove(NewKey(3)));
    EXPECT_EQ(set->get_Count(), 1);
}

TEST_F(ScriptCollections, EnumeratorsYieldTheEntriesAsScriptObjects)
{
    auto* d = New<Dictionary<String*, int32_t>>();
    d->Add(StringNew("a"), 1);
    d->Add(StringNew("b"), 2);
    d->Remove(StringNew("a"));
    d->Add(StringNew("c"), 3); // reuses the freed entry
    int32_t sum = 0;
    Object* e = d->GetEnumerator();
    while (IEnumerator::MoveNext(e))
    {
        Object* current = IEnumerator::get_Current(e);
        ASSERT_EQ(current->klass, (ClassOf<KeyValuePair<String*, int32_t>>()));
        sum += Unbox<KeyValuePair<String*, int32_t>>(current).value;
    }
    EXPECT_EQ(sum, 5);
    EXPECT_EQ(ClassGetFullName(ClassOf<Dictionary<String*, int32_t>>()),
              "System.Collections.Generic.Dictionary`2<System.String,System.Int32>");

    auto* set = New<HashSet<int32_t>>();
    for (int32_t i = 0; i < 10; ++i)
        set->Add(i % 4);
    int32_t items = 0;
    for (int32_t v : *set)
        items += v;
    EXPECT_EQ(items, 0 + 1 + 2 + 3);
}

TEST_F(ScriptCollections, QueuesAndStacks)
{
    auto* q = New<Queue<String*>>();
    EXPECT_EQ(test::Thrown([&] { q->Dequeue(); }), "System.InvalidOperationException");
    for (int32_t i = 0; i < 10; ++i)
    {
        q->Enqueue(StringNew(std::to_string(i).c_str()));
        if (i % 3 == 0)
            q->Dequeue(); // wraps the ring around while it grows
    }
    EXPECT_EQ(q->get_Count(), 6);
    EXPECT_EQ(StringToUTF8(q->Peek()), "4");
    EXPECT_TRUE(q->Contains(StringNew("9")));
    Array<String*>* order = q->ToArray();
    std::string text;
    for (int32_t i = 0; i < order->Length(); ++i)
        text += StringToUTF8(order->data()[i]);
    EXPECT_EQ(text, "456789");
    Object* e = q->GetEnumerator();
    IEnumerator::MoveNext(e);
    q->Enqueue(StringNew("x"));
    EXPECT_EQ(test::Thrown([&] { IEnumerator::MoveNext(e); }), "System.InvalidOperationException");

    auto* s = New<GenericStack<test::Vec2>>();
    EXPECT_EQ(test::Thrown([&] { s->Pop(); }), "System.InvalidOperationException");
    for (int32_t i = 0; i < 9; ++i)
        s->Push(test::Vec2{static_cast<float>(i), 1});
    EXPECT_EQ(s->Pop().x, 8);
    EXPECT_EQ(s->Peek().x, 7);
    EXPECT_TRUE(s->Contains(test::Vec2{3, 1}));
    EXPECT_FALSE(s->Contains(test::Vec2{3, 2}));
    EXPECT_EQ(s->ToArray()->data()[0].x, 7); // top first
    Object* top = s->GetEnumerator();
    ASSERT_TRUE(IEnumerator::MoveNext(top));
    EXPECT_EQ(Unbox<test::Vec2>(IEnumerator::get_Current(top)).x, 7);
    s->Clear();
    EXPECT_EQ(s->get_Count(), 0);

    // A struct of 16 bytes comes back whole, last in first out, across growth.
    auto* wide = New<GenericStack<test::Vec4>>();
    for (int32_t i = 0; i < 9; ++i)
        wide->Push(test::Vec4{static_cast<float>(i), i + 0.25f, i + 0.5f, -static_cast<float>(i)});
    for (int32_t i = 8; i >= 0; --i)
    {
        const test::Vec4 v = wide->Pop();
        EXPECT_EQ(v.x, static_cast<float>(i));
        EXPECT_EQ(v.y, i + 0.25f);
        EXPECT_EQ(v.z, i + 0.5f);
        EXPECT_EQ(v.w, -static_cast<float>(i));
    }
    EXPECT_EQ(wide->get_Count(), 0);
}

TEST_F(ScriptCollections, ListMembers)
{
    auto* list = New<List<int32_t>>();
    for (int32_t v : {5, 3, 9, 3, 1})
        list->Add(v);
    EXPECT_EQ(list->IndexOf(3), 1);
    EXPECT_TRUE(list->Contains(9));
    EXPECT_TRUE(list->Remove(3));
    EXPECT_FALSE(list->Remove(42));
    list->Insert(0, 7);
    list->Insert(list->get_Count(), 8);
    EXPECT_EQ(test::Thrown([&] { list->Insert(99, 0); }), "System.ArgumentOutOfRangeException");
    list->AddRange(list); // itself: the old items once
    Array<int32_t>* extra = Array<int32_t>::New(2);
    extra->data()[0] = 100;
    extra->data()[1] = 101;
    list->AddRange(extra);
    auto* other = New<HashSet<int32_t>>();
    other->Add(200);
    list->AddRange(other); // any enumerable
    auto text = [&]
    {
        std::string out;
        Array<int32_t>* items = list->ToArray();
        for (int32_t i = 0; i < items->Length(); ++i)
            out += std::to_string(items->data()[i]) + " ";
        return out;
    };
    EXPECT_EQ(text(), "7 5 9 3 1 8 7 5 9 3 1 8 100 101 200 ");

    // A Comparison delegate; its exception leaves every item in place.
    const Method* descending = ClassGetMethodByName(ClassOf<test::SortHelpers>(), "Descending", 2);
    const Method* fails = ClassGetMethodByName(ClassOf<test::SortHelpers>(), "Fails", 2);
    list->Sort(DelegateNew(ClassOf<test::IntComparison>(), nullptr, descending));
    EXPECT_EQ(text(), "200 101 100 9 9 8 8 7 7 5 5 3 3 1 1 ");
    EXPECT_EQ(test::Thrown([&] { list->Sort(DelegateNew(ClassOf<test::IntComparison>(), nullptr, fails)); }),
              "System.InvalidOperationException");
    EXPECT_EQ(text(), "200 101 100 9 9 8 8 7 7 5 5 3 3 1 1 ");

    // Stable, with a comparison that sees only part of the item.
    auto* words = New<List<String*>>();
    for (const char* w : {"bb", "a", "cc", "d", "ee"})
        words->Add(StringNew(w));
    words->Sort([](String* const& x, String* const& y) { return x->length - y->length; });
    std::string joined;
    for (int32_t i = 0; i < words->get_Count(); ++i)
        joined += StringToUTF8(words->get_Item(i)) + ",";
    EXPECT_EQ(joined, "a,d,bb,cc,ee,");
    EXPECT_TRUE(words->Contains(StringNew("cc")));
}
} // namespace

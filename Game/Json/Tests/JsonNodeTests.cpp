/*
 * Checks how nodes behave in memory: lookups that return placeholders, indexing and removal in
 * arrays and objects, generated keys, and conversions between text and numbers or booleans. Most
 * tests build a small tree, change it and compare its Outline, a short text such as {a=1,b=[2]}
 * that shows structure and order at once. The helpers pair each allocation with its ctor call, and
 * the fixture starts the script runtime before any node is made.
 */
#include "Game/Json/JsonNode.h"
#include "Game/Json/Tests/JsonTestSupport.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace kvjson;
using json_test::Outline;
using json_test::Text;
using json_test::Utf8;
using json_test::Value;

namespace
{
class JsonNodeTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(json_test::StartJsonRuntime()); }
};

JsonObject* NewObject()
{
    auto* o = kvapi::NewObject<JsonObject>();
    o->ctor();
    return o;
}
JsonArray* NewArray()
{
    auto* a = kvapi::NewObject<JsonArray>();
    a->ctor();
    return a;
}
// Accepts only lower-case hex with hyphens at the four fixed places. The length is tested first,
// so the indexing after it stays in range.
bool IsUuidV4(const std::string& key)
{
    if (key.size() != 36 || key[8] != '-' || key[13] != '-' || key[18] != '-' || key[23] != '-')
        return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (i != 8 && i != 13 && i != 18 && i != 23 && !std::isxdigit(static_cast<unsigned char>(key[i])))
            return false;
    // A key equal to its own lower-case copy contains no capital letters.
    const bool lower = key == [&]
    {
        std::string l = key;
        for (char& c : l)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return l;
    }();
    // Character 14 holds the UUID version, and character 19 the variant, whose top two bits 10
    // leave only 8, 9, a or b.
    return lower && key[14] == '4' && std::string("89ab").find(key[19]) != std::string::npos;
}
} // namespace

TEST_F(JsonNodeTest, MissingMemberIsAPlaceholderThatAReadAdds)
{
    JsonObject* root = NewObject();
    // The lookup alone adds nothing, so the count is still 0 below. Reading the placeholder as an
    // int is what stores x=0 in root. The pointer in missing remains the placeholder and does not
    // turn into the stored node.
    JsonNode* missing = root->GetItem(Text("x"));
    EXPECT_TRUE(JsonNode::SameNode(missing, nullptr));
    EXPECT_EQ(JsonNode::ToText(missing), nullptr);
    EXPECT_EQ(root->Count(), 0);
    EXPECT_EQ(missing->GetAsInt(), 0);
    ASSERT_EQ(root->Count(), 1);
    EXPECT_EQ(Outline(root), "{x=0}");
    // Materialised once: a second write has no parent left.
    missing->SetAsInt(5);
    EXPECT_EQ(Outline(root), "{x=0}");
    // Both text forms of a placeholder are empty; a placeholder equals null through its own test.
    JsonNode* other = root->GetItem(Text("y"));
    EXPECT_EQ(Utf8(other->ToString()), "");
    EXPECT_TRUE(other->Equals(nullptr));
    EXPECT_FALSE(JsonNode::SameNode(root, nullptr));
}

TEST_F(JsonNodeTest, PlaceholderChainBuildsTheNestedObjects)
{
    JsonObject* root = NewObject();
    // A single write at the end of the chain is enough to leave both inner objects in root.
    root->GetItem(Text("a"))->GetItem(Text("b"))->SetItem(Text("c"), Value("x"));
    EXPECT_EQ(Outline(root), "{a={b={c=x}}}");
    // An array slot placeholder materialises an array; AsArray and AsObject make empty containers.
    root->GetItem(Text("list"))->SetItem(3, Value("1"));
    JsonArray* made = root->GetItem(Text("made"))->AsArray();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(root->GetItem(Text("obj"))->AsObject(), nullptr);
    EXPECT_EQ(Outline(root), "{a={b={c=x}},list=[1],made=[],obj={}}");
}

TEST_F(JsonNodeTest, ArrayIndexingAppendsOutOfRange)
{
    JsonArray* array = NewArray();
    // Step by step: 5 is out of range and gives [v], -1 appends again for [v,w], 0 replaces the
    // first item, and a text key is ignored so that k is appended.
    array->SetItem(5, Value("v"));
    array->SetItem(-1, Value("w"));
    array->SetItem(0, Value("first"));
    array->SetItem(Text("ignored"), Value("k"));
    EXPECT_EQ(Outline(array), "[first,w,k]");
    EXPECT_TRUE(JsonNode::SameNode(array->GetItem(9), nullptr));
    EXPECT_TRUE(JsonNode::SameNode(array->GetItem(Text("any")), nullptr));
    EXPECT_EQ(Utf8(array->Remove(1)->GetValue()), "w");
    EXPECT_EQ(array->Remove(7), nullptr);
    JsonNode* first = array->GetItem(0);
    // Removing by node returns that same node, while a bad index above returns null.
    EXPECT_EQ(array->Remove(first), first);
    EXPECT_EQ(Outline(array), "[k]");
}

TEST_F(JsonNodeTest, ObjectAddWithoutKeyGeneratesVersion4Keys)
{
    JsonObject* object = NewObject();
    // A missing key and an empty key are treated alike. Two entries prove that the second did not
    // replace the first.
    object->Add(Value("1"));
    object->Add(Text(""), Value("2"));
    ASSERT_EQ(object->Count(), 2);
    const std::string a = Utf8(object->KeyAt(0));
    const std::string b = Utf8(object->KeyAt(1));
    EXPECT_TRUE(IsUuidV4(a)) << a;
    EXPECT_TRUE(IsUuidV4(b)) << b;
    EXPECT_NE(a, b);
}

TEST_F(JsonNodeTest, ObjectMembersKeepInsertionOrderThroughRemoval)
{
    JsonObject* object = NewObject();
    for (const char* k : {"a", "b", "c", "d"})
        object->Add(Text(k), Value(std::string(k) + "1"));
    object->Add(Text("b"), Value("b2")); // replaces in place
    EXPECT_EQ(Outline(object), "{a=a1,b=b2,c=c1,d=d1}");
    // Index 1 is b at this point. The members after it move down, so c takes index 1.
    EXPECT_EQ(Utf8(object->Remove(1)->GetValue()), "b2");
    EXPECT_EQ(Outline(object), "{a=a1,c=c1,d=d1}");
    // The new member has to go to the end; a table that reuses freed slots would put e where b had
    // been.
    object->Add(Text("e"), Value("e1"));
    EXPECT_EQ(Outline(object), "{a=a1,c=c1,d=d1,e=e1}");
    EXPECT_EQ(object->Remove(Text("zz")), nullptr);
    EXPECT_EQ(Utf8(object->Remove(Text("c"))->GetValue()), "c1");
    JsonNode* d = object->GetItem(Text("d"));
    EXPECT_EQ(object->Remove(d), d);
    // The node is no longer a member, so a second removal finds nothing and returns null.
    EXPECT_EQ(object->Remove(d), nullptr);
    EXPECT_EQ(object->Remove(9), nullptr);
    object->SetItem(0, Value("a2"));
    // Unlike an array, an object drops a value set at an index it does not have, since there is no
    // key to store it under.
    object->SetItem(5, Value("lost"));
    EXPECT_EQ(Outline(object), "{a=a2,e=e1}");
    // This compares the pointer itself: a bad index in an object gives a real null, not a
    // placeholder as a missing key does.
    EXPECT_EQ(object->GetItem(5), nullptr);
}

TEST_F(JsonNodeTest, ConversionsOfTheText)
{
    struct BoolCase
    {
        const char* text;
        bool value;
    };
    // The empty text and the padded word False read as false; other words, even "no" and "0", read
    // as true.
    for (const BoolCase& c : {BoolCase{" False ", false}, BoolCase{"no", true}, BoolCase{"TRUE", true},
                              BoolCase{"yes", true}, BoolCase{"", false}, BoolCase{"0", true}})
        EXPECT_EQ(Value(c.text)->GetAsBool(), c.value) << c.text;
    struct IntCase
    {
        const char* text;
        int32_t value;
    };
    // 2147483648 is one above the int32 maximum and gives 0, neither clamped nor wrapped. A
    // fraction is not cut to 1 but also gives 0.
    for (const IntCase& c : {IntCase{" -12 ", -12}, IntCase{"+7", 7}, IntCase{"2147483648", 0},
                             IntCase{"-2147483648", INT32_MIN}, IntCase{"1.5", 0}, IntCase{"x", 0}})
        EXPECT_EQ(Value(c.text)->GetAsInt(), c.value) << c.text;
    struct DoubleCase
    {
        const char* text;
        double value;
    };
    // Commas between digits are skipped as group separators, but a leading one makes the text
    // unreadable and yields 0.
    for (const DoubleCase& c : {DoubleCase{"1,234.5", 1234.5}, DoubleCase{"-2.5e3", -2500.0}, DoubleCase{" .5 ", 0.5},
                                DoubleCase{"abc", 0.0}, DoubleCase{",5", 0.0}})
        EXPECT_EQ(Value(c.text)->GetAsDouble(), c.value) << c.text;

    JsonNode* v = Value("");
    // Doubles are written with 15 significant digits, so reading this text back does not give
    // exactly 1.0 / 3.
    v->SetAsDouble(1.0 / 3);
    EXPECT_EQ(Utf8(v->GetValue()), "0.333333333333333");
    // Formatted as a float; widened to double first, 0.1f would show digits beyond 0.1.
    v->SetAsFloat(0.1f);
    EXPECT_EQ(Utf8(v->GetValue()), "0.1");
    EXPECT_EQ(v->GetAsFloat(), 0.1f);
    v->SetAsDouble(1e20);
    EXPECT_EQ(Utf8(v->GetValue()), "1E+20");
    v->SetAsFloat(0.00001f);
    EXPECT_EQ(Utf8(v->GetValue()), "1E-05");
    v->SetAsBool(true);
    EXPECT_EQ(Utf8(v->GetValue()), "true");
    EXPECT_TRUE(v->GetAsBool());
    v->SetAsInt(-3);
    EXPECT_EQ(Utf8(v->GetValue()), "-3");

    // Containers answer the empty text and ignore value setters.
    JsonObject* object = NewObject();
    object->SetAsInt(4);
    object->SetValue(Text("x"));
    EXPECT_EQ(Utf8(object->GetValue()), "");
    EXPECT_EQ(object->GetAsInt(), 0);
    EXPECT_FALSE(object->GetAsBool());
    EXPECT_EQ(object->AsArray(), nullptr);
    EXPECT_EQ(object->AsObject(), object);
    // AsObject converts nothing: a node that is not an object answers null.
    EXPECT_EQ(Value("1")->AsObject(), nullptr);
}

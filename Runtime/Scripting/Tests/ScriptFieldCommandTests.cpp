/*
 * Declares native mirrors of managed script classes, registers them under their field names, and
 * pushes them through the field serializer in its different modes: building a type tree, plain and
 * byte-swapped reads and writes, and reads that convert from a stored layout.
 * RegisterScriptCommandGame has to run before a test asks for one of these classes. Two helpers
 * form a pair, one producing a big-endian stream and the other checking the object read from it,
 * so that several tests can compare different routes to the same values. Later tests cover
 * callbacks, corrupt counts and use from other threads.
 */
#include "Runtime/Scripting/Tests/ScriptFieldTestSupport.h"
#include "Runtime/Serialization/TransferFlags.h"

#include <atomic>
#include <thread>

// Script-field command lists per transfer kind: type-tree shapes, converting
// reads of other layouts and byte-swapped reads of big-endian data.
namespace sfield_test
{
// The 64-bit underlying type is the point: the serializer does not support it, so a field of this
// type is reported and left out of the tree.
enum class CmdLongKind : int64_t
{
    A = 0,
};

// Shared by the callback classes below, which append to it in the order they are called. Writing
// an object adds "before" entries, so a test that cares about a read has to clear it after the
// writes.
std::vector<std::string> g_CmdEvents;

struct CmdItem : srt::Object
{
    KV_CLASS(CmdItem);
    int32_t value;
};
// Has one field for each shape the type tree test looks at. The order matters, since the tree's
// children are expected in this same sequence, with longKind missing.
struct CmdShapes : MonoBehaviourClass
{
    KV_CLASS(CmdShapes);
    bool flag;
    int32_t number;
    char16_t letter;
    int8_t sb;
    Vector3 v3;
    Vector2 v2;
    Vector4 v4;
    Quaternion q;
    Rect rect;
    Matrix4x4 matrix;
    Bounds bounds;
    Color color;
    Color32 color32;
    LayerMask mask;
    AnimationCurveObject* curve;
    CmdLongKind longKind;
    GameObjectClass* target;
    String* text;
    Array<int8_t>* sbytes;
    List<uint8_t>* bytes;
    Array<uint8_t>* byteArray;
    Array<int16_t>* shorts;
    Array<String*>* strings;
    List<CmdItem*>* items;
};
// The field order is the byte order of the stream made by CmdSwapBytes; a field moved, added or
// removed here needs the same change there and in CmdExpectSwapValues.
struct CmdSwap : MonoBehaviourClass
{
    KV_CLASS(CmdSwap);
    bool flag;
    int32_t n;
    List<int8_t>* sbytes;
    Array<String*>* strings;
    Color32 tint;
    int64_t wide;
    double precise;
    Matrix4x4 matrix;
    Array<int16_t>* shorts;
    CmdItem* item;
    List<CmdItem*>* items;
};
// A struct the old layout stored where the new one has a Vector3.
struct CmdXY
{
    KV_CLASS(CmdXY);
    float x, y;
};
// The stored side of the layout conversion, to be read into CmdNew. Fields are paired by name and
// differ in type: count goes from int to float, label from int to string, turnedList from int to
// list, and pos from two floats to a Vector3. The field onlyOld has no partner.
struct CmdOld : MonoBehaviourClass
{
    KV_CLASS(CmdOld);
    int32_t count;
    int32_t label;
    Array<int32_t>* values;
    int32_t turnedList;
    Array<int32_t>* listed;
    CmdXY pos;
    int32_t onlyOld;
    Color32 tint;
};
// The receiving side. Here absent and item have no stored partner, which separates a plain field,
// left as it was, from a null class field, which is still given an object.
struct CmdNew : MonoBehaviourClass
{
    KV_CLASS(CmdNew);
    float count;
    String* label;
    Array<float>* values;
    List<int32_t>* turnedList;
    List<int32_t>* listed;
    Vector3 pos;
    int32_t absent;
    Color32 tint;
    CmdItem* item;
};
struct CmdCurveHolder : MonoBehaviourClass
{
    KV_CLASS(CmdCurveHolder);
    AnimationCurveObject* curve;
};
struct CmdCallbackChild : srt::Object
{
    KV_CLASS(CmdCallbackChild);
    int32_t value;
    void OnBeforeSerialize() { g_CmdEvents.push_back("child before"); }
    void OnAfterDeserialize() { g_CmdEvents.push_back("child after " + std::to_string(value)); }
};
struct CmdCallbackParent : MonoBehaviourClass
{
    KV_CLASS(CmdCallbackParent);
    int32_t value;
    CmdCallbackChild* child;
    void OnBeforeSerialize() { g_CmdEvents.push_back("parent before"); }
    void OnAfterDeserialize()
    {
        // Reports the child's value as seen at this moment, so the text shows whether the child
        // had already been read. A null child is written as -1.
        g_CmdEvents.push_back("parent after " + std::to_string(value) + " child " +
                              std::to_string(child != nullptr ? child->value : -1));
    }
};
// A value type whose callback changes it in place, and throws for a negative value.
struct CmdCallbackValue
{
    KV_CLASS(CmdCallbackValue);
    int32_t value;
    void OnBeforeSerialize() {}
    void OnAfterDeserialize()
    {
        // The throw comes before the addition, so a negative value is left exactly as it was read.
        if (value < 0)
            srt::RaiseInvalidOperation("thrown after reading a value");
        value += 100;
    }
};
struct CmdCallbackValueHolder : MonoBehaviourClass
{
    KV_CLASS(CmdCallbackValueHolder);
    CmdCallbackValue single;
    Array<CmdCallbackValue>* many;
};
// An empty list followed by an int gives a stream of just two ints, a count and a tail, which
// makes it easy to forge the count.
struct CmdCounts : MonoBehaviourClass
{
    KV_CLASS(CmdCounts);
    List<int32_t>* list;
    int32_t tail;
};

void CmdItem::RegisterClass(ClassBuilder<CmdItem>& c)
{
    // Marks the class as storable inside another object. The script classes below extend
    // MonoBehaviourClass instead, being the outermost objects of a transfer.
    c.flags(TypeSerializable);
    c.field<&CmdItem::value>("value");
}
void CmdShapes::RegisterClass(ClassBuilder<CmdShapes>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&CmdShapes::flag>("flag");
    c.field<&CmdShapes::number>("number");
    c.field<&CmdShapes::letter>("letter");
    c.field<&CmdShapes::sb>("sb");
    c.field<&CmdShapes::v3>("v3");
    c.field<&CmdShapes::v2>("v2");
    c.field<&CmdShapes::v4>("v4");
    c.field<&CmdShapes::q>("q");
    c.field<&CmdShapes::rect>("rect");
    c.field<&CmdShapes::matrix>("matrix");
    c.field<&CmdShapes::bounds>("bounds");
    c.field<&CmdShapes::color>("color");
    c.field<&CmdShapes::color32>("color32");
    c.field<&CmdShapes::mask>("mask");
    c.field<&CmdShapes::curve>("curve");
    c.field<&CmdShapes::longKind>("longKind");
    c.field<&CmdShapes::target>("target");
    c.field<&CmdShapes::text>("text");
    c.field<&CmdShapes::sbytes>("sbytes");
    c.field<&CmdShapes::bytes>("bytes");
    c.field<&CmdShapes::byteArray>("byteArray");
    c.field<&CmdShapes::shorts>("shorts");
    c.field<&CmdShapes::strings>("strings");
    c.field<&CmdShapes::items>("items");
}
void CmdSwap::RegisterClass(ClassBuilder<CmdSwap>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&CmdSwap::flag>("flag");
    c.field<&CmdSwap::n>("n");
    c.field<&CmdSwap::sbytes>("sbytes");
    c.field<&CmdSwap::strings>("strings");
    c.field<&CmdSwap::tint>("tint");
    c.field<&CmdSwap::wide>("wide");
    c.field<&CmdSwap::precise>("precise");
    c.field<&CmdSwap::matrix>("matrix");
    c.field<&CmdSwap::shorts>("shorts");
    c.field<&CmdSwap::item>("item");
    c.field<&CmdSwap::items>("items");
}
void CmdXY::RegisterClass(ClassBuilder<CmdXY>& c)
{
    c.flags(TypeSerializable);
    c.field<&CmdXY::x>("x");
    c.field<&CmdXY::y>("y");
}
// The names given here, not the C++ members, are what a converting read matches against CmdNew, so
// renaming one side turns a conversion into a missing field.
void CmdOld::RegisterClass(ClassBuilder<CmdOld>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&CmdOld::count>("count");
    c.field<&CmdOld::label>("label");
    c.field<&CmdOld::values>("values");
    c.field<&CmdOld::turnedList>("turnedList");
    c.field<&CmdOld::listed>("listed");
    c.field<&CmdOld::pos>("pos");
    c.field<&CmdOld::onlyOld>("onlyOld");
    c.field<&CmdOld::tint>("tint");
}
void CmdNew::RegisterClass(ClassBuilder<CmdNew>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&CmdNew::count>("count");
    c.field<&CmdNew::label>("label");
    c.field<&CmdNew::values>("values");
    c.field<&CmdNew::turnedList>("turnedList");
    c.field<&CmdNew::listed>("listed");
    c.field<&CmdNew::pos>("pos");
    c.field<&CmdNew::absent>("absent");
    c.field<&CmdNew::tint>("tint");
    c.field<&CmdNew::item>("item");
}
void CmdCurveHolder::RegisterClass(ClassBuilder<CmdCurveHolder>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&CmdCurveHolder::curve>("curve");
}
void CmdCallbackChild::RegisterClass(ClassBuilder<CmdCallbackChild>& c)
{
    // The interface and both methods are registered together, because a managed class has to
    // expose the callbacks by name as well as declare that it receives them.
    c.flags(TypeSerializable).implements<ISerializationCallbackReceiver>();
    c.field<&CmdCallbackChild::value>("value");
    c.method<&CmdCallbackChild::OnBeforeSerialize>("OnBeforeSerialize");
    c.method<&CmdCallbackChild::OnAfterDeserialize>("OnAfterDeserialize");
}
void CmdCallbackParent::RegisterClass(ClassBuilder<CmdCallbackParent>& c)
{
    c.extends<MonoBehaviourClass>().implements<ISerializationCallbackReceiver>();
    c.field<&CmdCallbackParent::value>("value");
    c.field<&CmdCallbackParent::child>("child");
    c.method<&CmdCallbackParent::OnBeforeSerialize>("OnBeforeSerialize");
    c.method<&CmdCallbackParent::OnAfterDeserialize>("OnAfterDeserialize");
}
void CmdCallbackValue::RegisterClass(ClassBuilder<CmdCallbackValue>& c)
{
    c.flags(TypeSerializable).implements<ISerializationCallbackReceiver>();
    c.field<&CmdCallbackValue::value>("value");
    c.method<&CmdCallbackValue::OnBeforeSerialize>("OnBeforeSerialize");
    c.method<&CmdCallbackValue::OnAfterDeserialize>("OnAfterDeserialize");
}
void CmdCallbackValueHolder::RegisterClass(ClassBuilder<CmdCallbackValueHolder>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&CmdCallbackValueHolder::single>("single");
    c.field<&CmdCallbackValueHolder::many>("many");
}
void CmdCounts::RegisterClass(ClassBuilder<CmdCounts>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&CmdCounts::list>("list");
    c.field<&CmdCounts::tail>("tail");
}

void RegisterScriptCommandGame(ImageBuilder& image)
{
    image.add_enum<CmdLongKind>("Game", "CmdLongKind", nullptr);
    image.add<CmdItem>("Game", "CmdItem");
    image.add<CmdShapes>("Game", "CmdShapes");
    image.add<CmdSwap>("Game", "CmdSwap");
    image.add<CmdXY>("Game", "CmdXY");
    image.add<CmdOld>("Game", "CmdOld");
    image.add<CmdNew>("Game", "CmdNew");
    image.add<CmdCurveHolder>("Game", "CmdCurveHolder");
    image.add<CmdCallbackChild>("Game", "CmdCallbackChild");
    image.add<CmdCallbackParent>("Game", "CmdCallbackParent");
    image.add<CmdCallbackValue>("Game", "CmdCallbackValue");
    image.add<CmdCallbackValueHolder>("Game", "CmdCallbackValueHolder");
    image.add<CmdCounts>("Game", "CmdCounts");
    // A generic list with a concrete element type is a class of its own, so these are registered
    // next to the classes whose fields use them.
    image.add_generic<List<uint8_t>>();
    image.add_generic<List<int8_t>>();
    image.add_generic<List<CmdItem*>>();
}

namespace
{
// Big-endian values for hand-made swapped streams.
struct CmdBigEndian
{
    ByteBuilder b;
    // Assumes a little-endian host, where reversing the bytes of a value gives its big-endian
    // form: 0x01020304 lies in memory as 04 03 02 01 and is appended as 01 02 03 04.
    template <class T> CmdBigEndian& Put(T value)
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        // The test happens before the decrement, so the body sees sizeof(T) - 1 down to 0 and the
        // unsigned index is never used after wrapping.
        for (size_t i = sizeof(T); i-- > 0;)
            b.bytes.push_back(bytes[i]);
        return *this;
    }
    CmdBigEndian& Byte(uint8_t value)
    {
        b.bytes.push_back(value);
        return *this;
    }
    CmdBigEndian& Align()
    {
        b.Align();
        return *this;
    }
    // Only the length is swapped; characters are single bytes and keep their order. From an
    // aligned position "ab" takes four bytes of length, two of text and two of padding, eight in
    // total.
    CmdBigEndian& Text(const char* text)
    {
        const size_t length = std::strlen(text);
        Put(static_cast<int32_t>(length));
        b.bytes.insert(b.bytes.end(), text, text + length);
        return Align();
    }
};

int CmdCorruptionReports(scripting_test::LogRecorder& log)
{
    int reports = 0;
    // Adds the comparison's result as 0 or 1, so an entry counts once however often the phrase
    // occurs in it.
    for (const auto& entry : log.Entries())
        reports += entry.message.find("is corrupted! Remove it and launch kavel again!") != std::string::npos;
    return reports;
}

// Looks a child up by name and never returns null, so lookups can be chained. A name that is not
// found gives a placeholder with no type, version 0 and no children, and the expectation then
// fails with a readable difference instead of a crash. The placeholder is static because a
// reference to it is returned.
const TreeNode& CmdChild(const TreeNode& node, const char* name)
{
    const TreeNode* child = Find(node, name);
    static const TreeNode kMissing{"<missing>", "", 0, {}};
    return child != nullptr ? *child : kMissing;
}

// Writes one CmdSwap by hand, field after field, so that the reader is tested against bytes it did
// not produce itself. Padding goes to four bytes only, even for wide types: after flag, n, sbytes,
// strings and tint the stream is 44 bytes long, and the 64-bit value starts right there. The
// complete stream has 152 bytes.
Bytes CmdSwapBytes()
{
    CmdBigEndian be;
    be.Byte(1).Align();
    be.Put(int32_t{0x01020304});
    // The count of the byte list. Its five elements end one byte past a boundary, so three bytes
    // of padding follow them.
    be.Put(int32_t{5});
    for (int8_t v = -1; v >= -5; --v)
        be.Byte(static_cast<uint8_t>(v));
    be.Align();
    be.Put(int32_t{2}).Text("ab").Text("xyz");
    // The colour goes in byte by byte, since it must not be reversed as one 32-bit value would be.
    be.Byte(0x0A).Byte(0x0B).Byte(0x0C).Byte(0x0D);
    be.Put(int64_t{0x0102030405060708});
    be.Put(0.25);
    // The matrix is stored row by row, each value telling its position: row 1, column 2 holds 12.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            be.Put(static_cast<float>(row * 10 + column));
    be.Put(int32_t{3}).Put(int16_t{-2}).Put(int16_t{5}).Put(int16_t{7}).Align();
    // A nested object is stored inline as its fields alone, here a single int, with no marker for
    // null. The list after it is a count followed by such objects.
    be.Put(int32_t{42});
    be.Put(int32_t{2}).Put(int32_t{5}).Put(int32_t{6});
    return be.b.bytes;
}

// Fatal checks in here guard the dereferences that follow them, but they leave only this helper;
// the calling test goes on.
void CmdExpectSwapValues(const CmdSwap& s)
{
    EXPECT_TRUE(s.flag);
    EXPECT_EQ(s.n, 0x01020304) << "three alignment bytes after the bool are skipped";
    ASSERT_NE(s.sbytes, nullptr);
    ASSERT_EQ(s.sbytes->_size, 5);
    EXPECT_EQ(s.sbytes->get_Item(4), -5);
    ASSERT_NE(s.strings, nullptr);
    ASSERT_EQ(s.strings->Length(), 2);
    EXPECT_EQ(StringToUTF8(s.strings->data()[0]), "ab");
    EXPECT_EQ(StringToUTF8(s.strings->data()[1]), "xyz");
    EXPECT_EQ((std::vector<uint8_t>{s.tint.r, s.tint.g, s.tint.b, s.tint.a}),
              (std::vector<uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}))
        << "the colour's bytes keep their stored order";
    EXPECT_EQ(s.wide, 0x0102030405060708);
    EXPECT_EQ(s.precise, 0.25);
    // In memory the matrix is column by column, so the indices swap roles: the 12 stored for row
    // 1, column 2 ends up at m[9].
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(s.matrix.m[column * 4 + row], static_cast<float>(row * 10 + column));
    ASSERT_NE(s.shorts, nullptr);
    EXPECT_EQ((std::vector<int16_t>(s.shorts->data(), s.shorts->data() + s.shorts->Length())),
              (std::vector<int16_t>{-2, 5, 7}));
    ASSERT_NE(s.item, nullptr) << "a null nested class field holds a new object";
    EXPECT_EQ(s.item->value, 42);
    ASSERT_NE(s.items, nullptr) << "a null list holds a new list";
    ASSERT_EQ(s.items->_size, 2);
    EXPECT_EQ(s.items->get_Item(1)->value, 6);
}
} // namespace

TEST_F(ScriptFields, KindCodesKeyTheCommandLists)
{
    // The numbers are compared as literals so that a reordered enum is noticed. Note that 263 does
    // not fit in one byte, so a key must not be narrowed to that.
    const std::pair<TransferKindKey, int> table[] = {
        {kFieldKeyRead, 1},           {kFieldKeyReadSwapped, 2}, {kFieldKeyWrite, 3},
        {kFieldKeyConvertingRead, 5}, {kFieldKeyTypeTree, 6},    {kFieldKeyRemap, 263},
    };
    for (const auto& [key, code] : table)
        EXPECT_EQ(static_cast<int>(key), code);
}

TEST_F(ScriptFields, TypeTreeShapesOfEveryFieldType)
{
    // Recording starts before the cache and the tree are made, because the complaint about the
    // enum appears while they are being built.
    scripting_test::LogRecorder log;
    auto* shapes = New<CmdShapes>();
    MonoScriptCache cache(ClassOf<CmdShapes>());
    const TreeNode root = BuildTree(shapes, cache);

    EXPECT_EQ(ChildNames(root),
              (std::vector<std::string>{"flag", "number", "letter", "sb", "v3", "v2", "v4", "q", "rect", "matrix",
                                        "bounds", "color", "color32", "mask", "curve", "target", "text", "sbytes",
                                        "bytes", "byteArray", "shorts", "strings", "items"}))
        << "a long enum gets no node";
    int enumErrors = 0;
    for (const auto& entry : log.Entries())
        enumErrors += entry.message ==
                      "Unsupported enum type 'Game.CmdLongKind' used for field 'longKind' in class 'CmdShapes'";
    // At least one report is required but no exact number, so the test does not depend on how
    // often the field is looked at.
    EXPECT_GT(enumErrors, 0);

    struct Expected
    {
        const char* field;
        const char* type;
        // The two masks list bits that must be set and bits that must be clear; a bit in neither
        // mask is not checked.
        int32_t version;
        uint32_t metaSet;
        uint32_t metaClear;
        std::vector<std::string> children;
    };
    // Types smaller than four bytes ask for alignment after themselves, while the int must not.
    // Both colour types share the name ColorRGBA and are told apart by version and children:
    // version 1 has four channels, version 2 a single packed value. A list of objects takes its
    // element's class name, where the other lists are called "vector".
    const Expected table[] = {
        {"flag", "UInt8", 1, 0x800 | 0x100 | kMetaAlignAfter, 0, {}},
        {"number", "int", 1, 0x800, kMetaAlignAfter, {}},
        {"letter", "UInt16", 1, 0x800 | 0x2000000 | kMetaAlignAfter, 0, {}},
        {"sb", "SInt8", 1, 0x800 | kMetaAlignAfter, 0, {}},
        {"v3", "Vector3f", 1, 0x800 | 0x200000, 0, {"x", "y", "z"}},
        {"v2", "Vector2f", 1, 0x800 | 0x200000, 0, {"x", "y"}},
        {"v4", "Vector4f", 1, 0x800 | 0x200000, 0, {"x", "y", "z", "w"}},
        {"q", "Quaternionf", 1, 0x800 | 0x200000, 0, {"x", "y", "z", "w"}},
        {"rect", "Rectf", 2, 0x800, 0x200000, {"x", "y", "width", "height"}},
        {"matrix", "Matrix4x4f", 1, 0x800, 0,
         {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23", "e30", "e31", "e32",
          "e33"}},
        {"bounds", "AABB", 1, 0x800, 0, {"m_Center", "m_Extent"}},
        {"color", "ColorRGBA", 1, 0x800 | 0x200000, 0, {"r", "g", "b", "a"}},
        {"color32", "ColorRGBA", 2, 0x800, 0x200000, {"rgba"}},
        {"mask", "BitField", 2, 0x800, 0, {"m_Bits"}},
        {"curve", "AnimationCurve", 2, 0x800, 0, {"m_Curve", "m_PreInfinity", "m_PostInfinity", "m_RotationOrder"}},
        {"target", "PPtr<$GameObject>", 1, 0x800, 0, {"m_FileID", "m_PathID"}},
        {"text", "string", 1, 0x800 | kMetaChildAligns, kMetaAlignAfter, {"Array"}},
        {"items", "CmdItem", 1, 0x800, 0, {"Array"}},
    };
    for (const Expected& e : table)
    {
        SCOPED_TRACE(e.field);
        const TreeNode& node = CmdChild(root, e.field);
        EXPECT_EQ(node.type, e.type);
        EXPECT_EQ(node.version, e.version);
        EXPECT_EQ(node.meta & e.metaSet, e.metaSet);
        EXPECT_EQ(node.meta & e.metaClear, 0u);
        // An empty list in the table means that the children are not compared, not that the node
        // has none.
        if (!e.children.empty())
        {
            EXPECT_EQ(ChildNames(node), e.children);
        }
    }
    EXPECT_EQ(CmdChild(CmdChild(root, "mask"), "m_Bits").meta & 0x400001u, 0x400001u);
    EXPECT_EQ(CmdChild(CmdChild(root, "color32"), "rgba").type, "unsigned int");
    EXPECT_EQ(CmdChild(CmdChild(root, "bounds"), "m_Center").meta & 0x200000u, 0x200000u);
    for (const char* pairField : {"m_FileID", "m_PathID"})
        EXPECT_EQ(CmdChild(CmdChild(root, "target"), pairField).meta & kMetaHideInEditor, 1u) << pairField;
    const TreeNode& textArray = CmdChild(CmdChild(root, "text"), "Array");
    EXPECT_EQ(textArray.meta & (kMetaHideInEditor | kMetaAlignAfter), kMetaHideInEditor | kMetaAlignAfter)
        << "a string aligns inside its node, after its array";
    // The element node does not repeat the class name that its list carries; it has a generic type
    // name, and its children describe the object.
    const TreeNode& itemData = CmdChild(CmdChild(CmdChild(root, "items"), "Array"), "data");
    EXPECT_EQ(itemData.type, "Generic Mono");
    EXPECT_EQ(ChildNames(itemData), (std::vector<std::string>{"value"}));

    // Lists: where alignment falls.
    struct Alignment
    {
        const char* field;
        const char* elementType;
        bool afterList;
        bool afterArray;
    };
    // Lists of small numbers align once after the whole list, and byte lists mark the inner array
    // as well. A list of strings needs neither mark, because a string already aligns at its own
    // end and so leaves the stream on a boundary.
    const Alignment alignments[] = {
        {"sbytes", "SInt8", true, false}, {"bytes", "UInt8", true, true},     {"byteArray", "UInt8", true, true},
        {"shorts", "SInt16", true, false}, {"strings", "string", false, false},
    };
    for (const Alignment& a : alignments)
    {
        SCOPED_TRACE(a.field);
        const TreeNode& list = CmdChild(root, a.field);
        const TreeNode& array = CmdChild(list, "Array");
        EXPECT_EQ(list.type, "vector");
        EXPECT_EQ(CmdChild(array, "data").type, a.elementType);
        EXPECT_EQ((list.meta & kMetaAlignAfter) != 0, a.afterList);
        EXPECT_EQ((array.meta & kMetaAlignAfter) != 0, a.afterArray);
    }
    const TreeNode& stringData = CmdChild(CmdChild(CmdChild(root, "strings"), "Array"), "data");
    EXPECT_EQ(CmdChild(stringData, "Array").meta & kMetaAlignAfter, kMetaAlignAfter);
}

TEST_F(ScriptFields, SwappedReadWalksTheBigEndianLayout)
{
    const Bytes bytes = CmdSwapBytes();
    MonoScriptCache cache(ClassOf<CmdSwap>());
    auto* swapped = New<CmdSwap>();
    // The read returns how many bytes it consumed. Equality with the full size shows that no
    // padding was missed, which the values alone might not reveal for the last field.
    EXPECT_EQ(Read<BinaryStreamReaderSwapped>(swapped, &cache, bytes, kTransferSwapEndianness), bytes.size());
    CmdExpectSwapValues(*swapped);

    // The same object written little-endian reads back through the plain read.
    const Bytes little = Write(swapped, &cache);
    auto* plain = New<CmdSwap>();
    EXPECT_EQ(Read(plain, &cache, little), little.size());
    CmdExpectSwapValues(*plain);
    // Closes the circle: the hand-made bytes were read into an object, and writing that object
    // swapped has to give the same bytes again, padding included.
    EXPECT_EQ(Write(swapped, &cache, kTransferSwapEndianness), bytes) << "the big-endian write mirrors the read";
}

TEST_F(ScriptFields, ConvertingReadOfAnotherLayoutInEitherByteOrder)
{
    auto* old = New<CmdOld>();
    old->count = 7;
    old->label = 3;
    old->values = Array<int32_t>::New(3);
    old->listed = Array<int32_t>::New(3);
    for (int i = 0; i < 3; ++i)
    {
        old->values->data()[i] = i + 1;
        old->listed->data()[i] = i + 4;
    }
    old->turnedList = 9;
    old->pos = {1.5f, 2.5f};
    old->onlyOld = 8;
    old->tint = {1, 2, 3, 4};
    // Two caches are needed because the old class writes the data and its tree, and only the new
    // class reads. The tree describes names and types, not byte order, so one tree serves both
    // passes below.
    MonoScriptCache oldCache(ClassOf<CmdOld>());
    TypeTree stored;
    BuildTypeTree(old, oldCache, stored);
    MonoScriptCache cache(ClassOf<CmdNew>());

    for (uint32_t flags : {0u, static_cast<uint32_t>(kTransferSwapEndianness)})
    {
        SCOPED_TRACE(flags != 0 ? "big-endian" : "little-endian");
        const Bytes bytes = Write(old, &oldCache, flags);
        auto* fresh = New<CmdNew>();
        // The target starts with recognisable values so that replaced and untouched fields can be
        // told apart. The text "before" and the one-element list have to be cleared by failed
        // conversions, while the 9 in pos.z and the 11 in absent have to survive, since the stored
        // data says nothing about them.
        fresh->label = StringNew("before");
        fresh->pos = {0.0f, 0.0f, 9.0f};
        fresh->absent = 11;
        fresh->turnedList = New<List<int32_t>>();
        fresh->turnedList->ctor();
        fresh->turnedList->Add(1);
        ReadConverting(fresh, cache, stored, bytes, flags);

        EXPECT_EQ(fresh->count, 7.0f) << "a stored int converts into a float";
        ASSERT_NE(fresh->label, nullptr);
        EXPECT_EQ(StringToUTF8(fresh->label), "") << "an int without a conversion to string reads as empty";
        ASSERT_NE(fresh->values, nullptr);
        EXPECT_EQ((std::vector<float>(fresh->values->data(), fresh->values->data() + fresh->values->Length())),
                  (std::vector<float>{1.0f, 2.0f, 3.0f}))
            << "every element converts";
        ASSERT_NE(fresh->turnedList, nullptr);
        EXPECT_EQ(fresh->turnedList->_size, 0) << "an int read as a list gives an empty list";
        ASSERT_NE(fresh->listed, nullptr);
        EXPECT_EQ(fresh->listed->_size, 3) << "a null list gets exactly the stored count";
        // The backing array is checked besides the size, because a list grown by adding elements
        // would usually have spare room.
        EXPECT_EQ(fresh->listed->_items->Length(), 3);
        EXPECT_EQ(fresh->listed->get_Item(2), 6);
        EXPECT_EQ(fresh->pos.x, 1.5f);
        EXPECT_EQ(fresh->pos.y, 2.5f);
        EXPECT_EQ(fresh->pos.z, 9.0f) << "a child the stored struct lacks keeps its value";
        EXPECT_EQ(fresh->absent, 11) << "an absent field keeps its value";
        EXPECT_EQ((std::vector<uint8_t>{fresh->tint.r, fresh->tint.g, fresh->tint.b, fresh->tint.a}),
                  (std::vector<uint8_t>{1, 2, 3, 4}));
        ASSERT_NE(fresh->item, nullptr) << "a null class field is created though the data lacks it";
    }
}

TEST_F(ScriptFields, ConvertedCurveTakesTheDefaultsOfMissingMembers)
{
    // A curve stored without "m_RotationOrder".
    TypeTree stored;
    {
        TypeTreeBuilder builder(0, stored, nullptr, 0);
        builder.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
        builder.BeginTransfer("curve", "AnimationCurve", nullptr, 0x800);
        // No keys are needed here: only the layout is recorded, and an empty vector describes its
        // element type as well as a full one.
        std::vector<Keyframe> keys;
        builder.Transfer(keys, "m_Curve");
        int32_t wrap = 0;
        builder.Transfer(wrap, "m_PreInfinity");
        builder.Transfer(wrap, "m_PostInfinity");
        builder.EndTransfer();
        builder.EndTransfer();
    }
    ByteBuilder b;
    // One key made of four floats, the second of which is the value 2.0, after its count. The two
    // ints that follow are the infinity modes, 2 before and 1 after, in the order the tree
    // declares them.
    b.Put(int32_t{1}).Put(0.5f).Put(2.0f).Put(0.0f).Put(1.0f);
    b.Put(int32_t{2}).Put(int32_t{1});

    auto* holder = New<CmdCurveHolder>();
    holder->curve = New<AnimationCurveObject>();
    holder->curve->ctor();
    // Set to something other than the default, so that the final 4 can only come from the read. A
    // script field missing from the data keeps its value, but a member missing inside a curve is
    // given its default.
    holder->curve->Native().SetRotationOrder(static_cast<RotationOrder>(0));
    MonoScriptCache cache(ClassOf<CmdCurveHolder>());
    ReadConverting(holder, cache, stored, b.bytes);
    const AnimationCurve& curve = holder->curve->Native();
    ASSERT_EQ(curve.GetKeys().size(), 1u);
    EXPECT_EQ(curve.GetKeys()[0].value, 2.0f);
    EXPECT_EQ(curve.GetPostInfinity(), 1);
    EXPECT_EQ(static_cast<int>(curve.GetRotationOrder()), 4);
}

TEST_F(ScriptFields, ReadsRunOnAfterDeserializeOnceAfterNestedObjects)
{
    auto* source = New<CmdCallbackParent>();
    source->value = 6;
    source->child = New<CmdCallbackChild>();
    source->child->value = 5;
    MonoScriptCache cache(ClassOf<CmdCallbackParent>());
    TypeTree stored;
    BuildTypeTree(source, cache, stored);
    const Bytes little = Write(source, &cache);
    const Bytes big = Write(source, &cache, kTransferSwapEndianness);

    // The child comes first, and the parent's text already contains the child's value, so a parent
    // may rely on its nested objects in its own callback. Comparing the whole list also catches a
    // callback that runs twice.
    const std::vector<std::string> expected = {"child after 5", "parent after 6 child 5"};
    struct Case
    {
        const char* name;
        // One signature for the three readers, each lambda ignoring the arguments it has no use
        // for. Since they capture nothing, they convert to plain function pointers.
        size_t (*read)(void*, MonoScriptCache&, const TypeTree&, const Bytes&, const Bytes&);
    };
    const Case cases[] = {
        {"converting", [](void* target, MonoScriptCache& c, const TypeTree& tree, const Bytes& le, const Bytes&)
         { return ReadConverting(target, c, tree, le); }},
        {"converting big-endian", [](void* target, MonoScriptCache& c, const TypeTree& tree, const Bytes&, const Bytes& be)
         { return ReadConverting(target, c, tree, be, kTransferSwapEndianness); }},
        {"byte-swapped", [](void* target, MonoScriptCache& c, const TypeTree&, const Bytes&, const Bytes& be)
         { return Read<BinaryStreamReaderSwapped>(target, &c, be, kTransferSwapEndianness); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Drops the entries left by the writes above and by the previous case.
        g_CmdEvents.clear();
        auto* target = New<CmdCallbackParent>();
        c.read(target, cache, stored, little, big);
        EXPECT_EQ(g_CmdEvents, expected);
    }
}

// Callbacks of value fields and value array elements run on the stored data
// itself; an exception is logged and the rest of the read goes on.
TEST_F(ScriptFields, ValueCallbacksChangeTheDataInPlaceAndLogTheirExceptions)
{
    // A stored 1 becomes 101 when the callback adds 100. A stored -1 makes the callback throw
    // before the addition, so it stays -1 and exactly one exception is logged.
    const struct
    {
        int32_t single;
        int32_t expectedSingle;
        size_t exceptions;
    } cases[] = {{1, 101, 0}, {-1, -1, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.single);
        auto* source = New<CmdCallbackValueHolder>();
        source->single.value = c.single;
        source->many = Array<CmdCallbackValue>::New(2);
        source->many->data()[0].value = 2;
        source->many->data()[1].value = 3;
        MonoScriptCache cache(ClassOf<CmdCallbackValueHolder>());
        const Bytes bytes = Write(source, &cache);

        // Created after the write, so the exact number of entries checked below belongs to the
        // read alone.
        scripting_test::LogRecorder log;
        auto* target = New<CmdCallbackValueHolder>();
        Read(target, &cache, bytes);
        EXPECT_EQ(target->single.value, c.expectedSingle);
        ASSERT_NE(target->many, nullptr);
        ASSERT_EQ(target->many->Length(), 2);
        // Reached in both cases with the same result: an exception from the single field does not
        // keep the later elements from being read or from getting their callbacks.
        EXPECT_EQ(target->many->data()[0].value, 102);
        EXPECT_EQ(target->many->data()[1].value, 103);
        const auto entries = log.Entries();
        ASSERT_EQ(entries.size(), c.exceptions);
        if (c.exceptions != 0)
        {
            EXPECT_EQ(entries[0].type, kLogTypeException);
            EXPECT_NE(entries[0].message.find("thrown after reading a value"), std::string::npos) << entries[0].message;
        }
    }
}

TEST_F(ScriptFields, StoredCountsAreCheckedBeforeAllocation)
{
    auto* source = New<CmdCounts>();
    source->tail = 6;
    MonoScriptCache cache(ClassOf<CmdCounts>());
    TypeTree stored;
    BuildTypeTree(source, cache, stored);
    // A negative count, the largest positive one, and one whose size in bytes overflows:
    // 0x40000000 elements of four bytes make 0x100000000, which is 0 in 32 bits and would pass a
    // check done on the product at that width.
    for (int32_t count : {0x7fffffff, -1, 0x40000000})
    {
        SCOPED_TRACE(count);
        // Only four bytes follow the count, far too few for any of these lists, so comparing the
        // count with the data that remains is enough to reject it.
        const Bytes little = ByteBuilder{}.Put(count).Put(int32_t{6}).bytes;
        const Bytes big = CmdBigEndian{}.Put(count).Put(int32_t{6}).b.bytes;
        for (bool swapped : {false, true})
        {
            SCOPED_TRACE(swapped ? "byte-swapped" : "converting");
            scripting_test::LogRecorder log;
            auto* target = New<CmdCounts>();
            if (swapped)
                Read<BinaryStreamReaderSwapped>(target, &cache, big, kTransferSwapEndianness);
            else
                ReadConverting(target, cache, stored, little);
            ASSERT_NE(target->list, nullptr);
            EXPECT_EQ(target->list->_size, 0);
            EXPECT_EQ(target->list->_items->Length(), 0) << "no array of the stored count was made";
            // A bad count is reported once and the read still returns, leaving an empty list
            // rather than a null one.
            EXPECT_EQ(CmdCorruptionReports(log), 1);
        }
    }
}

TEST_F(ScriptFields, TwoThreadsBuildingTheSwappedListPublishOne)
{
    // Fetched before the threads start, so that its first use is not part of the race being
    // tested.
    GetScriptingClassTable();
    for (int round = 0; round < 4; ++round)
    {
        // A new cache every round, because a cache that already holds the list would leave the
        // threads nothing to build.
        MonoScriptCache cache(ClassOf<CmdSwap>());
        const FieldCommandList* lists[2] = {};
        std::atomic<int> ready{0};
        std::thread threads[2];
        // The index is captured by value since the loop changes it while the threads run; the rest
        // is shared by reference and outlives them because of the joins.
        for (int i = 0; i < 2; ++i)
            threads[i] = std::thread(
                [&cache, &lists, &ready, i]
                {
                    ScriptingThreadPtr thread = ScriptingThreadAttach(ScriptingGetCurrentDomain());
                    // Acts as a starting gate: neither thread goes on until both have counted
                    // themselves in, which makes it likely that both ask for the list at the same
                    // moment.
                    ready.fetch_add(1);
                    while (ready.load() < 2)
                        std::this_thread::yield();
                    bool reported = false;
                    lists[i] = GetFieldCommandList(&cache, kFieldKeyReadSwapped, &reported);
                    ScriptingThreadDetach(thread);
                });
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_NE(lists[0], nullptr);
        // Whichever thread finishes first, both must hold the same pointer. A thread that kept its
        // own copy would leave two lists for one cache and key.
        EXPECT_EQ(lists[0], lists[1]);
        bool reported = false;
        EXPECT_EQ(GetFieldCommandList(&cache, kFieldKeyReadSwapped, &reported), lists[0]);
    }
}

TEST_F(ScriptFields, ReadsOnTheLoadingThreadCreateManagedObjects)
{
    const Bytes big = CmdSwapBytes();
    MonoScriptCache cache(ClassOf<CmdSwap>());
    auto* plainSource = New<CmdSwap>();
    // Fills the source from the hand-made stream, so that the little-endian data and the tree
    // derived from it carry the values that CmdExpectSwapValues knows.
    Read<BinaryStreamReaderSwapped>(plainSource, &cache, big, kTransferSwapEndianness);
    TypeTree stored;
    BuildTypeTree(plainSource, cache, stored);
    const Bytes little = Write(plainSource, &cache);

    // The outer objects are made on this thread with null references inside, which leaves the
    // strings, arrays, lists and nested objects to be created by the loading thread.
    CmdSwap* swapped = New<CmdSwap>();
    CmdSwap* converted = New<CmdSwap>();
    std::thread loading(
        [&]
        {
            ScriptingThreadPtr thread = ScriptingThreadAttach(ScriptingGetCurrentDomain());
            // The extra flag tells the transfer that it is not on the main thread. The same cache
            // serves both reads, which use different command lists.
            Read<BinaryStreamReaderSwapped>(swapped, &cache, big, kTransferSwapEndianness | kTransferOnLoadingThread);
            ReadConverting(converted, cache, stored, little, kTransferOnLoadingThread);
            ScriptingThreadDetach(thread);
        });
    // The results are checked only after the join, when the other thread can no longer be writing
    // to them.
    loading.join();
    CmdExpectSwapValues(*swapped);
    CmdExpectSwapValues(*converted);
}
} // namespace sfield_test

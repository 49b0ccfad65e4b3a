/*
 * Checks how script objects are written, read, described as type trees and remapped. The test
 * classes are C++ structs whose RegisterClass functions name their fields to the runtime;
 * RegisterEngineValues and RegisterGame put them into images, which are declared before the
 * runtime starts. Typically a test fills an object, runs a transfer with a MonoScriptCache of its
 * class and compares bytes, tree nodes or the values in a second object. The cache keeps field
 * command lists for several transfer kinds, so the order in which a test uses it matters where
 * lists, plans or log messages are counted.
 */
#include "Runtime/Scripting/Tests/ScriptFieldTestSupport.h"
#include "Runtime/Serialization/PointerRemapTransfer.h"

#include <map>
#include <thread>

namespace sfield_test
{
std::vector<::AnimationCurve*> g_NativeCurves;
std::vector<::Gradient*> g_NativeGradients;

// ---- The game's script classes ----
enum class ByteKind : uint8_t
{
    A = 0,
    B = 1,
};
enum class IntKind : int32_t
{
    A = 0,
    B = 1,
};
// An enum over int16_t is refused, so the field filter test expects a field of this type to be
// dropped with an error. The enums over uint8_t and int32_t above are stored.
enum class ShortKind : int16_t
{
    A = 0,
};

// Covers the kinds of stored value with 20 fields. CacheHoldsTheListsOfTheCachedKeys checks that
// number, and ExpectedLayoutBytes spells the fields out in this order, so a new field has to be
// added there and in RegisterClass as well.
struct Layout : MonoBehaviourClass
{
    KV_CLASS(Layout);
    bool flag;
    int16_t small;
    int32_t big;
    String* text;
    Array<uint8_t>* bytes;
    Array<float>* floats;
    List<int32_t>* list;
    Matrix4x4 matrix;
    char16_t letter;
    Color32 tint;
    Vector3 position;
    double precise;
    int64_t wide;
    ByteKind byteKind;
    IntKind intKind;
    GameObjectClass* target;
    Array<String*>* names;
    Array<GameObjectClass*>* targets;
    LayerMask mask;
    RectOffset* padding;
};

// Counts its serialization callbacks.
struct Nested : srt::Object
{
    KV_CLASS(Nested);
    int32_t value;
    GameObjectClass* link;
    int32_t before;
    int32_t after;
    // The 7 marks an object whose constructor ran, since New leaves value at 0.
    void ctor() { value = 7; }
    void OnBeforeSerialize() { ++before; }
    void OnAfterDeserialize() { ++after; }
};
// A value type, stored inline in Holder and in its array, so there is no null case and nothing to
// create.
struct Pair
{
    KV_CLASS(Pair);
    int32_t a;
    int32_t b;
};
// Holds nested data as a class reference, a value, two arrays and a list. A write fills the null
// child and the null slots of items with new objects, while a null nestedList stays null.
struct Holder : MonoBehaviourClass
{
    KV_CLASS(Holder);
    Nested* child;
    Pair inner;
    Array<Nested*>* items;
    Array<Pair>* pairs;
    List<Nested*>* nestedList;
};

// The type refers to itself but is not an engine object, so next is left out and the tree shows v
// alone. Selection::self is the opposite case and is stored as a reference.
struct Node : srt::Object
{
    KV_CLASS(Node);
    int32_t v;
    Node* next;
};
struct SelectionBase : MonoBehaviourClass
{
    KV_CLASS(SelectionBase);
    int32_t baseValue;
};
// Each field is one case of the field filter. Only a, kept, self and node pass, after baseValue
// from the base class; the reasons stand at the registrations below.
struct Selection : SelectionBase
{
    KV_CLASS(Selection);
    int32_t a;
    int32_t hidden;
    int32_t kept;
    int32_t readOnly;
    int32_t notSerialized;
    int32_t dotted;
    MulticastDelegate* callback;
    Selection* self;
    Node* node;
    ShortKind shortKind;
    IDisposable* disposable;
    Array<Array<int32_t>*>* jagged;
    static inline int32_t s_Static = 0;
};
struct PrivateAll : MonoBehaviourClass
{
    KV_CLASS(PrivateAll);
    int32_t x;
    static inline int32_t s_Y = 0;
};
// Has no reference field, which makes its remap list empty.
struct Plain : MonoBehaviourClass
{
    KV_CLASS(Plain);
    int32_t n;
    String* s;
};
// tail comes after the two fields of variable length, so a wrong number of bytes read for text or
// values shows up in it.
struct Small : MonoBehaviourClass
{
    KV_CLASS(Small);
    String* text;
    Array<int32_t>* values;
    int32_t tail;
};
// Small as an older version of the script stored it.
struct SmallReordered : MonoBehaviourClass
{
    KV_CLASS(SmallReordered);
    int32_t tail;
    int16_t removed;
    String* text;
};
// The running layout of the read-plan tests and older layouts it was stored in.
struct Planned : MonoBehaviourClass
{
    KV_CLASS(Planned);
    int32_t a;
    float renamed;
    // PlannedOlder stores this as int32_t, so the read has to widen it.
    int64_t retyped;
    int16_t moved;
    Array<int32_t>* values;
    int32_t afterList;
    Pair inner;
    double last;
    // PlannedOlder does not store this field; ReadInto presets it to 5 to show that the read
    // leaves it alone.
    int32_t added;
};
// Compared with Planned, this has another field order, one field that is gone, one under its
// former name and one of a narrower type, so that a plan needs jumps, skips and conversions.
struct PlannedOlder : MonoBehaviourClass
{
    KV_CLASS(PlannedOlder);
    int16_t moved;
    int32_t removed;
    float previous;
    int32_t retyped;
    Array<int32_t>* values;
    int32_t a;
    Pair inner;
    double last;
    int32_t afterList;
};
// Read as PlannedPair: "a" is asked for after "b", so the search goes back
// to the first stored field, where an old name of "a" may be found first.
struct PlannedLegacy : MonoBehaviourClass
{
    KV_CLASS(PlannedLegacy);
    int32_t legacy;
    int32_t a;
    int32_t b;
};
// Writes b at byte 0 and a at byte 4, which valueOfA relies on.
struct PlannedPair : MonoBehaviourClass
{
    KV_CLASS(PlannedPair);
    int32_t b;
    int32_t a;
};
// Skin data: stored with the list under its old name, read by a class
// named as the engine's skin and by one of another name.
struct StoredSkin : MonoBehaviourClass
{
    KV_CLASS(StoredSkin);
    // Stands before tally, so a search that starts behind b and goes round to the front meets it
    // first.
    int32_t earlier;
    int32_t tally;
    int32_t b;
    Array<int32_t>* customStyles;
};
// Registered under the name GUISkin, which is what makes the renames of that class apply.
// OtherSkin has the same fields under its own name and is the counter-check.
struct SkinData : MonoBehaviourClass
{
    KV_CLASS(SkinData);
    int32_t b;
    int32_t tally;
    Array<int32_t>* m_CustomStyles;
};
struct OtherSkin : MonoBehaviourClass
{
    KV_CLASS(OtherSkin);
    int32_t b;
    int32_t tally;
    Array<int32_t>* m_CustomStyles;
};
// Registered as FormerlySerializedAsAttribute; oldName is a further field name under which a
// converting read looks.
struct FormerName : Attribute_
{
    KV_CLASS(FormerName);
    String* oldName;
};

struct Curves : MonoBehaviourClass
{
    KV_CLASS(Curves);
    AnimationCurveObject* curve;
    GradientObject* gradient;
    Array<AnimationCurveObject*>* curves;
};
// Mixes number, which a remap must skip, with references held directly, in an array and inside a
// nested class.
struct Refs : MonoBehaviourClass
{
    KV_CLASS(Refs);
    int32_t number;
    GameObjectClass* ref;
    Array<GameObjectClass*>* refs;
    Nested* nested;
    scripting_test::Component* component;
};

// Nine levels of nesting: Link<N> holds a Link<N + 1>.
template <int N> struct Link : srt::Object
{
    KV_CLASS(Link);
    int32_t value;
    // Each level adds one int32_t to the stream until the depth limit cuts the chain.
    Link<N + 1>* next;
};
// The end of the chain: never built, only named as a field type.
template <> struct Link<9> : srt::Object
{
    KV_CLASS(Link);
    int32_t value;
};
struct Chain : MonoBehaviourClass
{
    KV_CLASS(Chain);
    Link<1>* next;
};
// The same chain behind an array: elements are built one level below the array.
struct ChainArray : MonoBehaviourClass
{
    KV_CLASS(ChainArray);
    Array<Link<1>*>* links;
};

// The native values of RectOffset objects come from this fixed pool, so nothing has to be freed.
// The index wraps: the first 64 constructions take separate entries, and the 65th gets entry 0
// again.
NativeRectOffset g_RectOffsets[64];
int g_NextRectOffset = 0;
void RectOffset::ctor()
{
    native.value = reinterpret_cast<intptr_t>(&g_RectOffsets[g_NextRectOffset++ % 64]);
}

// The value types register no fields. The tree still lists x, y and z for a Vector3, so its stored
// form does not come from registered fields.
void Vector3::RegisterClass(ClassBuilder<Vector3>&) {}
void Vector2::RegisterClass(ClassBuilder<Vector2>&) {}
void Vector4::RegisterClass(ClassBuilder<Vector4>&) {}
void Quaternion::RegisterClass(ClassBuilder<Quaternion>&) {}
void Rect::RegisterClass(ClassBuilder<Rect>&) {}
void Bounds::RegisterClass(ClassBuilder<Bounds>&) {}
void Color::RegisterClass(ClassBuilder<Color>&) {}
void Matrix4x4::RegisterClass(ClassBuilder<Matrix4x4>&) {}
void Color32::RegisterClass(ClassBuilder<Color32>&) {}
void LayerMask::RegisterClass(ClassBuilder<LayerMask>&) {}
void ScriptableObject::RegisterClass(ClassBuilder<ScriptableObject>& c)
{
    c.extends<EngineObject>();
}
// The two names must match those that Nested registers for its own methods.
void ISerializationCallbackReceiver::RegisterClass(ClassBuilder<ISerializationCallbackReceiver>& c)
{
    c.abstract_method<void()>("OnBeforeSerialize");
    c.abstract_method<void()>("OnAfterDeserialize");
}
void SerializeField::RegisterClass(ClassBuilder<SerializeField>& c)
{
    c.extends<Attribute_>();
}
void SerializePrivateVariables::RegisterClass(ClassBuilder<SerializePrivateVariables>& c)
{
    c.extends<Attribute_>();
}
void RectOffset::RegisterClass(ClassBuilder<RectOffset>& c)
{
    // The pointer itself does not reach the stream; what is stored is the native value behind it.
    c.field<&RectOffset::native>("m_Ptr", Private);
    c.constructor<&RectOffset::ctor>();
}

void AnimationCurveObject::RegisterClass(ClassBuilder<AnimationCurveObject>& c)
{
    c.field<&AnimationCurveObject::native>("m_Ptr", Private);
    c.constructor<&AnimationCurveObject::ctor>();
}
void GradientObject::RegisterClass(ClassBuilder<GradientObject>& c)
{
    c.field<&GradientObject::native>("m_Ptr", Private);
    c.constructor<&GradientObject::ctor>();
}
void Curves::RegisterClass(ClassBuilder<Curves>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&Curves::curve>("curve");
    c.field<&Curves::gradient>("gradient");
    c.field<&Curves::curves>("curves");
}
// The order of these calls is the order in the stream, which the expected bytes depend on. The
// strings, not the C++ member names, are what a tree and a converting read see.
void Layout::RegisterClass(ClassBuilder<Layout>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&Layout::flag>("flag");
    c.field<&Layout::small>("small");
    c.field<&Layout::big>("big");
    c.field<&Layout::text>("text");
    c.field<&Layout::bytes>("bytes");
    c.field<&Layout::floats>("floats");
    c.field<&Layout::list>("list");
    c.field<&Layout::matrix>("matrix");
    c.field<&Layout::letter>("letter");
    c.field<&Layout::tint>("tint");
    c.field<&Layout::position>("position");
    c.field<&Layout::precise>("precise");
    c.field<&Layout::wide>("wide");
    c.field<&Layout::byteKind>("byteKind");
    c.field<&Layout::intKind>("intKind");
    c.field<&Layout::target>("target");
    c.field<&Layout::names>("names");
    c.field<&Layout::targets>("targets");
    c.field<&Layout::mask>("mask");
    c.field<&Layout::padding>("padding");
}
void Nested::RegisterClass(ClassBuilder<Nested>& c)
{
    c.flags(TypeSerializable).implements<ISerializationCallbackReceiver>();
    c.field<&Nested::value>("value");
    c.field<&Nested::link>("link");
    // Both counters are private, so they are not serialized, and a read cannot overwrite the
    // counts it is checked by.
    c.field<&Nested::before>("before", Private);
    c.field<&Nested::after>("after", Private);
    c.constructor<&Nested::ctor>();
    c.method<&Nested::OnBeforeSerialize>("OnBeforeSerialize");
    c.method<&Nested::OnAfterDeserialize>("OnAfterDeserialize");
}
void Pair::RegisterClass(ClassBuilder<Pair>& c)
{
    c.flags(TypeSerializable);
    c.field<&Pair::a>("a");
    c.field<&Pair::b>("b");
}
void Holder::RegisterClass(ClassBuilder<Holder>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&Holder::child>("child");
    c.field<&Holder::inner>("inner");
    c.field<&Holder::items>("items");
    c.field<&Holder::pairs>("pairs");
    c.field<&Holder::nestedList>("nestedList");
}
void Node::RegisterClass(ClassBuilder<Node>& c)
{
    c.flags(TypeSerializable);
    c.field<&Node::v>("v");
    c.field<&Node::next>("next");
}
void SelectionBase::RegisterClass(ClassBuilder<SelectionBase>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&SelectionBase::baseValue>("baseValue");
}
void Selection::RegisterClass(ClassBuilder<Selection>& c)
{
    c.extends<SelectionBase>();
    c.field<&Selection::a>("a");
    // Private and without an attribute, so it is dropped. The next field differs only in having
    // SerializeField and is kept.
    c.field<&Selection::hidden>("hidden", Private);
    c.field<&Selection::kept>("kept", Private).attribute<SerializeField>();
    // This field and the next are public and still dropped, one for InitOnly and one for
    // NotSerialized.
    c.field<&Selection::readOnly>("readOnly", Public | InitOnly);
    c.field<&Selection::notSerialized>("notSerialized", Public | NotSerialized);
    // The dot in the registered name is what rules this field out; its type and access are those
    // of a.
    c.field<&Selection::dotted>("dot.ted");
    // Delegates are not stored, and neither are the interface, the jagged array and the static
    // field below.
    c.field<&Selection::callback>("callback");
    // Kept although the type refers to itself, since an engine object is stored as a reference and
    // not by its contents.
    c.field<&Selection::self>("self");
    c.field<&Selection::node>("node");
    // Dropped with an error that names the enum, the field and the class.
    c.field<&Selection::shortKind>("shortKind");
    c.field<&Selection::disposable>("disposable");
    c.field<&Selection::jagged>("jagged");
    c.static_field<&Selection::s_Static>("s_Static");
}
void PrivateAll::RegisterClass(ClassBuilder<PrivateAll>& c)
{
    // The class attribute lets the private x through without an attribute of its own; the static
    // field stays out all the same.
    c.extends<MonoBehaviourClass>().attribute<SerializePrivateVariables>();
    c.field<&PrivateAll::x>("x", Private);
    c.static_field<&PrivateAll::s_Y>("s_Y", Private);
}
void Plain::RegisterClass(ClassBuilder<Plain>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&Plain::n>("n");
    c.field<&Plain::s>("s");
}
void Planned::RegisterClass(ClassBuilder<Planned>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&Planned::a>("a");
    // The attribute carries a string, so it is given as a function that builds the instance,
    // whereas SerializeField is named by type alone. With it, renamed is also found as "previous",
    // the name that PlannedOlder registers.
    c.field<&Planned::renamed>("renamed").attribute<FormerName>(
        []() -> srt::Object*
        {
            auto* former = static_cast<FormerName*>(ObjectNew(ClassOf<FormerName>()));
            former->oldName = StringNew("previous");
            return former;
        });
    c.field<&Planned::retyped>("retyped");
    c.field<&Planned::moved>("moved");
    c.field<&Planned::values>("values");
    c.field<&Planned::afterList>("afterList");
    c.field<&Planned::inner>("inner");
    c.field<&Planned::last>("last");
    c.field<&Planned::added>("added");
}
void PlannedOlder::RegisterClass(ClassBuilder<PlannedOlder>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&PlannedOlder::moved>("moved");
    c.field<&PlannedOlder::removed>("removed");
    c.field<&PlannedOlder::previous>("previous");
    c.field<&PlannedOlder::retyped>("retyped");
    c.field<&PlannedOlder::values>("values");
    c.field<&PlannedOlder::a>("a");
    c.field<&PlannedOlder::inner>("inner");
    c.field<&PlannedOlder::last>("last");
    c.field<&PlannedOlder::afterList>("afterList");
}
void PlannedLegacy::RegisterClass(ClassBuilder<PlannedLegacy>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&PlannedLegacy::legacy>("legacy");
    c.field<&PlannedLegacy::a>("a");
    c.field<&PlannedLegacy::b>("b");
}
void PlannedPair::RegisterClass(ClassBuilder<PlannedPair>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&PlannedPair::b>("b");
    c.field<&PlannedPair::a>("a");
}
void StoredSkin::RegisterClass(ClassBuilder<StoredSkin>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&StoredSkin::earlier>("earlier");
    c.field<&StoredSkin::tally>("tally");
    c.field<&StoredSkin::b>("b");
    c.field<&StoredSkin::customStyles>("customStyles");
}
void SkinData::RegisterClass(ClassBuilder<SkinData>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&SkinData::b>("b");
    c.field<&SkinData::tally>("tally");
    c.field<&SkinData::m_CustomStyles>("m_CustomStyles");
}
void OtherSkin::RegisterClass(ClassBuilder<OtherSkin>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&OtherSkin::b>("b");
    c.field<&OtherSkin::tally>("tally");
    c.field<&OtherSkin::m_CustomStyles>("m_CustomStyles");
}
void FormerName::RegisterClass(ClassBuilder<FormerName>& c)
{
    c.extends<Attribute_>();
    c.field<&FormerName::oldName>("oldName");
}
void Small::RegisterClass(ClassBuilder<Small>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&Small::text>("text");
    c.field<&Small::values>("values");
    c.field<&Small::tail>("tail");
}
void SmallReordered::RegisterClass(ClassBuilder<SmallReordered>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&SmallReordered::tail>("tail");
    c.field<&SmallReordered::removed>("removed");
    c.field<&SmallReordered::text>("text");
}
void Refs::RegisterClass(ClassBuilder<Refs>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&Refs::number>("number");
    c.field<&Refs::ref>("ref");
    c.field<&Refs::refs>("refs");
    c.field<&Refs::nested>("nested");
    c.field<&Refs::component>("component");
}
// The type of c depends on N, so the template keyword is needed before field. Link inside the body
// means the current Link<N>, which makes next a Link<N + 1>*.
template <int N> void Link<N>::RegisterClass(ClassBuilder<Link<N>>& c)
{
    c.flags(TypeSerializable);
    c.template field<&Link::value>("value");
    c.template field<&Link::next>("next");
}
// Link<9> is already a full specialization, so this definition takes no template prefix.
void Link<9>::RegisterClass(ClassBuilder<Link<9>>&) {}
void ChainArray::RegisterClass(ClassBuilder<ChainArray>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&ChainArray::links>("links");
}
void Chain::RegisterClass(ClassBuilder<Chain>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&Chain::next>("next");
}

// The second string is the name the runtime knows, and it may differ from the struct:
// AnimationCurveObject is registered as AnimationCurve and GradientObject as Gradient.
void RegisterEngineValues(ImageBuilder& image)
{
    image.add<Vector3>("KavelEngine", "Vector3");
    image.add<Vector2>("KavelEngine", "Vector2");
    image.add<Vector4>("KavelEngine", "Vector4");
    image.add<Quaternion>("KavelEngine", "Quaternion");
    image.add<Rect>("KavelEngine", "Rect");
    image.add<Bounds>("KavelEngine", "Bounds");
    image.add<Color>("KavelEngine", "Color");
    image.add<Matrix4x4>("KavelEngine", "Matrix4x4");
    image.add<Color32>("KavelEngine", "Color32");
    image.add<LayerMask>("KavelEngine", "LayerMask");
    image.add<ScriptableObject>("KavelEngine", "ScriptableObject");
    image.add<ISerializationCallbackReceiver>("KavelEngine", "ISerializationCallbackReceiver");
    image.add<SerializeField>("KavelEngine", "SerializeField");
    image.add<SerializePrivateVariables>("KavelEngine", "SerializePrivateVariables");
    image.add<RectOffset>("KavelEngine", "RectOffset");
    image.add<AnimationCurveObject>("KavelEngine", "AnimationCurve");
    image.add<GradientObject>("KavelEngine", "Gradient");
    image.add<FormerName>("KavelEngine.Serialization", "FormerlySerializedAsAttribute");
}

// Gives each instantiation its own name, Link1 to Link9, as the depth warnings print them, for
// example Game::Link8.next.
template <int N> void AddLink(ImageBuilder& image)
{
    const std::string name = "Link" + std::to_string(N);
    image.add<Link<N>>("Game", name.c_str());
}

void RegisterGame(ImageBuilder& image)
{
    image.add_enum<ByteKind>("Game", "ByteKind", nullptr);
    image.add_enum<IntKind>("Game", "IntKind", nullptr);
    image.add_enum<ShortKind>("Game", "ShortKind", nullptr);
    image.add<Layout>("Game", "Layout");
    image.add<Nested>("Game", "Nested");
    image.add<Pair>("Game", "Pair");
    image.add<Holder>("Game", "Holder");
    image.add<Node>("", "Node");
    image.add<SelectionBase>("Game", "SelectionBase");
    image.add<Selection>("Game", "Selection");
    image.add<PrivateAll>("Game", "PrivateAll");
    image.add<Plain>("Game", "Plain");
    image.add<Small>("Game", "Small");
    image.add<Refs>("Game", "Refs");
    image.add<Curves>("Game", "Curves");
    image.add<SmallReordered>("Game", "SmallReordered");
    image.add<Planned>("Game", "Planned");
    image.add<PlannedOlder>("Game", "PlannedOlder");
    image.add<PlannedLegacy>("Game", "PlannedLegacy");
    image.add<PlannedPair>("Game", "PlannedPair");
    image.add<StoredSkin>("Game", "StoredSkin");
    image.add<SkinData>("Game", "GUISkin");
    image.add<OtherSkin>("Game", "OtherSkin");
    image.add<Chain>("Game", "Chain");
    image.add<ChainArray>("Game", "ChainArray");
    // The sequence runs from 0 to 8, and I + 1 turns it into AddLink<1> to AddLink<9>. Link<9> is
    // included because Link<8> names it as a field type.
    [&]<int... I>(std::integer_sequence<int, I...>) { (AddLink<I + 1>(image), ...); }(std::make_integer_sequence<int, 9>{});
    // Each closed List type used by a field has its own entry: int32_t for Layout::list and
    // Nested* for Holder::nestedList.
    image.add_generic<List<int32_t>>();
    image.add_generic<List<Nested*>>();
}

// These arrays hold function addresses only and need no code to run first, so
// DeclareScriptFieldTestImages can use them during static initialization.
const ImageRegistration kEngineValues[] = {&RegisterEngineValues};
const ImageRegistration kGame[] = {&RegisterGame};
const ImageRegistration kCommandGame[] = {&RegisterScriptCommandGame};

void DeclareScriptFieldTestImages()
{
    // The static makes the declarations run on the first call only. Calls come from program start
    // and again from each SetUp.
    static const bool declared = []
    {
        DeclareImage("KavelEngineValues.dll", kEngineValues, 1);
        DeclareImage(srt::kGameImageName, kGame, 1);
        DeclareImage("CommandGame.dll", kCommandGame, 1);
        return true;
    }();
    (void)declared;
}

namespace
{
// Declared at program start: see the behaviour test images.
const bool g_ScriptFieldTestImagesAtStart = (DeclareScriptFieldTestImages(), true);
} // namespace

// Copies the array into a vector so that EXPECT_EQ compares values and not pointers; null gives an
// empty vector.
std::vector<float> Floats(Array<float>* array)
{
    return array == nullptr ? std::vector<float>{} : std::vector<float>(array->data(), array->data() + array->Length());
}

// Records every id the remapper hands over and answers through a table.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    // Records first, then answers: an id without an entry in map comes back unchanged.
    InstanceID GenerateInstanceID(InstanceID id, uint32_t metaFlags) override
    {
        seen.push_back({id, metaFlags});
        auto found = map.find(id);
        return found != map.end() ? found->second : id;
    }
    // Ids with their flags in the order of the visits, so seen[0] is the first reference met.
    std::vector<std::pair<InstanceID, uint32_t>> seen;
    std::map<InstanceID, InstanceID> map;
};

// padding stays null, so a write has to create it, and names keeps a null first element. destroyed
// may be null; a caller that wants a dead reference destroys the engine object after this call.
Layout* FilledLayout(GameObjectClass* target, GameObjectClass* destroyed)
{
    auto* layout = New<Layout>();
    const uint8_t two = 2; // a bool holding 2 is stored as it is
    // An assignment would turn 2 into true, which is stored as 1, so the byte is copied in.
    std::memcpy(&layout->flag, &two, 1);
    layout->small = -2;
    layout->big = 0x01020304;
    layout->text = StringNew("abc");
    layout->bytes = Array<uint8_t>::New(5);
    for (int i = 0; i < 5; ++i)
        layout->bytes->data()[i] = static_cast<uint8_t>(i + 1);
    layout->floats = Array<float>::New(5);
    for (int i = 0; i < 5; ++i)
        layout->floats->data()[i] = 0.5f * static_cast<float>(i);
    layout->list = New<List<int32_t>>();
    // Room for 8 with only 3 items in use: the write must store the count 3 and not the capacity.
    layout->list->_items = Array<int32_t>::New(8);
    for (int i = 0; i < 3; ++i)
        layout->list->Add(7 + i);
    // Gives m[i] the value i + 1, so that a mix-up of rows and columns shows in the bytes.
    for (int i = 0; i < 16; ++i)
        layout->matrix.m[i] = static_cast<float>(i + 1);
    layout->letter = u'Z';
    layout->tint = {1, 2, 3, 4};
    layout->position = {1.0f, 2.0f, 3.0f};
    layout->precise = 0.25;
    layout->wide = 0x0102030405060708;
    layout->byteKind = ByteKind::B;
    layout->intKind = IntKind::B;
    layout->target = target;
    layout->names = Array<String*>::New(2);
    layout->names->data()[1] = StringNew("hi");
    layout->targets = Array<GameObjectClass*>::New(1);
    layout->targets->data()[0] = destroyed;
    layout->mask = {0x80};
    return layout;
}

// Builds the stream by hand, apart from the transfer code. Small values are followed by zeros up
// to 4 bytes, but 8-byte values are not aligned to 8: the fields before precise take 156 bytes,
// and it starts right there.
Bytes ExpectedLayoutBytes(InstanceID targetID, const NativeRectOffset& padding)
{
    ByteBuilder b;
    b.Put(uint8_t{2}).Align();
    b.Put(int16_t{-2}).Align();
    b.Put(int32_t{0x01020304});
    b.Text("abc", 3);
    // Array bytes are packed and padded once at the end: 4 bytes of count, 5 elements, 3 zeros.
    b.Put(int32_t{5});
    for (uint8_t i = 1; i <= 5; ++i)
        b.Put(i);
    b.Align();
    b.Put(int32_t{5});
    for (int i = 0; i < 5; ++i)
        b.Put(0.5f * static_cast<float>(i));
    b.Put(int32_t{3}).Put(int32_t{7}).Put(int32_t{8}).Put(int32_t{9});
    // Row by row: the first four floats are 1, 5, 9 and 13, taken from m[0], m[4], m[8] and m[12].
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            b.Put(static_cast<float>(column * 4 + row + 1));
    b.Put(char16_t{u'Z'}).Align();
    b.Put(uint8_t{1}).Put(uint8_t{2}).Put(uint8_t{3}).Put(uint8_t{4});
    b.Put(1.0f).Put(2.0f).Put(3.0f);
    b.Put(0.25);
    b.Put(int64_t{0x0102030405060708});
    b.Put(uint8_t{1}).Align();
    b.Put(int32_t{1});
    b.Ref(targetID);
    // The null string has just a zero count, and "hi" takes 4 + 2 + 2 bytes.
    b.Put(int32_t{2}).Text("", 0).Text("hi", 2);
    // The element's engine object is gone, so its id is written as 0.
    b.Put(int32_t{1}).Ref(0);
    b.Put(int32_t{0x80});
    b.Put(padding.left).Put(padding.right).Put(padding.top).Put(padding.bottom);
    return b.bytes;
}

TEST_F(ScriptFields, WriteLaysOutEveryFieldKindPositionally)
{
    GameObjectClass* target = MakeGameObject();
    GameObjectClass* destroyed = MakeGameObject();
    Layout* layout = FilledLayout(target, destroyed);
    // The object is destroyed only after its wrapper was put into the layout, which leaves a
    // non-null wrapper without an engine object.
    Destroy(destroyed);
    MonoScriptCache cache(ClassOf<Layout>());

    const Bytes bytes = Write(layout, &cache);

    // The null RectOffset field received a new default object.
    ASSERT_NE(layout->padding, nullptr);
    EXPECT_EQ(bytes, ExpectedLayoutBytes(IdOf(target), NativeRectOffset{}));
    // The write must not trim the list's backing array to the items in use.
    EXPECT_EQ(layout->list->_items->Length(), 8);
}

TEST_F(ScriptFields, WriteOfNullFieldsGivesEmptyValuesAndLeavesThemNull)
{
    auto* small = New<Small>();
    small->tail = 5;
    MonoScriptCache cache(ClassOf<Small>());
    const Bytes bytes = Write(small, &cache);
    // Three 4-byte values: a zero count for the string, one for the array, then tail. Unlike null
    // class fields, neither of the two is created.
    EXPECT_EQ(bytes, (ByteBuilder{}.Put(int32_t{0}).Put(int32_t{0}).Put(int32_t{5}).bytes));
    EXPECT_EQ(small->text, nullptr);
    EXPECT_EQ(small->values, nullptr);
}

TEST_F(ScriptFields, ReadRestoresWhatWasWrittenByteForByte)
{
    GameObjectClass* target = MakeGameObject();
    Layout* source = FilledLayout(target, nullptr);
    MonoScriptCache cache(ClassOf<Layout>());
    const Bytes bytes = Write(source, &cache);

    auto* copy = New<Layout>();
    // One array has the stored length of 5 and the other has not; the first must be filled in
    // place and the second replaced.
    Array<float>* keptFloats = Array<float>::New(5);
    Array<uint8_t>* replacedBytes = Array<uint8_t>::New(2);
    copy->floats = keptFloats;
    copy->bytes = replacedBytes;
    // A result equal to the size shows that the read went through to the last byte.
    EXPECT_EQ(Read(copy, &cache, bytes), bytes.size());

    EXPECT_EQ(reinterpret_cast<const uint8_t&>(copy->flag), 2) << "a bool keeps the stored byte";
    EXPECT_EQ(copy->small, -2);
    EXPECT_EQ(copy->big, 0x01020304);
    EXPECT_EQ(StringToUTF8(copy->text), "abc");
    EXPECT_EQ(copy->floats, keptFloats) << "an array of the stored length is kept";
    EXPECT_NE(copy->bytes, replacedBytes);
    EXPECT_EQ(Floats(copy->floats), Floats(source->floats));
    ASSERT_NE(copy->list, nullptr);
    EXPECT_EQ(copy->list->_size, 3);
    EXPECT_EQ(copy->list->get_Item(2), 9);
    EXPECT_EQ(std::memcmp(copy->matrix.m, source->matrix.m, sizeof(copy->matrix.m)), 0);
    EXPECT_EQ(copy->target, target);
    ASSERT_NE(copy->names, nullptr);
    EXPECT_NE(copy->names->data()[0], nullptr) << "a null string element reads as an empty string";
    EXPECT_EQ(copy->targets->data()[0], nullptr);
    // Writing the copy again covers the fields not checked above. It holds although names[0]
    // changed from null to an empty string, because both are written as a zero count.
    EXPECT_EQ(Write(copy, &cache), bytes);
}

TEST_F(ScriptFields, SwappedReadMirrorsABigEndianWrite)
{
    GameObjectClass* target = MakeGameObject();
    Layout* source = FilledLayout(target, nullptr);
    MonoScriptCache cache(ClassOf<Layout>());
    const Bytes native = Write(source, &cache);
    // On the write side the flag alone makes the difference; the read below is given both the
    // swapped reader type and the flag.
    const Bytes swapped = Write(source, &cache, kTransferSwapEndianness);
    // If the two were equal, the swapped read below would prove nothing.
    ASSERT_NE(native, swapped);

    auto* copy = New<Layout>();
    EXPECT_EQ(Read<BinaryStreamReaderSwapped>(copy, &cache, swapped, kTransferSwapEndianness), swapped.size());
    // Compared with the native bytes, so the values must have been swapped back on the way in.
    EXPECT_EQ(Write(copy, &cache), native);
}

TEST_F(ScriptFields, ReadEdgeCases)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* text;
        int32_t valueCount;
        // Compared only for intact input, so the numbers given for corrupted cases are not
        // checked.
        int32_t tail;
        bool corrupted;
    };
    // In the first case the reader passes over all 3 text bytes and the padding although the
    // string ends at "a", or tail would not be 9. The truncated case announces 2 ints with only 4
    // bytes left, and the array comes out empty, not half filled. A count of 0x7fffffff ints needs
    // about 8 GB where 4 bytes are left, so it gives an empty array too.
    const Case cases[] = {
        {"zero byte cuts the string", ByteBuilder{}.Text("a\0b", 3).Put(int32_t{1}).Put(int32_t{4}).Put(int32_t{9}).bytes,
         "a", 1, 9, false},
        {"empty string and empty array are not null", ByteBuilder{}.Put(int32_t{0}).Put(int32_t{0}).Put(int32_t{3}).bytes,
         "", 0, 3, false},
        {"truncated data reads as zeros", ByteBuilder{}.Text("abcd", 4).Put(int32_t{2}).Put(int32_t{1}).bytes, "abcd", 0,
         0, true},
        {"impossible count is refused", ByteBuilder{}.Put(int32_t{0}).Put(int32_t{0x7fffffff}).Put(int32_t{6}).bytes, "",
         0, 6, true},
        {"negative count is refused", ByteBuilder{}.Put(int32_t{-1}).Put(int32_t{0}).Put(int32_t{6}).bytes, "", 0, 0,
         true},
    };
    MonoScriptCache cache(ClassOf<Small>());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, so the count below belongs to this read alone.
        scripting_test::LogRecorder log;
        auto* small = New<Small>();
        Read(small, &cache, c.bytes);
        ASSERT_NE(small->text, nullptr);
        EXPECT_EQ(StringToUTF8(small->text), c.text);
        ASSERT_NE(small->values, nullptr);
        EXPECT_EQ(small->values->Length(), c.valueCount);
        if (!c.corrupted)
        {
            EXPECT_EQ(small->tail, c.tail);
        }
        int corruptions = 0;
        for (const auto& entry : log.Entries())
            corruptions += entry.message.find("is corrupted! Remove it and launch kavel again!") != std::string::npos;
        // One message is expected for the whole read, however many fields the bad data reaches.
        EXPECT_EQ(corruptions, c.corrupted ? 1 : 0);
    }
}

TEST_F(ScriptFields, NestedClassesAndArraysAreCreatedAndFilledInPlace)
{
    // The three slots of items differ: slot 0 holds an object with value 1, slot 1 is null, and
    // slot 2 holds an object whose constructor did not run, so its value is 0.
    auto* holder = New<Holder>();
    holder->inner = {3, 4};
    holder->items = Array<Nested*>::New(3);
    auto* first = New<Nested>();
    first->value = 1;
    holder->items->data()[0] = first;
    holder->items->data()[2] = New<Nested>();
    holder->pairs = Array<Pair>::New(2);
    holder->pairs->data()[1] = {5, 6};
    MonoScriptCache cache(ClassOf<Holder>());

    const Bytes bytes = Write(holder, &cache);

    ASSERT_NE(holder->child, nullptr);
    EXPECT_EQ(holder->child->value, 7) << "the new object's constructor ran";
    // The null slot was filled by the write and stays filled, while slot 0 keeps its object.
    ASSERT_NE(holder->items->data()[1], nullptr);
    EXPECT_EQ(holder->items->data()[0], first);
    EXPECT_EQ(holder->nestedList, nullptr);
    // First child, then inner, then items with count 3 and the values 1, 7 and 0, each followed by
    // a null link; the 7 comes from the object created for slot 1. pairs follows with two inline
    // pairs, the first all zeros, and the null list ends the stream as a zero count.
    ByteBuilder expected;
    expected.Put(int32_t{7}).Ref(0);
    expected.Put(int32_t{3}).Put(int32_t{4});
    expected.Put(int32_t{3}).Put(int32_t{1}).Ref(0).Put(int32_t{7}).Ref(0).Put(int32_t{0}).Ref(0);
    expected.Put(int32_t{2}).Put(int32_t{0}).Put(int32_t{0}).Put(int32_t{5}).Put(int32_t{6});
    expected.Put(int32_t{0});
    EXPECT_EQ(bytes, expected.bytes);
    // A write calls only the before callback; the read further down calls only the after callback.
    EXPECT_EQ(first->before, 1);
    EXPECT_EQ(first->after, 0);

    auto* copy = New<Holder>();
    // The array has the stored length and keeps its object in slot 2, which is filled in place;
    // slots 0 and 1 are null and get new objects.
    copy->items = Array<Nested*>::New(3);
    auto* kept = New<Nested>();
    copy->items->data()[2] = kept;
    EXPECT_EQ(Read(copy, &cache, bytes), bytes.size());
    EXPECT_EQ(copy->child->value, 7);
    EXPECT_EQ(copy->inner.b, 4);
    EXPECT_EQ(copy->items->data()[2], kept);
    EXPECT_EQ(copy->items->data()[0]->value, 1);
    EXPECT_EQ(kept->after, 1);
    EXPECT_EQ(kept->before, 0);
    EXPECT_EQ(copy->pairs->data()[1].b, 6);
    ASSERT_NE(copy->nestedList, nullptr) << "a null list with count 0 becomes an empty list";
    EXPECT_EQ(copy->nestedList->_size, 0);
}

TEST_F(ScriptFields, FieldFilterSelectsInOrderBaseClassFirst)
{
    scripting_test::LogRecorder log;
    auto* selection = New<Selection>();
    MonoScriptCache cache(ClassOf<Selection>());
    const TreeNode root = BuildTree(selection, cache);
    // baseValue comes from SelectionBase and leads; after it the registration order of Selection
    // holds.
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"baseValue", "a", "kept", "self", "node"}));
    EXPECT_EQ(Find(root, "self")->type, "PPtr<$Selection>") << "a self-typed engine object is a reference";
    EXPECT_EQ(ChildNames(*Find(root, "node")), (std::vector<std::string>{"v"})) << "a self-typed plain class is not";

    int enumErrors = 0;
    for (const auto& entry : log.Entries())
        enumErrors += entry.message == "Unsupported enum type 'Game.ShortKind' used for field 'shortKind' in class "
                                       "'Selection'";
    // One transfer builds the lists of the five cached keys together, and the filter runs for each
    // of them. A further cached key would change this number.
    EXPECT_EQ(enumErrors, 5) << "once per list built: keys 1, 3, 6, 0x107 and 5";

    auto* privateAll = New<PrivateAll>();
    MonoScriptCache privateCache(ClassOf<PrivateAll>());
    EXPECT_EQ(ChildNames(BuildTree(privateAll, privateCache)), (std::vector<std::string>{"x"}));
}

TEST_F(ScriptFields, TypeTreeNodesDescribeTheStoredForm)
{
    auto* layout = New<Layout>();
    MonoScriptCache cache(ClassOf<Layout>());
    const TreeNode root = BuildTree(layout, cache);
    struct Expected
    {
        const char* field;
        const char* type;
        uint32_t metaSet;
        std::vector<std::string> children;
    };
    // An empty children entry means that the children are not checked, not that there are none.
    // The flags are a minimum: further bits on a node do not fail the test.
    const Expected table[] = {
        {"flag", "UInt8", 0x800 | 0x100 | kMetaAlignAfter, {}},
        {"letter", "UInt16", 0x800 | 0x2000000 | kMetaAlignAfter, {}},
        {"big", "int", 0x800, {}},
        {"byteKind", "UInt8", 0x800 | kMetaAlignAfter, {}},
        {"intKind", "int", 0x800, {}},
        {"text", "string", 0x800 | kMetaChildAligns, {"Array"}},
        {"tint", "ColorRGBA", 0x800, {"rgba"}},
        {"mask", "BitField", 0x800, {"m_Bits"}},
        {"matrix", "Matrix4x4f", 0x800, {}},
        {"position", "Vector3f", 0x800, {"x", "y", "z"}},
        {"target", "PPtr<$GameObject>", 0x800, {"m_FileID", "m_PathID"}},
        {"names", "vector", 0x800, {"Array"}},
        {"bytes", "vector", 0x800 | kMetaAlignAfter, {"Array"}},
        {"list", "vector", 0x800, {"Array"}},
        {"padding", "RectOffset", 0x800, {"m_Left", "m_Right", "m_Top", "m_Bottom"}},
    };
    for (const Expected& e : table)
    {
        SCOPED_TRACE(e.field);
        const TreeNode* node = Find(root, e.field);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->type, e.type);
        EXPECT_EQ(node->meta & e.metaSet, e.metaSet);
        if (!e.children.empty())
        {
            EXPECT_EQ(ChildNames(*node), e.children);
        }
    }
    // Below a vector comes an Array node, whose data child describes one element.
    EXPECT_EQ(Find(*Find(*Find(root, "names"), "Array"), "data")->type, "string");
    EXPECT_EQ(Find(*Find(*Find(root, "targets"), "Array"), "data")->type, "PPtr<$GameObject>");
    EXPECT_EQ(layout->padding, nullptr) << "describing reads and creates no values";

    auto* holder = New<Holder>();
    MonoScriptCache holderCache(ClassOf<Holder>());
    const TreeNode holderRoot = BuildTree(holder, holderCache);
    const TreeNode* items = Find(holderRoot, "items");
    ASSERT_NE(items, nullptr);
    // Child 0 of items is the Array node, and child 1 of that describes the element.
    const TreeNode& element = items->children.at(0).children.at(1);
    EXPECT_EQ(element.type, "Generic Mono");
    EXPECT_EQ(ChildNames(element), (std::vector<std::string>{"value", "link"}));
    // A class field shows its class name, while the same class as an array element shows "Generic
    // Mono".
    EXPECT_EQ(Find(holderRoot, "child")->type, "Nested");
    ASSERT_NE(holder->child, nullptr) << "a null class field is created to be described";
    EXPECT_EQ(holder->child->before + holder->child->after, 0) << "describing runs no callbacks";
}

TEST_F(ScriptFields, ConvertingReadMatchesThePlainReadOnTheSameLayout)
{
    GameObjectClass* target = MakeGameObject();
    Layout* layout = FilledLayout(target, nullptr);
    auto* holder = New<Holder>();
    // Both elements are null at first; the write in the loop fills them before the tree is built.
    holder->items = Array<Nested*>::New(2);
    holder->pairs = Array<Pair>::New(1);
    holder->pairs->data()[0] = {8, 9};
    const std::pair<void*, ScriptingClassPtr> sources[] = {{layout, ClassOf<Layout>()}, {holder, ClassOf<Holder>()}};
    for (const auto& [source, klass] : sources)
    {
        SCOPED_TRACE(ScriptingClassGetName(klass));
        MonoScriptCache cache(klass);
        const Bytes bytes = Write(source, &cache);
        TypeTree stored;
        BuildTypeTree(source, cache, stored);
        void* copy = ScriptingObjectNew(klass);
        ReadConverting(copy, cache, stored, bytes);
        // Writing the copy through the same cache compares all serialized fields at once.
        EXPECT_EQ(Write(copy, &cache), bytes);
    }
}

TEST_F(ScriptFields, ConvertingReadFindsFieldsByName)
{
    auto* old = New<SmallReordered>();
    old->tail = 9;
    old->removed = 3;
    old->text = StringNew("kept");
    MonoScriptCache oldCache(ClassOf<SmallReordered>());
    // The stored order is tail, removed, text, while Small asks for text, values, tail. The read
    // has to skip removed, go back to the front for tail and do nothing for values.
    const Bytes bytes = Write(old, &oldCache);
    TypeTree stored;
    BuildTypeTree(old, oldCache, stored);

    auto* small = New<Small>();
    Array<int32_t>* values = Array<int32_t>::New(1);
    small->values = values;
    MonoScriptCache cache(ClassOf<Small>());
    ReadConverting(small, cache, stored, bytes);
    EXPECT_EQ(small->tail, 9);
    EXPECT_EQ(StringToUTF8(small->text), "kept");
    EXPECT_EQ(small->values, values) << "a field the data lacks keeps its value";
}

// A converting read of bytes stored by `stored` into a new object of the
// running class: the fields as the running layout writes them, where the
// cursor ended and whether the last field was read.
struct ConvertedRead
{
    Bytes fields;
    size_t end;
    bool readLastField;
    // Compares all three members, so a planned read must also leave the cursor where the read by
    // name leaves it.
    bool operator==(const ConvertedRead&) const = default;
};
ConvertedRead ReadInto(ScriptingClassPtr klass, MonoScriptCache& cache, const TypeTree& tree, const Bytes& bytes,
                       bool byName, void** readObject = nullptr)
{
    // byName only decides whether the transfer gets the cache; the final Write uses it in both
    // cases, so the cache holds its field command lists after each call. Callers rely on this when
    // they load fieldCommands right after a read by name.
    void* object = ScriptingObjectNew(klass);
    if (readObject != nullptr)
        *readObject = object;
    // Set before the read, so a stored layout without this field must leave the 5 in place.
    if (klass == ClassOf<Planned>())
        static_cast<Planned*>(object)->added = 5;
    BlockStorage storage(bytes);
    MemoryCacherReadBlocks memory(storage.blocks.data(), bytes.size(), 16);
    ConvertingBinaryReader reader;
    CacheCursorReader& cursor = reader.SetupRead(tree.Root(), 0, bytes.size(), 0, kMemDefault);
    cursor.Begin(memory, 0, bytes.size());
    bool readLastField = false;
    if (reader.BeginTransfer("Base", "MonoBehaviour", nullptr, true) != ConvertingBinaryReader::kNotFound)
    {
        // Without a cache record the list is built for the one read, and no plan is kept.
        TransferScriptFields(reader, AsScripting(object), klass, byName ? nullptr : &cache);
        readLastField = reader.DidReadLastField();
        reader.EndTransfer();
    }
    const size_t end = cursor.End();
    return {Write(object, &cache), end, readLastField};
}

TEST_F(ScriptFields, PlannedConvertingReadEqualsTheReadByName)
{
    // The fields hold different values, so one that lands in the wrong place is noticed.
    auto* same = New<Planned>();
    same->a = 1;
    same->renamed = 2.5f;
    same->retyped = -3;
    same->moved = 4;
    same->values = Array<int32_t>::New(3);
    same->values->data()[2] = 9;
    same->afterList = 6;
    same->inner = {7, 8};
    same->last = 0.25;
    same->added = 10;
    auto* older = New<PlannedOlder>();
    older->moved = -4;
    older->removed = 11;
    older->previous = 3.5f;
    older->retyped = -12;
    older->values = Array<int32_t>::New(2);
    older->a = 13;
    older->inner = {14, 15};
    older->last = 1.5;
    older->afterList = 16;
    const std::pair<void*, ScriptingClassPtr> layouts[] = {{same, ClassOf<Planned>()},
                                                           {older, ClassOf<PlannedOlder>()}};
    // One cache serves both stored layouts: the field command lists belong to the running class,
    // while a plan is kept with the stored tree and found by the serial of those lists.
    MonoScriptCache cache(ClassOf<Planned>());
    for (const auto& [source, storedClass] : layouts)
    {
        SCOPED_TRACE(ScriptingClassGetName(storedClass));
        MonoScriptCache storedCache(storedClass);
        const Bytes bytes = Write(source, &storedCache);
        TypeTree tree;
        BuildTypeTree(source, storedCache, tree);
        const ConvertedRead byName = ReadInto(ClassOf<Planned>(), cache, tree, bytes, true);
        // The read by name must not leave a plan behind. fieldCommands is set by now because
        // ReadInto ends with a Write through this cache.
        EXPECT_EQ(tree.Derived().Find(cache.fieldCommands.load()->serial, 0), nullptr);
        // The first read builds the plan, the second only uses it.
        EXPECT_EQ(ReadInto(ClassOf<Planned>(), cache, tree, bytes, false), byName);
        EXPECT_NE(tree.Derived().Find(cache.fieldCommands.load()->serial, 0), nullptr);
        EXPECT_EQ(ReadInto(ClassOf<Planned>(), cache, tree, bytes, false), byName);
    }
    // Values that prove the older layout was read by name and converted.
    MonoScriptCache olderCache(ClassOf<PlannedOlder>());
    TypeTree tree;
    BuildTypeTree(older, olderCache, tree);
    const Bytes bytes = Write(older, &olderCache);
    auto* read = New<Planned>();
    read->added = 5;
    ReadConverting(read, cache, tree, bytes);
    EXPECT_EQ(read->a, 13);
    // Found under "previous" through the FormerName attribute.
    EXPECT_EQ(read->renamed, 3.5f);
    // The sign must survive the step from int32_t to int64_t.
    EXPECT_EQ(read->retyped, -12);
    EXPECT_EQ(read->moved, -4);
    EXPECT_EQ(read->afterList, 16);
    EXPECT_EQ(read->inner.b, 15);
    EXPECT_EQ(read->last, 1.5);
    EXPECT_EQ(read->added, 5);
}

TEST_F(ScriptFields, ReadPlanFollowsNewOldNamesAndChangedTrees)
{
    auto* stored = New<PlannedLegacy>();
    stored->legacy = 1;
    stored->a = 2;
    stored->b = 3;
    MonoScriptCache storedCache(ClassOf<PlannedLegacy>());
    const Bytes bytes = Write(stored, &storedCache);
    TypeTree tree;
    BuildTypeTree(stored, storedCache, tree);
    MonoScriptCache cache(ClassOf<PlannedPair>());
    // Takes the result from the rewritten bytes of PlannedPair, where b fills the first 4 bytes
    // and a the next 4.
    const auto valueOfA = [&](bool byName)
    {
        const ConvertedRead read = ReadInto(ClassOf<PlannedPair>(), cache, tree, bytes, byName);
        int32_t a;
        std::memcpy(&a, read.fields.data() + 4, 4);
        return a;
    };
    EXPECT_EQ(valueOfA(false), 2);
    EXPECT_EQ(valueOfA(true), 2);
    // A rename registered after the plan was made applies to the next read.
    RegisterFieldRename("MonoBehaviour", "legacy", "a");
    // The search for a starts behind b, at the end of the stored fields, and goes on from the
    // first one, which is legacy with the value 1. The plan made earlier led to 2, so the next
    // line checks that it is no longer used.
    EXPECT_EQ(valueOfA(true), 1);
    EXPECT_EQ(valueOfA(false), 1);

    // A changed tree drops its plans.
    ASSERT_NE(tree.Derived().Find(cache.fieldCommands.load()->serial, 0), nullptr);
    tree.SetFieldName(1, "gone");
    EXPECT_EQ(tree.Derived().Find(cache.fieldCommands.load()->serial, 0), nullptr);
    // After the change only agreement between the two ways of reading is required, not a certain
    // value.
    EXPECT_EQ(valueOfA(false), valueOfA(true));
    const TypeTree copy = tree;
    EXPECT_EQ(copy.Derived().Find(cache.fieldCommands.load()->serial, 0), nullptr) << "a copy starts without plans";
}

TEST_F(ScriptFields, AScriptsFieldsAcceptTheOldNamesOfItsOwnClass)
{
    auto* stored = New<StoredSkin>();
    stored->earlier = 1;
    stored->customStyles = Array<int32_t>::New(2);
    stored->customStyles->data()[1] = 7;
    stored->tally = 2;
    stored->b = 3;
    MonoScriptCache storedCache(ClassOf<StoredSkin>());
    const Bytes bytes = Write(stored, &storedCache);
    TypeTree tree;
    BuildTypeTree(stored, storedCache, tree);
    // The engine's own rename of the skin's list, and one of a plain number,
    // both under the script class's name.
    RegisterFieldRename("GUISkin", "earlier", "tally");
    MonoScriptCache skinCache(ClassOf<SkinData>());
    MonoScriptCache otherCache(ClassOf<OtherSkin>());
    for (bool byName : {true, false})
    {
        SCOPED_TRACE(byName ? "by name" : "planned");
        // In the planned round the first pass builds the plan and the second uses it.
        for (int pass = 0; pass < 2; ++pass)
        {
            void* read = nullptr;
            ReadInto(ClassOf<SkinData>(), skinCache, tree, bytes, byName, &read);
            auto* skin = static_cast<SkinData*>(read);
            ASSERT_NE(skin->m_CustomStyles, nullptr);
            ASSERT_EQ(skin->m_CustomStyles->Length(), 2);
            EXPECT_EQ(skin->m_CustomStyles->data()[1], 7);
            EXPECT_EQ(skin->tally, 1) << "the old name stands first in the stored fields";
            EXPECT_EQ(skin->b, 3);

            // Renames of another class leave these fields alone.
            ReadInto(ClassOf<OtherSkin>(), otherCache, tree, bytes, byName, &read);
            auto* other = static_cast<OtherSkin*>(read);
            // OtherSkin knows no other name for its list, so customStyles does not match and the
            // field stays null. Its tally is read from the stored tally, 2, and not from earlier.
            EXPECT_EQ(other->m_CustomStyles, nullptr);
            EXPECT_EQ(other->tally, 2);
            EXPECT_EQ(other->b, 3);
        }
    }
}

TEST_F(ScriptFields, RemapVisitsOnlyReferences)
{
    GameObjectClass* a = MakeGameObject();
    GameObjectClass* b = MakeGameObject();
    GameObjectClass* gone = MakeGameObject();
    MonoScriptCache cache(ClassOf<Refs>());
    MonoScriptCache plainCache(ClassOf<Plain>());
    bool reported = false;
    // A class without references gets an empty list and not a null one, so a remap has nothing to
    // visit.
    EXPECT_TRUE(GetFieldCommandList(&plainCache, kFieldKeyRemap, &reported)->empty());

    for (bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack ? "write-back" : "no write-back");
        auto* refs = New<Refs>();
        refs->ref = a;
        // The cast puts a game object into a Component field, so the transfer has to check the
        // class of the object it finds.
        refs->component = reinterpret_cast<scripting_test::Component*>(b);
        refs->refs = nullptr;
        // In the second round the object is already gone and this does nothing.
        Destroy(gone);
        RecordingFunctor functor;
        // Only the id of a is mapped, to that of b; other ids are answered unchanged.
        functor.map[IdOf(a)] = IdOf(b);
        PointerRemapTransfer remapper(0, writeBack);
        remapper.SetGenerateIDFunctor(&functor);
        TransferScriptFields(remapper, AsScripting(refs), cache.klass, &cache);

        // The functor is asked in both modes, as seen shows, but its answer is stored only with
        // write-back.
        EXPECT_EQ(refs->ref, writeBack ? b : a);
        EXPECT_EQ(refs->component, nullptr) << "an object of an unrelated class reads as null";
        ASSERT_NE(refs->nested, nullptr) << "a nested class holding references is created";
        EXPECT_EQ(refs->nested->before, 1);
        // The before callback runs in both modes, the after callback only when values are written
        // back.
        EXPECT_EQ(refs->nested->after, writeBack ? 1 : 0);
        if (writeBack)
        {
            // Write-back turns the null array into an empty one, as a plain read does.
            ASSERT_TRUE(refs->refs != nullptr && refs->refs->Length() == 0);
        }
        else
        {
            EXPECT_EQ(refs->refs, nullptr);
        }
        ASSERT_FALSE(functor.seen.empty());
        // ref is the first reference met, as number is not visited. The recorded id is the one
        // before mapping.
        EXPECT_EQ(functor.seen[0], (std::pair<InstanceID, uint32_t>{IdOf(a), 0x800}));
        for (const auto& seen : functor.seen)
            EXPECT_EQ(seen.second & 0x800, 0x800u);
    }
}

TEST_F(ScriptFields, DestroyedReferenceBecomesNullWithoutWriteBack)
{
    GameObjectClass* gone = MakeGameObject();
    auto* refs = New<Refs>();
    refs->ref = gone;
    refs->refs = Array<GameObjectClass*>::New(1);
    refs->refs->data()[0] = gone;
    Destroy(gone);
    MonoScriptCache cache(ClassOf<Refs>());
    RecordingFunctor functor;
    PointerRemapTransfer remapper(0, false);
    remapper.SetGenerateIDFunctor(&functor);
    TransferScriptFields(remapper, AsScripting(refs), cache.klass, &cache);
    // Null is stored even though write-back is off, in the field as well as in the array element.
    EXPECT_EQ(refs->ref, nullptr);
    EXPECT_EQ(refs->refs->data()[0], nullptr);
}

TEST_F(ScriptFields, CacheHoldsTheListsOfTheCachedKeys)
{
    MonoScriptCache cache(ClassOf<Layout>());
    bool reported = false;
    const FieldCommandList* write = GetFieldCommandList(&cache, kFieldKeyWrite, &reported);
    ASSERT_NE(write, nullptr);
    // The same pointer shows that the second call reuses the list.
    EXPECT_EQ(GetFieldCommandList(&cache, kFieldKeyWrite, &reported), write);
    const FieldCommandList* swapped = GetFieldCommandList(&cache, kFieldKeyReadSwapped, &reported);
    ASSERT_NE(swapped, nullptr) << "the byte-swapped list is built on its first use";
    EXPECT_EQ(GetFieldCommandList(&cache, kFieldKeyReadSwapped, &reported), swapped);
    EXPECT_EQ(GetFieldCommandList(nullptr, kFieldKeyWrite, &reported), nullptr);
    const FieldCommandCache* block = cache.fieldCommands.load();
    std::vector<TransferKindKey> keys;
    for (int32_t i = 0; i < block->slotCount; ++i)
        keys.push_back(block->slots[i].key);
    // The order of the slots is checked as well. kFieldKeyReadSwapped is absent although its list
    // was built above, so that list is kept outside these slots.
    EXPECT_EQ(keys, (std::vector<TransferKindKey>{kFieldKeyRead, kFieldKeyWrite, kFieldKeyTypeTree, kFieldKeyRemap,
                                                  kFieldKeyConvertingRead}));
    // One command per field of Layout: the matrix and the Vector3 count as one each.
    EXPECT_EQ(write->size(), 20u);
}

TEST_F(ScriptFields, DepthLimitIsReportedOncePerBuild)
{
    scripting_test::LogRecorder log;
    auto* chain = New<Chain>();
    MonoScriptCache cache(ClassOf<Chain>());
    const Bytes bytes = Write(chain, &cache);
    // Values at depth 1 to 8 are stored; the link at depth 8 is refused.
    EXPECT_EQ(bytes.size(), 8u * 4u);

    // rfind with position 0 tests for a prefix, so the rest of the message does not matter here.
    std::vector<std::string> warnings;
    for (const auto& entry : log.Entries())
        if (entry.message.rfind("Serialization depth limit 7 exceeded at 'Game::Link8.next'", 0) == 0)
            warnings.push_back(entry.message);
    // The five cached lists are built, yet one warning is logged, unlike the enum error, which
    // comes once per list.
    ASSERT_EQ(warnings.size(), 1u);
    // The hierarchy starts with the refused field and works back to the field of the script class
    // at depth 0.
    EXPECT_NE(warnings[0].find("Serialization hierarchy:\n8: Game::Link8.next\n7: Game::Link7.next\n"),
              std::string::npos);
    EXPECT_NE(warnings[0].find("1: Game::Link1.next\n0: Game::Chain.next\n"), std::string::npos);

    // The swapped list is built on the first swapped read, which reports once more; the second uses it.
    for (int pass = 0; pass < 2; ++pass)
        Read<BinaryStreamReaderSwapped>(chain, &cache, bytes, kTransferSwapEndianness);
    int reports = 0;
    for (const auto& entry : log.Entries())
        reports += entry.message.rfind("Serialization depth limit 7", 0) == 0;
    // The total over the test so far: one from the write and one from building the swapped list.
    EXPECT_EQ(reports, 2);

    auto* chainArray = New<ChainArray>();
    // The single element is null, so the write has to create the chain below it: 4 bytes of count
    // and 8 values.
    chainArray->links = Array<Link<1>*>::New(1);
    MonoScriptCache arrayCache(ClassOf<ChainArray>());
    EXPECT_EQ(Write(chainArray, &arrayCache).size(), 4u + 8u * 4u);
}

TEST_F(ScriptFields, FirstTransfersOnTwoThreadsPublishOneCache)
{
    // Fetched on the main thread before the workers start, so that neither of them is the first to
    // ask for it.
    GetScriptingClassTable();
    MonoScriptCache cache(ClassOf<Holder>());
    const FieldCommandList* lists[2] = {};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread(
            [&cache, &lists, i]
            {
                // A native thread has to be attached to the domain before it works with managed
                // classes, and detached before it ends.
                ScriptingThreadPtr thread = ScriptingThreadAttach(ScriptingGetCurrentDomain());
                bool reported = false;
                // Each thread writes its own element, so the results need no lock, and both are
                // joined before the elements are read.
                lists[i] = GetFieldCommandList(&cache, kFieldKeyRead, &reported);
                ScriptingThreadDetach(thread);
            });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_NE(lists[0], nullptr);
    // Both threads may start on an empty cache, but they must end up with the same published list.
    EXPECT_EQ(lists[0], lists[1]);
}

TEST_F(ScriptFields, CurvesAndGradientsTravelAsTheirNativeForms)
{
    auto* curves = New<Curves>();
    curves->curves = Array<AnimationCurveObject*>::New(1);
    MonoScriptCache cache(ClassOf<Curves>());
    const Bytes defaults = Write(curves, &cache);
    ASSERT_NE(curves->curve, nullptr) << "a null curve field gets a new curve";
    ASSERT_NE(curves->gradient, nullptr);
    EXPECT_EQ(curves->curves->data()[0], nullptr) << "a null element is written as a default curve and stays null";
    const Bytes emptyCurve = ByteBuilder{}.Put(int32_t{0}).Put(int32_t{2}).Put(int32_t{2}).Put(int32_t{4}).bytes;
    // The curve takes 16 bytes, the gradient 68, the array count 4 and the null element 16, as it
    // is stored like an empty curve.
    ASSERT_EQ(defaults.size(), 16u + 68u + 4u + 16u);
    EXPECT_EQ(Bytes(defaults.begin(), defaults.begin() + 16), emptyCurve);
    EXPECT_EQ(Bytes(defaults.end() - 16, defaults.end()), emptyCurve);

    curves->curve->Native().AddKey(Keyframe(0.5f, 2.0f, 0.0f, 1.0f));
    curves->curve->Native().SetPostInfinity(1);
    const Bytes bytes = Write(curves, &cache);

    auto* copy = New<Curves>();
    auto* kept = New<AnimationCurveObject>();
    // New runs no constructor, so without this call the wrapper would have no native curve for
    // Native to return.
    kept->ctor();
    AnimationCurve* keptNative = &kept->Native();
    copy->curve = kept;
    EXPECT_EQ(Read(copy, &cache, bytes), bytes.size());
    EXPECT_EQ(copy->curve, kept);
    EXPECT_EQ(&copy->curve->Native(), keptNative) << "the read copies into the existing native curve";
    ASSERT_EQ(keptNative->GetKeys().size(), 1u);
    EXPECT_EQ(keptNative->GetKeys()[0].value, 2.0f);
    EXPECT_EQ(keptNative->GetPostInfinity(), 1);
    // The source element was null but went out as a default curve, so the read creates an object
    // for it. Written again, that object gives the same bytes.
    ASSERT_NE(copy->curves->data()[0], nullptr);
    EXPECT_EQ(Write(copy, &cache), bytes);

    const TreeNode root = BuildTree(copy, cache);
    EXPECT_EQ(Find(root, "curve")->type, "AnimationCurve");
    EXPECT_EQ(Find(root, "gradient")->type, "GradientNEW");
}
} // namespace sfield_test

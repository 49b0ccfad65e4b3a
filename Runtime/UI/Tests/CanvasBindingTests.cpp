/*
 * Calls the canvas bindings the way scripts do, through functions looked up by name and checked
 * against a C++ signature. One table lists the expected names and types, and the first test
 * compares it with what is registered. The following tests call setters and getters through
 * wrappers, including null wrappers and wrappers of destroyed objects. The last part converts
 * between a vertex list and separate channel lists, with helpers that build script lists and fill
 * them with recognisable vertices.
 */
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/UI/Tests/UIScriptTestSupport.h"
#include "Runtime/UI/UIVertex.h"

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

using namespace ui_test;
using UI::CanvasRenderer;

namespace
{
using Getter = int32_t(ScriptingObjectPtr);
using Setter = void(ScriptingObjectPtr, int32_t);
using BoolGetter = bool(ScriptingObjectPtr);
using BoolSetter = void(ScriptingObjectPtr, bool);
using FloatGetter = float(ScriptingObjectPtr);
using FloatSetter = void(ScriptingObjectPtr, float);
using ObjectGetter = ScriptingObjectPtr(ScriptingObjectPtr);
using StaticObjectGetter = ScriptingObjectPtr();
using Action = void(ScriptingObjectPtr);
using ObjectArgument = void(ScriptingObjectPtr, ScriptingObjectPtr);
using MaterialAt = void(ScriptingObjectPtr, ScriptingObjectPtr, int32_t);
using SetColor = void(ScriptingObjectPtr, const ColorRGBA*);
using GetColor = void(ScriptingObjectPtr, ColorRGBA*);
using SetRect = void(ScriptingObjectPtr, const Rectf*);
using Split = void(ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr,
                   ScriptingObjectPtr, ScriptingObjectPtr);
using SplitIndices = void(ScriptingObjectPtr, ScriptingObjectPtr);
using Create = void(ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr,
                    ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr);

// F is the plain function type, and its typeid goes along with the name so the lookup can compare
// signatures. A failed lookup is reported with the name but still returns null, so a caller that
// goes on to call the result crashes.
template <class F> F* Resolve(const std::string& name)
{
    F* function = reinterpret_cast<F*>(srt::ResolveInternalCallRaw(name.c_str(), &typeid(F)));
    EXPECT_NE(function, nullptr) << name;
    return function;
}

const std::map<std::string, const std::type_info*>& ExpectedBindings()
{
    // Built once on first use. A binding added to or removed from these three classes must be
    // changed here too, because the test compares the number of entries.
    static const std::map<std::string, const std::type_info*> expected = {
        {"KavelEngine.Canvas::get_renderMode", &typeid(Getter)},
        {"KavelEngine.Canvas::get_isRootCanvas", &typeid(BoolGetter)},
        {"KavelEngine.Canvas::get_worldCamera", &typeid(ObjectGetter)},
        {"KavelEngine.Canvas::get_scaleFactor", &typeid(FloatGetter)},
        {"KavelEngine.Canvas::set_scaleFactor", &typeid(FloatSetter)},
        {"KavelEngine.Canvas::get_referencePixelsPerUnit", &typeid(FloatGetter)},
        {"KavelEngine.Canvas::set_referencePixelsPerUnit", &typeid(FloatSetter)},
        {"KavelEngine.Canvas::get_pixelPerfect", &typeid(BoolGetter)},
        {"KavelEngine.Canvas::get_renderOrder", &typeid(Getter)},
        {"KavelEngine.Canvas::get_overrideSorting", &typeid(BoolGetter)},
        {"KavelEngine.Canvas::set_overrideSorting", &typeid(BoolSetter)},
        {"KavelEngine.Canvas::get_sortingOrder", &typeid(Getter)},
        {"KavelEngine.Canvas::set_sortingOrder", &typeid(Setter)},
        {"KavelEngine.Canvas::get_sortingLayerID", &typeid(Getter)},
        {"KavelEngine.Canvas::set_sortingLayerID", &typeid(Setter)},
        {"KavelEngine.Canvas::get_rootCanvas", &typeid(ObjectGetter)},
        {"KavelEngine.Canvas::GetDefaultCanvasMaterial", &typeid(StaticObjectGetter)},
        {"KavelEngine.Canvas::GetETC1SupportedCanvasMaterial", &typeid(StaticObjectGetter)},
        {"KavelEngine.CanvasGroup::get_alpha", &typeid(FloatGetter)},
        {"KavelEngine.CanvasGroup::set_alpha", &typeid(FloatSetter)},
        {"KavelEngine.CanvasGroup::get_interactable", &typeid(BoolGetter)},
        {"KavelEngine.CanvasGroup::get_blocksRaycasts", &typeid(BoolGetter)},
        {"KavelEngine.CanvasGroup::get_ignoreParentGroups", &typeid(BoolGetter)},
        {"KavelEngine.CanvasRenderer::INTERNAL_CALL_SetColor", &typeid(SetColor)},
        {"KavelEngine.CanvasRenderer::INTERNAL_CALL_GetColor", &typeid(GetColor)},
        {"KavelEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping", &typeid(SetRect)},
        {"KavelEngine.CanvasRenderer::DisableRectClipping", &typeid(Action)},
        {"KavelEngine.CanvasRenderer::set_hasPopInstruction", &typeid(BoolSetter)},
        {"KavelEngine.CanvasRenderer::get_materialCount", &typeid(Getter)},
        {"KavelEngine.CanvasRenderer::set_materialCount", &typeid(Setter)},
        {"KavelEngine.CanvasRenderer::SetMaterial", &typeid(MaterialAt)},
        {"KavelEngine.CanvasRenderer::set_popMaterialCount", &typeid(Setter)},
        {"KavelEngine.CanvasRenderer::SetPopMaterial", &typeid(MaterialAt)},
        {"KavelEngine.CanvasRenderer::SetTexture", &typeid(ObjectArgument)},
        {"KavelEngine.CanvasRenderer::SetAlphaTexture", &typeid(ObjectArgument)},
        {"KavelEngine.CanvasRenderer::SetMesh", &typeid(ObjectArgument)},
        {"KavelEngine.CanvasRenderer::Clear", &typeid(Action)},
        {"KavelEngine.CanvasRenderer::get_cull", &typeid(BoolGetter)},
        {"KavelEngine.CanvasRenderer::set_cull", &typeid(BoolSetter)},
        {"KavelEngine.CanvasRenderer::get_absoluteDepth", &typeid(Getter)},
        {"KavelEngine.CanvasRenderer::get_hasMoved", &typeid(BoolGetter)},
        {"KavelEngine.CanvasRenderer::SplitUIVertexStreamsInternal", &typeid(Split)},
        {"KavelEngine.CanvasRenderer::SplitIndiciesStreamsInternal", &typeid(SplitIndices)},
        {"KavelEngine.CanvasRenderer::CreateUIVertexStreamInternal", &typeid(Create)},
    };
    return expected;
}

class CanvasBindings : public UIScriptTest
{
};

TEST_F(CanvasBindings, EveryNameIsRegisteredOnceWithItsType)
{
    std::map<std::string, const std::type_info*> registered;
    for (const BindingRegistration& r : GetBindingRegistrations())
    {
        const std::string name = r.name;
        // Comparing at position 0 makes this a prefix test. The trailing colons keep "Canvas::"
        // from also taking in the CanvasGroup and CanvasRenderer names. emplace reports false for
        // a name already seen, which is how a double registration shows up.
        for (const char* prefix : {"KavelEngine.Canvas::", "KavelEngine.CanvasGroup::", "KavelEngine.CanvasRenderer::"})
            if (name.rfind(prefix, 0) == 0)
                EXPECT_TRUE(registered.emplace(name, r.signature).second) << name;
    }
    const auto& expected = ExpectedBindings();
    // Equal sizes catch bindings that are registered but not listed; the loop below catches the
    // opposite.
    EXPECT_EQ(registered.size(), expected.size());
    for (const auto& [name, type] : expected)
    {
        // Stops the test before the next line, where operator[] would insert a null type for an
        // unknown name and then dereference it.
        ASSERT_EQ(registered.count(name), 1u) << name;
        // Compares the type_info objects and not their addresses, since one type may have more
        // than one type_info object in a program.
        EXPECT_TRUE(*registered[name] == *type) << name;
    }
}

TEST_F(CanvasBindings, RendererCallsReachTheRendererAndAMissingOneRaises)
{
    GameObject* root = MakeObject("root", {UI::Canvas::kClassID});
    GameObject* child = MakeChild("graphic", root, {CanvasRenderer::kClassID});
    CanvasRenderer& renderer = Get<CanvasRenderer>(child);
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(&renderer);
    ASSERT_NE(wrapper, nullptr);

    const ColorRGBA red(1, 0, 0, 0.5f);
    Resolve<SetColor>("KavelEngine.CanvasRenderer::INTERNAL_CALL_SetColor")(wrapper, &red);
    // Starts out different from red, so a getter that writes nothing is noticed.
    ColorRGBA read(0, 0, 0, 0);
    Resolve<GetColor>("KavelEngine.CanvasRenderer::INTERNAL_CALL_GetColor")(wrapper, &read);
    EXPECT_EQ(read, red);
    Resolve<Setter>("KavelEngine.CanvasRenderer::set_materialCount")(wrapper, 3);
    EXPECT_EQ(Resolve<Getter>("KavelEngine.CanvasRenderer::get_materialCount")(wrapper), 3);
    // A negative count is taken as 0 and not refused, and it replaces the 3 set before.
    Resolve<Setter>("KavelEngine.CanvasRenderer::set_materialCount")(wrapper, -1);
    EXPECT_EQ(renderer.GetMaterialCount(), 0);
    // No build has run yet, so the renderer has no depth and reports -1.
    EXPECT_EQ(Resolve<Getter>("KavelEngine.CanvasRenderer::get_absoluteDepth")(wrapper), -1);
    // A null mesh is passed on: the renderer clears its mesh and has moved.
    Resolve<ObjectArgument>("KavelEngine.CanvasRenderer::SetMesh")(wrapper, nullptr);
    EXPECT_TRUE(Resolve<BoolGetter>("KavelEngine.CanvasRenderer::get_hasMoved")(wrapper));

    // Destroys the native object while the script wrapper lives on. The loop then shows that such
    // a wrapper behaves like a null one: both raise the same exception.
    DestroyObjectByInstanceID(renderer.GetInstanceID());
    for (ScriptingObjectPtr receiver : {ScriptingObjectPtr(nullptr), wrapper})
    {
        EXPECT_EQ(RaiseText([&] { Resolve<Action>("KavelEngine.CanvasRenderer::Clear")(receiver); }),
                  "NullReferenceException:");
        EXPECT_EQ(RaiseText([&] { Resolve<Getter>("KavelEngine.CanvasRenderer::get_materialCount")(receiver); }),
                  "NullReferenceException:");
        // The wrapper belongs to a renderer, not to a group or a canvas. With its native object
        // gone, these getters still raise the null reference and no other error.
        EXPECT_EQ(RaiseText([&] { Resolve<FloatGetter>("KavelEngine.CanvasGroup::get_alpha")(receiver); }),
                  "NullReferenceException:");
        EXPECT_EQ(RaiseText([&] { Resolve<Getter>("KavelEngine.Canvas::get_sortingOrder")(receiver); }),
                  "NullReferenceException:");
    }
}

TEST_F(CanvasBindings, CanvasSortingOrderKeepsSixteenBits)
{
    GameObject* root = MakeObject("root", {UI::Canvas::kClassID});
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(&Get<UI::Canvas>(root));
    ASSERT_NE(wrapper, nullptr);
    // 65543 is 65536 + 7, so keeping the low sixteen bits leaves 7.
    Resolve<Setter>("KavelEngine.Canvas::set_sortingOrder")(wrapper, 65543);
    EXPECT_EQ(Resolve<Getter>("KavelEngine.Canvas::get_sortingOrder")(wrapper), 7);
    EXPECT_TRUE(Resolve<BoolGetter>("KavelEngine.Canvas::get_isRootCanvas")(wrapper));
    // A root canvas names itself as its root, and the result is the same wrapper object, not a
    // second one for the same canvas.
    EXPECT_EQ(Resolve<ObjectGetter>("KavelEngine.Canvas::get_rootCanvas")(wrapper), wrapper);
}

// The six channel lists in the conversions' order: positions, colours, uv0,
// uv1, normals, tangents.
struct StreamLists
{
    ScriptingObjectPtr lists[6];
    // Every list gets the same capacity, so one number decides for all six whether the conversion
    // has to replace the backing array.
    explicit StreamLists(size_t capacity)
    {
        const UIStreamKind kinds[6] = {UIStreamKind::kVector3, UIStreamKind::kColor32, UIStreamKind::kVector2,
                                       UIStreamKind::kVector2, UIStreamKind::kVector3, UIStreamKind::kVector4};
        for (int i = 0; i < 6; ++i)
            lists[i] = NewScriptList(kinds[i], capacity);
    }
    // Asks for the array on each call, because a conversion may have replaced it; a pointer
    // fetched earlier could belong to the old array. The cast is unchecked, so T must fit the
    // element kind at that position.
    template <class T> T* Data(int i) const { return static_cast<T*>(ListData(lists[i])); }
};

// Gives each channel a value that depends on i and on the channel, so swapped vertices or swapped
// streams of one type show up. For i = 2 the position is (2, 20, 0), the normal (0, 0, -2), uv0
// (0.5, 0.5), uv1 (1, 2) and the tangent's w -2.
UIVertex StreamVertex(int i)
{
    UIVertex v;
    v.position = Vector3f(float(i), float(10 * i), 0);
    v.normal = Vector3f(0, 0, -float(i));
    v.color = ColorRGBA32(uint8_t(i), 2, 3, 255);
    v.uv0 = Vector2f(float(i) / 4, 0.5f);
    v.uv1 = Vector2f(1, float(i));
    v.tangent = Vector4f(1, 0, 0, -float(i));
    return v;
}

// Writes straight into the backing array, so count must not be larger than capacity. The version
// is left as it was, which lets later checks tell whether a binding changed the list.
ScriptingObjectPtr StreamVertexList(int count, size_t capacity)
{
    ScriptingObjectPtr list = NewScriptList(UIStreamKind::kVertex, capacity);
    auto* data = static_cast<UIVertex*>(ListData(list));
    for (int i = 0; i < count; ++i)
        data[i] = StreamVertex(i);
    // Writing the array does not change the list's length, so the size has to be set by hand.
    ListFieldsOf(list).size = count;
    return list;
}

// The capacity equals the number of indices, so the copy fills the array exactly.
ScriptingObjectPtr StreamIndexList(std::vector<int32_t> indices)
{
    ScriptingObjectPtr list = NewScriptList(UIStreamKind::kInt, indices.size());
    std::copy(indices.begin(), indices.end(), static_cast<int32_t*>(ListData(list)));
    ListFieldsOf(list).size = static_cast<int32_t>(indices.size());
    return list;
}

TEST_F(CanvasBindings, SplittingWritesEveryChannelAndTheIndicesAndKeepsLongEnoughArrays)
{
    auto* split = Resolve<Split>("KavelEngine.CanvasRenderer::SplitUIVertexStreamsInternal");
    auto* splitIndices = Resolve<SplitIndices>("KavelEngine.CanvasRenderer::SplitIndiciesStreamsInternal");
    // Capacities: too short (replaced by exactly 4), long enough (kept).
    for (size_t capacity : {size_t(2), size_t(10)})
    {
        ScriptingObjectPtr vertices = StreamVertexList(4, 4);
        StreamLists streams(capacity);
        // Remembers the first list's array so that its identity, and not only its length, can be
        // compared after the split.
        void* before = ListFieldsOf(streams.lists[0]).items;
        split(vertices, streams.lists[0], streams.lists[1], streams.lists[2], streams.lists[3], streams.lists[4],
              streams.lists[5]);
        for (ScriptingObjectPtr list : streams.lists)
        {
            EXPECT_EQ(ListFieldsOf(list).size, 4);
            // A new list starts at version 0, so 1 means a single change. Script enumerators rely
            // on the version to notice that a list was modified.
            EXPECT_EQ(ListFieldsOf(list).version, 1);
            const uintptr_t length = ScriptingArrayLength(static_cast<ScriptingArrayPtr>(ListFieldsOf(list).items));
            // Read from the array itself, since the list's size says nothing about the capacity
            // behind it.
            EXPECT_EQ(length, capacity < 4 ? 4u : capacity);
        }
        EXPECT_EQ(ListFieldsOf(streams.lists[0]).items == before, capacity >= 4);
        for (int i = 0; i < 4; ++i)
        {
            const UIVertex v = StreamVertex(i);
            EXPECT_EQ(streams.Data<Vector3f>(0)[i], v.position);
            EXPECT_EQ(streams.Data<ColorRGBA32>(1)[i].r, v.color.r);
            EXPECT_EQ(streams.Data<Vector2f>(2)[i], v.uv0);
            EXPECT_EQ(streams.Data<Vector2f>(3)[i], v.uv1);
            EXPECT_EQ(streams.Data<Vector3f>(4)[i], v.normal);
            EXPECT_EQ(streams.Data<Vector4f>(5)[i], v.tangent);
        }
        // Starting from capacity 0 forces the index list to grow as well.
        ScriptingObjectPtr indices = NewScriptList(UIStreamKind::kInt, 0);
        splitIndices(vertices, indices);
        ASSERT_EQ(ListFieldsOf(indices).size, 4);
        // Splitting makes one vertex per index, so the index list simply counts up from 0.
        EXPECT_EQ(std::vector<int32_t>(static_cast<int32_t*>(ListData(indices)),
                                       static_cast<int32_t*>(ListData(indices)) + 4),
                  (std::vector<int32_t>{0, 1, 2, 3}));
    }

    // An empty list leaves every stream empty, with a new version.
    StreamLists streams(3);
    split(StreamVertexList(0, 0), streams.lists[0], streams.lists[1], streams.lists[2], streams.lists[3],
          streams.lists[4], streams.lists[5]);
    for (ScriptingObjectPtr list : streams.lists)
    {
        EXPECT_EQ(ListFieldsOf(list).size, 0);
        EXPECT_EQ(ListFieldsOf(list).version, 1);
    }
    // A missing target list raises an exception that names the parameter, and the whole text is
    // compared, parameter name included.
    EXPECT_EQ(RaiseText([&] { splitIndices(StreamVertexList(1, 1), nullptr); }), "ArgumentNullException:Value cannot be null.\nParameter name: indicies");
}

TEST_F(CanvasBindings, JoiningBuildsOneVertexPerIndexAndRefusesIndicesPastTheStreams)
{
    auto* split = Resolve<Split>("KavelEngine.CanvasRenderer::SplitUIVertexStreamsInternal");
    auto* create = Resolve<Create>("KavelEngine.CanvasRenderer::CreateUIVertexStreamInternal");
    // The streams begin with no capacity and are filled by the split, so this test also covers a
    // round trip from vertices to streams and back.
    StreamLists streams(0);
    split(StreamVertexList(4, 4), streams.lists[0], streams.lists[1], streams.lists[2], streams.lists[3], streams.lists[4],
          streams.lists[5]);

    ScriptingObjectPtr target = NewScriptList(UIStreamKind::kVertex, 0);
    // Six indices over four vertices describe two triangles. The result has six vertices, with 2
    // and 0 appearing twice, because joining expands shared corners.
    create(target, streams.lists[0], streams.lists[1], streams.lists[2], streams.lists[3], streams.lists[4],
           streams.lists[5], StreamIndexList({0, 1, 2, 2, 3, 0}));
    ASSERT_EQ(ListFieldsOf(target).size, 6);
    EXPECT_EQ(ListFieldsOf(target).version, 1);
    const auto* joined = static_cast<const UIVertex*>(ListData(target));
    // The joined vertex at i must equal the source vertex the index list names at i, so position 4
    // holds vertex 3 and position 5 holds vertex 0 again.
    const int expected[] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i)
    {
        const UIVertex v = StreamVertex(expected[i]);
        EXPECT_EQ(joined[i].position, v.position) << i;
        EXPECT_EQ(joined[i].normal, v.normal) << i;
        EXPECT_EQ(joined[i].color.r, v.color.r) << i;
        EXPECT_EQ(joined[i].uv0, v.uv0) << i;
        EXPECT_EQ(joined[i].uv1, v.uv1) << i;
        EXPECT_EQ(joined[i].tangent, v.tangent) << i;
    }

    // Index 7 (or -1) over four vertices: raised before anything is written.
    for (int32_t bad : {7, -1})
    {
        // The target already holds two vertices, so a list that was cleared or resized before the
        // error can be told from one left alone.
        ScriptingObjectPtr untouched = StreamVertexList(2, 2);
        EXPECT_EQ(RaiseText(
                      [&]
                      {
                          // The bad index comes last, after two good ones. The indices therefore
                          // have to be checked as a whole before the target is resized, not one by
                          // one while writing.
                          create(untouched, streams.lists[0], streams.lists[1], streams.lists[2], streams.lists[3],
                                 streams.lists[4], streams.lists[5], StreamIndexList({0, 1, bad}));
                      }),
                  "ArgumentOutOfRangeException:An index of the index list lies outside the vertex streams");
        EXPECT_EQ(ListFieldsOf(untouched).size, 2);
        // Version 0 is the value the list was created with, so nothing marked it as changed on the
        // way to the exception.
        EXPECT_EQ(ListFieldsOf(untouched).version, 0);
        EXPECT_EQ(static_cast<const UIVertex*>(ListData(untouched))[1].position, StreamVertex(1).position);
    }
}
} // namespace

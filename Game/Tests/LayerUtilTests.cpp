/*
 * These tests drive LayerUtil over a five-node hierarchy kept in g_LayerNodes, with no real scene
 * behind it. Registered internal calls and an engine hook turn a wrapper back into its node, so
 * whatever LayerUtil reads or sets lands in that table. Setting a layer also appends the node's
 * name to g_LayerOrder, which lets a test check the visiting order as well as the result.
 */
#include "Game/Tests/GameTestEngine.h"
#include "Game/Util/LayerUtil.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kvapi::FromBinding;
using kvapi::ToBinding;
using kvgame::LayerUtil;
using scriptapi_test::NewWrapper;

namespace
{
// One object of a fake hierarchy: its game object and transform wrappers
// both stand for it.
struct LayerFakeNode
{
    std::string name;
    // Indexes into g_LayerNodes, not pointers, so the tree can be written as one literal before
    // any wrapper exists.
    std::vector<size_t> children;
    int32_t layer = 0;
    KavelEngine::Transform* transform = nullptr;
    KavelEngine::GameObject* gameObject = nullptr;
};
std::vector<LayerFakeNode> g_LayerNodes;
std::vector<std::string> g_LayerOrder; // names in the order their layers were set

// The wrapper's native pointer is the address of a node, for transforms and game objects alike.
// The vector must therefore not grow or be reassigned while wrappers from it are in use.
LayerFakeNode& LayerNode(ScriptingObject* wrapper)
{
    return *reinterpret_cast<LayerFakeNode*>(FromBinding<KavelEngine::Object>(wrapper)->m_NativePtr.value);
}
ScriptingObject* LayerGetGameObject(ScriptingObject* component)
{
    return ToBinding(LayerNode(component).gameObject);
}
void LayerSetLayer(ScriptingObject* gameObject, int32_t layer)
{
    LayerNode(gameObject).layer = layer;
    g_LayerOrder.push_back(LayerNode(gameObject).name);
}
int32_t LayerGetChildCount(ScriptingObject* transform)
{
    return static_cast<int32_t>(LayerNode(transform).children.size());
}
ScriptingObject* LayerGetChild(ScriptingObject* transform, int32_t index)
{
    // The index goes through the parent's child list first: child 1 of root is entry 4 of the
    // table, "b". An index outside the list throws from at().
    return ToBinding(g_LayerNodes[LayerNode(transform).children.at(static_cast<size_t>(index))].transform);
}
int32_t LayerNameToLayer(ScriptingObject* name)
{
    // "UI" is the one name known here and maps to 5; other names give -1.
    return srt::StringToUTF8(FromBinding<srt::String>(name)) == "UI" ? 5 : -1;
}

class LayerUtilTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        srt::RegisterInternalCall("KavelEngine.GameObject::set_layer", &LayerSetLayer);
        srt::RegisterInternalCall("KavelEngine.Transform::get_childCount", &LayerGetChildCount);
        srt::RegisterInternalCall("KavelEngine.Transform::GetChild", &LayerGetChild);
        srt::RegisterInternalCall("KavelEngine.LayerMask::NameToLayer", &LayerNameToLayer);
    }
    // root > {a > {a1 > {a1x}}, b}: three levels below the root.
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartGameTestEngine());
        game_test::g_Engine.gameObjectOf = &LayerGetGameObject;
        // Assigning the whole table resets the layers to 0 and drops the previous test's wrapper
        // pointers. It must come before the loop below, which stores the addresses of these
        // elements.
        g_LayerNodes = {{"root", {1, 4}}, {"a", {2}}, {"a1", {3}}, {"a1x", {}}, {"b", {}}};
        g_LayerOrder.clear();
        for (LayerFakeNode& node : g_LayerNodes)
        {
            node.transform = NewWrapper<KavelEngine::Transform>(&node);
            node.gameObject = NewWrapper<KavelEngine::GameObject>(&node);
        }
    }
    // Layers in table order, which is root, a, a1, a1x, b.
    static std::vector<int32_t> Layers()
    {
        std::vector<int32_t> layers;
        for (const LayerFakeNode& node : g_LayerNodes)
            layers.push_back(node.layer);
        return layers;
    }
};
} // namespace

// Every object gets the layer, deepest ones included: each object before its
// children, children in the transform's order.
TEST_F(LayerUtilTest, SetsTheLayerOnTheObjectAndAllItsDescendants)
{
    LayerUtil::SetLayerRecursively(g_LayerNodes[0].transform, 8);
    EXPECT_EQ(Layers(), (std::vector<int32_t>{8, 8, 8, 8, 8}));
    EXPECT_EQ(g_LayerOrder, (std::vector<std::string>{"root", "a", "a1", "a1x", "b"}));

    // A subtree leaves the rest as it was.
    LayerUtil::SetLayerRecursively(g_LayerNodes[2].transform, 3);
    // Entry 2 is a1, so a1 and its child a1x change to 3 while root, a and b keep 8.
    EXPECT_EQ(Layers(), (std::vector<int32_t>{8, 8, 3, 3, 8}));
}

TEST_F(LayerUtilTest, ByNameUsesTheLayerOfThatName)
{
    LayerUtil::SetLayerRecursivelyByName(g_LayerNodes[1].transform, srt::StringNew("UI"));
    // The walk starts at a, so a, a1 and a1x get 5, and root and b stay at the initial 0.
    EXPECT_EQ(Layers(), (std::vector<int32_t>{0, 5, 5, 5, 0}));
}

TEST_F(LayerUtilTest, ANullTransformRaisesNullReference)
{
    // rfind with position 0 returns 0 only if the text begins with the type name, so the message
    // after it is left open.
    EXPECT_EQ(scriptapi_test::RaisedBy([] { LayerUtil::SetLayerRecursively(nullptr, 1); })
                  .rfind("System.NullReferenceException", 0),
              0u);
    EXPECT_TRUE(g_LayerOrder.empty());
}

/*
 * Checks, in a fresh process, that a CharacterPortrait keeps one mirrored copy of a character's
 * visual, rebuilds it at the end of the frame after a look change, and lets go when it shows
 * nobody. StartPortraitEngine registers replacement engine calls that answer from g_Portrait and
 * g_Engine, and PortraitScene then builds the objects those calls are asked about. The test steps
 * the portrait's coroutine by hand, so the state between hiding the old copy and building the new
 * one can be examined.
 */
#include "Game/Characters/CharacterPortrait.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Tests/FeedbackFakes.h"
#include "Game/Views/SpriteGroup.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/UI/Canvas.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
using game_test::g_Engine;
using kvapi::FromBinding;
using kvapi::ToBinding;
using kvgame::Character;
using kvgame::CharacterPortrait;

// The hierarchy members the portrait asks of its own object: its root with
// the canvas, the layers, and the children it holds (those parented to it).
struct PortraitFakes
{
    KavelEngine::Transform* root = nullptr;
    std::map<const void*, int32_t> layers;
};
// Global because the registered calls are plain function pointers and have nowhere else to keep
// state.
PortraitFakes g_Portrait;

// The argument is ignored: every transform has the same root, the one Build stores.
ScriptingObject* PortraitGetRoot(ScriptingObject*)
{
    return ToBinding(g_Portrait.root);
}
int32_t PortraitCanvasOrder(ScriptingObject*)
{
    // The two canvas values, 7 and 3, differ from the portrait's own layer 5, so using either of
    // them as the copy's layer would fail the test.
    return 7;
}
int32_t PortraitCanvasLayer(ScriptingObject*)
{
    return 3;
}
int32_t PortraitGetLayer(ScriptingObject* gameObject)
{
    // Indexing the map adds a missing object with layer 0, so an object that was never given a
    // layer reads as 0.
    return g_Portrait.layers[gameObject];
}
void PortraitSetLayer(ScriptingObject* gameObject, int32_t layer)
{
    g_Portrait.layers[gameObject] = layer;
}
std::vector<KavelEngine::Transform*> PortraitChildren(ScriptingObject* transform)
{
    std::vector<KavelEngine::Transform*> children;
    // Only child to parent links are stored, so children are found by scanning all of them. The
    // index order is the iteration order of that map, and an index is good only until a link is
    // added or removed.
    for (const auto& [child, parent] : g_Engine.parents)
        if (parent == FromBinding<KavelEngine::Transform>(transform))
            children.push_back(static_cast<KavelEngine::Transform*>(const_cast<void*>(child)));
    return children;
}
int32_t PortraitChildCount(ScriptingObject* transform)
{
    return static_cast<int32_t>(PortraitChildren(transform).size());
}
ScriptingObject* PortraitGetChild(ScriptingObject* transform, int32_t index)
{
    // The checked at() throws on an index out of range, including a negative one, which turns into
    // a huge size_t.
    return ToBinding(PortraitChildren(transform).at(static_cast<size_t>(index)));
}

void StartPortraitEngine()
{
    // On failure this returns before any call below is registered. The ASSERT macros need a
    // function returning void, hence the signature.
    ASSERT_TRUE(game_test::StartCharacterTestEngine());
    srt::RegisterInternalCall("KavelEngine.Transform::get_root", &PortraitGetRoot);
    srt::RegisterInternalCall("KavelEngine.Canvas::get_sortingOrder", &PortraitCanvasOrder);
    srt::RegisterInternalCall("KavelEngine.Canvas::get_sortingLayerID", &PortraitCanvasLayer);
    srt::RegisterInternalCall("KavelEngine.GameObject::get_layer", &PortraitGetLayer);
    srt::RegisterInternalCall("KavelEngine.GameObject::set_layer", &PortraitSetLayer);
    srt::RegisterInternalCall("KavelEngine.Transform::get_childCount", &PortraitChildCount);
    srt::RegisterInternalCall("KavelEngine.Transform::GetChild", &PortraitGetChild);
}

// A character whose visual root (the sprite group's parent) is a game
// object of its own, and a portrait on layer 5 under a canvas.
struct PortraitScene
{
    game_test::TestWorld world;
    Character* character = nullptr;
    KavelEngine::Object* visual = nullptr;
    CharacterPortrait* portrait = nullptr;

    void Build()
    {
        kvgame::MainGameController* controller = game_test::StartCharacterGame(40);
        ASSERT_NE(controller, nullptr);
        g_Engine.ownTransforms = true;
        world.Build(3, 3);
        character = game_test::NewCharacter<Character>(world, world.Tile(1, 1));
        auto* visualObject = game_test::NewAlive<KavelEngine::GameObject>();
        visual = visualObject;
        // Two links are needed: the sprite group's transform leads up to the visual's transform,
        // and ownerOf leads from that transform back to its game object.
        g_Engine.parents[character->spriteGroup->get_transform().object()] = visualObject->get_transform().object();
        g_Engine.ownerOf[visualObject->get_transform().object()] = ToBinding(visualObject);
        auto* rootObject = game_test::NewAlive<KavelEngine::GameObject>();
        // The root and its canvas are in place before Awake runs, so a question asked there about
        // either one has an answer.
        g_Portrait.root = rootObject->get_transform().object();
        g_Engine.components[g_Portrait.root] = {game_test::NewAlive<KavelEngine::Canvas>()};
        portrait = game_test::NewGameObject<CharacterPortrait>();
        g_Portrait.layers[portrait] = 5;
        portrait->Awake();
    }
};

TEST(CharacterPortrait, OneCopyPerCharacterMirroredOnThePortraitsLayerAndRebuiltAfterALookChange)
{
    ExpectInFreshProcess(
        []
        {
            StartPortraitEngine();
            PortraitScene scene;
            scene.Build();
            CharacterPortrait* portrait = scene.portrait;
            // Building the scene may already have made clones, so every count below is a
            // difference from this one.
            const size_t before = g_Engine.clones.size();
            portrait->SetCharacter(scene.character);
            // Showing the same character again must not copy it again: the difference stays 1.
            portrait->SetCharacter(scene.character);
            ASSERT_EQ(g_Engine.clones.size() - before, 1u);
            auto* copy = static_cast<KavelEngine::GameObject*>(const_cast<void*>(g_Engine.clones.back()));
            KavelEngine::Transform* place = copy->get_transform().object();
            EXPECT_EQ(g_Engine.parents.at(place), portrait->get_transform().object());
            EXPECT_FALSE(g_Engine.keptWorldPose);
            const KavelEngine::Vector3 scale = game_test::g_Characters.localScales.at(place);
            // The negative x mirrors the copy, while x and y keep the same size of 160.
            EXPECT_EQ(scale.x, -160.0f);
            EXPECT_EQ(scale.y, 160.0f);
            EXPECT_EQ(scale.z, 0.0f);
            EXPECT_EQ(g_Portrait.layers[place], 5); // the copy stands for its own game object

            // A look change hides the copy until the frame ends, then builds anew.
            scene.character->GetAppearance()->SetPartColor(3, KavelEngine::Color{0.0f, 0.0f, 0.0f, 1.0f});
            // One look change starts exactly one routine. Nothing runs it on its own here, so each
            // MoveNext below stands for one step of the engine.
            ASSERT_EQ(game_test::g_Feedback.routines.size(), 1u);
            auto* routine = static_cast<srt::ScriptIterator*>(game_test::g_Feedback.routines[0]);
            ASSERT_TRUE(routine->MoveNext());
            EXPECT_EQ(routine->get_Current()->klass, srt::ClassOf<KavelEngine::WaitForEndOfFrame>());
            EXPECT_FALSE(g_Engine.active.at(place));
            EXPECT_EQ(g_Engine.clones.size() - before, 1u);
            EXPECT_FALSE(routine->MoveNext());
            EXPECT_TRUE(g_Engine.active.at(place));
            EXPECT_EQ(g_Engine.clones.size() - before, 2u);
            // The destroyed list holds binding pointers, so the copy is converted before it is
            // searched for.
            EXPECT_NE(std::find(g_Engine.destroyed.begin(), g_Engine.destroyed.end(), ToBinding(copy)),
                      g_Engine.destroyed.end());

            // Showing nobody drops the copy and stops listening.
            portrait->SetCharacter(nullptr);
            scene.character->GetAppearance()->SetPartColor(3, KavelEngine::Color{1.0f, 1.0f, 1.0f, 1.0f});
            // Still the one routine from before: a portrait that was still listening would have
            // started a second.
            EXPECT_EQ(game_test::g_Feedback.routines.size(), 1u);
            EXPECT_EQ(g_Engine.clones.size() - before, 2u);
        });
}
} // namespace

/*
 * Sets up a small set of component classes with the ids and names that the component rules look
 * for, so that the rules can be tested without the real engine classes. The fixture enters them as
 * callback rows before the base fixture starts, and on the way down removes script hooks and batch
 * deletion before the base fixture ends. Its helpers build a game object without components, list
 * component class names in order and test by id whether an object still exists.
 */
#pragma once

// Stand-ins for the engine classes that the component rules name by id (the
// renderers, camera, audio and so on are built elsewhere), registered under
// their real ids and names, and a fixture with them. Test code only.

#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

// Behaviours here take no part in the update lists.
class RulesBehaviourBase : public Behaviour
{
public:
    using Behaviour::Behaviour;

protected:
    // Both overrides are left empty so that enabling or disabling one of these behaviours does not
    // involve a manager.
    void RegisterWithManager() override {}
    void UnregisterFromManager() override {}
};

using RulesCamera = TestClass<20, RulesBehaviourBase, "Camera">;
using RulesRenderer = TestClass<25, Component, "Renderer", true>;
using RulesMeshRenderer = TestClass<23, RulesRenderer, "MeshRenderer">;
using RulesSpriteRenderer = TestClass<212, RulesRenderer, "SpriteRenderer">;
using RulesMeshFilter = TestClass<33, Component, "MeshFilter">;
using RulesTextMesh = TestClass<102, Component, "TextMesh">;
using RulesAudioBehaviour = TestClass<180, RulesBehaviourBase, "AudioBehaviour", true>;
using RulesAudioListener = TestClass<81, RulesAudioBehaviour, "AudioListener">;
using RulesAudioSource = TestClass<82, RulesAudioBehaviour, "AudioSource">;
using RulesAudioFilter = TestClass<169, RulesBehaviourBase, "AudioChorusFilter">;
using RulesMonoBehaviour = TestClass<kMonoBehaviourClassID, RulesBehaviourBase, "MonoBehaviour">;
using RulesAssetBundle = TestClass<142, NamedObject, "AssetBundle">;

class ComponentRulesTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr,
                               &Behaviour::CleanupClass);
        RegisterClassCallbacks(NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr, nullptr);
        const std::pair<int32_t, ClassCallbackFunction> classes[] = {
            {RulesCamera::kClassID, &RulesCamera::RegisterClass},
            {RulesRenderer::kClassID, &RulesRenderer::RegisterClass},
            {RulesMeshRenderer::kClassID, &RulesMeshRenderer::RegisterClass},
            {RulesSpriteRenderer::kClassID, &RulesSpriteRenderer::RegisterClass},
            {RulesMeshFilter::kClassID, &RulesMeshFilter::RegisterClass},
            {RulesTextMesh::kClassID, &RulesTextMesh::RegisterClass},
            {RulesAudioBehaviour::kClassID, &RulesAudioBehaviour::RegisterClass},
            {RulesAudioListener::kClassID, &RulesAudioListener::RegisterClass},
            {RulesAudioSource::kClassID, &RulesAudioSource::RegisterClass},
            {RulesAudioFilter::kClassID, &RulesAudioFilter::RegisterClass},
            {RulesMonoBehaviour::kClassID, &RulesMonoBehaviour::RegisterClass},
            {RulesAssetBundle::kClassID, &RulesAssetBundle::RegisterClass},
        };
        for (const auto& c : classes)
            RegisterClassCallbacks(c.first, c.second, nullptr, nullptr, nullptr);
        // Called last because a class registered after the derivation table is built has no place
        // in it and would fail the derivation tests that the rules rest on.
        GameObjectTest::SetUp();
    }

    void TearDown() override
    {
        SetComponentScriptHooks(nullptr);
        // Called for all tests, including those that never initialize batch deletion, so it has to
        // cope with having nothing to clean up.
        CleanupBatchDelete();
        GameObjectTest::TearDown();
    }

    // Named, awake and active, without any component.
    static GameObject* MakeBareGameObject(const char* name)
    {
        // Adds no Transform, unlike MakeGameObject, so that tests can watch one being added by a
        // rule or by a repair.
        GameObject* gameObject = Produce<GameObject>();
        gameObject->SetName(name);
        gameObject->AwakeAfterLoad(4);
        gameObject->Activate();
        return gameObject;
    }

    // Names come in component order, so comparing the result also checks where a component was
    // inserted.
    static std::vector<std::string> ComponentClassNames(const GameObject& gameObject)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
            names.push_back(Object::ClassIDToString(gameObject.GetComponentClassIDAtIndex(i)));
        return names;
    }

    // Takes an id, not a pointer, so it can be asked after the object has been deleted. Tests must
    // read the id while the object still lives.
    static bool Alive(InstanceID id) { return Object::FindInIDMap(id) != nullptr; }
};

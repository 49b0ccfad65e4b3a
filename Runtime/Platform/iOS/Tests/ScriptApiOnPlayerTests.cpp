#include "Platform/ScriptRuntime/Runtime.h"
#include "TestSupport/FreshProcess.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"
#include "Runtime/Platform/iOS/Tests/PlayerScriptsTestSupport.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <gtest/gtest.h>
#include <string>

// The scripting API compiled into the player reaches the engine functions the
// build registers, with the same function types, on the player's own data.
// The script runtime starts once per process, hence the fresh copy.
TEST_F(SandboxFixture, ScriptApiObjectMembersReachTheEngineOnThePlayersData)
{
    ExpectInFreshProcess(
        [this]
        {
            tools::DataFolderOptions options;
            options.objectsPerScene = 2;
            StartPlayerWithScripts(m_Bundle, options);
            if (::testing::Test::HasFatalFailure())
                return;

            GameObject* engineObject = FindLiveGameObject(tools::SceneObjectName(0));
            ASSERT_NE(engineObject, nullptr);
            auto* wrapper = reinterpret_cast<KavelEngine::Object*>(GetOrCreateScriptingWrapper(engineObject));
            ASSERT_NE(wrapper, nullptr);
            EXPECT_EQ(srt::ClassGetFullName(wrapper->klass), "KavelEngine.GameObject");
            EXPECT_EQ(wrapper->GetInstanceID(), engineObject->GetInstanceID());

            wrapper->set_name(srt::StringNew("Hero"));
            EXPECT_EQ(std::string(engineObject->GetName()), "Hero");
            EXPECT_EQ(srt::StringToUTF8(wrapper->get_name()), "Hero");
            EXPECT_EQ(srt::StringToUTF8(wrapper->ToString_impl()), "Hero (KavelEngine.GameObject)");

            // Records by address: the clone stands where the script put it.
            KavelEngine::Ref<KavelEngine::Object> clone = KavelEngine::Object::Instantiate(
                wrapper, KavelEngine::Vector3{1.0f, 2.0f, 3.0f}, KavelEngine::Quaternion::get_identity());
            ASSERT_TRUE(static_cast<bool>(clone));
            auto* cloneObject = static_cast<GameObject*>(Object::IDToPointer(clone->GetInstanceID()));
            ASSERT_NE(cloneObject, nullptr);
            EXPECT_EQ(std::string(cloneObject->GetName()), "Hero(Clone)");
            const Vector3f position = cloneObject->QueryTransform()->GetPosition();
            EXPECT_EQ(position.x, 1.0f);
            EXPECT_EQ(position.y, 2.0f);
            EXPECT_EQ(position.z, 3.0f);

            KavelEngine::Object::DestroyImmediate(clone.object());
            EXPECT_FALSE(static_cast<bool>(clone));
            EXPECT_EQ(clone->GetInstanceID(), 0);

            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}

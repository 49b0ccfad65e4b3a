#pragma once

// A small rendering world for the render-manager and camera-render tests:
// cameras on game objects, a component that records the camera messages,
// the recording device, the shared pass context, the render manager, and
// render-module hooks that write each step into one log. Test code only.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <functional>
#include <string>
#include <vector>

inline std::vector<std::string>& RenderLog()
{
    static std::vector<std::string> log;
    return log;
}

inline std::string NameOf(const Object* component)
{
    return OwnerName(component);
}

// Records "OnPreCull", "OnPreRender" and "OnPostRender" with the game
// object's name, then runs the test's hook inside the message.
class CameraMessageRecorder : public Component
{
public:
    using Super = Component;
    static constexpr int32_t kClassID = 253;
    static inline ClassType s_ClassType;
    static inline std::function<void(Camera&, const std::string&)> s_Hook;

    CameraMessageRecorder(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }

    static void RegisterClass()
    {
        if (Object::GetClassType(Component::kClassID) == nullptr)
            Component::RegisterClass();
        Object::RegisterClassType(kClassID, s_ClassType, &Component::s_ClassType, "CameraMessageRecorder",
                                  static_cast<int32_t>(sizeof(CameraMessageRecorder)),
                                  &ConstructObjectOfClass<CameraMessageRecorder>, false);
    }
    static void InitializeClass()
    {
        for (const MessageIdentifier* message : {&kOnPreCull, &kOnPreRender, &kOnPostRender})
            GameObject::RegisterMessageHandler(kClassID, *message, &Record, 0);
    }

private:
    static void Record(Object* receiver, int32_t messageID, MessageData&)
    {
        const std::string message = GetMessageHandlerPtr()->GetMessageName(messageID);
        RenderLog().push_back(message + " " + NameOf(receiver));
        auto* component = static_cast<Component*>(receiver);
        auto* camera =
            static_cast<Camera*>(component->GetGameObjectPtr()->QueryComponentExactClassID(Camera::kClassID));
        if (s_Hook && camera != nullptr)
            s_Hook(*camera, message);
    }
};

class CameraRenderTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        RenderLog().clear();
        CameraMessageRecorder::s_Hook = nullptr;
        RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr, nullptr);
        RegisterClassCallbacks(RenderTexture::kClassID, &RenderTexture::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(CameraMessageRecorder::kClassID, &CameraMessageRecorder::RegisterClass,
                               &CameraMessageRecorder::InitializeClass, nullptr, nullptr);
        RegisterClassCallbacks(TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr, nullptr);
        GameObjectTest::SetUp();
        SetManagerInContext(ManagerContext::kTimeManager, Object::Produce(TimeManager::kClassID));
        SetGfxDevice(&device);
        CreateSharedPassContext();
        InitializeRenderManager();
        SetRenderModuleHooks(&LoggingHooks());
        SetRenderLoopFunctions(&LoggingLoop());
        GlobalCallbacks::Get().beforeCameraRender.Register(&LogBeforeCameraRender);
    }

    void TearDown() override
    {
        GlobalCallbacks::Get().beforeCameraRender.Unregister(&LogBeforeCameraRender);
        CameraMessageRecorder::s_Hook = nullptr;
        // Objects go in no set order: the logging hooks would read freed owners.
        SetRenderModuleHooks(nullptr);
        SetRenderLoopFunctions(nullptr);
        // The manager goes first: a texture destroyed below would otherwise
        // call back into cameras whose transforms are already gone.
        CleanupRenderManager();
        GameObjectTest::TearDown();
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
        DestroySharedPassContext();
        SetGfxDevice(nullptr);
    }

    // Every step of a render writes its name, with the camera's where it has one.
    static const RenderModuleHooks& LoggingHooks()
    {
        static RenderModuleHooks hooks = []
        {
            RenderModuleHooks h;
            h.fireCameraScriptEvent = [](Camera& camera, int32_t event)
            {
                static const char* const names[] = {"FireOnPreCull", "FireOnPreRender", "FireOnPostRender"};
                Log(names[event], camera);
            };
            h.updateDepthTextures = [](Camera& camera, CullResults&, int32_t) { Log("depth textures", camera); };
            h.giPerCameraUpdate = [](Camera& camera) { Log("gi", camera); };
            h.renderHalos = [](Camera& camera, CullResults&, ShaderPassContext&, const Matrix4x4f&)
            { Log("halos", camera); };
            h.renderFlares = [](Camera& camera, const Matrix4x4f&) { Log("flares", camera); };
            h.callOnRenderObject = [](Behaviour& behaviour)
            { RenderLog().push_back("OnRenderObject " + NameOf(&behaviour)); };
            h.renderGUILayer = [](Camera& camera) { Log("gui", camera); };
            h.releaseCommandBuffers = [](Camera& camera, CullResults*) { Log("cleanup", camera); };
            h.clearCameraIntermediateRenderers = [](Camera& camera, int32_t first)
            { Log("clear intermediates " + std::to_string(first), camera); };
            return h;
        }();
        return hooks;
    }
    // The render loop's opaque forward pass and final image filters write
    // their camera's name.
    static const RenderLoopFunctions& LoggingLoop()
    {
        static RenderLoopFunctions functions = []
        {
            RenderLoopFunctions f;
            f.runForwardShaderRenderLoop =
                [](RenderLoopContext& context, dynamic_array<RenderObject>&, CullResults&, bool opaque, bool, bool)
            {
                if (opaque)
                    Log("loop", *context.m_Camera);
            };
            f.renderImageFilters =
                [](ImageFilters&, ShaderPassContext&, RenderTexture*, bool, bool afterOpaque, bool, bool)
            {
                if (!afterOpaque)
                    Log("final filters", *GetRenderManager().GetCurrentCamera());
            };
            return f;
        }();
        return functions;
    }
    static void Log(const std::string& what, const Camera& camera)
    {
        RenderLog().push_back(what + " " + NameOf(&camera));
    }
    static void LogBeforeCameraRender(Camera& camera) { Log("beforeCameraRender", camera); }

    // The log lines that start with `prefix`.
    static std::vector<std::string> LogOf(const std::string& prefix)
    {
        std::vector<std::string> lines;
        for (const std::string& line : RenderLog())
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    // A registered camera at a depth, rendering into `target` when given.
    Camera& MakeCamera(const char* name, float depth = 0.0f, RenderTexture* target = nullptr)
    {
        GameObject* owner = MakeGameObject(name, {Camera::kClassID, CameraMessageRecorder::kClassID}, false);
        auto* camera = static_cast<Camera*>(owner->QueryComponentExactClassID(Camera::kClassID));
        camera->SetDepth(depth);
        if (target != nullptr)
            camera->SetTargetTexture(target);
        owner->Activate();
        return *camera;
    }
    RenderTexture& MakeTexture()
    {
        auto* texture = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
        texture->ResetToDefaults();
        texture->SetWidth(64);
        texture->SetHeight(64);
        return *texture;
    }

    RecordingGfxDevice device;
    // Textures without a device format and targets destroyed before their
    // cameras log; tests that expect a message look here.
    LogCapture logs;
};

#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/Ref.h"

#include <cstdint>

namespace srt
{
class ImageBuilder;
}

namespace KavelEngine
{
struct Camera;
struct GameObject;

// Finds, once per frame, what the mouse is over through every camera (GUI
// elements of its GUI layer, 3D and 2D colliders, one slot each) and sends
// the objects found their mouse messages (MouseMessages.h).
struct SendMouseEvents : srt::Object
{
    KV_CLASS(SendMouseEvents);

    static constexpr int32_t kSlotCount = 3;

    // What the mouse is over in one slot and the camera it was found through.
    struct HitInfo
    {
        KV_CLASS(HitInfo);
        Ref<GameObject> target;
        Ref<Camera> camera;

        // Both references live.
        static bool op_Implicit(HitInfo exists);
        static bool Compare(HitInfo lhs, HitInfo rhs);
        // To every behaviour of the target that has a method of that name.
        void SendMessage(srt::String* name);
    };

    static inline bool s_MouseUsed = false;
    static inline srt::Array<HitInfo>* m_LastHit = nullptr;
    static inline srt::Array<HitInfo>* m_MouseDownHit = nullptr;
    static inline srt::Array<HitInfo>* m_CurrentHit = nullptr;
    static inline srt::Array<Ref<Camera>>* m_Cameras = nullptr;
    // The seven message names as script strings, made once.
    static inline srt::Array<srt::String*>* s_MessageNames = nullptr;
    static void StaticInitializer();

    // Called by the engine's GUI when an event was used by a control: the next
    // dispatch tests nothing and only ends hovers and presses.
    static void SetMouseMoved();
    // Called by the player loop once per frame; a non-zero argument skips
    // cameras that render into a texture.
    static void DoSendMouseEvents(int32_t skipRTCameras);
    static void SendEvents(int32_t i, HitInfo hit);
};
static_assert(sizeof(SendMouseEvents::HitInfo) == 2 * sizeof(void*));
} // namespace KavelEngine

namespace kvapi
{
void RegisterMouseEventTypes(srt::ImageBuilder& image);
} // namespace kvapi

/*
 * Works out what lies under the mouse and sends the matching messages to the objects there.
 * DoSendMouseEvents goes through the cameras and fills one current hit per slot: 0 for GUI
 * elements, 1 for 3D and 2 for 2D objects. SendEvents then compares each slot with the remembered
 * press and the hit of the previous pass to choose the messages. That memory lives in static
 * arrays, so the pass is meant to run once per frame. SetMouseMoved makes the next pass skip the
 * search.
 */
#include "ScriptAPI/Platform/SendMouseEvents.h"

#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/IMGUI/GUIElements.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Platform/Input.h"
#include "ScriptAPI/Platform/MouseMessages.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/Texture.h"

#include <cmath>
#include <limits>

namespace KavelEngine
{
namespace
{
enum MessageIndex : int32_t
{
    // The values index the name array, so kMessageCount has to stay last to give its length, and
    // StaticInitializer must fill an entry for each value before it.
    kPressMessage,
    kReleaseMessage,
    kClickMessage,
    kDragMessage,
    kEnterMessage,
    kOverMessage,
    kExitMessage,
    kMessageCount
};

srt::String* MessageName(MessageIndex index)
{
    return SendMouseEvents::s_MessageNames->data()[index];
}

SendMouseEvents::HitInfo EmptyHit()
{
    return SendMouseEvents::HitInfo{nullptr, nullptr};
}

srt::Array<SendMouseEvents::HitInfo>* NewHitArray()
{
    auto* hits = kvapi::NewArray<SendMouseEvents::HitInfo>(SendMouseEvents::kSlotCount);
    for (int32_t i = 0; i < SendMouseEvents::kSlotCount; ++i)
        hits->data()[i] = EmptyHit();
    return hits;
}

bool IsClearingFlags(int32_t clearFlags)
{
    // For these two values, a camera whose ray hits nothing also erases what an earlier camera
    // found; for others the earlier hit stays.
    return clearFlags == 1 || clearFlags == 2;
}
} // namespace

// ---- HitInfo ----

bool SendMouseEvents::HitInfo::op_Implicit(HitInfo exists)
{
    // A hit counts only when both references test true, so an empty slot gives false and
    // SendMessage is not called on a null target.
    return static_cast<bool>(exists.target) && static_cast<bool>(exists.camera);
}

bool SendMouseEvents::HitInfo::Compare(HitInfo lhs, HitInfo rhs)
{
    return lhs.target == rhs.target && lhs.camera == rhs.camera;
}

void SendMouseEvents::HitInfo::SendMessage(srt::String* name)
{
    // An object without a handler for the message is normal, so no receiver is required.
    target->SendMessage(name, nullptr, SendMessageOptions::DontRequireReceiver);
}

// ---- SendMouseEvents ----

void SendMouseEvents::StaticInitializer()
{
    s_MouseUsed = false;
    m_LastHit = NewHitArray();
    m_MouseDownHit = NewHitArray();
    m_CurrentHit = NewHitArray();
    m_Cameras = nullptr;
    // The strings are created once here and reused, so sending a message each frame allocates no
    // new names.
    auto* names = kvapi::NewArray<srt::String*>(kMessageCount);
    names->data()[kPressMessage] = srt::StringNew(MouseMessages::kPress);
    names->data()[kReleaseMessage] = srt::StringNew(MouseMessages::kRelease);
    names->data()[kClickMessage] = srt::StringNew(MouseMessages::kClick);
    names->data()[kDragMessage] = srt::StringNew(MouseMessages::kDrag);
    names->data()[kEnterMessage] = srt::StringNew(MouseMessages::kEnter);
    names->data()[kOverMessage] = srt::StringNew(MouseMessages::kOver);
    names->data()[kExitMessage] = srt::StringNew(MouseMessages::kExit);
    s_MessageNames = names;
}

void SendMouseEvents::SetMouseMoved()
{
    kvapi::RunClassConstructor<SendMouseEvents>();
    // Lasts for one pass: DoSendMouseEvents clears it at the end. With the search skipped all
    // slots stay empty, so objects hovered before get their exit message.
    s_MouseUsed = true;
}

void SendMouseEvents::DoSendMouseEvents(int32_t skipRTCameras)
{
    kvapi::RunClassConstructor<SendMouseEvents>();
    Vector3 mousePosition = Input::get_mousePosition();

    const int32_t cameraCount = Camera::get_allCamerasCount();
    // The array is kept between passes and replaced only when the number of cameras changes.
    if (m_Cameras == nullptr || static_cast<int32_t>(m_Cameras->length) != cameraCount)
        m_Cameras = kvapi::NewArray<Ref<Camera>>(cameraCount);
    Camera::GetAllCameras(m_Cameras);

    HitInfo* current = m_CurrentHit->data();
    for (int32_t i = 0; i < kSlotCount; ++i)
        current[i] = EmptyHit();

    if (!s_MouseUsed)
    {
        for (uintptr_t c = 0; c < m_Cameras->length; ++c)
        {
            Ref<Camera> camera = m_Cameras->data()[c];
            if (!camera)
                continue;
            if (skipRTCameras != 0 && camera->get_targetTexture())
                continue;
            const Rect pixelRect = camera->get_pixelRect();
            // The right and upper edges are excluded, so cameras side by side do not both claim
            // the shared edge: with x = 0 and width 100, position 99 is inside and 100 is not.
            if (!(pixelRect.x <= mousePosition.x && mousePosition.x < pixelRect.x + pixelRect.width &&
                  pixelRect.y <= mousePosition.y && mousePosition.y < pixelRect.y + pixelRect.height))
                continue;

            // Runs before the event mask is tested, so a camera with mask 0 still finds GUI
            // elements. A later camera with a GUI layer replaces slot 0 even when it hits nothing.
            if (Ref<GUILayer> layer = camera->GetComponent<GUILayer>())
            {
                Ref<GUIElement> element = layer->HitTest(mousePosition);
                if (element)
                    current[0] = HitInfo{element->get_gameObject(), camera};
                else
                    current[0] = EmptyHit();
            }

            const int32_t eventMask = camera->get_eventMask();
            if (eventMask == 0)
                continue;

            Ray ray = camera->ScreenPointToRay(mousePosition);
            const float dirZ = ray.direction.z;
            float distance = std::numeric_limits<float>::infinity();
            if (!Mathf::Approximately(0.0f, dirZ))
            {
                const float farClip = camera->get_farClipPlane();
                const float nearClip = camera->get_nearClipPlane();
                // Stretches the clip depth along a slanted ray: near 1, far 101 and dirZ 0.5 give
                // 200. The absolute value covers rays pointing along negative z; a ray with almost
                // no z part keeps infinity, avoiding a division by zero.
                distance = std::fabs((farClip - nearClip) / dirZ);
            }
            // A layer must be both drawn by the camera and allowed by its event mask to be hit.
            const int32_t layerMask = camera->get_cullingMask() & eventMask;

            if (Ref<GameObject> hit3D = Camera::RaycastTry(camera.object(), ray, distance, layerMask))
                current[1] = HitInfo{hit3D, camera};
            else if (IsClearingFlags(camera->get_clearFlags()))
                current[1] = EmptyHit();

            if (Ref<GameObject> hit2D = Camera::RaycastTry2D(camera.object(), ray, distance, layerMask))
                current[2] = HitInfo{hit2D, camera};
            else if (IsClearingFlags(camera->get_clearFlags()))
                current[2] = EmptyHit();
        }
    }

    for (int32_t i = 0; i < kSlotCount; ++i)
        SendEvents(i, m_CurrentHit->data()[i]);

    s_MouseUsed = false;
}

void SendMouseEvents::SendEvents(int32_t i, HitInfo hit)
{
    kvapi::RunClassConstructor<SendMouseEvents>();
    const bool mouseDown = Input::GetMouseButtonDown(0);
    // The frame of the press counts as held, so it cannot fall into the release branch.
    const bool mouseHeld = mouseDown || Input::GetMouseButton(0);
    HitInfo& pressed = m_MouseDownHit->data()[i];
    if (mouseDown)
    {
        if (HitInfo::op_Implicit(hit))
        {
            // Remembered until the button comes up, so drag and release go to this object even
            // after the mouse has left it. A press over nothing leaves the slot unchanged.
            pressed = hit;
            pressed.SendMessage(MessageName(kPressMessage));
        }
    }
    else if (!mouseHeld)
    {
        if (HitInfo::op_Implicit(pressed))
        {
            // Press on A and release over B: the hits differ, so A gets the release but no click.
            if (HitInfo::Compare(hit, pressed))
                pressed.SendMessage(MessageName(kClickMessage));
            pressed.SendMessage(MessageName(kReleaseMessage));
            pressed = EmptyHit();
        }
    }
    else if (HitInfo::op_Implicit(pressed))
    {
        pressed.SendMessage(MessageName(kDragMessage));
    }

    HitInfo& last = m_LastHit->data()[i];
    // Two empty hits compare equal as well, hence the inner test before the over message. Moving
    // from A to B sends exit to A first, then enter and over to B.
    if (HitInfo::Compare(hit, last))
    {
        if (HitInfo::op_Implicit(hit))
            hit.SendMessage(MessageName(kOverMessage));
    }
    else
    {
        if (HitInfo::op_Implicit(last))
            last.SendMessage(MessageName(kExitMessage));
        if (HitInfo::op_Implicit(hit))
        {
            hit.SendMessage(MessageName(kEnterMessage));
            hit.SendMessage(MessageName(kOverMessage));
        }
    }
    // Stored even when empty, so that the exit message is sent once and not again in the next
    // pass.
    last = hit;
}

void SendMouseEvents::HitInfo::RegisterClass(srt::ClassBuilder<HitInfo>& c)
{
    c.field<&HitInfo::target>("target");
    c.field<&HitInfo::camera>("camera");
    c.method<&HitInfo::op_Implicit>("op_Implicit");
    c.method<&HitInfo::Compare>("Compare");
    c.method<&HitInfo::SendMessage>("SendMessage");
}

void SendMouseEvents::RegisterClass(srt::ClassBuilder<SendMouseEvents>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.static_field<&SendMouseEvents::s_MouseUsed>("s_MouseUsed", srt::Private);
    c.static_field<&SendMouseEvents::m_LastHit>("m_LastHit", srt::Private);
    c.static_field<&SendMouseEvents::m_MouseDownHit>("m_MouseDownHit", srt::Private);
    c.static_field<&SendMouseEvents::m_CurrentHit>("m_CurrentHit", srt::Private);
    c.static_field<&SendMouseEvents::m_Cameras>("m_Cameras", srt::Private);
    c.static_field<&SendMouseEvents::s_MessageNames>("s_MessageNames", srt::Private);
    c.method<&SendMouseEvents::SetMouseMoved>("SetMouseMoved");
    c.method<&SendMouseEvents::DoSendMouseEvents>("DoSendMouseEvents");
    // Private to scripts, since it relies on the hits that DoSendMouseEvents has just gathered.
    c.method<&SendMouseEvents::SendEvents>("SendEvents", srt::Private);
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterMouseEventTypes(srt::ImageBuilder& image)
{
    image.add<KavelEngine::SendMouseEvents>("KavelEngine", "SendMouseEvents");
    image.add_nested<KavelEngine::SendMouseEvents, KavelEngine::SendMouseEvents::HitInfo>("HitInfo");
}
} // namespace kvapi

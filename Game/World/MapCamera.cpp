/*
 * Moves the map camera by easing it towards a wanted view, and shakes a camera object on request.
 * Callers and keys set a goal point and a goal zoom; UpdateTarget turns the goal into the target
 * the transform really heads for, shifted when a panel takes up part of the screen. Update then
 * closes the gap a little each frame, and IsMoving tells whether any is left. Views can be pushed
 * and popped to return to an earlier goal. CameraShake works apart from this, around a rest pose
 * taken when it starts.
 */
#include "Game/World/MapCamera.h"

#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Platform/Input.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/Rendering/Camera.h"

#include <algorithm>
#include <cmath>

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::Input;
using KavelEngine::Mathf;
using KavelEngine::Vector2;
using KavelEngine::Vector3;

void MapCamera::ctor()
{
    // Both limits are orthographic sizes, so the smaller number is the closer view.
    minZoom = 1.5f;
    maxZoom = 11.0f;
    panelOffsetMode = true;
    cameraZ = -50.0f;
}

void MapCamera::Awake()
{
    camera = GetComponent<KavelEngine::Camera>();
    // Target and goal zoom start at the camera's present state, so nothing eases until something
    // asks for a move.
    target = get_transform()->get_position();
    cameraZ = target.z;
    views = kvapi::NewObject<CameraViewStack>();
    views->ctor();
    goalZoom = camera->get_orthographicSize();
    bounds = KavelEngine::Bounds{Vector3{9.5f, 10.5f, cameraZ}, Vector3{16.0f, 16.0f, 0.0f}};
}

void MapCamera::SetPanelOffset(bool value)
{
    // An unchanged mode needs no new target, since the shift would be the same.
    if (value == panelOffsetMode)
        return;
    panelOffsetMode = value;
    UpdateTarget();
}

void MapCamera::MoveTo(Vector2 position)
{
    Vector2 p = position;
    const Vector3 flat{p.x, p.y, 0.0f};
    // A point outside stops at the nearest edge. Just x and y are taken over, so the depth of the
    // bounds has no say in the goal.
    if (!bounds.Contains(flat))
    {
        const Vector3 closest = bounds.ClosestPoint(flat);
        p = Vector2{closest.x, closest.y};
    }
    // The goal is kept without the panel shift, so that switching the panel mode or zooming can
    // work out the target afresh from it.
    goal = Vector3{p.x, p.y, cameraZ};
    UpdateTarget();
}

// Adds to the goal, not to the present position, so quick pans add up. The transform is then put
// on the target at once, which also cuts short a running approach.
void MapCamera::Pan(Vector2 offset)
{
    MoveTo(Vector2{goal.x + offset.x, goal.y + offset.y});
    get_transform()->set_position(target);
}

void MapCamera::SetZoom(float value)
{
    // Sets just the wish; Update eases the camera's size towards it.
    goalZoom = Mathf::Clamp(value, minZoom, maxZoom);
}

void MapCamera::SetZoomImmediate(float value)
{
    // Goes through SetZoom so that the limits hold here too.
    SetZoom(value);
    camera->set_orthographicSize(goalZoom);
}

bool MapCamera::IsMoving()
{
    // The zoom is compared exactly, which works because MoveTowards ends on the goal value itself.
    return Vector3::op_Inequality(get_transform()->get_position(), target) ||
           camera->get_orthographicSize() != goalZoom;
}

// The shift of the panel offset depends on the current size, so the zoom's
// easing recomputes it every frame.
void MapCamera::UpdateTarget()
{
    target = goal;
    if (panelOffsetMode)
    {
        // The distance from the view's centre to the offset point, in world units. At size 4 an
        // orthographic view is 8 units high, so a panelOffset.y of 0.25 shifts the target by 2
        // units.
        const Vector3 a = camera->ViewportToWorldPoint(Vector3{0.5f + panelOffset.x, 0.5f + panelOffset.y, 0.0f});
        const Vector3 b = camera->ViewportToWorldPoint(Vector3{0.5f, 0.5f, 0.0f});
        const Vector3 shift = Vector3::op_Subtraction(a, b);
        // A camera without a view (no pixels to map) gives no shift: a
        // target that is not a number would never be reached.
        if (std::isfinite(shift.x) && std::isfinite(shift.y))
            target = Vector3::op_Addition(goal, shift);
    }
    // Adding the shift may touch z, and the camera must keep its own depth.
    target.z = cameraZ;
}

// Both approaches slow down near the goal and finish at 1 unit a second.
void MapCamera::Update()
{
    // Comes first, so a key pressed in this frame already moves the camera in it.
    if (!inputLocked)
        HandleKeys();
    Ref<KavelEngine::Transform> transform = get_transform();
    const Vector3 position = transform->get_position();
    if (Vector3::op_Inequality(position, target))
    {
        // At distance 10 the speed is 40 units a second; below 0.25 the floor of 1 takes over.
        // Without the floor the steps would shrink with the distance and the end would drag on.
        const float speed = std::max(4.0f * Vector3::Distance(position, target), 1.0f);
        transform->set_position(Vector3::MoveTowards(position, target, speed * KavelEngine::Time::get_deltaTime()));
    }
    const float size = camera->get_orthographicSize();
    if (size != goalZoom)
    {
        const float speed = std::max(3.0f * std::fabs(goalZoom - size), 1.0f);
        camera->set_orthographicSize(Mathf::MoveTowards(size, goalZoom, speed * KavelEngine::Time::get_deltaTime()));
        // Runs after the position step, so a shift changed by the zoom is followed from the next
        // frame on.
        UpdateTarget();
    }
}

namespace
{
// The order must match the texts in MapCameraKeyName, because each value is the index of its name.
enum MapCameraKey : int
{
    kFocusKeyName,
    kRefreshKeyName,
    kLeftKeyName,
    kRightKeyName,
    kDownKeyName,
    kUpKeyName,
    kKeyNameCount,
};

srt::String* MapCameraKeyName(int key)
{
    // The strings are made on first use and shared by later calls, so polling the keys does not
    // make new ones every frame.
    if (MapCamera::s_KeyNames == nullptr)
    {
        const char* texts[kKeyNameCount] = {names::kFocusKey,   names::kRefreshKey,  names::kPanLeftKey,
                                            names::kPanRightKey, names::kPanDownKey, names::kPanUpKey};
        auto* made = srt::Array<srt::String*>::New(kKeyNameCount);
        for (int i = 0; i < kKeyNameCount; ++i)
            (*made)[i] = srt::StringNew(texts[i]);
        // Stored after it is filled, so the shared field never holds a half-made array.
        MapCamera::s_KeyNames = made;
    }
    return (*MapCamera::s_KeyNames)[key];
}
} // namespace

void MapCamera::HandleKeys()
{
    // While key 305 or 306 is held, the map keys do nothing.
    if (Input::GetKeyInt(306) || Input::GetKeyInt(305))
        return;
    // Pan speed grows with the view: size 4 gives 12 units a second and size 8 gives 24, so the
    // map crosses the screen at the same pace.
    const float s = 3.0f * camera->get_orthographicSize();
    bool seen = false;
    if (Input::GetKeyDownString(MapCameraKeyName(kFocusKeyName)))
    {
        seen = true;
        MainGameController* controller = MainGameController::GetInstance();
        if (controller != nullptr && Ref<Character>(controller->GetPlayerCharacter()) != nullptr)
            MoveTo(controller->GetPlayerCharacter()->get_transform()->get_position());
        // The focus key zooms in even when there is no player to move to.
        SetZoom(4.0f);
    }
    // Opposite keys cancel out and two directions add up to a diagonal.
    float x = 0.0f;
    float y = 0.0f;
    if (Input::GetKeyString(MapCameraKeyName(kLeftKeyName)))
    {
        x -= s;
        seen = true;
    }
    if (Input::GetKeyString(MapCameraKeyName(kRightKeyName)))
    {
        x += s;
        seen = true;
    }
    if (Input::GetKeyString(MapCameraKeyName(kDownKeyName)))
    {
        y -= s;
        seen = true;
    }
    if (Input::GetKeyString(MapCameraKeyName(kUpKeyName)))
    {
        y += s;
        seen = true;
    }
    // Adds no movement, but makes the MoveTo below run, which clamps the goal again and recomputes
    // the target.
    if (Input::GetKeyDownString(MapCameraKeyName(kRefreshKeyName)))
        seen = true;
    if (seen)
    {
        const float dt = KavelEngine::Time::get_deltaTime();
        // Reads the goal after the focus key has set it, so focusing and panning in one frame
        // combine. At 12 units a second a frame of 0.02 seconds moves it 0.24.
        MoveTo(Vector2{goal.x + x * dt, goal.y + y * dt});
    }
}

void MapCamera::PushView()
{
    // Saves where the camera is heading, not where it is, so a view pushed in mid-move comes back
    // as its finished state.
    views->Push(CameraView{Vector3{goal.x, goal.y, 0.0f}, goalZoom, panelOffsetMode});
}

// With nothing pushed the view stays as it is, yet a coroutine is still returned, so a caller can
// wait on it either way.
KavelEngine::Coroutine* MapCamera::PopView()
{
    if (views->get_Count() > 0)
    {
        const CameraView view = views->Pop();
        MoveTo(Vector2{view.position.x, view.position.y});
        SetZoom(view.zoom);
        if (view.panelOffsetMode != panelOffsetMode)
        {
            panelOffsetMode = view.panelOffsetMode;
            // MoveTo above still used the old panel mode, so the target has to be worked out
            // again.
            UpdateTarget();
        }
    }
    return StartCoroutine(WaitUntilArrived());
}

srt::Enumerator MapCamera::WaitUntilArrived()
{
    // Looks again at each resume. A goal changed in the meantime makes the wait longer.
    while (IsMoving())
        co_yield nullptr;
}

void MapCamera::RegisterClass(srt::ClassBuilder<MapCamera>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&MapCamera::minZoom>("minZoom", srt::Private);
    c.field<&MapCamera::maxZoom>("maxZoom", srt::Private);
    c.field<&MapCamera::views>("views", srt::Private);
    c.field<&MapCamera::panelOffset>("panelOffset", srt::Private);
    c.field<&MapCamera::panelOffsetMode>("panelOffsetMode", srt::Private);
    c.field<&MapCamera::target>("target", srt::Private);
    c.field<&MapCamera::goal>("goal", srt::Private);
    c.field<&MapCamera::goalZoom>("goalZoom", srt::Private);
    c.field<&MapCamera::cameraZ>("cameraZ", srt::Private);
    c.field<&MapCamera::bounds>("bounds", srt::Private);
    c.field<&MapCamera::camera>("camera", srt::Private);
    c.field<&MapCamera::inputLocked>("inputLocked", srt::Private);
    c.static_field<&MapCamera::s_KeyNames>("keyNames", srt::Private);
    c.constructor<&MapCamera::ctor>();
    c.method<&MapCamera::Awake>("Awake", srt::Private);
    c.method<&MapCamera::Update>("Update", srt::Private);
    c.method<&MapCamera::GetCamera>("GetCamera");
    c.method<&MapCamera::SetCamera>("SetCamera");
    c.method<&MapCamera::IsPanelOffsetOn>("IsPanelOffsetOn");
    c.method<&MapCamera::SetPanelOffset>("SetPanelOffset");
    c.method<&MapCamera::GetGoalPosition>("GetGoalPosition");
    // LairTile looks this method up by its name and single parameter, so changing either cuts that
    // link.
    c.method<&MapCamera::MoveTo>("MoveTo");
    c.method<&MapCamera::Pan>("Pan");
    c.method<&MapCamera::GetZoom>("GetZoom");
    c.method<&MapCamera::SetZoom>("SetZoom");
    c.method<&MapCamera::SetZoomImmediate>("SetZoomImmediate");
    c.method<&MapCamera::IsInputLocked>("IsInputLocked");
    c.method<&MapCamera::SetInputLocked>("SetInputLocked");
    c.method<&MapCamera::IsMoving>("IsMoving");
    c.method<&MapCamera::PushView>("PushView");
    c.method<&MapCamera::PopView>("PopView");
    c.method<&MapCamera::UpdateTarget>("UpdateTarget");
    c.method<&MapCamera::HandleKeys>("HandleKeys", srt::Private);
}

void CameraView::RegisterClass(srt::ClassBuilder<CameraView>& c)
{
    c.field<&CameraView::position>("position");
    c.field<&CameraView::zoom>("zoom");
    c.field<&CameraView::panelOffsetMode>("panelOffsetMode");
}

void CameraShake::Start()
{
    Ref<KavelEngine::Transform> transform = get_transform();
    // The shake offsets are added to this pose, so a local move made after Start is lost at the
    // next shake or Stop.
    restPosition = transform->get_localPosition();
    restRotation = transform->get_localRotation();
}

// Replaces a running shake instead of adding to it. Strength 0.5 with decay 0.01 lasts about 50
// frames; with decay 0 it goes on until Stop.
void CameraShake::Shake(float newStrength, float newDecay)
{
    strength = newStrength;
    decay = newDecay;
}

void CameraShake::Stop()
{
    strength = 0.0f;
    Ref<KavelEngine::Transform> transform = get_transform();
    transform->set_localPosition(restPosition);
    transform->set_localRotation(restRotation);
}

// The step is per frame, not scaled by time; the frame that reaches 0
// applies no offset, so the object ends at rest.
void CameraShake::Update()
{
    // Written as a negation so that a strength that is not a number also counts as no shake.
    if (!(strength > 0.0f))
        return;
    strength = std::max(0.0f, strength - decay);
    Ref<KavelEngine::Transform> transform = get_transform();
    const Vector3 jitter = KavelEngine::Random::get_insideUnitSphere();
    // Offsets start from the rest pose each time, not from the last frame, so the shaking cannot
    // drift away.
    transform->set_localPosition(Vector3::op_Addition(restPosition, Vector3::op_Multiply(jitter, strength)));
    const float r1 = KavelEngine::Random::Range(-strength, strength);
    const float r2 = KavelEngine::Random::Range(-strength, strength);
    const float r3 = KavelEngine::Random::Range(-strength, strength);
    const Vector3 rest = restRotation.get_eulerAngles();
    // Tilt on x and y is held to 0.3 of the roll on z: strength 0.5 allows up to 0.15 degrees on
    // those and 0.5 on z.
    transform->set_localRotation(
        KavelEngine::Quaternion::Euler(rest.x + 0.3f * r1, rest.y + 0.3f * r2, rest.z + r3));
}

void CameraShake::RegisterClass(srt::ClassBuilder<CameraShake>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&CameraShake::restPosition>("restPosition", srt::Private);
    c.field<&CameraShake::restRotation>("restRotation", srt::Private);
    c.field<&CameraShake::decay>("decay", srt::Private);
    c.field<&CameraShake::strength>("strength", srt::Private);
    c.method<&CameraShake::Start>("Start", srt::Private);
    c.method<&CameraShake::Shake>("Shake");
    c.method<&CameraShake::Stop>("Stop");
    c.method<&CameraShake::Update>("Update", srt::Private);
}

void RegisterMapCamera(srt::ImageBuilder& image)
{
    image.add<CameraView>("", "CameraView");
    image.add_generic<CameraViewStack>();
    image.add<MapCamera>("", "MapCamera");
    image.add<CameraShake>("", "CameraShake");
}
} // namespace kvgame

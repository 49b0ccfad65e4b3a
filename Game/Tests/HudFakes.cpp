/*
 * Stands in for engine calls with small functions that read and write one global record, g_Hud. A
 * test fills the record, runs game code, then checks what the code left there. RegisterHudFakes
 * ties the functions to the engine's call names once, while StartHudTestEngine gives every test a
 * fresh record and an event system with a single raycaster. ClearInputEdges marks the end of a
 * simulated frame. StartHudTestEngine has to succeed before game code relies on any of this.
 */
#include "Game/Tests/HudFakes.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Platform/Input.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "ScriptAPI/Rendering/Texture.h"
#include "UIToolkit/EventSystem/EventSystem.h"
#include "UIToolkit/EventSystem/Raycasters.h"

#include <algorithm>
#include <cmath>

// The fakes' signatures use these global types only behind pointers, so a declaration is enough.
// The bodies cast the pointers to the KavelEngine types, which relies on both having the same
// layout.
struct Vector3f;
struct Vector2f;
struct Quaternionf;
struct Rectf;
struct AABB;
struct Vector4f;

namespace game_test
{
// Its maps are keyed by raw object addresses. An entry left from an earlier test could match a new
// object at the same address, which is why the whole record is replaced at each start.
HudEngine g_Hud;

// Answers the raycast with the game objects the test lists.
struct HudRaycaster : KavelEngine::EventSystems::BaseRaycaster
{
    KV_CLASS(HudRaycaster);
    void Raycast_impl(KavelEngine::EventSystems::PointerEventData* eventData,
                      srt::List<KavelEngine::EventSystems::RaycastResult>* results)
    {
        // The position is recorded before the hits are walked, so a raycast that hits nothing
        // still shows up in raycastAt.
        g_Hud.raycastAt.push_back(eventData->position);
        int32_t index = 0;
        for (KavelEngine::GameObject* hit : g_Hud.hits)
        {
            KavelEngine::EventSystems::RaycastResult result{};
            result.set_gameObject(hit);
            result.module = this;
            // Results are numbered in the order of g_Hud.hits: two hits get 0 and 1.
            result.index = static_cast<float>(index++);
            results->Add(result);
        }
    }
    KavelEngine::Camera* get_eventCamera_impl() { return nullptr; }
};

namespace
{
using kvapi::FromBinding;
using KavelEngine::Vector2;
using KavelEngine::Vector3;

// Ignores which camera asks. The last size recorded in g_Engine wins, and g_Hud's value answers
// only until one is recorded.
float HudGetSize(ScriptingObject*)
{
    return g_Engine.orthographicSizes.empty() ? g_Hud.orthographicSize : g_Engine.orthographicSizes.back();
}
// A camera without an entry gets scale 1 and offset 0, so world x and y pass through as screen x
// and y.
std::pair<float, Vector2> HudScreenMap(ScriptingObject* camera)
{
    const auto found = g_Hud.screenMaps.find(camera);
    return found != g_Hud.screenMaps.end() ? found->second : std::pair<float, Vector2>{1.0f, {0.0f, 0.0f}};
}
// With scale 100 and offset (640, 360), world (1, 2, 0) becomes screen (740, 560, 0). Depth is
// handed on unscaled.
void HudWorldToScreen(ScriptingObject* camera, const Vector3f* point, Vector3f* value)
{
    const auto& p = *reinterpret_cast<const Vector3*>(point);
    const auto [scale, offset] = HudScreenMap(camera);
    *reinterpret_cast<Vector3*>(value) = Vector3{p.x * scale + offset.x, p.y * scale + offset.y, p.z};
}
// The inverse of HudWorldToScreen with the same map entry: screen (740, 560) at scale 100 and
// offset (640, 360) gives world (1, 2). The scale divides here, so a test must map a nonzero one.
void HudScreenToWorld(ScriptingObject* camera, const Vector3f* point, Vector3f* value)
{
    const auto& p = *reinterpret_cast<const Vector3*>(point);
    const auto [scale, offset] = HudScreenMap(camera);
    *reinterpret_cast<Vector3*>(value) = Vector3{(p.x - offset.x) / scale, (p.y - offset.y) / scale, p.z};
}
bool HudKeyHeld(int32_t key)
{
    return g_Hud.keysHeld.count(key) != 0;
}
// The name arrives as a script string and is compared as UTF-8, so a test must list it with the
// same spelling and case.
bool HudNameHeld(ScriptingObject* name)
{
    return g_Hud.namesHeld.count(srt::StringToUTF8(FromBinding<srt::String>(name))) != 0;
}
bool HudNameDown(ScriptingObject* name)
{
    return g_Hud.namesDown.count(srt::StringToUTF8(FromBinding<srt::String>(name))) != 0;
}
bool HudButton(int32_t button)
{
    // The arrays hold two buttons. The range check makes any other index read as not pressed
    // instead of reaching past the array; the two functions below do the same.
    return button >= 0 && button < 2 && g_Hud.buttons[button];
}
bool HudButtonDown(int32_t button)
{
    return button >= 0 && button < 2 && g_Hud.buttonsDown[button];
}
bool HudButtonUp(int32_t button)
{
    return button >= 0 && button < 2 && g_Hud.buttonsUp[button];
}
void HudMouse(Vector3f* value)
{
    *reinterpret_cast<Vector3*>(value) = g_Hud.mouse;
}
void HudWheel(Vector2f* value)
{
    *reinterpret_cast<Vector2*>(value) = g_Hud.wheel;
}
// Accepts the setting and drops it: touches in g_Hud never turn into mouse state here.
void HudSimulateMouse(bool) {}
int32_t HudTouchCount()
{
    return static_cast<int32_t>(g_Hud.touches.size());
}
void HudGetTouch(int32_t index, void* record)
{
    // The caller's record is overwritten whole first, so fields the test cannot set don't keep old
    // contents. The at() calls throw for an index outside the list, including a negative one,
    // which becomes a huge size_t.
    auto* touch = static_cast<KavelEngine::Touch*>(record);
    *touch = KavelEngine::Touch{};
    touch->m_Position = g_Hud.touches.at(static_cast<size_t>(index)).position;
    touch->m_Phase = g_Hud.touches.at(static_cast<size_t>(index)).phase;
}
int32_t HudWidth()
{
    return g_Hud.width;
}
int32_t HudHeight()
{
    return g_Hud.height;
}
float HudDpi()
{
    return g_Hud.dpi;
}
// Local positions are the fake transforms' own, which the engine's fakes set.
void HudGetLocalPosition(ScriptingObject* transform, Vector3f* value)
{
    *reinterpret_cast<Vector3*>(value) =
        reinterpret_cast<FakeTransform*>(FromBinding<KavelEngine::Transform>(transform)->m_NativePtr.value)->localPosition;
}
void HudGetLocalRotation(ScriptingObject* transform, Quaternionf* value)
{
    // A transform that was never turned reads as the identity rotation.
    const auto found = g_Hud.localRotations.find(transform);
    *reinterpret_cast<KavelEngine::Quaternion*>(value) =
        found != g_Hud.localRotations.end() ? found->second : KavelEngine::Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
}
void HudSetLocalRotation(ScriptingObject* transform, const Quaternionf* value)
{
    g_Hud.localRotations[transform] = *reinterpret_cast<const KavelEngine::Quaternion*>(value);
}
// The fakes' transforms have no parents that turn: a world rotation set is
// the local one.
void HudSetRotation(ScriptingObject* transform, const Quaternionf* value)
{
    HudSetLocalRotation(transform, value);
}
// Rotations keep their Euler angles in radians in x, y, z, so tests read them back.
void HudToEuler(const Quaternionf* rotation, Vector3f* value)
{
    // Only x, y and z are read, so the identity rotation gives zero angles, and w has no
    // influence.
    const auto& q = *reinterpret_cast<const KavelEngine::Quaternion*>(rotation);
    *reinterpret_cast<Vector3*>(value) = Vector3{q.x, q.y, q.z};
}
// The result is a container for angles, not a unit quaternion: (0, 1.57, 0) is stored as (0, 1.57,
// 0, 1) and HudToEuler returns (0, 1.57, 0) unchanged. Values made here only make sense when read
// back that way, not in real quaternion arithmetic.
void HudFromEuler(const Vector3f* euler, Quaternionf* value)
{
    const auto& e = *reinterpret_cast<const Vector3*>(euler);
    *reinterpret_cast<KavelEngine::Quaternion*>(value) = KavelEngine::Quaternion{e.x, e.y, e.z, 1.0f};
}
void HudSphere(Vector3f* value)
{
    Vector3 draw{0.0f, 0.0f, 0.0f};
    // Each call uses up one queued draw. A test that cares about the results has to queue as many
    // as the code takes, since later calls get the centre of the sphere.
    if (!g_Hud.spheres.empty())
    {
        draw = g_Hud.spheres.front();
        g_Hud.spheres.pop_front();
    }
    *reinterpret_cast<Vector3*>(value) = draw;
}
// The faces count as inside: a point with x equal to max.x is contained.
bool HudContains(const AABB* record, const Vector3f* point)
{
    const auto* box = reinterpret_cast<const KavelEngine::Bounds*>(record);
    const auto& p = *reinterpret_cast<const Vector3*>(point);
    const Vector3 min = box->get_min();
    const Vector3 max = box->get_max();
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}
// Clamps each axis on its own. For a box from (0, 0, 0) to (2, 2, 2), the point (3, 1, -1) gives
// (2, 1, 0), and a point inside comes back unchanged. std::clamp requires min not to exceed max,
// so the box must not have negative extents.
void HudClosest(const AABB* record, const Vector3f* point, Vector3f* value)
{
    const auto* box = reinterpret_cast<const KavelEngine::Bounds*>(record);
    const auto& p = *reinterpret_cast<const Vector3*>(point);
    const Vector3 min = box->get_min();
    const Vector3 max = box->get_max();
    *reinterpret_cast<Vector3*>(value) =
        Vector3{std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y), std::clamp(p.z, min.z, max.z)};
}
int32_t HudLayer(ScriptingObject* gameObject)
{
    const auto found = g_Hud.layers.find(gameObject);
    return found != g_Hud.layers.end() ? found->second : 0;
}
int32_t HudNameToLayer(ScriptingObject* name)
{
    // "UI" is the only layer name known here; every other name gets -1.
    return srt::StringToUTF8(FromBinding<srt::String>(name)) == "UI" ? 5 : -1;
}
ScriptingObject* HudRoot(ScriptingObject* transform)
{
    // A transform without an entry is its own root, so tests list only the objects that sit below
    // another one.
    const auto found = g_Hud.roots.find(transform);
    return kvapi::ToBinding(found != g_Hud.roots.end() ? found->second : FromBinding<KavelEngine::Transform>(transform));
}
void HudGetRect(ScriptingObject* camera, Rectf* value)
{
    // A camera whose rectangle was never set covers the full unit rectangle.
    const auto found = g_Hud.cameraRects.find(camera);
    *reinterpret_cast<KavelEngine::Rect*>(value) =
        found != g_Hud.cameraRects.end() ? found->second : KavelEngine::Rect{0.0f, 0.0f, 1.0f, 1.0f};
}
void HudSetRect(ScriptingObject* camera, const Rectf* value)
{
    g_Hud.cameraRects[camera] = *reinterpret_cast<const KavelEngine::Rect*>(value);
}
// Reading a rect transform that has no entry inserts a value-initialised one, so sizeDeltas also
// grows through reads and its count does not tell how many sizes were set.
void HudGetSizeDelta(ScriptingObject* rect, Vector2f* value)
{
    *reinterpret_cast<Vector2*>(value) = g_Hud.sizeDeltas[rect];
}
void HudSetSizeDelta(ScriptingObject* rect, const Vector2f* value)
{
    g_Hud.sizeDeltas[rect] = *reinterpret_cast<const Vector2*>(value);
}
ScriptingObject* HudWhiteTexture()
{
    return kvapi::ToBinding(g_Hud.whiteTexture);
}
ScriptingObject* HudCreateSprite(ScriptingObject* texture, const Rectf* rect, const Vector2f* pivot, float pixelsPerUnit,
                                 uint32_t, int32_t, const Vector4f*)
{
    // The rectangle and pivot are copied, so the record stays valid after the caller's arguments
    // are gone. The unnamed parameters are not recorded.
    g_Hud.spritesMade.push_back({texture, *reinterpret_cast<const KavelEngine::Rect*>(rect),
                                 *reinterpret_cast<const Vector2*>(pivot), pixelsPerUnit});
    // The sprite returned is a new object with no link to the texture or rectangle; a test checks
    // those through spritesMade.
    return kvapi::ToBinding(NewAlive<KavelEngine::Sprite>());
}
// The audio source argument is ignored, so all sources share one clip, one playing flag and one
// play count.
ScriptingObject* HudGetClip(ScriptingObject*)
{
    return kvapi::ToBinding(g_Hud.clip);
}
void HudSetClip(ScriptingObject*, ScriptingObject* clip)
{
    g_Hud.clip = FromBinding<srt::Object>(clip);
}
bool HudIsPlaying(ScriptingObject*)
{
    return g_Hud.playing;
}
// No fake here ends a clip. The flag stays true until a test or the next StartHudTestEngine clears
// it, while plays counts each call, even one made during playback.
void HudPlay(ScriptingObject*, uint64_t)
{
    g_Hud.playing = true;
    ++g_Hud.plays;
}
// Only records the request; the routine's body does not run. Starts and stops share namedRoutines,
// but only starts add to namedValues. After starting A, stopping A and starting B there are three
// names and two values, so the indices of the two lists no longer match.
ScriptingObject* HudStartNamed(ScriptingObject*, ScriptingObject* name, ScriptingObject* value)
{
    g_Hud.namedRoutines.push_back(srt::StringToUTF8(FromBinding<srt::String>(name)));
    g_Hud.namedValues.push_back(FromBinding<srt::Object>(value));
    // The caller gets a new Coroutine object, so code that keeps the handle has something to hold.
    return kvapi::ToBinding(srt::ObjectNew(srt::ClassOf<KavelEngine::Coroutine>()));
}
void HudStopNamed(ScriptingObject*, ScriptingObject* name)
{
    g_Hud.namedRoutines.push_back("stop " + srt::StringToUTF8(FromBinding<srt::String>(name)));
}
void HudQuit()
{
    ++g_Hud.quits;
}

// Calls whose member name starts with INTERNAL_ pass structs through pointers, which is why those
// fakes fill an output argument where the plain ones return their value. A new fake has to be
// added to this list as well, or the game code won't reach it.
void RegisterHudFakes()
{
    srt::RegisterInternalCall("KavelEngine.Camera::get_orthographicSize", &HudGetSize);
    srt::RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", &HudWorldToScreen);
    srt::RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint", &HudScreenToWorld);
    srt::RegisterInternalCall("KavelEngine.Camera::INTERNAL_get_rect", &HudGetRect);
    srt::RegisterInternalCall("KavelEngine.Camera::INTERNAL_set_rect", &HudSetRect);
    srt::RegisterInternalCall("KavelEngine.Input::GetKeyInt", &HudKeyHeld);
    srt::RegisterInternalCall("KavelEngine.Input::GetKeyString", &HudNameHeld);
    srt::RegisterInternalCall("KavelEngine.Input::GetKeyDownString", &HudNameDown);
    srt::RegisterInternalCall("KavelEngine.Input::GetMouseButton", &HudButton);
    srt::RegisterInternalCall("KavelEngine.Input::GetMouseButtonDown", &HudButtonDown);
    srt::RegisterInternalCall("KavelEngine.Input::GetMouseButtonUp", &HudButtonUp);
    srt::RegisterInternalCall("KavelEngine.Input::INTERNAL_get_mousePosition", &HudMouse);
    srt::RegisterInternalCall("KavelEngine.Input::INTERNAL_get_mouseScrollDelta", &HudWheel);
    srt::RegisterInternalCall("KavelEngine.Input::set_simulateMouseWithTouches", &HudSimulateMouse);
    srt::RegisterInternalCall("KavelEngine.Input::get_touchCount", &HudTouchCount);
    srt::RegisterInternalCall("KavelEngine.Input::INTERNAL_CALL_GetTouch", &HudGetTouch);
    srt::RegisterInternalCall("KavelEngine.Screen::get_width", &HudWidth);
    srt::RegisterInternalCall("KavelEngine.Screen::get_height", &HudHeight);
    srt::RegisterInternalCall("KavelEngine.Screen::get_dpi", &HudDpi);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_localPosition", &HudGetLocalPosition);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_localRotation", &HudGetLocalRotation);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_localRotation", &HudSetLocalRotation);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_rotation", &HudSetRotation);
    srt::RegisterInternalCall("KavelEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad", &HudToEuler);
    srt::RegisterInternalCall("KavelEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", &HudFromEuler);
    srt::RegisterInternalCall("KavelEngine.Random::INTERNAL_get_insideUnitSphere", &HudSphere);
    srt::RegisterInternalCall("KavelEngine.Bounds::INTERNAL_CALL_Internal_Contains", &HudContains);
    srt::RegisterInternalCall("KavelEngine.Bounds::INTERNAL_CALL_Internal_GetClosestPoint", &HudClosest);
    srt::RegisterInternalCall("KavelEngine.GameObject::get_layer", &HudLayer);
    srt::RegisterInternalCall("KavelEngine.LayerMask::NameToLayer", &HudNameToLayer);
    srt::RegisterInternalCall("KavelEngine.Transform::get_root", &HudRoot);
    srt::RegisterInternalCall("KavelEngine.Application::Quit", &HudQuit);
    srt::RegisterInternalCall("KavelEngine.AudioSource::get_clip", &HudGetClip);
    srt::RegisterInternalCall("KavelEngine.AudioSource::set_clip", &HudSetClip);
    srt::RegisterInternalCall("KavelEngine.AudioSource::get_isPlaying", &HudIsPlaying);
    srt::RegisterInternalCall("KavelEngine.AudioSource::Play", &HudPlay);
    srt::RegisterInternalCall("KavelEngine.MonoBehaviour::StartCoroutine", &HudStartNamed);
    srt::RegisterInternalCall("KavelEngine.MonoBehaviour::StopCoroutine", &HudStopNamed);
    srt::RegisterInternalCall("KavelEngine.Texture2D::get_whiteTexture", &HudWhiteTexture);
    srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_sizeDelta", &HudGetSizeDelta);
    srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_set_sizeDelta", &HudSetSizeDelta);
    srt::RegisterInternalCall("KavelEngine.Sprite::INTERNAL_CALL_Create", &HudCreateSprite);
}

const srt::ImageRegistration kHudTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<HudRaycaster>("GameTest", "HudRaycaster"); },
};
// Declares the test image during static initialisation. The comma expression supplies the value
// true, so the call can serve as an initialiser, and StartHudTestEngine tests the flag.
const bool g_HudTestImage = (srt::DeclareImage("HudFakes.dll", kHudTestImage, 1), true);
} // namespace

// The methods in HudRaycaster are not C++ virtuals. Binding them here under the base's names is
// what lets calls made through BaseRaycaster arrive at them.
void HudRaycaster::RegisterClass(srt::ClassBuilder<HudRaycaster>& c)
{
    c.extends<KavelEngine::EventSystems::BaseRaycaster>();
    c.virtual_method<&HudRaycaster::Raycast_impl>("Raycast");
    c.virtual_method<&HudRaycaster::get_eventCamera_impl>("get_eventCamera");
}

bool StartHudTestEngine()
{
    // A function-local static is initialised on the first call only, so later tests reuse the
    // registered functions and just reset the data.
    static const bool registered = (RegisterHudFakes(), true);
    // Registration and the image come before the UI engine's start, and a failure there returns
    // before g_Hud or the event system is touched.
    if (!registered || !g_HudTestImage || !StartUiTestEngine())
        return false;
    // The reset must precede the texture, because assigning a fresh record sets whiteTexture back
    // to null.
    g_Hud = HudEngine{};
    g_Hud.whiteTexture = NewAlive<KavelEngine::Texture2D>();
    using namespace KavelEngine::EventSystems;
    auto* events = NewGameObject<EventSystem>();
    EventSystem::set_current(events);
    // The raycaster list is static and outlives a test. Without clearing it, raycasters from
    // earlier tests would answer too and each hit would be reported several times. The list may
    // not exist yet, hence the null check.
    if (RaycasterManager::s_Raycasters != nullptr)
        RaycasterManager::s_Raycasters->Clear();
    auto* raycaster = NewGameObject<HudRaycaster>();
    g_Engine.activeBehaviours.insert(kvapi::ToBinding(raycaster));
    RaycasterManager::AddRaycaster(raycaster);
    return true;
}

// Held keys, held buttons and the mouse position stay, so a key pressed in one frame still reads
// as held in the next. Call it between simulated frames, or one press counts again in each of
// them.
void ClearInputEdges()
{
    g_Hud.namesDown.clear();
    g_Hud.buttonsDown[0] = g_Hud.buttonsDown[1] = false;
    g_Hud.buttonsUp[0] = g_Hud.buttonsUp[1] = false;
    // These key downs live in the character fakes' record rather than g_Hud, so both records are
    // cleared together.
    g_Characters.keysDown.clear();
    g_Hud.wheel = KavelEngine::Vector2{0.0f, 0.0f};
}
} // namespace game_test

/*
 * Replaces engine calls with functions that read and write one shared record, g_Feedback, so that
 * game code can run without a real renderer, audio source or scene. A test starts the engine here,
 * fills the record with rects, draws or components, runs the game code, and then reads what was
 * logged. Sprite renderers and text assets work differently: their native pointer leads straight
 * to an object owned by the test. Starting the engine registers the fakes once and empties the
 * record on each successful start, so a test has to fill it afterwards.
 */
#include "Game/Tests/FeedbackFakes.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Platform/TextAsset.h"

// Named only to spell the signatures of the engine calls and left incomplete, as they are used
// through pointers. The fakes cast them to the KavelEngine types, which relies on both having the
// same layout.
struct ColorRGBA;
struct Rectf;
struct Vector3f;

namespace game_test
{
FeedbackEngine g_Feedback;

namespace
{
using kvapi::FromBinding;
using kvapi::ToBinding;

// Turns the binding pointer back into the wrapper and follows it to the test's part. It returns a
// reference, so the setters below change the part the test holds.
FakeSpritePart& FeedbackPart(ScriptingObject* renderer)
{
    return PartOf(FromBinding<KavelEngine::SpriteRenderer>(renderer));
}
void FeedbackGetColor(ScriptingObject* renderer, ColorRGBA* value)
{
    *reinterpret_cast<KavelEngine::Color*>(value) = FeedbackPart(renderer).color;
}
void FeedbackSetColor(ScriptingObject* renderer, const ColorRGBA* value)
{
    FeedbackPart(renderer).color = *reinterpret_cast<const KavelEngine::Color*>(value);
}
int32_t FeedbackGetOrder(ScriptingObject* renderer)
{
    return FeedbackPart(renderer).sortingOrder;
}
void FeedbackSetOrder(ScriptingObject* renderer, int32_t value)
{
    FeedbackPart(renderer).sortingOrder = value;
}
ScriptingObject* FeedbackGetMaterial(ScriptingObject* renderer)
{
    return ToBinding(FeedbackPart(renderer).sharedMaterial);
}
void FeedbackSetMaterial(ScriptingObject* renderer, ScriptingObject* value)
{
    FeedbackPart(renderer).sharedMaterial = FromBinding<srt::Object>(value);
}
int32_t FeedbackGetLayerID(ScriptingObject* renderer)
{
    return FeedbackPart(renderer).sortingLayerID;
}
void FeedbackSetLayerID(ScriptingObject* renderer, int32_t value)
{
    FeedbackPart(renderer).sortingLayerID = value;
}
ScriptingObject* FeedbackGetLayerName(ScriptingObject* renderer)
{
    return ToBinding(FeedbackPart(renderer).sortingLayerName);
}
void FeedbackSetLayerName(ScriptingObject* renderer, ScriptingObject* value)
{
    FeedbackPart(renderer).sortingLayerName = FromBinding<srt::String>(value);
}
ScriptingObject* FeedbackGetComponentByName(ScriptingObject* self, ScriptingObject* type)
{
    // The name is logged before the lookup, so requests that find nothing are recorded too. The
    // same converted string then serves as the second half of the key; the first half is the raw
    // component pointer.
    g_Feedback.componentsAsked.push_back(srt::StringToUTF8(FromBinding<srt::String>(type)));
    if (const auto found = g_Feedback.named.find({self, g_Feedback.componentsAsked.back()});
        found != g_Feedback.named.end())
        return ToBinding(found->second);
    return nullptr;
}
// The engine's component fallback, asked by class and not by name. A class other than AudioSource
// gets null.
srt::Object* FeedbackAudioSource(const srt::Class* klass)
{
    return klass == srt::ClassOf<KavelEngine::AudioSource>() ? g_Feedback.audioSource : nullptr;
}
float FeedbackGetVolume(ScriptingObject*)
{
    return g_Feedback.volume;
}
void FeedbackSetVolume(ScriptingObject*, float value)
{
    g_Feedback.volume = value;
}
void FeedbackSetPitch(ScriptingObject*, float value)
{
    g_Feedback.pitch = value;
}
void FeedbackPlayOneShot(ScriptingObject*, ScriptingObject* clip, float volumeScale)
{
    // Volume and pitch are copied into the shot, so a later change to the source does not alter
    // what was recorded.
    g_Feedback.shots.push_back({FromBinding<srt::Object>(clip), g_Feedback.volume, g_Feedback.pitch, volumeScale});
}
float FeedbackRandomRange(float min, float max)
{
    // The bounds are logged whether or not a draw is queued. With 0.5 queued, two calls for 0 to 1
    // answer 0.5 and then 0. A queued value is returned as it is, without a check against the
    // bounds.
    g_Feedback.floatRanges.emplace_back(min, max);
    if (g_Feedback.floatDraws.empty())
        return min;
    const float draw = g_Feedback.floatDraws.front();
    g_Feedback.floatDraws.pop_front();
    return draw;
}
ScriptingObject* FeedbackStartCoroutine(ScriptingObject*, ScriptingObject* routine)
{
    // The routine is only recorded, not run; a test that needs its steps has to advance it. Each
    // start adds one entry to both lists, so routines[i] belongs to handles[i].
    g_Feedback.routines.push_back(FromBinding<srt::Object>(routine));
    g_Feedback.handles.push_back(srt::ObjectNew(srt::ClassOf<KavelEngine::Coroutine>()));
    return ToBinding(g_Feedback.handles.back());
}
void FeedbackStopCoroutine(ScriptingObject*, ScriptingObject* routine)
{
    // Only notes the handle. The entries in routines and handles stay, so a stopped routine is
    // still listed as started.
    g_Feedback.stopped.push_back(FromBinding<srt::Object>(routine));
}
bool FeedbackActiveInHierarchy(ScriptingObject* gameObject)
{
    // The hidden list is checked first and wins over the object's own flag, as an inactive parent
    // hides an active child.
    for (const void* hidden : g_Feedback.underInactiveParent)
        if (hidden == gameObject)
            return false;
    const auto found = g_Engine.active.find(gameObject);
    // An object whose flag was never set counts as active.
    return found == g_Engine.active.end() || found->second;
}
void FeedbackGetRect(ScriptingObject* rectTransform, Rectf* value)
{
    *reinterpret_cast<KavelEngine::Rect*>(value) = g_Feedback.rects[rectTransform];
}
// Transforms are translations only.
void FeedbackTransformPoint(ScriptingObject* transform, const Vector3f* point, Vector3f* value)
{
    const auto& p = *reinterpret_cast<const KavelEngine::Vector3*>(point);
    // The fake keeps one position per transform and does not walk up to a parent. With the
    // transform at (2, 0, 0), the point (1, 1, 0) becomes (3, 1, 0).
    const KavelEngine::Vector3 at =
        reinterpret_cast<FakeTransform*>(FromBinding<KavelEngine::Object>(transform)->m_NativePtr.value)->position;
    *reinterpret_cast<KavelEngine::Vector3*>(value) = KavelEngine::Vector3{at.x + p.x, at.y + p.y, at.z + p.z};
}
// The inverse of the point fake above; vectors keep their length (no scale).
void FeedbackInverseTransformPoint(ScriptingObject* transform, const Vector3f* point, Vector3f* value)
{
    const auto& p = *reinterpret_cast<const KavelEngine::Vector3*>(point);
    // Subtracts the position, so (3, 1, 0) under a transform at (2, 0, 0) goes back to (1, 1, 0).
    const KavelEngine::Vector3 at =
        reinterpret_cast<FakeTransform*>(FromBinding<KavelEngine::Object>(transform)->m_NativePtr.value)->position;
    *reinterpret_cast<KavelEngine::Vector3*>(value) = KavelEngine::Vector3{p.x - at.x, p.y - at.y, p.z - at.z};
}
void FeedbackInverseTransformVector(ScriptingObject*, const Vector3f* vector, Vector3f* value)
{
    *reinterpret_cast<KavelEngine::Vector3*>(value) = *reinterpret_cast<const KavelEngine::Vector3*>(vector);
}
void FeedbackViewportToWorld(ScriptingObject* camera, const Vector3f* point, Vector3f* value)
{
    // Each axis is interpolated between the two corners and is not clamped, so points outside the
    // viewport work too. With corners (-4, -3) and (4, 3), the viewport point (0.5, 0.5) gives (0,
    // 0) and (1, 0) gives (4, -3). Depth is ignored and z comes out as 0.
    const auto& v = *reinterpret_cast<const KavelEngine::Vector3*>(point);
    // Indexing the map adds a default entry for a camera the test did not describe.
    const auto& [min, max] = g_Feedback.screens[camera];
    *reinterpret_cast<KavelEngine::Vector3*>(value) =
        KavelEngine::Vector3{min.x + (max.x - min.x) * v.x, min.y + (max.y - min.y) * v.y, 0.0f};
}
ScriptingObject* FeedbackAssetText(ScriptingObject* asset)
{
    // The native pointer is the address of the test's std::string, read again on each call. The
    // text is passed on as a C string, so it ends at the first null character.
    const auto* text = reinterpret_cast<const std::string*>(FromBinding<KavelEngine::Object>(asset)->m_NativePtr.value);
    return ToBinding(srt::StringNew(text->c_str()));
}

// Binds each fake to the full name of an engine call. The names are plain strings, so a misspelt
// one still compiles. In the INTERNAL_ entries, structs travel through pointers, which is why
// those fakes write to a value parameter instead of returning a result.
void RegisterFeedbackFakes()
{
    srt::RegisterInternalCall("KavelEngine.MonoBehaviour::StartCoroutine_Auto", &FeedbackStartCoroutine);
    srt::RegisterInternalCall("KavelEngine.TextAsset::get_text", &FeedbackAssetText);
    srt::RegisterInternalCall("KavelEngine.MonoBehaviour::StopCoroutine_Auto", &FeedbackStopCoroutine);
    srt::RegisterInternalCall("KavelEngine.GameObject::get_activeInHierarchy", &FeedbackActiveInHierarchy);
    srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_rect", &FeedbackGetRect);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_CALL_TransformPoint", &FeedbackTransformPoint);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_CALL_InverseTransformPoint",
                              &FeedbackInverseTransformPoint);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_CALL_InverseTransformVector",
                              &FeedbackInverseTransformVector);
    srt::RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint", &FeedbackViewportToWorld);
    srt::RegisterInternalCall("KavelEngine.SpriteRenderer::INTERNAL_get_color", &FeedbackGetColor);
    srt::RegisterInternalCall("KavelEngine.SpriteRenderer::INTERNAL_set_color", &FeedbackSetColor);
    srt::RegisterInternalCall("KavelEngine.Renderer::get_sortingOrder", &FeedbackGetOrder);
    srt::RegisterInternalCall("KavelEngine.Renderer::set_sortingOrder", &FeedbackSetOrder);
    srt::RegisterInternalCall("KavelEngine.Renderer::get_sharedMaterial", &FeedbackGetMaterial);
    srt::RegisterInternalCall("KavelEngine.Renderer::set_sharedMaterial", &FeedbackSetMaterial);
    srt::RegisterInternalCall("KavelEngine.Renderer::get_sortingLayerID", &FeedbackGetLayerID);
    srt::RegisterInternalCall("KavelEngine.Renderer::set_sortingLayerID", &FeedbackSetLayerID);
    srt::RegisterInternalCall("KavelEngine.Renderer::get_sortingLayerName", &FeedbackGetLayerName);
    srt::RegisterInternalCall("KavelEngine.Renderer::set_sortingLayerName", &FeedbackSetLayerName);
    srt::RegisterInternalCall("KavelEngine.Component::GetComponent", &FeedbackGetComponentByName);
    srt::RegisterInternalCall("KavelEngine.AudioSource::get_volume", &FeedbackGetVolume);
    srt::RegisterInternalCall("KavelEngine.AudioSource::set_volume", &FeedbackSetVolume);
    srt::RegisterInternalCall("KavelEngine.AudioSource::set_pitch", &FeedbackSetPitch);
    srt::RegisterInternalCall("KavelEngine.AudioSource::PlayOneShot", &FeedbackPlayOneShot);
    srt::RegisterInternalCall("KavelEngine.Random::Range", &FeedbackRandomRange);
}
} // namespace

bool StartFeedbackTestEngine()
{
    // A function-local static, so the registration runs on the first call only, however many tests
    // start the engine.
    static const bool registered = (RegisterFeedbackFakes(), true);
    if (!registered || !StartGameTestEngine())
        return false;
    // Reset only after the base engine has started; on failure the old record stays as it was.
    // Whatever a test put in earlier is gone after this line, the audio source included.
    g_Feedback = FeedbackEngine{};
    g_Engine.componentFallback = &FeedbackAudioSource;
    return true;
}

// The wrapper keeps the part's address and not a copy, so the part must outlive the renderer.
KavelEngine::SpriteRenderer* NewSpriteRenderer(FakeSpritePart& part)
{
    return scriptapi_test::NewWrapper<KavelEngine::SpriteRenderer>(&part);
}
// Keeps the address of the string. A temporary would also bind to this reference but dies at the
// end of the statement, so pass a named string.
KavelEngine::Object* NewTextAsset(const std::string& text)
{
    return scriptapi_test::NewWrapper<KavelEngine::TextAsset>(&text);
}
// The cast is unchecked: it holds only for a renderer whose native pointer is a FakeSpritePart, as
// NewSpriteRenderer makes them.
FakeSpritePart& PartOf(KavelEngine::SpriteRenderer* renderer)
{
    return *reinterpret_cast<FakeSpritePart*>(renderer->m_NativePtr.value);
}
} // namespace game_test

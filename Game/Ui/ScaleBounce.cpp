/*
 * Animates an object's local scale with coroutines that multiply baseScale, the scale read in
 * Awake, by a changing factor. Play runs one BounceRoutine; PlayLoop runs LoopRoutine, which
 * starts a BounceRoutine each round and waits for it to end. The two handles say what can be
 * stopped or handed back, while looping is the loop's run flag: it blocks Play, is cleared by
 * StopLoop and outlives a disable, so that OnEnable can take the loop up again.
 */
#include "Game/Ui/ScaleBounce.h"

#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Platform/Time.h"

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::Mathf;
using KavelEngine::Vector3;

void ScaleBounce::ctor()
{
    peakScale = 1.2f;
    duration = 1.0f;
}

void ScaleBounce::Awake()
{
    // Read once, before OnEnable overwrites the scale. A scale set by other code later is not
    // picked up: the next bounce still works from this one.
    baseScale = get_transform()->get_localScale();
}

// (1, 1, 1), not the base scale: an interrupted bounce is not finished.
void ScaleBounce::OnEnable()
{
    get_transform()->set_localScale(Vector3::get_one());
    if (looping)
        (void)PlayLoop();
}

void ScaleBounce::Start()
{
    if (loopOnStart)
        (void)PlayLoop();
}

// The engine stops a behaviour's routines when its object goes inactive.
void ScaleBounce::OnDisable()
{
    // Without this PlayLoop, called from OnEnable with looping still set, would hand back the
    // handle of a stopped routine instead of starting a new one.
    bounceRoutine = nullptr;
    loopRoutine = nullptr;
}

void ScaleBounce::PlayOn(KavelEngine::Behaviour* behaviour)
{
    if (kvapi::Ref<KavelEngine::Behaviour> played = behaviour;
        played != nullptr && srt::ClassIsSubclassOf(played.object()->klass, srt::ClassOf<ScaleBounce>()))
        (void)static_cast<ScaleBounce*>(played.object())->Play();
}

// While the loop runs nothing starts and the last single handle is returned.
KavelEngine::Coroutine* ScaleBounce::Play()
{
    if (!looping)
    {
        // A repeated call starts the pop over; the old routine is stopped first so that the two
        // don't both write the scale.
        if (bounceRoutine != nullptr)
        {
            StopCoroutine(bounceRoutine);
            bounceRoutine = nullptr;
        }
        if (get_gameObject()->get_activeInHierarchy())
            bounceRoutine = StartCoroutine(BounceRoutine());
    }
    return bounceRoutine;
}

KavelEngine::Coroutine* ScaleBounce::PlayLoop()
{
    if (looping && loopRoutine != nullptr)
        return loopRoutine;
    // After StopLoop the handle is still held while looping is false. That old loop is stopped
    // here, or it would see looping set again and run on beside the new one.
    if (!looping && loopRoutine != nullptr)
    {
        StopCoroutine(loopRoutine);
        loopRoutine = nullptr;
    }
    if (get_gameObject()->get_activeInHierarchy())
        loopRoutine = StartCoroutine(LoopRoutine());
    return loopRoutine;
}

// Each half ends in the frame its t reaches 1, where the smooth step gives
// its end value exactly.
srt::Enumerator ScaleBounce::BounceRoutine()
{
    float start = KavelEngine::Time::get_time();
    float factor = 1.0f;
    // With the constructor's values a half lasts 0.5 s: 0.25 s in, t is 0.5 and the factor 1.1.
    const float half = duration * 0.5f;
    while (factor != peakScale)
    {
        co_yield nullptr;
        const float t = (KavelEngine::Time::get_time() - start) / half;
        factor = Mathf::SmoothStep(1.0f, peakScale, t);
        get_transform()->set_localScale(Vector3::op_Multiply(baseScale, factor));
    }
    // The way down is timed from the frame that reached the peak, so a late frame lengthens the
    // bounce instead of cutting its second half.
    start = KavelEngine::Time::get_time();
    while (factor != 1.0f)
    {
        co_yield nullptr;
        const float t = (KavelEngine::Time::get_time() - start) / half;
        factor = Mathf::SmoothStep(peakScale, 1.0f, t);
        get_transform()->set_localScale(Vector3::op_Multiply(baseScale, factor));
    }
}

srt::Enumerator ScaleBounce::LoopRoutine()
{
    looping = true;
    // The flag is read between rounds, so StopLoop lets the current bounce and the wait after it
    // run out. A round takes duration plus loopInterval: 1 s and 0.5 s give a pop about every 1.5
    // s.
    while (looping)
    {
        co_yield static_cast<srt::Object*>(StartCoroutine(BounceRoutine()));
        auto* wait = kvapi::NewObject<KavelEngine::WaitForSeconds>();
        wait->ctor(loopInterval);
        co_yield static_cast<srt::Object*>(wait);
    }
}

void ScaleBounce::RegisterClass(srt::ClassBuilder<ScaleBounce>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&ScaleBounce::peakScale>("peakScale");
    c.field<&ScaleBounce::duration>("duration");
    c.field<&ScaleBounce::loopInterval>("loopInterval");
    c.field<&ScaleBounce::loopOnStart>("loopOnStart");
    c.field<&ScaleBounce::bounceRoutine>("bounceRoutine", srt::Private);
    c.field<&ScaleBounce::loopRoutine>("loopRoutine", srt::Private);
    c.field<&ScaleBounce::baseScale>("baseScale", srt::Private);
    c.field<&ScaleBounce::looping>("looping", srt::Private);
    c.constructor<&ScaleBounce::ctor>();
    c.method<&ScaleBounce::Awake>("Awake", srt::Private);
    c.method<&ScaleBounce::OnEnable>("OnEnable", srt::Private);
    c.method<&ScaleBounce::Start>("Start", srt::Private);
    c.method<&ScaleBounce::OnDisable>("OnDisable", srt::Private);
    c.method<&ScaleBounce::Play>("Play");
    c.method<&ScaleBounce::PlayLoop>("PlayLoop");
    c.method<&ScaleBounce::StopLoop>("StopLoop");
    c.method<&ScaleBounce::IsLooping>("IsLooping");
    c.method<&ScaleBounce::BounceRoutine>("BounceRoutine");
    c.method<&ScaleBounce::LoopRoutine>("LoopRoutine");
}
} // namespace kvgame

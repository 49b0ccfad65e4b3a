#pragma once

// A short pop of an object's local scale: up to `peakScale` and back over
// `duration`, once on request or over and over while a loop runs.
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Math/Vector3.h"

namespace KavelEngine
{
struct Coroutine;
}

namespace kvgame
{
struct ScaleBounce : KavelEngine::MonoBehaviour
{
    KV_CLASS(ScaleBounce);
    float peakScale;
    float duration;
    float loopInterval;
    bool loopOnStart;
    KavelEngine::Coroutine* bounceRoutine;
    KavelEngine::Coroutine* loopRoutine;
    KavelEngine::Vector3 baseScale;
    bool looping;

    void ctor();
    void Awake();
    void OnEnable();
    void Start();
    void OnDisable();
    KavelEngine::Coroutine* Play();
    KavelEngine::Coroutine* PlayLoop();
    void StopLoop() { looping = false; }
    bool IsLooping() { return looping; }
    // Plays `behaviour` when it is a living scale bounce; nothing otherwise.
    static void PlayOn(KavelEngine::Behaviour* behaviour);
    srt::Enumerator BounceRoutine();
    srt::Enumerator LoopRoutine();
};
} // namespace kvgame

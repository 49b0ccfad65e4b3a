// Non-blocking loads on the "AudioKitLoader" thread.

#include "Platform/AudioKit/KitInternal.h"

#include <algorithm>
#include <pthread.h>

namespace audiokit
{
// Turns a non-blocking load into a job that StartLoad queues and one loader thread per system
// works off in order, publishing the outcome through the sound's openState. The loader's mutex
// guards the queue, the flags and the sound being loaded, and one condition variable wakes both
// the thread and those waiting for it.
struct LoadJob : KitObject
{
    SoundImpl* sound = nullptr;
    LoadRequest request;
};

namespace
{
void RunLoader(SystemImpl* sys)
{
    pthread_setname_np(pthread_self(), "AudioKitLoader");
    Loader& l = sys->loader;
    std::unique_lock<std::mutex> lock(l.mutex);
    for (;;)
    {
        // A hold keeps jobs queued, but stop ends the thread even while held.
        l.changed.wait(lock, [&] { return l.stop || (!l.held && !l.queue.empty()); });
        if (l.stop)
            return;
        LoadJob* job = l.queue.front();
        l.queue.erase(l.queue.begin());
        // Set under the same lock as the removal from the queue, so Forget finds the sound in one
        // place or the other.
        l.loading = job->sound;
        lock.unlock();
        const FMOD_RESULT r = LoadSound(sys, job->request, job->sound);
        // Written before the release store, so a reader that sees the ERROR state through Usable
        // also sees this result.
        job->sound->loadResult = r;
        job->sound->openState.store(r == FMOD_OK ? FMOD_OPENSTATE_READY : FMOD_OPENSTATE_ERROR,
                                    std::memory_order_release);
        delete job;
        lock.lock();
        // Cleared only after the last use of the sound, as Forget returns once this changes.
        l.loading = nullptr;
        l.changed.notify_all();
    }
}
} // namespace

void Loader::Queue(SystemImpl* sys, LoadJob* job)
{
    std::lock_guard<std::mutex> lock(mutex);
    // True for the first load and again after Stop has joined the thread.
    if (!thread.joinable())
    {
        stop = false;
        thread = std::thread(RunLoader, sys);
    }
    queue.push_back(job);
    changed.notify_all();
}

bool Loader::Forget(SoundImpl* sound)
{
    std::unique_lock<std::mutex> lock(mutex);
    auto it = std::find_if(queue.begin(), queue.end(), [&](LoadJob* j) { return j->sound == sound; });
    if (it != queue.end())
    {
        delete *it;
        queue.erase(it);
        return true;
    }
    const bool wasLoading = loading == sound;
    changed.wait(lock, [&] { return loading != sound; });
    return wasLoading;
}

void Loader::Wait()
{
    std::unique_lock<std::mutex> lock(mutex);
    // A held loader would not empty its queue, so a hold ends the wait as well.
    changed.wait(lock, [&] { return held || (queue.empty() && loading == nullptr); });
}

void Loader::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        changed.notify_all();
    }
    // Joined without the mutex, which the thread needs to wake and see stop. Jobs left in the
    // queue are dropped unloaded.
    if (thread.joinable())
        thread.join();
    for (LoadJob* job : queue)
        delete job;
    queue.clear();
    held = false;
}

FMOD_RESULT StartLoad(SystemImpl* sys, const char* name_or_data, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo,
                      SoundImpl* sound)
{
    if ((mode & FMOD_NONBLOCKING) == 0)
        return LoadSound(sys, MakeRequest(sys, name_or_data, mode, exinfo, false), sound);
    if ((mode & FMOD_OPENMEMORY) != 0 && (exinfo == nullptr || exinfo->length == 0))
        return FMOD_ERR_INVALID_PARAM;
    LoadJob* job = new LoadJob;
    job->sound = sound;
    job->request = MakeRequest(sys, name_or_data, mode, exinfo, true);
    // Must come before Queue, or a quick load could publish its result and then be overwritten
    // with LOADING.
    sound->openState.store(FMOD_OPENSTATE_LOADING, std::memory_order_relaxed);
    sys->loader.Queue(sys, job);
    return FMOD_OK;
}
} // namespace audiokit

using namespace audiokit;

void AudioKitTest::HoldLoader(FMOD::System* system, bool hold)
{
    Loader& l = static_cast<SystemImpl*>(system)->loader;
    std::lock_guard<std::mutex> lock(l.mutex);
    l.held = hold;
    // Wakes the thread when a hold ends, and Wait when one begins.
    l.changed.notify_all();
}

void AudioKitTest::WaitForLoads(FMOD::System* system)
{
    static_cast<SystemImpl*>(system)->loader.Wait();
}

// The "AudioKitStream" thread that keeps stream buffers full.

#include "Platform/AudioKit/KitInternal.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>

namespace audiokit
{
namespace
{
// Often enough for the smallest buffer the mixer drains in a few blocks.
const auto kFillPeriod = std::chrono::milliseconds(2);

void RunStreamer(Streamer* s)
{
    pthread_setname_np(pthread_self(), "AudioKitStream");
    std::unique_lock<std::mutex> lock(s->mutex);
    while (!s->stop)
    {
        if (s->held)
        {
            // Held: no polling, so a test that fills by hand has the mutex to itself.
            s->changed.wait(lock, [&] { return s->stop || !s->held; });
            continue;
        }
        for (VorbisStream* st : s->streams)
            st->Fill();
        s->changed.wait_for(lock, kFillPeriod);
    }
}
} // namespace

void Streamer::Add(VorbisStream* stream)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!thread.joinable())
    {
        stop = false;
        thread = std::thread(RunStreamer, this);
    }
    streams.push_back(stream);
    changed.notify_all();
}

void Streamer::Remove(VorbisStream* stream)
{
    std::lock_guard<std::mutex> lock(mutex);
    streams.erase(std::remove(streams.begin(), streams.end(), stream), streams.end());
}

void Streamer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        changed.notify_all();
    }
    if (thread.joinable())
        thread.join();
    held = false;
}
} // namespace audiokit

using namespace audiokit;

void AudioKitTest::HoldStreams(FMOD::System* system, bool hold)
{
    Streamer& s = static_cast<SystemImpl*>(system)->streamer;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.held = hold;
    s.changed.notify_all();
}

unsigned int AudioKitTest::FillStream(FMOD::Sound* sound, bool discard)
{
    VorbisStream* st = static_cast<SoundImpl*>(sound)->stream;
    if (st == nullptr || st->onMixer)
        return 0;
    std::lock_guard<std::mutex> lock(st->sys->streamer.mutex);
    const uint64_t made = st->Fill();
    if (discard)
        st->consumed.store(st->decoded.load());
    return static_cast<unsigned int>(made);
}

bool AudioKitTest::GetStreamState(FMOD::Sound* sound, StreamState* state)
{
    KitGuard guard; // a compressed sample's mixer fills it under the kit lock
    VorbisStream* st = static_cast<SoundImpl*>(sound)->stream;
    if (st == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(st->sys->streamer.mutex);
    if (state)
        *state = {static_cast<unsigned int>(st->ring.size() * sizeof(float)), st->decoded.load(), st->fills};
    return true;
}

// SDL2's audio device as the kit's output, in builds with the SDL2 window
// driver.

#include "Platform/AudioKit/KitInternal.h"

#if KAVEL_AUDIOKIT_SDL2
#include <SDL.h>

#include <algorithm>
#include <pthread.h>

namespace audiokit
{
namespace
{
void FeedDevice(void* user, Uint8* stream, int len)
{
    SystemImpl* s = static_cast<SystemImpl*>(user);
    thread_local bool named = false;
    if (!named)
    {
        pthread_setname_np(pthread_self(), "AudioKitMixer");
        named = true;
    }
    float* out = reinterpret_cast<float*>(stream);
    size_t wanted = size_t(len) / sizeof(float);
    const size_t block = size_t(s->bufferLength) * size_t(s->OutputChannels());
    KitGuard guard;
    while (wanted > 0)
    {
        if (s->sdlBlock == nullptr || s->sdlUsed == block)
        {
            s->sdlBlock = s->MixIntoRing();
            s->sdlUsed = 0;
        }
        const size_t n = std::min(wanted, block - s->sdlUsed);
        std::copy_n(s->sdlBlock + s->sdlUsed, n, out);
        s->sdlUsed += n;
        out += n;
        wanted -= n;
    }
}
} // namespace

FMOD_RESULT SystemImpl::StartSdlOutput()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return FMOD_ERR_OUTPUT_INIT;
    StartRing();
    sdlBlock = nullptr;
    sdlUsed = 0;
    SDL_AudioSpec want = {};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(OutputChannels());
    want.samples = static_cast<Uint16>(std::min(bufferLength, 8192u));
    want.callback = FeedDevice;
    want.userdata = this;
    SDL_AudioSpec have = {};
    // The device takes the kit's format as it is; SDL converts if it must.
    sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (sdlDevice == 0)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return FMOD_ERR_OUTPUT_INIT;
    }
    SDL_PauseAudioDevice(sdlDevice, 0);
    return FMOD_OK;
}

void SystemImpl::StopSdlOutput()
{
    if (sdlDevice == 0)
        return;
    // Closing waits for a running callback, which needs the kit lock.
    const int depth = TheLock().Suspend();
    SDL_CloseAudioDevice(sdlDevice);
    TheLock().Resume(depth);
    sdlDevice = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    KitVector<float>().swap(ring);
}
} // namespace audiokit
#else
namespace audiokit
{
FMOD_RESULT SystemImpl::StartSdlOutput()
{
    return FMOD_ERR_OUTPUT_INIT; // built without SDL2
}

void SystemImpl::StopSdlOutput() {}
} // namespace audiokit
#endif

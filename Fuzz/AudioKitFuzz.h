#pragma once

// The audio kit's fuzz targets: the input is the one file of a memory file
// system behind the kit's file callbacks; the sound it makes (and each
// sub-sound) is played for two blocks through the manual output.

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitTest.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace audiokitfuzz
{
struct MemoryFile
{
    const uint8_t* data;
    size_t size;
    size_t pos;
};

inline MemoryFile g_file;

inline FMOD_RESULT Open(const char*, int, unsigned int* filesize, void** handle, void**)
{
    g_file.pos = 0;
    *filesize = static_cast<unsigned int>(g_file.size);
    *handle = &g_file;
    return FMOD_OK;
}

inline FMOD_RESULT Close(void*, void*)
{
    return FMOD_OK;
}

inline FMOD_RESULT Read(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    MemoryFile* f = static_cast<MemoryFile*>(handle);
    const size_t n = std::min<size_t>(size, f->size - f->pos);
    if (n != 0)
        std::memcpy(buffer, f->data + f->pos, n);
    f->pos += n;
    *read = static_cast<unsigned int>(n);
    return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

inline FMOD_RESULT Seek(void* handle, unsigned int pos, void*)
{
    MemoryFile* f = static_cast<MemoryFile*>(handle);
    if (pos > f->size)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    f->pos = pos;
    return FMOD_OK;
}

inline void Play(FMOD::System* system, FMOD::Sound* sound)
{
    FMOD::Channel* channel = nullptr;
    if (system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel) != FMOD_OK)
        return;
    channel->setFrequency(96000.0f); // steps over frames, so a loop wraps inside a block
    AudioKitTest::Mix(system, 2);
    channel->stop();
}

// Makes a sound of the suggested type from the input and plays what it got.
inline void Run(const uint8_t* data, size_t size, FMOD_SOUND_TYPE suggested)
{
    g_file = {data, size, 0};
    FMOD::System* system = nullptr;
    if (FMOD::System_Create(&system) != FMOD_OK)
        return;
    system->setOutput(FMOD_OUTPUTTYPE_MANUAL);
    system->setDSPBufferSize(256, 2);
    system->setFileSystem(Open, Close, Read, Seek, nullptr, nullptr, -1);
    if (system->init(4, FMOD_INIT_NORMAL, nullptr) == FMOD_OK)
    {
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof info;
        info.suggestedsoundtype = suggested;
        // Vorbis also as a compressed sample, whose decoder runs as it mixes.
        const bool vorbis = suggested == FMOD_SOUND_TYPE_OGGVORBIS;
        for (FMOD_MODE extra : {FMOD_DEFAULT, vorbis ? FMOD_CREATECOMPRESSEDSAMPLE : FMOD_DEFAULT})
        {
            FMOD::Sound* sound = nullptr;
            if (system->createSound("fuzz", FMOD_LOOP_NORMAL | extra, &info, &sound) == FMOD_OK)
            {
                int count = 0;
                sound->getNumSubSounds(&count);
                if (count == 0)
                    Play(system, sound);
                for (int i = 0; i < count; ++i)
                {
                    FMOD::Sound* sub = nullptr;
                    if (sound->getSubSound(i, &sub) == FMOD_OK)
                        Play(system, sub);
                }
                sound->release();
            }
            if (!vorbis)
                break;
        }
    }
    system->release();
}
} // namespace audiokitfuzz

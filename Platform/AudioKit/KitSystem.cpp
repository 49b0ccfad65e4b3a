// The system and sound calls.

#include "Platform/AudioKit/KitInternal.h"
#include "Platform/AudioKit/SoundWriters.h"

#include <algorithm>
#include <cstring>

namespace audiokit
{
void ForgetSystem(SystemImpl* s);
void FreeGroup(GroupImpl* g);

namespace
{
// Both Impl overloads are plain static casts, with no check that the pointer really came from the
// kit. They work because the public FMOD types are bases of the kit's own classes.
SystemImpl* Impl(FMOD::System* s)
{
    return static_cast<SystemImpl*>(s);
}
SoundImpl* Impl(FMOD::Sound* s)
{
    return static_cast<SoundImpl*>(s);
}

// Makes a group together with its unit and appends it to sys->groups, the list from which TearDown
// deletes groups. init calls it for the master group and createChannelGroup for the others. The
// new group is not yet wired to anything: the caller must Connect it and, for a child group, set
// the parent link and the children entry.
GroupImpl* NewGroup(SystemImpl* sys, const char* name)
{
    GroupImpl* g = new GroupImpl;
    g->sys = sys;
    // A null name becomes an empty one, and a long name is cut one byte short of the array.
    std::strncpy(g->name, name ? name : "", sizeof g->name - 1);
    g->unit = NewUnit(sys, UnitKind::Group, g->name);
    g->unit->group = g;
    // The head starts out as the group's own unit. Callers attach the group upwards through head
    // and attach inputs below it through unit, so the two roles must stay separate even while they
    // are the same unit.
    g->head = g->unit;
    sys->groups.push_back(g);
    return g;
}

// Closes the stream while the sound object still exists, then deletes the sub-sounds, which the
// parent owns, and the sound last. It also cleans up a sound whose load failed. It touches neither
// channels nor sys->sounds, so the caller must first end the channels that still point at the
// sound.
void FreeSound(SoundImpl* s)
{
    CloseStream(s);
    for (SoundImpl* sub : s->subSounds)
        delete sub;
    delete s;
}

// Stops every channel playing the sound or one of its sub-sounds.
void StopChannelsOf(SystemImpl* sys, SoundImpl* s)
{
    for (size_t i = 0; i < sys->channels.size(); ++i)
    {
        ChannelState& c = sys->channels[i];
        // The parent test catches channels that play a sub-sound, since those hold the sub-sound's
        // pointer and not the one passed in. Freeing the parent deletes the sub-sounds too, so
        // these channels must end as well.
        if (c.inUse && c.sound != nullptr && (c.sound == s || c.sound->parent == s))
            sys->EndChannel(static_cast<int>(i));
    }
}

// Finds the channel slot to play on.
FMOD_RESULT TakeSlot(SystemImpl* sys, FMOD_CHANNELINDEX channelid, int* slot)
{
    // The lowest idle slot wins: with 0 and 1 in use, slot 2 is returned. When every slot is busy
    // the call fails, and no playing channel is cut off to make room.
    if (channelid == FMOD_CHANNEL_FREE)
    {
        for (size_t i = 0; i < sys->channels.size(); ++i)
            if (!sys->channels[i].inUse)
            {
                *slot = static_cast<int>(i);
                return FMOD_OK;
            }
        return FMOD_ERR_CHANNEL_ALLOC;
    }
    if (channelid < 0 || channelid >= static_cast<int>(sys->channels.size()))
        return FMOD_ERR_INVALID_PARAM;
    // Asking for a slot by number takes it over. Whatever plays there is ended first, so its END
    // callback runs before the new play begins.
    if (sys->channels[static_cast<size_t>(channelid)].inUse)
        sys->EndChannel(channelid);
    *slot = channelid;
    return FMOD_OK;
}

// Prepares an idle slot for a new play and wires it under the master group. The slot must come
// from TakeSlot, which leaves it ended. The sound or source, the frequency and the loop mode are
// still at their defaults afterwards, and playSound or playDSP fills them in.
void StartChannel(SystemImpl* sys, int slot, bool paused)
{
    ChannelState& c = sys->channels[static_cast<size_t>(slot)];
    // The generation and the unit are read before the reset below, which wipes the whole slot. The
    // generation has to carry on from play to play, and losing the unit pointer would leave the
    // old unit unused and create another one on each play.
    const uint32_t generation = c.generation;
    DspImpl* unit = c.unit;
    c = ChannelState();
    c.generation = generation;
    // A slot gets its unit on its first play and keeps it from then on. EndChannel only
    // disconnects the unit, so later plays find it here and reuse it.
    c.unit = unit != nullptr ? unit : NewUnit(sys, UnitKind::Channel, "Channel");
    c.unit->channelSlot = slot;
    c.inUse = true;
    c.paused = paused;
    c.group = sys->master;
    Connect(sys->master->unit, c.unit);
}

// Takes the system back to its state before init, keeping settings such as the sample rate and
// buffer size so that init can run again. The order matters: the mixer, output, loader and
// streamer stop first, because they may use the objects freed below. Channels end next, while
// their sounds still exist for the END callbacks, and the units go last.
void TearDown(SystemImpl* s)
{
    s->StopMixer();
    s->StopSdlOutput();
    s->loader.Stop();
    s->streamer.Stop();
    for (size_t i = 0; i < s->channels.size(); ++i)
        if (s->channels[i].inUse)
            s->EndChannel(static_cast<int>(i));
    while (!s->sounds.empty())
    {
        FreeSound(s->sounds.back());
        s->sounds.pop_back();
    }
    // Release callbacks run in a pass of their own, before any group or unit is deleted, so a
    // callback never runs when part of the unit list has already been freed.
    for (DspImpl* d : s->units)
        if (d->kind == UnitKind::Description && d->desc.release)
            d->desc.release(&d->state);
    while (!s->groups.empty())
    {
        GroupImpl* g = s->groups.back();
        s->groups.pop_back();
        delete g;
    }
    for (DspImpl* d : s->units)
        delete d;
    s->units.clear();
    // Swapping with an empty vector gives back the memory as well, whereas clear would keep the
    // capacity.
    KitVector<ChannelState>().swap(s->channels);
    s->master = nullptr;
    s->soundcard = nullptr;
    s->reverb = nullptr;
    s->initialized = false;
}
} // namespace

// Ends the play on a slot: tells the callback, unhooks the unit and clears the slot for reuse. An
// idle slot, or one already being ended, is left alone, so callers may call it without harm on a
// slot that has just finished.
void SystemImpl::EndChannel(int slot)
{
    ChannelState& c = channels[static_cast<size_t>(slot)];
    if (!c.inUse || c.stopping)
        return;
    // Set before the callback, so that a nested EndChannel on the same slot returns at once.
    // Without it, a callback that stops its own channel would be called again without end.
    c.stopping = true;
    // The callback runs while the sound is still attached and the generation unchanged, so the
    // handle it receives is the one that belongs to this play.
    if (c.callback)
        c.callback(reinterpret_cast<FMOD_CHANNEL*>(Handle(slot)), FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
    // The slot is looked up afresh because the callback has run the caller's code in between.
    ChannelState& after = channels[static_cast<size_t>(slot)];
    DisconnectAll(after.unit, true, true);
    after.inUse = false;
    after.stopping = false;
    after.ended = false;
    after.sound = nullptr;
    after.source = nullptr;
    after.callback = nullptr;
    after.userdata = nullptr;
    // StartChannel carries this number over, so a new play on the slot never has the same
    // generation as the play before it.
    ++after.generation;
}
} // namespace audiokit

using namespace audiokit;

// ---------------------------------------------------------------- System

FMOD_RESULT FMOD::System::setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose,
                                        FMOD_FILE_READCALLBACK userread, FMOD_FILE_SEEKCALLBACK userseek,
                                        FMOD_FILE_ASYNCREADCALLBACK userasyncread,
                                        FMOD_FILE_ASYNCCANCELCALLBACK userasynccancel, int blockalign)
{
    KitGuard guard;
    // The pattern used throughout: Call gets the method's name and arguments, and any result other
    // than FMOD_OK, which is zero, is returned before the method changes anything.
    if (FMOD_RESULT r = Call("System::setFileSystem", useropen, userclose, userread, userseek, userasyncread,
                             userasynccancel, blockalign))
        return r;
    SystemImpl* s = Impl(this);
    s->fileOpen = useropen;
    s->fileClose = userclose;
    s->fileRead = userread;
    s->fileSeek = userseek;
    s->blockAlign = blockalign;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getVersion(unsigned int* version)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::getVersion", version))
        return r;
    return StoreOut(version, FMOD::kVersion);
}

FMOD_RESULT FMOD::System::getNumDrivers(int* numdrivers)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::getNumDrivers", numdrivers))
        return r;
    return StoreOut(numdrivers, static_cast<int>(Impl(this)->drivers.size()));
}

FMOD_RESULT FMOD::System::getDriver(int* driver)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::getDriver", driver))
        return r;
    return StoreOut(driver, Impl(this)->driver);
}

FMOD_RESULT FMOD::System::setDriver(int driver)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::setDriver", driver))
        return r;
    SystemImpl* s = Impl(this);
    // Index 0 is accepted even when the driver list is empty, thanks to the max with 1. With no
    // drivers 0 passes and 1 is refused; with three drivers 0 to 2 pass.
    if (driver < 0 || driver >= std::max(1, static_cast<int>(s->drivers.size())))
        return FMOD_ERR_INVALID_PARAM;
    s->driver = driver;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getDriverInfo(int id, char* name, int namelen, FMOD_GUID* guid)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::getDriverInfo", id, name, namelen, guid))
        return r;
    SystemImpl* s = Impl(this);
    // The length matters only when a name buffer is given. It must then be at least 1, as the end
    // byte is always written; a caller that wants just the GUID can pass null and 0.
    if (id < 0 || id >= static_cast<int>(s->drivers.size()) || (name != nullptr && namelen < 1))
        return FMOD_ERR_INVALID_PARAM;
    const AudioKitTest::Driver& d = s->drivers[static_cast<size_t>(id)];
    if (name)
    {
        // Cuts the name to fit and leaves room for the end byte. A 10-character name with namelen
        // 8 copies 7 characters and puts the zero at name[7].
        const size_t n = std::min(d.name.size(), static_cast<size_t>(namelen - 1));
        std::memcpy(name, d.name.data(), n);
        name[n] = 0;
    }
    if (guid)
        *guid = d.guid;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getDriverCaps(int id, FMOD_CAPS* caps, int* controlpaneloutputrate,
                                        FMOD_SPEAKERMODE* controlpanelspeakermode)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::getDriverCaps", id, caps, controlpaneloutputrate, controlpanelspeakermode))
        return r;
    SystemImpl* s = Impl(this);
    if (id < 0 || id >= static_cast<int>(s->drivers.size()))
        return FMOD_ERR_INVALID_PARAM;
    const AudioKitTest::Driver& d = s->drivers[static_cast<size_t>(id)];
    if (caps)
        *caps = d.caps;
    // The rate reported is the system's own mixing rate and not a property of the driver, so it is
    // the same for each id.
    if (controlpaneloutputrate)
        *controlpaneloutputrate = s->sampleRate;
    if (controlpanelspeakermode)
        *controlpanelspeakermode = d.speakermode;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::setOutput(FMOD_OUTPUTTYPE output)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::setOutput", output))
        return r;
    SystemImpl* s = Impl(this);
    // The output type decides what init starts, so it can't change until close has torn the system
    // down. The other setters that check initialized refuse in the same way.
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    if (output < FMOD_OUTPUTTYPE_AUTODETECT || output > FMOD_OUTPUTTYPE_SDL)
        return FMOD_ERR_INVALID_PARAM;
    s->output = output;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::setSpeakerMode(FMOD_SPEAKERMODE speakermode)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::setSpeakerMode", speakermode))
        return r;
    SystemImpl* s = Impl(this);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    if (speakermode < FMOD_SPEAKERMODE_MONO || speakermode > FMOD_SPEAKERMODE_STEREO_MATRIX)
        return FMOD_ERR_INVALID_PARAM;
    s->speakerMode = speakermode;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    if (FMOD_RESULT r = Call("System::getDSPBufferSize", bufferlength, numbuffers))
        return r;
    SystemImpl* s = Impl(this);
    if (bufferlength)
        *bufferlength = s->bufferLength;
    if (numbuffers)
        *numbuffers = s->numBuffers;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::setDSPBufferSize", bufferlength, numbuffers))
        return r;
    SystemImpl* s = Impl(this);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    if (bufferlength < 1 || bufferlength > 8192 || numbuffers < 1 || numbuffers > 16)
        return FMOD_ERR_INVALID_PARAM;
    s->bufferLength = bufferlength;
    s->numBuffers = numbuffers;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels,
                                            int* maxinputchannels, FMOD_DSP_RESAMPLER* resamplemethod, int* bits)
{
    if (FMOD_RESULT r = Call("System::getSoftwareFormat", samplerate, format, numoutputchannels, maxinputchannels,
                             resamplemethod, bits))
        return r;
    SystemImpl* s = Impl(this);
    if (samplerate)
        *samplerate = s->sampleRate;
    if (format)
        *format = s->format;
    // Reports what OutputChannels works out and not the stored setting, which may be 0, a value
    // setSoftwareFormat accepts.
    if (numoutputchannels)
        *numoutputchannels = s->OutputChannels();
    if (maxinputchannels)
        *maxinputchannels = s->maxInputChannels;
    if (resamplemethod)
        *resamplemethod = s->resampler;
    // Derived from the sample format: PCM16 has 2 bytes and gives 16, PCMFLOAT has 4 and gives 32.
    if (bits)
        *bits = static_cast<int>(BytesPerSample(s->format) * 8);
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels,
                                            int maxinputchannels, FMOD_DSP_RESAMPLER resamplemethod)
{
    KitGuard guard;
    if (FMOD_RESULT r =
            Call("System::setSoftwareFormat", samplerate, format, numoutputchannels, maxinputchannels, resamplemethod))
        return r;
    SystemImpl* s = Impl(this);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    // All five values are checked before the first one is stored, so a refused call leaves the
    // previous format whole.
    if (samplerate < 8000 || samplerate > 192000 ||
        (format != FMOD_SOUND_FORMAT_PCM16 && format != FMOD_SOUND_FORMAT_PCMFLOAT) || numoutputchannels < 0 ||
        numoutputchannels > 8 || maxinputchannels < 1 || maxinputchannels > 8 ||
        (resamplemethod != FMOD_DSP_RESAMPLER_NOINTERP && resamplemethod != FMOD_DSP_RESAMPLER_LINEAR))
        return FMOD_ERR_INVALID_PARAM;
    s->sampleRate = samplerate;
    s->format = format;
    s->numOutputChannels = numoutputchannels;
    s->maxInputChannels = maxinputchannels;
    s->resampler = resamplemethod;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::setSoftwareChannels(int numsoftwarechannels)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::setSoftwareChannels", numsoftwarechannels))
        return r;
    SystemImpl* s = Impl(this);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    if (numsoftwarechannels < 0 || numsoftwarechannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    s->softwareChannels = numsoftwarechannels;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::setStreamBufferSize", filebuffersize, filebuffersizetype))
        return r;
    SystemImpl* s = Impl(this);
    // Unlike the DSP buffer size, this may be changed after init. Only the size and its unit are
    // stored here, with no conversion between units.
    if (filebuffersize == 0 ||
        (filebuffersizetype != FMOD_TIMEUNIT_MS && filebuffersizetype != FMOD_TIMEUNIT_PCM &&
         filebuffersizetype != FMOD_TIMEUNIT_PCMBYTES && filebuffersizetype != FMOD_TIMEUNIT_RAWBYTES))
        return FMOD_ERR_INVALID_PARAM;
    s->streamBufferSize = filebuffersize;
    s->streamBufferType = filebuffersizetype;
    return FMOD_OK;
}

// Builds the fixed part of the unit graph, then starts whatever drives it. The soundcard unit is
// the root, with the master group and the reverb as its inputs. In each Connect call here the
// first unit is the one nearer the soundcard.
FMOD_RESULT FMOD::System::init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::init", maxchannels, flags, extradriverdata))
        return r;
    SystemImpl* s = Impl(this);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    if (maxchannels < 1 || maxchannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    s->maxChannels = maxchannels;
    s->initFlags = flags;
    s->hasDriverData = extradriverdata != nullptr;
    // The driver data is copied, so the caller's structure need not outlive this call. The pointer
    // must refer to an FMOD_IOS_DRIVERDATA, as the cast can't check it.
    if (extradriverdata)
        s->driverData = *static_cast<const FMOD_IOS_DRIVERDATA*>(extradriverdata);
    s->channels.assign(static_cast<size_t>(maxchannels), ChannelState());
    s->soundcard = NewUnit(s, UnitKind::Soundcard, "Soundcard");
    s->master = NewGroup(s, "master");
    Connect(s->soundcard, s->master->head);
    s->reverb = NewUnit(s, UnitKind::Reverb, "SFX Reverb");
    Connect(s->soundcard, s->reverb);
    s->clock = 0;
    s->initialized = true;
    // Only autodetect and SDL start something here; with another output type init just leaves the
    // graph ready. This comes after the graph is complete, since a mixer started earlier could
    // meet missing units.
    if (s->output == FMOD_OUTPUTTYPE_AUTODETECT)
        s->StartMixer();
    if (s->output == FMOD_OUTPUTTYPE_SDL)
        if (FMOD_RESULT r = s->StartSdlOutput())
        {
            // A failed output start undoes everything built above and clears initialized, so the
            // caller may choose another output and call init again.
            TearDown(s);
            return r;
        }
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::setCallback", callback))
        return r;
    Impl(this)->systemCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::set3DRolloffCallback", callback))
        return r;
    Impl(this)->rolloffCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getMasterChannelGroup(ChannelGroup** channelgroup)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::getMasterChannelGroup", channelgroup))
        return r;
    SystemImpl* s = Impl(this);
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    *channelgroup = s->master;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::getDSPClock", hi, lo))
        return r;
    SystemImpl* s = Impl(this);
    // Splits the clock into two 32-bit halves, either of which may be skipped with null. A clock
    // of 4294967301 gives hi 1 and lo 5.
    if (hi)
        *hi = static_cast<unsigned int>(s->clock >> 32);
    if (lo)
        *lo = static_cast<unsigned int>(s->clock);
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::createChannelGroup(const char* name, ChannelGroup** channelgroup)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::createChannelGroup", name, channelgroup))
        return r;
    SystemImpl* s = Impl(this);
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    GroupImpl* g = NewGroup(s, name);
    // A new group always starts below the master group. The parent and children links and the unit
    // connection describe the same tree and have to be kept in step.
    g->parent = s->master;
    s->master->children.push_back(g);
    Connect(s->master->unit, g->head);
    *channelgroup = g;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                      Sound** sound)
{
    // The name is text only for files the kit opens by name: the creation
    // info's own callbacks may get an object of the caller's as the name.
    const bool nameIsText = (mode & FMOD_OPENMEMORY) == 0 && !(exinfo && exinfo->useropen);
    KitGuard guard;
    const FMOD_RESULT injected =
        nameIsText ? Call("System::createSound", name_or_data, mode, exinfo, sound)
                   : Call("System::createSound", static_cast<const void*>(name_or_data), mode, exinfo, sound);
    if (injected != FMOD_OK)
        return injected;
    SystemImpl* s = Impl(this);
    // The structure size must match exactly, which refuses a creation info whose cbsize was left
    // unset or built for another layout.
    if (sound == nullptr || name_or_data == nullptr ||
        (exinfo != nullptr && exinfo->cbsize != static_cast<int>(sizeof(FMOD_CREATESOUNDEXINFO))))
        return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    void* name = const_cast<char*>(name_or_data);
    // The system callback runs twice for a successful creation: here with a null sound before
    // loading, and again below with the finished object. If StartLoad fails, the second call
    // doesn't come.
    if (s->systemCallback)
        s->systemCallback(reinterpret_cast<FMOD_SYSTEM*>(this), FMOD_SYSTEM_CALLBACKTYPE_SOUNDCREATE, name, nullptr);
    SoundImpl* snd = new SoundImpl;
    snd->sys = s;
    snd->mode = mode;
    // Success here need not mean the data is ready: the sound may still be in the LOADING state.
    // That is why playSound and the sub-sound calls ask Usable first.
    const FMOD_RESULT r = StartLoad(s, name_or_data, mode, exinfo, snd);
    if (r != FMOD_OK)
    {
        FreeSound(snd);
        return r;
    }
    snd->userdata = exinfo ? exinfo->userdata : nullptr;
    // Only top-level sounds go into this list. Sub-sounds belong to their parent and are deleted
    // with it, so listing them too would free them twice.
    s->sounds.push_back(snd);
    if (s->systemCallback)
        s->systemCallback(reinterpret_cast<FMOD_SYSTEM*>(this), FMOD_SYSTEM_CALLBACKTYPE_SOUNDCREATE, name,
                          static_cast<FMOD::Sound*>(snd));
    *sound = snd;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::playSound", channelid, sound, paused, channel))
        return r;
    SystemImpl* s = Impl(this);
    if (channel)
        *channel = nullptr;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // A sound can play only on the system that created it, as its channels and stream are tied to
    // that system.
    if (sound == nullptr || Impl(sound)->sys != s)
        return FMOD_ERR_INVALID_PARAM;
    SoundImpl* snd = Impl(sound);
    if (FMOD_RESULT r = snd->Usable())
        return r;
    if (snd->frames == 0)
        return FMOD_ERR_BADCOMMAND; // a bank holds no data of its own
    if (snd->stream)
    {
        // A stream has one decoder: it plays on one channel at a time, from
        // its start.
        StopChannelsOf(s, snd);
        // The stream thread holds this mutex while it calls Fill, so taking it keeps the rewind
        // from happening in the middle of a fill. StopChannelsOf comes first, so that no channel
        // still plays the stream when it jumps; it also frees the stream's old slot for TakeSlot
        // to find.
        std::lock_guard<std::mutex> lock(s->streamer.mutex);
        snd->stream->Seek(0);
    }
    int slot = 0;
    if (FMOD_RESULT r = TakeSlot(s, channelid, &slot))
        return r;
    StartChannel(s, slot, paused);
    ChannelState& c = s->channels[static_cast<size_t>(slot)];
    c.sound = snd;
    c.frequency = static_cast<float>(snd->rate);
    // Looping needs the normal loop bit set and the off bit clear, so a mode with both bits plays
    // once. The next line treats 2D and 3D alike: with both set, 2D wins.
    c.mode = (snd->mode & FMOD_LOOP_NORMAL) != 0 && (snd->mode & FMOD_LOOP_OFF) == 0 ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF;
    c.is3D = (snd->mode & FMOD_3D) != 0 && (snd->mode & FMOD_2D) == 0;
    if (channel)
        *channel = s->Handle(slot);
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::playDSP", channelid, dsp, paused, channel))
        return r;
    SystemImpl* s = Impl(this);
    if (channel)
        *channel = nullptr;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    DspImpl* d = static_cast<DspImpl*>(dsp);
    // Only units made by createDSP can be played. A mixer unit from createDSPByType has another
    // kind and is refused, as is a unit of another system.
    if (d == nullptr || d->sys != s || d->kind != UnitKind::Description)
        return FMOD_ERR_INVALID_PARAM;
    int slot = 0;
    if (FMOD_RESULT r = TakeSlot(s, channelid, &slot))
        return r;
    StartChannel(s, slot, paused);
    ChannelState& c = s->channels[static_cast<size_t>(slot)];
    c.source = d;
    // A unit has no rate of its own, so the channel runs at the system's mixing rate, where
    // playSound uses the sound's rate.
    c.frequency = static_cast<float>(s->sampleRate);
    c.mode = FMOD_LOOP_NORMAL;
    Connect(c.unit, d);
    if (channel)
        *channel = s->Handle(slot);
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::createDSP(FMOD_DSP_DESCRIPTION* description, DSP** dsp)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::createDSP", description, dsp))
        return r;
    SystemImpl* s = Impl(this);
    if (description == nullptr || dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    char name[32];
    // The name in the description is a fixed 32-byte array that may be full to the last byte, so
    // it is copied and ended by hand before use as a string.
    std::memcpy(name, description->name, sizeof name);
    name[31] = 0;
    DspImpl* d = NewUnit(s, UnitKind::Description, name);
    // The description is copied into the unit, so the caller may drop its own. The callbacks in it
    // must stay valid, since TearDown still calls release.
    d->desc = *description;
    d->userdata = description->userdata;
    if (d->desc.create)
    {
        const FMOD_RESULT r = d->desc.create(&d->state);
        if (r != FMOD_OK)
        {
            // If the create callback fails, the unit is deleted, its error is passed on, and the
            // caller's pointer stays null.
            DeleteUnit(d);
            return r;
        }
    }
    *dsp = d;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::createDSPByType(FMOD_DSP_TYPE type, DSP** dsp)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::createDSPByType", type, dsp))
        return r;
    SystemImpl* s = Impl(this);
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    if (type != FMOD_DSP_TYPE_MIXER)
        return FMOD_ERR_UNSUPPORTED;
    *dsp = NewUnit(s, UnitKind::Mixer, "Mixer");
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::set3DSettings", dopplerscale, distancefactor, rolloffscale))
        return r;
    SystemImpl* s = Impl(this);
    // The tests are written as negations so that NaN is refused too: each comparison with NaN is
    // false, and a plain dopplerscale < 0 would let it through. The distance factor must be above
    // zero, while the other two may be zero.
    if (!(dopplerscale >= 0) || !(distancefactor > 0) || !(rolloffscale >= 0))
        return FMOD_ERR_INVALID_PARAM;
    s->dopplerScale = dopplerscale;
    s->distanceFactor = distancefactor;
    s->rolloffScale = rolloffscale;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                                  const FMOD_VECTOR* forward, const FMOD_VECTOR* up)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::set3DListenerAttributes", listener, pos, vel, forward, up))
        return r;
    SystemImpl* s = Impl(this);
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    const FMOD_VECTOR* in[4] = {pos, vel, forward, up};
    // A null pointer leaves that vector as it was, so a caller can move the listener without
    // repeating its orientation.
    for (int i = 0; i < 4; ++i)
        if (in[i])
            s->listener[i] = *in[i];
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::update()
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::update"))
        return r;
    SystemImpl* s = Impl(this);
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    if (s->deviceListChanged)
    {
        // Cleared before the callback, so a change flagged while the callback runs is kept for the
        // next update.
        s->deviceListChanged = false;
        if (s->systemCallback)
            s->systemCallback(reinterpret_cast<FMOD_SYSTEM*>(this), FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr,
                              nullptr);
    }
    // Channels marked as ended are closed here, which is when their END callbacks run. Until then
    // they keep their slot. This goes before the 3D and voice updates so that those no longer
    // count finished channels.
    for (size_t i = 0; i < s->channels.size(); ++i)
        if (s->channels[i].inUse && s->channels[i].ended)
            s->EndChannel(static_cast<int>(i));
    s->Update3D();
    s->UpdateVoices();
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::close()
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::close"))
        return r;
    SystemImpl* s = Impl(this);
    if (s->initialized)
        TearDown(s);
    return FMOD_OK;
}

// Does the work of close if it is still needed, takes the system out of the kit's records, and
// then deletes it. The pointer is invalid after this call.
FMOD_RESULT FMOD::System::release()
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System::release"))
        return r;
    SystemImpl* s = Impl(this);
    if (s->initialized)
        TearDown(s);
    ForgetSystem(s);
    delete s;
    return FMOD_OK;
}

// ---------------------------------------------------------------- Sound

FMOD_RESULT FMOD::Sound::getNumSubSounds(int* numsubsounds)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("Sound::getNumSubSounds", numsubsounds))
        return r;
    if (numsubsounds == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (FMOD_RESULT r = Impl(this)->Usable())
        return r;
    *numsubsounds = static_cast<int>(Impl(this)->subSounds.size());
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::getSubSound(int index, Sound** subsound)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("Sound::getSubSound", index, subsound))
        return r;
    SoundImpl* s = Impl(this);
    if (FMOD_RESULT r = s->Usable())
        return r;
    if (subsound == nullptr || index < 0 || index >= static_cast<int>(s->subSounds.size()))
        return FMOD_ERR_INVALID_PARAM;
    *subsound = s->subSounds[static_cast<size_t>(index)];
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving,
                                      bool* diskbusy)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("Sound::getOpenState", openstate, percentbuffered, starving, diskbusy))
        return r;
    // Works in any state, without asking Usable, so that callers can poll a sound that is still
    // loading. The percentage knows no steps between: 0 while loading and 100 in any other state.
    const FMOD_OPENSTATE state = static_cast<FMOD_OPENSTATE>(Impl(this)->openState.load(std::memory_order_acquire));
    if (openstate)
        *openstate = state;
    if (percentbuffered)
        *percentbuffered = state == FMOD_OPENSTATE_LOADING ? 0 : 100;
    if (starving)
        *starving = false;
    if (diskbusy)
        *diskbusy = false;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::setUserData(void* userdata)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("Sound::setUserData", userdata))
        return r;
    Impl(this)->userdata = userdata;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend,
                                       FMOD_TIMEUNIT loopendtype)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("Sound::setLoopPoints", loopstart, loopstarttype, loopend, loopendtype))
        return r;
    SoundImpl* s = Impl(this);
    if (FMOD_RESULT r = s->Usable())
        return r;
    // Both points are in PCM frames, and the end is the last frame inside the loop. For 1000
    // frames, 0 to 999 is accepted and an end of 1000 refused. Start and end may be equal. A bank,
    // which has no frames, is always refused.
    if (loopstarttype != FMOD_TIMEUNIT_PCM || loopendtype != FMOD_TIMEUNIT_PCM || s->frames == 0 ||
        loopstart > loopend || loopend >= s->frames)
        return FMOD_ERR_INVALID_PARAM;
    s->loopStart = loopstart;
    s->loopEnd = loopend;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::release()
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("Sound::release"))
        return r;
    SoundImpl* snd = Impl(this);
    // A sub-sound can't be released alone, because its parent holds the pointer and deletes it in
    // FreeSound.
    if (snd->parent != nullptr)
        return FMOD_ERR_BADCOMMAND;
    SystemImpl* s = snd->sys;
    if (snd->openState.load(std::memory_order_acquire) == FMOD_OPENSTATE_LOADING)
        s->loader.Forget(snd); // the loader is done with it when this returns
    // Channels must let go of the sound before it is freed, and the sound leaves the system's list
    // before its pointer becomes invalid, or TearDown would free it again.
    StopChannelsOf(s, snd);
    s->sounds.erase(std::find(s->sounds.begin(), s->sounds.end(), snd));
    FreeSound(snd);
    return FMOD_OK;
}

/*
 * Owns the FMOD system and drives it from the player loop. AwakeAfterLoad creates it through
 * InitFMOD, or restarts it when the loaded settings differ from the active ones; each Update then
 * advances mixers, scheduled starts, listeners and sources before the kit's own update. Device
 * changes arrive through SystemCallback, which switches driver or sets flags that Update acts on
 * later. The intrusive lists hold nodes embedded in their members and own nothing. Pause spans are
 * summed in DSP ticks, so that scheduled start times can be shifted by the time spent paused.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioEffectDefinition.h"
#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/AudioHostClock.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/PlayerPause.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

KAVEL_IMPLEMENT_CLASS(AudioManager)

namespace
{
constexpr int kNameBufferLength = 64;

// The driver data of System::init; it must outlive the call.
FMOD_IOS_DRIVERDATA g_DriverData;

bool IsZeroGUID(const FMOD_GUID& guid)
{
    // Copying into words avoids reading the GUID through a pointer of another type.
    uint32_t words[4];
    std::memcpy(words, &guid, sizeof(words));
    return words[0] == 0 && words[1] == 0 && words[2] == 0 && words[3] == 0;
}

bool SameGUID(const FMOD_GUID& a, const FMOD_GUID& b)
{
    // FMOD_GUID is 16 bytes with no padding, so comparing raw bytes compares the fields.
    return std::memcmp(&a, &b, sizeof(FMOD_GUID)) == 0;
}

// The master DSP: advances the engine's DSP clock by every block it passes.
int MasterDSPProcess(AudioEffectState* state, float* inBuffer, float* outBuffer, unsigned int length,
                     int inChannels, int /*outChannels*/)
{
    // The length counts samples per channel, so a block of 1024 adds 1024 ticks for mono and
    // stereo alike. The copy does depend on channels: 1024 stereo samples are 1024 * 2 * 4 = 8192
    // bytes. Without the copy nothing from below this unit would be heard.
    static_cast<AudioHostClock*>(state->effectData)->dspTick.fetch_add(length, std::memory_order_relaxed);
    std::memcpy(outBuffer, inBuffer, sizeof(float) * length * static_cast<size_t>(inChannels));
    return 0;
}

const AudioEffectDefinition& MasterDSPDefinition()
{
    // Built once and kept for the process, so the reference stays valid for as long as a unit uses
    // it. Fields not set here are zero.
    static const AudioEffectDefinition definition = []
    {
        AudioEffectDefinition d{};
        d.structSize = sizeof(AudioEffectDefinition);
        d.parameterStructSize = sizeof(AudioEffectParameterDefinition);
        std::strcpy(d.name, "MasterDSP");
        d.process = &MasterDSPProcess;
        return d;
    }();
    return definition;
}

// The kit system while it exists. A process that exits without tearing the
// engine down (a start-up failure) must still stop the kit's mixer thread
// before the kit's own statics go: the handler runs first, having been
// registered after the kit's first call.
FMOD::System* g_LiveSystem = nullptr;

void ReleaseKitSystemAtExit()
{
    if (g_LiveSystem != nullptr)
        g_LiveSystem->release();
    g_LiveSystem = nullptr;
}

int DebugLevelFromCommandLine()
{
    // A missing argument gives 0, and so does text that does not start with a number, because atoi
    // returns 0 for it.
    const std::string value = GetFirstCommandLineArgumentValue("fmoddebuglevel");
    return value.empty() ? 0 : std::atoi(value.c_str());
}
} // namespace

AudioHostClock& GetAudioHostClock()
{
    // A function-local static is built on the first call, so callers do not depend on the order in
    // which the program's globals are set up.
    static AudioHostClock clock;
    return clock;
}

AudioClassPasses& GetAudioClassPasses()
{
    static AudioClassPasses passes;
    return passes;
}

AudioManager& GetAudioManager()
{
    return static_cast<AudioManager&>(GetManagerFromContext(ManagerContext::kAudioManager));
}

AudioManager* GetAudioManagerPtr()
{
    return static_cast<AudioManager*>(GetManagerPtrFromContext(ManagerContext::kAudioManager));
}

AudioManager::AudioManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Volume(1.0f), m_RolloffScale(1.0f), m_DopplerFactor(1.0f),
      m_DefaultSpeakerMode(FMOD_SPEAKERMODE_STEREO), m_SampleRate(0), m_DSPBufferSize(0), m_VirtualVoiceCount(512),
      m_RealVoiceCount(32), m_DisableAudio(false), m_VirtualizeEffects(true), m_EffectDefinitions(kMemAudio)
{
    // The script filters' shared arrays follow the kit's buffer size.
    CallbackArray<>& changed = GlobalCallbacks::Get().audioConfigurationChanged;
    // Unregistering first keeps a single entry in the callback list even if an earlier manager
    // left one behind.
    changed.Unregister(&ReinitializeAudioScriptBuffers);
    changed.Register(&ReinitializeAudioScriptBuffers);
}

AudioManager::~AudioManager()
{
    GlobalCallbacks::Get().audioConfigurationChanged.Unregister(&ReinitializeAudioScriptBuffers);
    DestroyAudioScriptBufferManager();
}

template <class TransferFunction> void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The key strings name the stored fields and must keep their exact spelling, spaces included,
    // for existing data to load. The selected output driver is not transferred, so that choice
    // does not survive a reload from stored data.
    transfer.Transfer(m_Volume, "m_Volume", kMetaScriptField);
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    // Brings the stream back to its alignment after the two bools.
    transfer.Align();
}

KAVEL_IMPLEMENT_SERIALIZE(AudioManager)

void AudioManager::ResetToDefaults()
{
    Super::ResetToDefaults();
    // These values repeat the constructor's defaults, so a change to one place needs the same
    // change in the other.
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_DopplerFactor = 1.0f;
    m_DefaultSpeakerMode = FMOD_SPEAKERMODE_STEREO;
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
    m_SelectedOutputDriver = FMOD_GUID{};
}

void AudioManager::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = std::clamp(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = std::clamp(m_DopplerFactor, 0.0f, 10.0f);
    // The mode is forced into 1 to 7: a stored 0 becomes 1 and a stored 9 becomes 7.
    if (m_DefaultSpeakerMode <= 0)
        m_DefaultSpeakerMode = 1;
    else if (m_DefaultSpeakerMode >= 8)
        m_DefaultSpeakerMode = 7;
    // Zero is kept as a legal value for the rate and the buffer size: InitNormal reads it as a
    // request for the kit's own value. The voice counts have no such meaning for zero and start at
    // 1.
    m_SampleRate = std::clamp(m_SampleRate, 0, 96000);
    m_DSPBufferSize = std::clamp(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = std::clamp(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = std::clamp(m_RealVoiceCount, 1, 255);
}

void AudioManager::CleanupBeforeDestroy()
{
    // Clearing only unlinks the nodes; the sources, listeners and mixers belong to others and may
    // outlive the manager.
    m_Sources.clear();
    m_Listeners.clear();
    m_ScheduledSources.clear();
    m_Mixers.clear();
    if (m_FMODSystem != nullptr)
    {
        // CloseFMOD frees what was made from the system before the system object itself is
        // released.
        CloseFMOD();
        m_FMODSystem->release();
        // The exit handler releases whatever this pointer names, so it has to be cleared here or
        // the system would be released twice.
        if (g_LiveSystem == m_FMODSystem)
            g_LiveSystem = nullptr;
        m_FMODSystem = nullptr;
    }
    ReleaseEffectDefinitions(m_EffectDefinitions);
    Super::CleanupBeforeDestroy();
}

bool AudioManager::StartupCheck(FMOD_RESULT result, const char* message) const
{
    // Lets the start-up steps be chained: success returns true without logging, while a failure
    // logs the message with the kit's error text and returns false so that the caller can stop.
    if (result == FMOD_OK)
        return true;
    std::string text = message;
    text += FMOD_ErrorText(result);
    LogMessage(text.c_str(), 0, "", __LINE__, kLogModeError, GetInstanceID());
    return false;
}

bool AudioManager::InitFMOD()
{
    if (m_DisableAudio)
        return false;
    FMOD::Debug_SetLevel(static_cast<FMOD_DEBUGLEVEL>(DebugLevelFromCommandLine()));
    // A restart comes through here with the system object still alive, since CloseFMOD closes it
    // without releasing it. The memory hooks, the creation and the file callbacks are therefore
    // done only for a new object.
    if (m_FMODSystem == nullptr)
    {
        // The allocator must be in place before System_Create makes the kit's first allocations.
        FMOD::Memory_Initialize(nullptr, 0, &FMODMemoryAlloc, &FMODMemoryRealloc, &FMODMemoryFree, FMOD_MEMORY_ALL);
        if (!StartupCheck(FMOD::System_Create(&m_FMODSystem), "FMOD failed to initialize ... "))
        {
            m_FMODSystem = nullptr;
            return false;
        }
        // The static's initialiser runs once, so the handler is registered once per process even
        // if the system is released and created again.
        static const bool exitHandler = (std::atexit(&ReleaseKitSystemAtExit), true);
        (void)exitHandler;
        g_LiveSystem = m_FMODSystem;
        m_FMODSystem->setFileSystem(&FMODFileOpen, &FMODFileClose, &FMODFileRead, &FMODFileSeek, nullptr, nullptr,
                                    -1);
    }
    unsigned int version = 0;
    FMOD_REPORT(kAudioManagerFile, m_FMODSystem->getVersion(&version));
    if (!InitNormal())
        return false;
    if (!StartupCheck(m_FMODSystem->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES),
                      "FMOD failed to initialize ... "))
        return false;
    if (!StartupCheck(m_FMODSystem->setCallback(&SystemCallback), "FMOD failed to setup system callbacks ... "))
        return false;
    if (!StartupCheck(m_FMODSystem->set3DRolloffCallback(&RolloffCallback),
                      "FMOD failed to setup channel callbacks ... "))
        return false;
    if (!StartupCheck(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster),
                      "FMOD failed to setup channel groups ... "))
        return false;

    AudioHostClock& clock = GetAudioHostClock();
    int rate = 0;
    // The kit may have settled on another rate or buffer length than the settings asked for, so
    // the clock takes the values read back after init.
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    clock.sampleRate.store(static_cast<uint32_t>(rate), std::memory_order_relaxed);
    unsigned int bufferLength = 0;
    m_FMODSystem->getDSPBufferSize(&bufferLength, nullptr);
    clock.dspBufferLength.store(bufferLength, std::memory_order_relaxed);
    unsigned int hi = 0, lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    // The two halves form one 64-bit tick count: hi 1 and lo 5 give 4294967301. The count is
    // stored before CreateMasterDSP attaches the unit that adds to it; stored afterwards, it could
    // overwrite blocks already counted.
    clock.dspTick.store((static_cast<uint64_t>(hi) << 32) | lo, std::memory_order_relaxed);

    CreateMasterDSP();

    const char* const groupMessage = "FMOD failed to setup channel groups ... ";
    // Builds two branches under the master group, one with effects and one without. In each, the
    // UseVol group sits inside the IgnoreVol group, so the global volume reaches only the inner
    // one, while a filter on FX_IgnoreVol is applied to both FX groups. The chain stops at the
    // first failure.
    if (!StartupCheck(m_FMODSystem->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume), groupMessage) ||
        !StartupCheck(m_FMODSystem->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume), groupMessage) ||
        !StartupCheck(m_FMODSystem->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume),
                      groupMessage) ||
        !StartupCheck(m_FMODSystem->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume), groupMessage) ||
        !StartupCheck(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume), groupMessage) ||
        !StartupCheck(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), groupMessage) ||
        !StartupCheck(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), groupMessage) ||
        !StartupCheck(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume), groupMessage))
        return false;

    RerouteReverb();

    m_ActiveConfiguration.speakerMode = m_DefaultSpeakerMode;
    m_ActiveConfiguration.sampleRate = m_SampleRate;
    m_ActiveConfiguration.dspBufferSize = m_DSPBufferSize;
    m_ActiveConfiguration.virtualVoiceCount = m_VirtualVoiceCount;
    m_ActiveConfiguration.realVoiceCount = m_RealVoiceCount;
    m_ActiveConfiguration.virtualizeEffects = m_VirtualizeEffects;

    // Made last, so a start-up that failed earlier creates no sound manager.
    m_SoundManager = KavelNew<SoundManager>(kMemAudio);
    return true;
}

void AudioManager::CreateMasterDSP()
{
    // The clock is passed as the effect's data, which is where MasterDSPProcess finds it.
    EffectDefinitionHolder holder(MasterDSPDefinition());
    m_MasterDSP = InstantiateEffect(holder, m_FMODSystem, &GetAudioHostClock(), nullptr);
    FMOD_REPORT(kAudioManagerFile, m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL));
}

bool AudioManager::InitNormal()
{
    // The steps below use the settings directly, so they are brought into range first. The speaker
    // mode, buffer size, software format and channel count have to be set before System::init,
    // because FMOD refuses to change them once it runs.
    CheckConsistency();
    int numDrivers = 0;
    if (!StartupCheck(m_FMODSystem->getNumDrivers(&numDrivers), "FMOD failed to get number of drivers ... "))
        return false;
    // With no output device the kit still runs on its no-sound output, so the rest of the engine
    // keeps a working system.
    if (numDrivers == 0 &&
        !StartupCheck(m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND), "FMOD failed to initialize nosound device ... "))
        return false;
    int driver = 0;
    m_FMODSystem->getDriver(&driver);
    FMOD_SPEAKERMODE controlPanelMode = FMOD_SPEAKERMODE_STEREO;
    if (!StartupCheck(m_FMODSystem->getDriverCaps(driver, &m_DriverCaps, nullptr, &controlPanelMode),
                      "FMOD failed to get driver capabilities ... "))
        return false;
    m_ControlPanelSpeakerMode = controlPanelMode;

    // Recorded before the remaining steps, so even when one of them fails, AwakeAfterLoad compares
    // later settings with the ones tried here.
    m_ActiveConfiguration.speakerMode = m_DefaultSpeakerMode;
    m_ActiveConfiguration.sampleRate = m_SampleRate;
    m_ActiveConfiguration.dspBufferSize = m_DSPBufferSize;
    m_ActiveConfiguration.virtualVoiceCount = m_VirtualVoiceCount;
    m_ActiveConfiguration.realVoiceCount = m_RealVoiceCount;
    m_ActiveConfiguration.virtualizeEffects = m_VirtualizeEffects;
    int speakerMode = m_DefaultSpeakerMode;
    // The device's own mode caps the requested one: a setting of 6 on a device that reports 2
    // gives 2. The matrix mode is exempt from the cap.
    if (m_ControlPanelSpeakerMode < speakerMode && speakerMode != FMOD_SPEAKERMODE_STEREO_MATRIX)
        speakerMode = m_ControlPanelSpeakerMode;

    const PlayerSettings* player = GetPlayerSettingsPtr();
    const bool forRecording = player != nullptr && player->prepareIOSForRecording;
    const bool overrideMusic = player != nullptr && player->overrideIPodMusic;
    // Recording takes precedence over overriding the music when both are set. Mixing with other
    // apps depends on the music setting alone.
    g_DriverData.sessioncategory = forRecording ? 4 : (overrideMusic ? 2 : 1);
    g_DriverData.forcespeakeroutput = false;
    g_DriverData.sessionmixwithothers = !overrideMusic;

    FMOD_RESULT result = m_FMODSystem->setSpeakerMode(static_cast<FMOD_SPEAKERMODE>(speakerMode));
    if (result != FMOD_OK)
    {
        LogMessage("FMOD could not set speaker mode to the one specified in the project settings. Falling back to "
                   "stereo.",
                   0, "", __LINE__, kLogModeWarningWithLocation, GetInstanceID());
        result = m_FMODSystem->setSpeakerMode(FMOD_SPEAKERMODE_STEREO);
    }
    if (!StartupCheck(result, "FMOD failed to set speaker mode ... "))
        return false;

    // Read once, before the first setDSPBufferSize, because afterwards the kit reports whatever
    // was set. If the default is 1024 and a project uses 256, going back to 0 restores 1024
    // instead of keeping 256.
    if (m_DefaultDSPBufferLength == 0)
        m_FMODSystem->getDSPBufferSize(&m_DefaultDSPBufferLength, nullptr);
    int numBuffers = 0;
    if (!StartupCheck(m_FMODSystem->getDSPBufferSize(nullptr, &numBuffers), "FMOD failed to get number of DSP buffers"))
        return false;
    const unsigned int bufferLength =
        m_DSPBufferSize != 0 ? static_cast<unsigned int>(m_DSPBufferSize) : m_DefaultDSPBufferLength;
    if (!StartupCheck(m_FMODSystem->setDSPBufferSize(bufferLength, numBuffers), "FMOD failed to set DSP Buffer size ... "))
        return false;

    int rate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    if (!StartupCheck(m_FMODSystem->getSoftwareFormat(&rate, &format, nullptr, nullptr, &resampler, nullptr),
                      "FMOD failed to get driver capabilities ... "))
        return false;
    result = m_FMODSystem->setSoftwareFormat(m_SampleRate != 0 ? m_SampleRate : rate, format, 0, 8, resampler);
    // A rate the kit rejects falls back to the rate it reported itself, rather than failing the
    // whole start-up.
    if (result == FMOD_ERR_INVALID_PARAM)
        result = m_FMODSystem->setSoftwareFormat(rate, format, 0, 8, resampler);
    if (!StartupCheck(result, "FMOD failed to get driver capabilities ... "))
        return false;
    if (!StartupCheck(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount), "FMOD failed to set software channel count ... "))
        return false;

    // The virtual count is the number of channels the kit can track, while setSoftwareChannels
    // above limits how many are mixed at once.
    result = m_FMODSystem->init(m_VirtualVoiceCount, FMOD_INIT_NORMAL, &g_DriverData);
    if (result != FMOD_OK)
    {
        LogMessage("FMOD failed to initialize the output device, attempting to initialize the null output.", 0, "",
                   __LINE__, kLogModeError, GetInstanceID());
        // Second attempt without a device: playback is silent, but channels, clocks and callbacks
        // go on working. Only a failure here makes the start-up fail.
        m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
        result = m_FMODSystem->init(m_VirtualVoiceCount, FMOD_INIT_NORMAL, &g_DriverData);
    }
    return StartupCheck(result, "FMOD failed to initialize ... ");
}

void AudioManager::RerouteReverb()
{
    // The kit is updated once before its DSP graph is read. From the master group's head unit the
    // walk goes up to the unit it feeds, and down two inputs to the unit that will receive the
    // reverb. If a link is missing, the graph is left as it is.
    FMOD_REPORT(kAudioManagerFile, m_FMODSystem->update());
    FMOD::DSP* dspMaster = nullptr;
    FMOD::DSP* dspMasterParent = nullptr;
    FMOD::DSP* dspTarget = nullptr;
    FMOD_REPORT(kAudioManagerFile, m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster));
    if (dspMaster == nullptr)
        return;
    FMOD_REPORT(kAudioManagerFile, dspMaster->getOutput(0, &dspMasterParent, NULL));
    if (dspMasterParent == nullptr)
        return;
    FMOD_REPORT(kAudioManagerFile, dspMaster->getInput(0, &dspTarget, NULL));
    if (dspTarget == nullptr)
        return;
    FMOD_REPORT(kAudioManagerFile, dspTarget->getInput(0, &dspTarget, NULL));
    if (dspTarget == nullptr)
        return;
    int numInputs = 0;
    FMOD_REPORT(kAudioManagerFile, dspMasterParent->getNumInputs(&numInputs));
    for (int n = 0; n < numInputs; ++n)
    {
        FMOD::DSP* dspToBeRerouted = nullptr;
        FMOD_REPORT(kAudioManagerFile, dspMasterParent->getInput(n, &dspToBeRerouted, NULL));
        if (dspToBeRerouted == nullptr)
            continue;
        char namebuf[kNameBufferLength] = {};
        FMOD_REPORT(kAudioManagerFile, dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL));
        if (std::strcmp(namebuf, "SFX Reverb") != 0)
            continue;
        // Only the outputs are cut, so the reverb keeps its own inputs. It then feeds the target
        // below the master head, and its sound passes through the master units like the rest.
        FMOD_REPORT(kAudioManagerFile, dspToBeRerouted->disconnectAll(false, true));
        FMOD_REPORT(kAudioManagerFile, dspTarget->addInput(dspToBeRerouted, NULL));
    }
}

void AudioManager::CloseFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    // Filter bypass states are saved before the kit objects that hold them go, for the restore
    // pass after a restart. Sources, listener filters and mixers then give up their kit objects
    // before the groups they are attached to are released.
    AudioClassPasses& passes = GetAudioClassPasses();
    const ModuleSlot<void (*)()>* const before[] = {&passes.saveFilterBypassStates, &passes.releaseSourceKitObjects,
                                                    &passes.releaseListenerFilters, &passes.releaseMixerKitObjects};
    for (const ModuleSlot<void (*)()>* pass : before)
        if (*pass)
            (*pass)();
    FMOD::ChannelGroup** const groups[] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume,
                                           &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_UseVolume};
    for (FMOD::ChannelGroup** group : groups)
    {
        if (*group != nullptr)
            FMOD_REPORT(kAudioManagerFile, (*group)->release());
        *group = nullptr;
    }
    if (m_MasterDSP != nullptr)
        FMOD_REPORT(kAudioManagerFile, m_MasterDSP->release());
    m_MasterDSP = nullptr;
    m_ChannelGroup_FMODMaster = nullptr;
    // Clips are unloaded while the sound manager and the open system still exist; the sound
    // manager follows, and the system is closed last. Moving the close further up would leave the
    // earlier releases working on dead handles.
    if (passes.unloadClips)
        passes.unloadClips();
    KavelDelete(m_SoundManager, kMemAudio);
    m_SoundManager = nullptr;
    FMOD_REPORT(kAudioManagerFile, m_FMODSystem->close());
}

void AudioManager::ShutdownReinitializeAndReload()
{
    if (m_FMODSystem == nullptr)
        return;
    // Rebuilds the kit under the living engine objects. Clips are reloaded before sources wake,
    // since sources play them, and listeners reattach their filters before the saved bypass states
    // are put back on them.
    CloseFMOD();
    InitFMOD();
    AudioClassPasses& passes = GetAudioClassPasses();
    if (passes.reloadPersistentClips)
        passes.reloadPersistentClips();
    if (passes.awakeSourcesAfterReset)
        passes.awakeSourcesAfterReset();
    m_Listeners.ForEach([](AudioListenerLink& listener) { listener.ReapplyFilters(); });
    if (passes.restoreFilterBypassStates)
        passes.restoreFilterBypassStates();
    // A restart always counts as a change, whoever asked for it. The device flag is left as it
    // was, so listeners can tell a device change from a settings change.
    m_ConfigurationChanged = true;
    InvokeOnAudioConfigurationChanged();
}

void AudioManager::InvokeOnAudioConfigurationChanged()
{
    if (!m_ConfigurationChanged)
        return;
    // Both flags are cleared before any handler runs, so a change made inside a handler raises
    // them anew and is not lost when this call ends.
    m_ConfigurationChanged = false;
    bool deviceWasChanged = m_DeviceWasChanged;
    m_DeviceWasChanged = false;
    // A handler may change the configuration and so re-enter this method. Depths 0 and 1 notify;
    // the third nested call, at depth 2, only logs the error, which breaks an endless loop.
    const int32_t depth = m_NotificationDepth++;
    if (depth < 2)
    {
        GlobalCallbacks::Get().audioConfigurationChanged.Invoke();
        const ScriptingMethodPtr method = GetScriptingClassTable().method_AudioSettings_InvokeOnAudioConfigurationChanged;
        if (method != nullptr)
        {
            void* arguments[] = {&deviceWasChanged};
            ScriptingExceptionPtr exception = nullptr;
            ScriptingMethodInvoke(method, nullptr, arguments, &exception, false);
            if (exception != nullptr)
                LogScriptingException(exception, 0, "");
        }
    }
    else
        LogMessage("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls "
                   "have been aborted after two recursions. Use the deviceWasChanged argument to only call "
                   "AudioSettings.SetConfiguration in response to device changes.",
                   0, "", __LINE__, kLogModeError, GetInstanceID());
    --m_NotificationDepth;
}

void AudioManager::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    if (m_DisableAudio)
        return;
    // The first load creates the system. Right after that the active values match the settings, so
    // the comparison below normally falls through to applying the volume.
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        m_ListenerPause = false;
        if (m_FMODSystem == nullptr)
            return;
    }
    const AudioConfiguration& active = m_ActiveConfiguration;
    // These five settings are fixed when the kit starts, so a difference in one of them needs a
    // full restart: a sample rate changed from 0 to 48000 does, for example. The effect
    // virtualisation flag only needs each listed source to re-evaluate its bypass.
    if (active.sampleRate == m_SampleRate && active.dspBufferSize == m_DSPBufferSize &&
        active.speakerMode == m_DefaultSpeakerMode && active.virtualVoiceCount == m_VirtualVoiceCount &&
        active.realVoiceCount == m_RealVoiceCount)
    {
        if (active.virtualizeEffects != m_VirtualizeEffects)
        {
            m_Sources.ForEach([](AudioSourceLink& source) { source.ReevaluateEffectBypass(); });
            m_ActiveConfiguration.virtualizeEffects = m_VirtualizeEffects;
        }
    }
    else
    {
        ShutdownReinitializeAndReload();
        if (m_FMODSystem == nullptr)
            return;
    }
    ApplyVolumeAndSettings();
}

void AudioManager::ApplyVolumeAndSettings()
{
    m_AppliedVolume = m_Volume;
    // Only the two UseVol groups get the volume, so sound routed to the IgnoreVol groups directly
    // keeps its level. The groups are null if start-up stopped before making them.
    if (m_ChannelGroup_FX_UseVolume != nullptr)
        FMOD_REPORT(kAudioManagerFile, m_ChannelGroup_FX_UseVolume->setVolume(m_AppliedVolume));
    if (m_ChannelGroup_NoFX_UseVolume != nullptr)
        FMOD_REPORT(kAudioManagerFile, m_ChannelGroup_NoFX_UseVolume->setVolume(m_AppliedVolume));
    // The middle argument is FMOD's distance factor; 1 makes one world unit one metre for the
    // Doppler calculation.
    FMOD_REPORT(kAudioManagerFile, m_FMODSystem->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale));
}

void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    const TimeManager* time = GetTimeManagerPtr();
    m_Mixers.ForEach(
        [time](AudioMixerLink& mixer)
        {
            // A mixer on unscaled time keeps running at normal speed when the game's time scale
            // changes. Without a time manager the mixers advance by zero.
            const double delta = time == nullptr ? 0.0
                                 : mixer.UsesUnscaledTime() ? time->GetUnscaledDeltaTime()
                                                            : static_cast<double>(time->GetDeltaTime());
            mixer.AdvanceMixer(delta);
        });
    // Runs before the source pass, so a source whose scheduled start is handled now is already in
    // the list and updated in the same frame.
    ProcessScheduledSources();
    // Every listener places kit listener 0; the active one (the first) goes
    // last, so its attributes are the ones the kit keeps.
    m_Listeners.ForEachReverse([](AudioListenerLink& listener) { listener.AudioUpdate(); });
    m_Sources.ForEach([](AudioSourceLink& source) { source.AudioUpdate(); });

    AudioHostClock& clock = GetAudioHostClock();
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    clock.sampleRate.store(static_cast<uint32_t>(rate), std::memory_order_relaxed);
    // Both low bits are cleared and set again on each update, while higher bits are kept. With
    // those at zero the result is 1 while running and 3 while paused.
    uint32_t flags = clock.flags.load(std::memory_order_relaxed) & ~3u;
    flags |= 1u;
    if (GetPlayerPause() != kPlayerRunning)
        flags |= 2u;
    clock.flags.store(flags, std::memory_order_relaxed);

    FMOD_REPORT(kAudioManagerFile, m_FMODSystem->update());
    // SystemCallback only raises this flag. The restart happens here, after the kit's update has
    // returned, because closing the system from within its own callback would pull it away from
    // under the running call.
    if (m_ResetRequested)
    {
        m_ResetRequested = false;
        ShutdownReinitializeAndReload();
    }
    InvokeOnAudioConfigurationChanged();
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    // Reverse order for the same reason as in Update: the active listener must write its
    // attributes last.
    m_Listeners.ForEachReverse([](AudioListenerLink& listener) { listener.AudioFixedUpdate(); });
    m_Sources.ForEach([](AudioSourceLink& source) { source.AudioFixedUpdate(); });
}

uint64_t ScheduledStartTick(double time, int sampleRate, uint64_t pausedTicks, uint64_t now)
{
    // The sign of the time selects the base and its size gives the offset. At 48000 Hz, 2.0 s with
    // 4800 paused ticks gives 96000 + 4800 = 100800, whereas -0.5 s gives now + 24000.
    const double ticks = std::fabs(time) * static_cast<double>(sampleRate);
    uint64_t start = 0;
    // 2^64 as a double: products at or above it saturate.
    constexpr double kLimit = 18446744073709551616.0;
    // NaN and values too large for 64 bits are caught first, because converting them to an integer
    // is undefined in C++. NaN yields an offset of 0 and, as it is not above zero, the base now.
    if (std::isnan(ticks))
        start = 0;
    else if (ticks >= kLimit)
        start = std::numeric_limits<uint64_t>::max();
    else
        start = static_cast<uint64_t>(ticks);
    const uint64_t base = time > 0 ? pausedTicks : now;
    // Comparing with the room left above the base detects overflow before the addition can wrap
    // round to an early tick.
    return start > std::numeric_limits<uint64_t>::max() - base ? std::numeric_limits<uint64_t>::max() : start + base;
}

void AudioManager::ProcessScheduledSources()
{
    if (m_FMODSystem == nullptr)
        return;
    const uint64_t now = GetDSPClock();
    m_ScheduledSources.ForEach(
        [&](AudioSourceLink& source)
        {
            const double time = source.m_ScheduledTime;
            // A time of exactly zero means no delay: the source skips setDelay and the scheduled
            // flag and is simply started.
            if (time != 0.0)
            {
                int rate = 0;
                m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
                const uint64_t start = ScheduledStartTick(time, rate, m_PausedTicks, now);
                // The kit takes the 64-bit tick as two 32-bit halves, the reverse of how
                // GetDSPClock joins them.
                if (SoundChannelInstance* channel = source.GetScheduledChannel())
                    channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, static_cast<unsigned int>(start >> 32),
                                      static_cast<unsigned int>(start & 0xFFFFFFFFu));
                source.SetScheduledStartFlag();
            }
            // Uses the source's other node, so the source can be in both lists at once. Pushing
            // unlinks the node first, and a source already listed is moved to the end instead of
            // appearing twice.
            m_Sources.push_back(source.m_SourceNode);
            source.FinishScheduledStart();
            // The pause state is settled after the start, so a source started during a pause
            // follows that pause.
            source.UpdatePauseState();
        });
    // Handled sources leave the list together here, so none of them is started again on the next
    // update.
    m_ScheduledSources.clear();
}

void AudioManager::SetPause(bool pause)
{
    if (m_ListenerPause == pause)
        return;
    m_ListenerPause = pause;
    UpdatePauseBookkeeping();
}

void AudioManager::SetPlayerPause(bool pause)
{
    if (m_PlayerPause == pause)
        return;
    m_PlayerPause = pause;
    UpdatePauseBookkeeping();
}

void AudioManager::UpdatePauseBookkeeping()
{
    const uint64_t now = GetDSPClock();
    // Overlapping pauses count as one span, since the start tick is set only when none is running.
    // A listener pause from 48000 to 60000 with a player pause from 50000 to 96000 adds 96000 -
    // 48000 = 48000. A start tick of 0 stands for no open span.
    if (m_ListenerPause || m_PlayerPause)
    {
        if (m_PauseStartTick == 0)
            m_PauseStartTick = now;
    }
    else if (m_PauseStartTick != 0)
    {
        m_PausedTicks += now - m_PauseStartTick;
        m_PauseStartTick = 0;
    }
    // Sources are told on each change, even when the overall state stays paused, because a source
    // that ignores the listener pause reacts to the player pause alone.
    m_Sources.ForEach([](AudioSourceLink& source) { source.UpdatePauseState(); });
}

bool AudioManager::IsPaused(bool ignoreListenerPause) const
{
    // The player's pause holds every source; only the listener's pause can be ignored.
    return m_PlayerPause || (!ignoreListenerPause && m_ListenerPause);
}

uint64_t AudioManager::GetDSPClock() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    // Reads the kit's own clock, not the AudioHostClock that the master DSP advances.
    unsigned int hi = 0, lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

void AudioManager::UpdateListener(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                                  const Vector3f& forward)
{
    if (m_FMODSystem == nullptr)
        return;
    const FMOD_VECTOR pos{position.x, position.y, position.z};
    const FMOD_VECTOR vel{velocity.x, velocity.y, velocity.z};
    const FMOD_VECTOR fwd{forward.x, forward.y, forward.z};
    const FMOD_VECTOR upward{up.x, up.y, up.z};
    // The kit expects forward before up, the opposite of this method's parameter order; swapping
    // them would tilt the listener.
    FMOD_REPORT(kAudioManagerFile, m_FMODSystem->set3DListenerAttributes(0, &pos, &vel, &fwd, &upward));
}

void AudioManager::AddAudioSource(AudioSourceLink& source)
{
    m_Sources.push_back(source.m_SourceNode);
}

void AudioManager::RemoveAudioSource(AudioSourceLink& source)
{
    // Both nodes are unlinked, so a source that goes away while waiting for a scheduled start is
    // not reached by the next update.
    source.m_SourceNode.RemoveFromList();
    source.m_ScheduledNode.RemoveFromList();
}

void AudioManager::ScheduleSource(AudioSourceLink& source, double time)
{
    // Scheduling again replaces the earlier time and moves the source to the end of the list, so
    // it has one pending start at most.
    source.m_ScheduledNode.RemoveFromList();
    source.m_ScheduledTime = time;
    m_ScheduledSources.push_back(source.m_ScheduledNode);
}

void AudioManager::UnscheduleSource(AudioSourceLink& source)
{
    source.m_ScheduledNode.RemoveFromList();
}

void AudioManager::AddAudioListener(AudioListenerLink& listener)
{
    // The newest listener goes to the front and so becomes the active one; when it is removed, the
    // one added before it takes over again.
    m_Listeners.push_front(listener.m_ListenerNode);
}

void AudioManager::RemoveAudioListener(AudioListenerLink& listener)
{
    listener.m_ListenerNode.RemoveFromList();
}

AudioListenerLink* AudioManager::GetActiveListener() const
{
    AudioListNode<AudioListenerLink>* first = m_Listeners.front();
    return first != nullptr ? first->GetData() : nullptr;
}

bool AudioManager::SetOutputDriver(const FMOD_GUID* guid)
{
    if (m_FMODSystem == nullptr)
        return false;
    // No GUID, or one of all zeros, means no particular choice: driver 0 is used and the stored
    // selection is cleared.
    if (guid == nullptr || IsZeroGUID(*guid))
    {
        m_SelectedOutputDriver = FMOD_GUID{};
        return m_FMODSystem->setDriver(0) == FMOD_OK;
    }
    int numDrivers = 0;
    int current = -1;
    if (m_FMODSystem->getNumDrivers(&numDrivers) != FMOD_OK || m_FMODSystem->getDriver(&current) != FMOD_OK)
        return false;
    char name[kNameBufferLength];
    FMOD_GUID found{};
    // When the wanted device is already in use, the method succeeds without raising the change
    // flags.
    if (m_FMODSystem->getDriverInfo(current, name, kNameBufferLength, &found) == FMOD_OK && SameGUID(found, *guid))
        return true;
    for (int i = 0; i < numDrivers; ++i)
    {
        if (m_FMODSystem->getDriverInfo(i, name, kNameBufferLength, &found) != FMOD_OK || !SameGUID(found, *guid))
            continue;
        const FMOD_RESULT result = m_FMODSystem->setDriver(i);
        if (result == FMOD_OK)
        {
            m_ConfigurationChanged = true;
            m_DeviceWasChanged = true;
            m_SelectedOutputDriver = *guid;
            return true;
        }
        // The device was found but could not be opened, so the previous driver is put back. Other
        // errors let the search continue, and it returns false if nothing else matches.
        if (result == FMOD_ERR_OUTPUT_INIT)
        {
            m_FMODSystem->setDriver(current);
            return false;
        }
    }
    return false;
}

int AudioManager::GetNumOutputDrivers()
{
    if (m_FMODSystem == nullptr)
        return 0;
    int numDrivers = 0;
    FMOD_REPORT(kAudioManagerFile, m_FMODSystem->getNumDrivers (&numDrivers));
    return numDrivers;
}

void AudioManager::ReapplyMixerRouting(const void* mixer)
{
    m_Sources.ForEach(
        [mixer](AudioSourceLink& source)
        {
            // A null mixer stands for all of them, so each listed source is routed again.
            if (mixer == nullptr || source.IsOutputInMixer(mixer))
                source.ReapplyOutputRouting();
        });
}

int AudioManager::GetAutomaticVelocityUpdateMode(GameObject& gameObject)
{
    constexpr int32_t kRigidbodyClassID = 54;
    // Looks for a rigidbody on the object and then on each parent up to the root. If one is found,
    // the object is taken to move in fixed steps and gets mode 1; otherwise it gets mode 2, the
    // per-frame update. Using the wrong step would make the measured velocity jump between zero
    // and too high.
    for (Transform* transform = gameObject.QueryTransform(); transform != nullptr; transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObjectPtr();
        if (owner != nullptr && owner->QueryComponentExactClassID(kRigidbodyClassID) != nullptr)
            return 1;
    }
    // Without a transform the loop above does not run at all, so the object itself is checked
    // here.
    if (gameObject.QueryTransform() == nullptr && gameObject.QueryComponentExactClassID(kRigidbodyClassID) != nullptr)
        return 1;
    return 2;
}

MemLabelId FMODMemoryLabel(FMOD_MEMORY_TYPE type)
{
    // Only the low 16 bits choose the label, so flags in the upper bits do not matter. Allocation,
    // reallocation and freeing all use this mapping, which keeps a block under the same label for
    // its whole life as long as the kit passes the same type.
    switch (type & 0xFFFFu)
    {
    case FMOD_MEMORY_STREAM_FILE:
    case FMOD_MEMORY_STREAM_DECODE:
        return kMemFMODStream;
    case FMOD_MEMORY_SAMPLEDATA:
        return kMemFMODSample;
    case FMOD_MEMORY_DSP_BUFFER:
        return kMemFMODExtraDSP;
    default:
        return kMemFMOD;
    }
}

void* AudioManager::FMODMemoryAlloc(unsigned int size, FMOD_MEMORY_TYPE type, const char*)
{
    // FMOD requires 16-byte alignment from its memory callbacks; the reallocation below has to
    // keep it too.
    return MallocWithLabel(size, 16, FMODMemoryLabel(type), kAllocateOptionNone, "", __LINE__);
}

void* AudioManager::FMODMemoryRealloc(void* ptr, unsigned int size, FMOD_MEMORY_TYPE type, const char*)
{
    return ReallocWithLabel(ptr, size, 16, FMODMemoryLabel(type), kAllocateOptionNone, "", __LINE__);
}

void AudioManager::FMODMemoryFree(void* ptr, FMOD_MEMORY_TYPE type, const char*)
{
    FreeWithLabel(ptr, FMODMemoryLabel(type));
}

FMOD_RESULT AudioManager::FMODFileOpen(const char* name, int, unsigned int* fileSize, void** handle, void**)
{
    FileAccessor* accessor = KavelNew<FileAccessor>(kMemAudio);
    if (accessor == nullptr)
        return FMOD_ERR_MEMORY;
    const std::string path = PathToAbsolutePath(name);
    const FileSystemEntry entry(path.c_str());
    // On failure the accessor is deleted here, because the kit gets no handle to close. On success
    // the handle owns it until FMODFileClose.
    if (!accessor->Open(entry, kFilePermissionRead))
    {
        KavelDelete(accessor, kMemAudio);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    // The kit's size field has 32 bits, so a 5 GiB file is reported as 4294967295 bytes instead of
    // wrapping round to about 1 GiB.
    const uint64_t length = accessor->GetLength();
    *fileSize = length > std::numeric_limits<unsigned int>::max() ? std::numeric_limits<unsigned int>::max()
                                                                   : static_cast<unsigned int>(length);
    *handle = accessor;
    return FMOD_OK;
}

FMOD_RESULT AudioManager::FMODFileClose(void* handle, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_FILE_BAD;
    FileAccessor* accessor = static_cast<FileAccessor*>(handle);
    // The accessor is deleted whether or not closing succeeded, so the handle must not be used
    // again after an error either.
    const bool closed = accessor->Close();
    KavelDelete(accessor, kMemAudio);
    return closed ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

FMOD_RESULT AudioManager::FMODFileRead(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_INTERNAL;
    uint64_t read = 0;
    const bool ok = static_cast<FileAccessor*>(handle)->Read(size, buffer, read);
    // The count is reported before the result is judged, so the kit also learns how much arrived
    // on a short read. Asking for 2048 bytes with 500 left gives a count of 500 and the
    // end-of-file code.
    if (bytesRead != nullptr)
        *bytesRead = static_cast<unsigned int>(read);
    if (!ok)
        return FMOD_ERR_FILE_BAD;
    return read < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT AudioManager::FMODFileSeek(void* handle, unsigned int position, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_INTERNAL;
    // The position is absolute, counted from the start of the file.
    return static_cast<FileAccessor*>(handle)->Seek(position, kFileOriginBegin) ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

FMOD_RESULT AudioManager::SystemCallback(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void*, void* data2)
{
    if (type == FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
    {
        int numDrivers = 0;
        const FMOD_RESULT result = reinterpret_cast<FMOD::System*>(system)->getNumDrivers(&numDrivers);
        // With no drivers left there is nothing to switch to, so the current state is kept.
        if (result != FMOD_OK || numDrivers == 0)
            return result;
        AudioManager* manager = GetAudioManagerPtr();
        if (manager == nullptr)
            return FMOD_OK;
        const FMOD_GUID selected = manager->m_SelectedOutputDriver;
        if (manager->SetOutputDriver(&selected))
        {
            // Raised here as well because SetOutputDriver succeeds without raising them when it
            // picks driver 0 or finds the device already in use.
            manager->m_ConfigurationChanged = true;
            manager->m_DeviceWasChanged = true;
        }
        else
        {
            char message[256];
            std::snprintf(message, sizeof(message),
                          "Default audio device was changed, but the audio system failed to initialize it (%s). "
                          "Attempting to reset sound system.",
                          FMOD_ErrorText(FMOD_OK));
            LogMessage(message, 0, "", __LINE__, kLogModeWarningWithLocation, manager->GetInstanceID());
            // Leaves the full restart to the end of the manager's next pass through the reset
            // check in Update.
            manager->m_ResetRequested = true;
        }
        return FMOD_OK;
    }
    if (type == FMOD_SYSTEM_CALLBACKTYPE_SOUNDCREATE)
        return IsMainThread() && data2 != nullptr ? FMOD_ERR_INVALID_PARAM : FMOD_OK;
    return FMOD_OK;
}

float AudioManager::RolloffCallback(FMOD_CHANNEL* channel, float)
{
    void* userData = nullptr;
    // Each early return gives a gain of 1, meaning no distance attenuation: for a channel without
    // user data, without a sound instance or without an owning source.
    if (reinterpret_cast<FMOD::Channel*>(channel)->getUserData(&userData) != FMOD_OK)
        return 1.0f;
    SoundChannelInstance* instance = SoundUserDataGeneric::Get<SoundChannelInstance>(userData);
    if (instance == nullptr)
        return 1.0f;
    AudioSourceLink* source = instance->GetOwnerSource();
    // A spatializer takes over the distance handling, so attenuating here too would apply it
    // twice.
    if (source == nullptr || source->HasSpatializerDSP())
        return 1.0f;
    return source->GetDistanceGain();
}

float ComputeAudioRolloffGain(int32_t mode, float minDistance, float maxDistance, AnimationCurve* customCurve,
                              float rolloffScale, float distance)
{
    float gain = 1.0f;
    switch (mode)
    {
    case 0:
        // The scale stretches only the part beyond the minimum distance. With a minimum of 1, a
        // distance of 5 and a scale of 2 the distance becomes 1 + 2 * 4 = 9 and the gain 1/9;
        // unscaled it would be 1/5.
        if (rolloffScale != 1.0f && minDistance < distance)
            distance = minDistance + rolloffScale * (distance - minDistance);
        // The small floor prevents a division by zero. Closer than the minimum the quotient
        // exceeds 1, and the final clamp brings it back to full volume.
        gain = minDistance / std::max(distance, 0.000001f);
        break;
    case 1:
        // Falls in a straight line: from 1 to 11, a distance of 6 gives 5 / 10 = 0.5. Beyond the
        // maximum the value turns negative and is clamped to 0. An empty or reversed range gives
        // 1.
        gain = maxDistance - minDistance <= 0.0f ? 1.0f : (maxDistance - distance) / (maxDistance - minDistance);
        break;
    case 2:
        // The curve is read at the distance as a fraction of the maximum, so 5 out of 20 reads it
        // at 0.25. Without a curve or a positive maximum the gain is 1.
        gain = maxDistance > 0.0f && customCurve != nullptr ? customCurve->Evaluate(distance / maxDistance) : 1.0f;
        break;
    default:
        return 1.0f;
    }
    return std::clamp(gain, 0.0f, 1.0f);
}

/*
 * Sets up and takes down the manager the audio tests run on, and collects what its doubles and the
 * kit report. SetUp clears the state shared between tests, registers the classes and then produces
 * the manager; TearDown destroys the clips before the manager and the file system last. Start runs
 * InitFMOD twice: once cut short to choose the output, once for real.
 */
#include "Runtime/Audio/Tests/AudioTestSupport.h"

#include "Platform/AudioKit/SoundWriters.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ManagerContext.h"

#include <cstdio>

namespace audiotest
{
// One list for the whole process, made on first use. It outlives each test, so SetUp empties it.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::vector<std::string> JournalWith(const std::string& prefix)
{
    return JournalOf({prefix});
}

std::vector<std::string> JournalOf(const std::vector<std::string>& prefixes)
{
    std::vector<std::string> result;
    for (const std::string& entry : AudioKitTest::Journal())
        for (const std::string& prefix : prefixes)
            if (entry.rfind(prefix, 0) == 0)
            {
                result.push_back(entry);
                // One match is enough: an entry that fits two prefixes is still listed once.
                break;
            }
    return result;
}

int JournalIndex(const std::vector<std::string>& journal, const std::string& prefix)
{
    for (size_t i = 0; i < journal.size(); ++i)
        if (journal[i].rfind(prefix, 0) == 0)
            return static_cast<int>(i);
    return -1;
}

void SetArguments(std::vector<const char*> arguments)
{
    // Holds the pointers, not the characters, so the strings themselves must outlive the command
    // line; literals do.
    static std::vector<const char*> kept;
    kept = std::move(arguments);
    // The program name takes index 0, so two arguments give a count of 3.
    kept.insert(kept.begin(), "AudioTests");
    SetupCommandLine(static_cast<int>(kept.size()), kept.data());
}

std::string WriteTestFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = ::testing::TempDir() + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    // An empty path tells the caller that the file could not be opened.
    if (file == nullptr)
        return "";
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

std::vector<uint8_t> ConstantWav(float value, int frames)
{
    return audiokit::WriteWav(std::vector<float>(static_cast<size_t>(frames), value), 1, 48000,
                              FMOD_SOUND_FORMAT_PCMFLOAT);
}

void AudioManagerTest::SetUp()
{
    AudioKitTest::ClearInjections();
    AudioKitTest::ClearJournal();
    Calls().clear();
    CreateFileSystem();
    RegisterClassCallbacks(AudioManager::kClassID, &AudioManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AudioBehaviour::kClassID, &AudioBehaviour::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(SampleClip::kClassID, &SampleClip::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AudioClip::kClassID, &AudioClip::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AudioSource::kClassID, &AudioSource::RegisterClass, &AudioSource::InitializeClass, nullptr,
                           &AudioSource::CleanupClass);
    Object::RegisterAllClasses();
    manager = static_cast<AudioManager*>(Object::Produce(AudioManager::kClassID));
    manager->ResetToDefaults();
    SetManagerInContext(ManagerContext::kAudioManager, manager);
}

// The clip is only given its resource here. It is not awakened, so the test chooses when and on
// which thread it loads.
AudioClip* AudioManagerTest::MakeClip(const StreamedResource& resource)
{
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(AudioClip::kClassID));
    clip->SetResource(resource);
    m_Clips.push_back(clip);
    return clip;
}

void AudioManagerTest::TearDown()
{
    for (Object* clip : m_Clips)
        DestroySingleObject(clip);
    m_Clips.clear();
    if (manager != nullptr)
        DestroySingleObject(manager);
    // An injection the test never used up must not reach the next test.
    AudioKitTest::ClearInjections();
    Object::CleanupAllClasses();
    DestroyFileSystem();
}

void AudioManagerTest::CreateSilentSystem()
{
    // A start-up that stops right after making the system leaves one whose
    // output can be chosen before it starts.
    AudioKitTest::InjectResult("System::getNumDrivers", 1, FMOD_ERR_INTERNAL);
    // The result is ignored because this run is meant to fail.
    manager->InitFMOD();
    if (manager->GetFMODSystem() != nullptr)
        manager->GetFMODSystem()->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    // Drops the messages logged up to here, so a test sees only those that follow.
    m_Log.clear();
}

bool AudioManagerTest::Start()
{
    CreateSilentSystem();
    if (!manager->InitFMOD())
        return false;
    manager->AwakeAfterLoad(0);
    return true;
}
} // namespace audiotest

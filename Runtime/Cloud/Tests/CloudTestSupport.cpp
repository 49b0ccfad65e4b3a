/*
 * Builds and dismantles the environment the cloud tests run in. SetUp starts the runtime statics
 * and the file system, points the platform facts at lambdas, registers the manager classes and
 * puts the player and build settings in the manager context. Most lambdas read the fixture's own
 * members, so a test changes the clock or the device by assigning a member. TearDown takes the
 * pieces away again, and the archive fixture wraps both steps with a temporary folder.
 */
#include "Runtime/Cloud/Tests/CloudTestSupport.h"

#include "Runtime/Cloud/CloudServiceHandler.h"
#include "Runtime/Cloud/KavelConnectSettings.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Files/FileSystem.h"

// The scripted platform connection of the web suite carries the form posts.
#include "Runtime/Network/Web/Tests/WebTestSupport.cpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace KavelEngine::CloudWebService;

std::string MakeCloudTempFolder()
{
    std::string pattern = "/tmp/kavel-cloud-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable buffer, and pattern
    // holds the real folder name afterwards. On failure the caller gets an empty string.
    if (::mkdtemp(pattern.data()) == nullptr)
        return std::string();
    return pattern;
}

std::string ReadCloudFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteCloudFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

void CloudTest::SetUp()
{
    RuntimeStaticRegistry::InitializeAll();
    // The archive and the downloads reach the disk through the file system.
    CreateFileSystem();
    ResetCloudPlatformFacts();
    CloudPlatformFacts& facts = GetCloudPlatformFacts();
    // The lambdas capture this and read the member at call time, so they must not be called once
    // the fixture is gone; TearDown resets the facts for that reason.
    facts.operatingSystem = [this] { return m_OS; };
    facts.applicationVersion = [this] { return m_AppVersion; };
    facts.engineVersion = [] { return std::string("1.6.0"); };
    facts.deviceModel = [this] { return m_DeviceModel; };
    facts.deviceUniqueIdentifier = [this] { return m_DeviceId; };
    facts.processorType = [] { return std::string("x86_64"); };
    facts.bundleIdentifier = [] { return std::string("com.example.game"); };
    facts.installMode = [] { return std::string("dev_release"); };
    facts.systemLanguageName = [] { return std::string("English"); };
    facts.screenWidth = [] { return 1334; };
    facts.screenHeight = [] { return 750; };
    facts.screenDpi = [] { return 326; };
    facts.setPreference = [this](const std::string& key, const std::string& value) {
        m_Prefs[key] = value;
        return true;
    };
    // A missing key answers the caller's default and, because find is used, leaves no entry in
    // m_Prefs.
    facts.getPreference = [this](const std::string& key, const std::string& defaultValue) {
        auto it = m_Prefs.find(key);
        return it == m_Prefs.end() ? defaultValue : it->second;
    };
    facts.millisecondsSince1970 = [this] { return m_NowMs; };
    facts.wallClockSeconds = [this] { return m_WallSeconds; };
    facts.monotonicNanoseconds = [this] { return m_MonotonicNs; };

    // The callbacks are handed over before RegisterAllClasses runs, and both come before Produce
    // asks for an object by class ID.
    for (auto [id, function] : std::initializer_list<std::pair<int32_t, ClassCallbackFunction>>{
             {PlayerSettings::kClassID, &PlayerSettings::RegisterClass},
             {BuildSettings::kClassID, &BuildSettings::RegisterClass},
             {KavelConnectSettings::kClassID, &KavelConnectSettings::RegisterClass},
             {KavelAnalyticsManager::kClassID, &KavelAnalyticsManager::RegisterClass},
             {CloudWebServicesManager::kClassID, &CloudWebServicesManager::RegisterClass}})
        RegisterClassCallbacks(id, function, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    m_PlayerSettings = static_cast<PlayerSettings*>(Object::Produce(PlayerSettings::kClassID));
    m_BuildSettings = static_cast<BuildSettings*>(Object::Produce(BuildSettings::kClassID));
    m_PlayerSettings->submitAnalytics = true;
    // Matches the bundleIdentifier fact above, so both sources give the same answer.
    m_PlayerSettings->bundleIdentifier = "com.example.game";
    m_BuildSettings->isDebugBuild = false;
    SetManagerInContext(ManagerContext::kPlayerSettings, m_PlayerSettings);
    SetManagerInContext(ManagerContext::kBuildSettings, m_BuildSettings);
}

void CloudTest::TearDown()
{
    // The context lets go of its pointers before the objects are destroyed, so a lookup never
    // finds a dead manager. The connect settings slot is filled by derived fixtures' tests, not by
    // SetUp.
    SetManagerInContext(ManagerContext::kKavelConnectSettings, nullptr);
    SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
    SetManagerInContext(ManagerContext::kBuildSettings, nullptr);
    DestroySingleObject(m_PlayerSettings);
    DestroySingleObject(m_BuildSettings);
    Object::CleanupAllClasses();
    RuntimeStaticRegistry::CleanupAll();
    ResetCloudPlatformFacts();
}

void CloudArchiveTest::SetUp()
{
    CloudTest::SetUp();
    m_Root = MakeCloudTempFolder();
    m_Archive = m_Root + "/ArchivedEvents";
    std::filesystem::create_directories(m_Archive);
}

void CloudArchiveTest::TearDown()
{
    // Takes the archive folder along with the root, while the base environment is still up.
    std::filesystem::remove_all(m_Root);
    CloudTest::TearDown();
}

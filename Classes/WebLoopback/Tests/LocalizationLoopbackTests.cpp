// The localization's web requests over the real download machinery to
// services on the loopback interface: a spreadsheet service answering a
// two-section response or an error page with status 200, and a translation
// service answering a fixed transform of each text, or never.
#include "Game/Localization/LanguageCodes.h"
#include "Game/Localization/LanguageSource.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Localization/LocalizationRegistration.h"
#include "Platform/Http/Tests/LocalHttpServer.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Network/Web/KavelWebRequest.h"
#include "Runtime/Network/Web/WebInstall.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Networking/WWW.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{
// SetUp passes this table to DeclareImage with an explicit length of 1, so adding an entry means
// raising that count as well.
const srt::ImageRegistration kLoopbackLocalizationImage[] = {&kvgame::RegisterLocalizationTypes};

// The reason phrase stays OK whatever the status. Content-Length is body.size(), which counts
// bytes rather than characters, so UTF-8 text is announced correctly.
std::string LoopbackReply(int status, const std::string& body)
{
    return "HTTP/1.1 " + std::to_string(status) +
           " OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// The query value of `name` in a request line, still escaped.
std::string LoopbackQuery(const std::string& request, const std::string& name)
{
    // A plain substring search, so the first place where the name is followed by an equals sign
    // wins. In "GET /sheet?version=1%26key%3D2 HTTP/1.1" the name "version" yields "1%26key%3D2".
    const size_t at = request.find(name + "=");
    if (at == std::string::npos)
        return "";
    const size_t start = at + name.size() + 1;
    // The value stops at the next parameter or at the space before the protocol version. If
    // neither follows, end is npos and substr clamps the count to the rest of the string.
    const size_t end = request.find_first_of("& ", start);
    return request.substr(start, end - start);
}

// Polls every 2 ms and gives up after 20 seconds, so a request that never finishes fails the
// caller's assertion instead of hanging the run. The steady clock keeps the limit unaffected by
// changes to the system time.
bool LoopbackWait(kvapi::Ref<KavelEngine::WWW> request)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end)
    {
        if (request->get_isDone())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

class LocalizationLoopbackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The script runtime belongs to the process, so this lambda runs once and later tests
        // reuse its result. The images are declared before ScriptingStart, and a runtime that is
        // already running is accepted as it is.
        static const bool started = []
        {
            kvapi::DeclareKavelEngineImage();
            srt::DeclareImage(srt::kGameImageName, kLoopbackLocalizationImage, 1);
            AddWWWScriptBindings();
            const bool ok = srt::IsRunning() || ScriptingStart("Kavel Root Domain");
            RegisterBindingList();
            return ok;
        }();
        ASSERT_TRUE(started) << srt::StartError();
        // The web module, unlike the runtime, is set up for each test and paired with the cleanup
        // in TearDown.
        InstallWebConnectionEntryPoints();
        InitializeWebRequestModule();
        kvgame::ResetLocalizationState();
    }
    void TearDown() override { CleanupWebRequestModule(); }

    static kvgame::LanguageSource* Source(const std::string& url)
    {
        auto* source = kvapi::NewObject<kvgame::LanguageSource>();
        // The constructor is called explicitly after NewObject and before the fields are set, so
        // that it cannot overwrite them.
        source->ctor();
        source->webServiceUrl = srt::StringNew(url.c_str());
        source->spreadsheetKey = srt::StringNew("K1");
        // The ampersand and equals sign are deliberate: sent unescaped, they would split into a
        // second "key" parameter.
        source->dataVersion = srt::StringNew("1&key=2");
        return source;
    }
};
} // namespace

// The same source goes through two rounds. The first imports a valid sheet; the second gets a web
// page with status 200 and must leave the terms and the version as the first round set them.
TEST_F(LocalizationLoopbackTest, ASpreadsheetResponseImportsAndAnErrorPageChangesNothing)
{
    // The handler captures these two variables by reference, so they are declared before the
    // service and outlive it.
    std::atomic<int> calls{0};
    std::string seenVersion;
    LocalHttpServer service(LocalHttpServer::Handler(
        [&](const std::string& request)
        {
            // The post-increment yields 0 for the first request only, so every later one gets the
            // HTML page.
            if (calls++ == 0)
            {
                seenVersion = LoopbackQuery(request, "version");
                return LoopbackReply(200, "version=v2,script=4,[category]Menu[/category]Key[*]English[ln]Start[*]Go[ln]"
                                          "[end][category]Default[/category]Key[*]English[ln]Hi[*]Hello[end]");
            }
            return LoopbackReply(200, "<html><body>Sign in to the network</body></html>");
        }));
    kvgame::LanguageSource* source = Source(service.Url("/sheet"));
    for (int round = 0; round < 2; ++round)
    {
        kvapi::Ref<KavelEngine::WWW> request = source->CreateWebRequest(false);
        ASSERT_TRUE(LoopbackWait(request));
        // Both rounds expect no transport error, because the page also arrives with status 200.
        // Only ImportWebResponse can tell the two answers apart.
        EXPECT_TRUE(srt::StringToUTF8(request->get_error()).empty());
        srt::String* error = source->ImportWebResponse(request->get_text(), kvgame::ImportMode::Replace);
        EXPECT_EQ(srt::StringToUTF8(error), round == 0 ? "" : "Invalid response from the localization web service");
        // The count must still be 2 after the rejected page, although the mode is Replace: one
        // term from each section. It is an ASSERT because the next line indexes the list.
        ASSERT_EQ(source->terms->get_Count(), 2);
        EXPECT_EQ(srt::StringToUTF8(source->terms->get_Item(0)->term), "Menu/Start");
        EXPECT_EQ(srt::StringToUTF8(source->dataVersion), "v2");
    }
    // "1&key=2" with the ampersand as %26 and the equals sign as %3D, taken from the first
    // request.
    EXPECT_EQ(seenVersion, "1%26key%3D2");
}

TEST_F(LocalizationLoopbackTest, TranslationsComeBackAndAStalledServiceIsGivenUp)
{
    std::atomic<bool> release{false};
    LocalHttpServer service(LocalHttpServer::Handler(
        [&](const std::string& request)
        {
            std::string text = LoopbackQuery(request, "text");
            // Only this text blocks. Other texts are answered at once with their characters
            // reversed.
            if (text == "stall")
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::reverse(text.begin(), text.end());
            return LoopbackReply(200, text);
        }));
    // The stalled answer is let go before the server stops, whatever the test's outcome.
    struct Release
    {
        // Locals are destroyed in reverse order, so this object must stay declared after the
        // service: its destructor then ends the handler's loop before the service is destroyed.
        std::atomic<bool>& flag;
        ~Release() { flag = true; }
    } releaseAtEnd{release};
    kvgame::LanguageSource* source = Source(service.Url("/tr"));
    source->spreadsheetKey = srt::StringNew("");
    // TranslateBlocking takes no source argument, so the service address has to come from a
    // registered source.
    kvgame::LocalizationCore::AddSource(source);
    // Plain reversal of "Abc" would give "cbA". The expected "Cba" therefore also covers the
    // handling of capitals outside the service.
    EXPECT_EQ(srt::StringToUTF8(kvgame::LanguageCodes::TranslateBlocking(srt::StringNew("Abc"), srt::StringNew("en"),
                                                                         srt::StringNew("es"))),
              "Cba");
    // Shortened only after the ordinary translation has had the normal time. The stalled one must
    // return an empty string instead of waiting for release.
    kvgame::LanguageCodes::s_BlockingDeadlineSeconds = 0.2;
    EXPECT_EQ(srt::StringToUTF8(kvgame::LanguageCodes::TranslateBlocking(srt::StringNew("stall"), srt::StringNew("en"),
                                                                         srt::StringNew("es"))),
              "");
    // The deadline is static and would carry over into later tests. The checks above are EXPECTs,
    // so a mismatch still reaches this line.
    kvgame::LanguageCodes::s_BlockingDeadlineSeconds = 30.0;
}

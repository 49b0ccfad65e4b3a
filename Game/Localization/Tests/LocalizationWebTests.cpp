/*
 * Tests the web side of the localization: when a source downloads its sheet, what it does with a
 * reply, how its requests and uploads are worded, and the translation calls that go to the same
 * kind of service. Fake engine calls take the place of the network: a test queues replies in
 * g_Web, calls the localization, then steps the captured coroutine and checks URLs, stored
 * preferences, logs and terms. A started coroutine advances only when a test steps it, so the
 * state before, during and after a request can be examined. The fixture's SetUp must come first,
 * as it registers the fakes, starts the runtime, empties g_Web and fixes the clock.
 */
#include "Game/Localization/LanguageSource.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Localization/LocalizationNames.h"
#include "Game/Localization/LocalizationWeb.h"
#include "Game/Localization/Tests/LocalizationTestEngine.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Uri.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Networking/WWW.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

using kvapi::FromBinding;
using kvapi::ToBinding;
using kvgame::ImportMode;
using kvgame::LanguageSource;
using kvgame::UpdateFrequency;
using l10n_test::g_World;
using l10n_test::NewSource;
using l10n_test::Text;
using l10n_test::Utf8;

namespace
{
// What the fake download machinery answers and what reached it.
struct FakeReply
{
    // The defaults describe a finished request with no error and no content, which is what a
    // request gets when no reply was queued for it.
    bool done = true;
    std::string error;
    std::string body;
};
struct FakeWeb
{
    std::deque<FakeReply> replies; // taken in order by new requests
    std::vector<std::string> urls;
    std::vector<std::string> posts;
    // Each request's wrapper with its own copy of the reply, so a test can change a request that
    // is still running.
    std::vector<std::pair<const void*, FakeReply>> requests;
    // Coroutines in the order they were started, held until a test steps them.
    std::vector<srt::Object*> routines;
};
FakeWeb g_Web;

std::string Str(ScriptingObject* s)
{
    return srt::StringToUTF8(FromBinding<srt::String>(s));
}
// Looks the request up by the identity of its wrapper and returns a reference into g_Web.requests,
// so a test's later change to that entry shows at the next call. The reference holds only until
// another request is added, since that may move the vector's elements.
FakeReply& ReplyOf(ScriptingObject* www)
{
    for (auto& [who, reply] : g_Web.requests)
        if (who == www)
            return reply;
    static FakeReply none;
    return none;
}
// The reply is taken when the request is made, not when its coroutine is started, so replies have
// to be queued in the order in which the requests will be made.
void WebInit(ScriptingObject* self, ScriptingObject* url, ScriptingObject* post, ScriptingObject*)
{
    g_Web.urls.push_back(Str(url));
    auto* body = FromBinding<srt::Array<uint8_t>>(post);
    // A request without post data still records an entry, which keeps urls and posts at the same
    // index for the same request.
    g_Web.posts.push_back(body == nullptr ? "" : std::string(body->data(), body->data() + body->Length()));
    FakeReply reply;
    if (!g_Web.replies.empty())
    {
        reply = g_Web.replies.front();
        g_Web.replies.pop_front();
    }
    g_Web.requests.emplace_back(self, reply);
}
void WebDestroy(ScriptingObject*, bool) {}
bool WebIsDone(ScriptingObject* self)
{
    return ReplyOf(self).done;
}
ScriptingObject* WebBytes(ScriptingObject* self)
{
    const std::string& body = ReplyOf(self).body;
    auto* bytes = kvapi::NewArray<uint8_t>(static_cast<intptr_t>(body.size()));
    std::copy(body.begin(), body.end(), bytes->data());
    return ToBinding(bytes);
}
ScriptingObject* WebError(ScriptingObject* self)
{
    const std::string& error = ReplyOf(self).error;
    // The absence of an error is reported as null rather than as an empty string.
    return error.empty() ? nullptr : ToBinding(srt::StringNew(error.c_str()));
}
ScriptingObject* WebHeaders(ScriptingObject*)
{
    return ToBinding(srt::StringNew("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n"));
}
// Only captures the routine; the Coroutine object returned drives nothing.
ScriptingObject* WebStartCoroutine(ScriptingObject*, ScriptingObject* routine)
{
    g_Web.routines.push_back(FromBinding<srt::Object>(routine));
    return ToBinding(srt::ObjectNew(srt::ClassOf<KavelEngine::Coroutine>()));
}
// The number is arbitrary here, because WebSceneName gives the same name for whatever handle it
// receives.
void WebActiveScene(int32_t* handle)
{
    *handle = 7;
}
ScriptingObject* WebSceneName(int32_t)
{
    return ToBinding(srt::StringNew("Title"));
}
// Answering the lower bound makes a random choice come out the same on each run.
int32_t WebRandomInt(int32_t min, int32_t)
{
    return min;
}

// Runs a started routine to its end, a frame a step; the number of frames it took.
int RunRoutine(srt::Object* routine, int maxFrames = 100)
{
    // The cap stops a routine that keeps waiting from hanging the test, so a result equal to
    // maxFrames can mean the routine has not ended. What the routine yields is not looked at, and
    // the final MoveNext, the one that returns false, is not counted.
    int frames = 0;
    while (frames < maxFrames && srt::IEnumerator::MoveNext(routine))
        ++frames;
    return frames;
}

class LocalizationWebTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A function-local static, so the calls are registered once per process however many tests
        // use the fixture.
        static const bool registered = []
        {
            srt::RegisterInternalCall("KavelEngine.WWW::InitWWW", &WebInit);
            srt::RegisterInternalCall("KavelEngine.WWW::DestroyWWW", &WebDestroy);
            srt::RegisterInternalCall("KavelEngine.WWW::get_isDone", &WebIsDone);
            srt::RegisterInternalCall("KavelEngine.WWW::get_bytes", &WebBytes);
            srt::RegisterInternalCall("KavelEngine.WWW::get_error", &WebError);
            srt::RegisterInternalCall("KavelEngine.WWW::get_responseHeadersString", &WebHeaders);
            srt::RegisterInternalCall("KavelEngine.MonoBehaviour::StartCoroutine_Auto", &WebStartCoroutine);
            srt::RegisterInternalCall("KavelEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene",
                                      &WebActiveScene);
            srt::RegisterInternalCall("KavelEngine.SceneManagement.Scene::GetNameInternal", &WebSceneName);
            srt::RegisterInternalCall("KavelEngine.Random::RandomRangeInt", &WebRandomInt);
            return true;
        }();
        ASSERT_TRUE(registered);
        ASSERT_TRUE(l10n_test::StartLocalizationTestEngine());
        // Tests index urls, requests and routines from 0, so nothing may carry over from the test
        // before.
        g_Web = FakeWeb{};
        // A fixed clock: 2026-06-15 12:00 UTC.
        srt::DateTime noon{};
        noon.ctor_time(2026, 6, 15, 12, 0, 0);
        // Stored dates are compared as text and one case is exactly 8.0 days old, so the test and
        // the import have to read the same instant.
        srt::DateTime::SetFixedClock(noon.get_Ticks());
    }
    // The fixed clock is static state that would otherwise outlast the test; gtest calls TearDown
    // after a failed assertion too.
    void TearDown() override { srt::DateTime::SetFixedClock(-1); }

    // The term "Old" and the version "v0" mark a source that has not taken in any reply: tests
    // look for them to show that an answer was not applied. K1 comes back in the request's URL and
    // in the name of the cached data.
    LanguageSource* WebSource(const std::string& name = "Source")
    {
        LanguageSource* source = NewSource({{"English", "en"}}, {{"Old", {"old text"}}}, name);
        source->webServiceUrl = Text("http://127.0.0.1:9/sheet");
        source->spreadsheetKey = Text("K1");
        source->dataVersion = Text("v0");
        return source;
    }
    // Uses the text form in which the import itself stores its date, so the import can read it
    // back.
    static std::string DateDaysAgo(double days)
    {
        return Utf8(srt::DateTime::get_Now().AddDays(-days).ToString_impl());
    }
    // The date is kept per source, under its preference name, while the downloaded text is kept
    // per spreadsheet, as in LocalizationWebData_K1.
    static std::string DateKey(LanguageSource* source)
    {
        return "LocalizationWebDate_" + Utf8(source->GetPreferenceName());
    }
};

// With the default script number the text starts "version=v7,script=4,". That number has to equal
// GetRequiredScriptVersion(), or the import refuses the reply.
std::string Response(const std::string& sections, const std::string& script = "4")
{
    return "version=v7,script=" + script + "," + sections;
}
// [*] separates cells, [ln] separates rows, and each section opens with a row naming its columns
// and closes with [end]. The Menu row reads: key Start, type Text, empty description, English text
// Go. It becomes the term Menu/Start, while the Default category adds no prefix, giving plain
// Hello. The first section has a [ln] before its [end] and the second has none; both forms must
// yield exactly one term.
const std::string kTwoSections = "[category]Menu[/category]Key[*]Type[*]Desc[*]English[ln]Start[*]Text[*][*]Go[ln][end]"
                                 "[category]Default[/category]Key[*]Type[*]Desc[*]English[ln]Hello[*]Text[*][*]Hi[end]";

// Keeps the list's order and shows only the first language's text, as in "Menu/Start=Go,Hello=Hi".
// Every term must have at least one text, since element 0 is read without a check.
std::string Terms(LanguageSource* source)
{
    std::string out;
    for (int32_t i = 0; i < source->terms->get_Count(); ++i)
        out += (i > 0 ? "," : "") + Utf8(source->terms->get_Item(i)->term) + "=" +
               Utf8(source->terms->get_Item(i)->texts->data()[0]);
    return out;
}
} // namespace

TEST_F(LocalizationWebTest, UpdateFrequencyDecidesWhetherToDownload)
{
    struct Case
    {
        UpdateFrequency frequency;
        double daysAgo; // negative: no stored date
        bool downloads;
    };
    // The pairs sit on both sides of each limit. The results fit a count of whole days that must
    // exceed 7, 30 or 0: 7.5 days count as 7 and wait, 8.0 days download. Without a stored date,
    // the last case, the download goes ahead.
    const Case cases[] = {
        {UpdateFrequency::Weekly, 7.5, false},   {UpdateFrequency::Weekly, 8.0, true},
        {UpdateFrequency::Monthly, 30.5, false}, {UpdateFrequency::Monthly, 31.0, true},
        {UpdateFrequency::Daily, 0.5, false},    {UpdateFrequency::Daily, 1.0, true},
        {UpdateFrequency::Always, 0.0, true},    {UpdateFrequency::Weekly, -1, true},
    };
    for (const Case& c : cases)
    {
        g_Web = FakeWeb{};
        // Each import that goes ahead stores a date, and all these sources share one name and so
        // one date key. Without the clearing, the case that has no stored date would find the one
        // left by the case before.
        g_World.stringPrefs.clear();
        LanguageSource* source = WebSource();
        source->updateFrequency = c.frequency;
        if (c.daysAgo >= 0)
            g_World.stringPrefs[DateKey(source)] = DateDaysAgo(c.daysAgo);
        source->ImportFromWeb(false);
        EXPECT_EQ(g_Web.routines.size(), c.downloads ? 1u : 0u) << static_cast<int>(c.frequency) << " " << c.daysAgo;
    }
    // Forced, a download happens whatever the date says; "never" uses neither cache nor network.
    g_Web = FakeWeb{};
    LanguageSource* forced = WebSource();
    g_World.stringPrefs[DateKey(forced)] = DateDaysAgo(0.1);
    forced->ImportFromWeb(true);
    EXPECT_EQ(g_Web.routines.size(), 1u);

    g_Web = FakeWeb{};
    g_World.stringPrefs.clear();
    LanguageSource* never = WebSource();
    never->updateFrequency = UpdateFrequency::Never;
    // A usable cached reply is put in place so the test shows it being passed over, not merely
    // absent.
    g_World.stringPrefs["LocalizationWebData_K1"] = Response(kTwoSections);
    never->ImportFromWeb(false);
    EXPECT_TRUE(g_Web.routines.empty());
    EXPECT_EQ(Terms(never), "Old=old text");
    // The one entry is the cached reply put in above, so the import did not store a date either.
    EXPECT_EQ(g_World.stringPrefs.size(), 1u);
}

TEST_F(LocalizationWebTest, CachedDataAppliesAtOnceAndTheAttemptIsDatedFirst)
{
    LanguageSource* source = WebSource();
    g_World.stringPrefs["LocalizationWebData_K1"] = Response(kTwoSections);
    g_Web.replies.push_back(FakeReply{true, "Could not connect", ""});
    source->ImportFromWeb(false);
    // Both sections of the cached reply, in replace mode, before any request.
    EXPECT_EQ(Terms(source), "Menu/Start=Go,Hello=Hi");
    // The version arrives with the cached reply, and later requests send it to tell the service
    // which data the source already holds.
    EXPECT_EQ(Utf8(source->dataVersion), "v7");
    EXPECT_TRUE(g_Web.urls.empty());
    // The date is there before the coroutine has made a step. An exact comparison works because
    // the clock stands still.
    EXPECT_EQ(g_World.stringPrefs[DateKey(source)], Utf8(srt::DateTime::get_Now().ToString_impl()));
    ASSERT_EQ(g_Web.routines.size(), 1u);
    // The import of the cached data came before this; clearing leaves only what the download
    // itself logs for the exact comparison below.
    g_World.logs.clear();
    RunRoutine(g_Web.routines[0]);
    ASSERT_EQ(g_Web.urls.size(), 1u);
    EXPECT_EQ(g_World.logs, (std::vector<std::string>{"Localization data was not downloaded"}));
    EXPECT_EQ(g_World.stringPrefs["LocalizationWebData_K1"], Response(kTwoSections));
    EXPECT_EQ(Terms(source), "Menu/Start=Go,Hello=Hi");
    // The failed attempt counts: the next start within a week asks nothing.
    g_Web.routines.clear();
    source->ImportFromWeb(false);
    EXPECT_TRUE(g_Web.routines.empty());
}

TEST_F(LocalizationWebTest, ASuccessfulDownloadIsStoredImportedAndLogged)
{
    LanguageSource* source = WebSource();
    const std::string reply = Response(kTwoSections);
    // Not done at first, so that the routine can be seen waiting.
    g_Web.replies.push_back(FakeReply{false, "", reply});
    source->ImportFromWeb(false);
    ASSERT_EQ(g_Web.routines.size(), 1u);
    srt::Object* routine = g_Web.routines[0];
    EXPECT_TRUE(srt::IEnumerator::MoveNext(routine)); // waits a frame while the request runs
    EXPECT_TRUE(srt::IEnumerator::MoveNext(routine));
    // Finishes the request in place: WebIsDone reads this same entry, so the routine's next step
    // finds the download complete.
    g_Web.requests[0].second.done = true;
    g_World.logs.clear();
    const int savesBefore = g_World.saves;
    // This single step stores the reply, imports it, logs it and ends the routine.
    EXPECT_FALSE(srt::IEnumerator::MoveNext(routine));
    // v0 is the version the source held when the request was made; nothing was cached that could
    // have replaced it before.
    EXPECT_EQ(g_Web.urls[0], "http://127.0.0.1:9/sheet?action=GetLanguageSource&key=K1&version=v0");
    EXPECT_EQ(g_World.stringPrefs["LocalizationWebData_K1"], reply);
    EXPECT_EQ(g_World.saves, savesBefore + 1);
    EXPECT_EQ(Terms(source), "Menu/Start=Go,Hello=Hi");
    ASSERT_FALSE(g_World.logs.empty());
    EXPECT_EQ(g_World.logs.back(), "Localization data downloaded: " + reply);

    // The no-change reply stores nothing and logs once.
    g_Web = FakeWeb{};
    // The preferences are deliberately not cleared here, since the reply cached by the first half
    // is what must survive.
    g_World.logs.clear();
    g_Web.replies.push_back(FakeReply{true, "", "NoChanges"});
    // Forced, because the first half has just dated the source and an ordinary import would not
    // ask again so soon.
    source->ImportFromWeb(true);
    RunRoutine(g_Web.routines.at(0));
    EXPECT_EQ(g_World.stringPrefs["LocalizationWebData_K1"], reply);
    EXPECT_EQ(g_World.logs, (std::vector<std::string>{"Localization data was not downloaded"}));
}

TEST_F(LocalizationWebTest, RepliesThatAreNoAnswerLeaveTermsAndCache)
{
    struct Case
    {
        const char* body;
        const char* error;
    };
    // In turn: a page that is not from the service, a well-formed header with script version 3
    // where 4 is required, a script number that is not a number, and a header with no script
    // field. Only the second gets the message about updating the game; the others count as
    // invalid.
    const Case cases[] = {
        {"<html><body>Sign in to the network</body></html>", "Invalid response from the localization web service"},
        {"version=v9,script=3,[category]Menu[/category]Key[*]English[ln]X[*]y[end]",
         "The localization web service speaks another script version; update the game"},
        {"version=v9,script=x4,[category]Menu[/category]Key[*]English[ln]X[*]y[end]",
         "Invalid response from the localization web service"},
        {"version=v9,[category]Menu[/category]Key[*]English[ln]X[*]y[end]",
         "Invalid response from the localization web service"},
    };
    for (const Case& c : cases)
    {
        g_Web = FakeWeb{};
        g_World.stringPrefs.clear();
        g_World.logs.clear();
        LanguageSource* source = WebSource();
        g_World.stringPrefs["LocalizationWebData_K1"] = "";
        g_Web.replies.push_back(FakeReply{true, "", c.body});
        source->ImportFromWeb(true);
        RunRoutine(g_Web.routines.at(0));
        EXPECT_EQ(Terms(source), "Old=old text") << c.body;
        // The replies that carry a version say v9, so v0 shows that a refused reply does not hand
        // over its version.
        EXPECT_EQ(Utf8(source->dataVersion), "v0") << c.body;
        EXPECT_EQ(g_World.stringPrefs["LocalizationWebData_K1"], "") << c.body;
        EXPECT_EQ(g_World.logs, (std::vector<std::string>{c.error})) << c.body;
        // Called directly, the import returns the message that the download logs. Replace mode
        // discards the old terms, so the reply has to be checked before anything is removed;
        // otherwise a refused one would empty the source.
        EXPECT_EQ(Utf8(source->ImportWebResponse(Text(c.body), ImportMode::Replace)), c.error);
        EXPECT_EQ(Terms(source), "Old=old text") << c.body;
    }
}

TEST_F(LocalizationWebTest, RequestsCarryTheirDataEscaped)
{
    LanguageSource* source = WebSource();
    // Unescaped, this value would add a second key parameter to the query; escaped, it stays one
    // value, 1%26key%3D2.
    source->dataVersion = Text("1&key=2");
    // Covers a space (%20), a slash (%2F), a letter of two UTF-8 bytes (%C3%A9) and the tilde,
    // which stays as it is.
    source->spreadsheetKey = Text("a b/\xC3\xA9~");
    source->CreateWebRequest(false);
    // Passing true sends version=0 in place of the version the source holds.
    source->CreateWebRequest(true);
    EXPECT_EQ(g_Web.urls,
              (std::vector<std::string>{
                  "http://127.0.0.1:9/sheet?action=GetLanguageSource&key=a%20b%2F%C3%A9~&version=1%26key%3D2",
                  "http://127.0.0.1:9/sheet?action=GetLanguageSource&key=a%20b%2F%C3%A9~&version=0"}));
    source->webServiceUrl = Text("");
    EXPECT_FALSE(source->HasWebService());
    EXPECT_EQ(source->CreateWebRequest(false), nullptr);

    EXPECT_EQ(Utf8(kvgame::EscapeUriData(Text("!*'()"))), "%21%2A%27%28%29");
    // The longest text accepted is 32766 units; one more raises the exception tested below.
    EXPECT_EQ(kvgame::EscapeUriData(Text(std::string(32766, 'a')))->length, 32766);
    try
    {
        kvgame::EscapeUriData(Text(std::string(32767, 'a')));
        ADD_FAILURE() << "a text over the limit was escaped";
    }
    catch (const srt::ScriptException& e)
    {
        // Script exceptions share one C++ type, so the kind of error has to be read from the class
        // of the script object inside.
        EXPECT_EQ(e.Get()->klass, srt::ClassOf<srt::UriFormatException>());
    }
}

TEST_F(LocalizationWebTest, UploadFormAndExportForWeb)
{
    // The terms are given with Zed first and the uncategorised one last, yet the export must put
    // Default first, then Menu, then Zed. Each key is written without its category, so Menu/Start
    // appears as Start inside the Menu section.
    LanguageSource* source = NewSource({{"English", "en"}}, {{"Zed/Z", {"z"}}, {"Menu/Start", {"Go"}}, {"Hi", {"h"}}});
    source->webServiceUrl = Text("http://127.0.0.1:9/sheet");
    source->spreadsheetKey = Text("K1");
    EXPECT_EQ(Utf8(source->ExportForWeb()),
              "Default[section]Key[*]Type[*]Desc[*]English[ln]Hi[*]Text[*][*]h[ln]"
              "[section]Menu[section]Key[*]Type[*]Desc[*]English[ln]Start[*]Text[*][*]Go[ln]"
              "[section]Zed[section]Key[*]Type[*]Desc[*]English[ln]Z[*]Text[*][*]z[ln]");
    source->CreateUploadRequest(ImportMode::Merge);
    ASSERT_EQ(g_Web.posts.size(), 1u);
    EXPECT_EQ(g_Web.urls[0], "http://127.0.0.1:9/sheet");
    const std::string& body = g_Web.posts[0];
    const size_t key = body.find("key=K1");
    const size_t action = body.find("action=SetLanguageSource");
    const size_t data = body.find("data=");
    const size_t mode = body.find("updateMode=Merge");
    // This one check covers all four fields: find returns npos, the largest size_t, for a field
    // that is absent, and npos cannot be less than the next position in the comparisons below.
    ASSERT_NE(mode, std::string::npos) << body;
    EXPECT_LT(key, action);
    EXPECT_LT(action, data);
    EXPECT_LT(data, mode);
}

TEST_F(LocalizationWebTest, PreferenceNameOfGlobalAndSceneSources)
{
    // A source named Languages is global and keeps its bare name; another gets the active scene's
    // name in front, here Title from WebSceneName.
    EXPECT_EQ(Utf8(WebSource("Languages")->GetPreferenceName()), "Languages");
    EXPECT_EQ(Utf8(WebSource("Panel")->GetPreferenceName()), "Title_Panel");
    // The Response helper's default script number has to follow this value when it changes.
    EXPECT_EQ(kvgame::LocalizationCore::GetRequiredScriptVersion(), 4);
}

// ---- The translation service ---------------------------------------------------------------------

namespace
{
// One list for all the callbacks, so it also shows their order. It is global because the
// listener's methods are static and have no object to record into.
std::vector<std::string> g_TranslationCalls;

struct TranslationListener : srt::Object
{
    KV_CLASS(TranslationListener);
    static void OnText(srt::String* result) { g_TranslationCalls.push_back("text:" + Utf8(result)); }
    static void OnUpdated(LanguageSource* source)
    {
        // Records the version as it stands when the event arrives, which shows whether the import
        // had already taken effect.
        g_TranslationCalls.push_back("updated:" + Utf8(source->dataVersion));
    }
    static void OnBatch(kvgame::TranslationRequestList* requests)
    {
        g_TranslationCalls.push_back("batch:" + std::to_string(requests->get_Count()));
    }
};
void TranslationListener::RegisterClass(srt::ClassBuilder<TranslationListener>& c)
{
    // Listener finds these methods by the strings given here, so a name has to be changed in both
    // places.
    c.method<&TranslationListener::OnText>("OnText");
    c.method<&TranslationListener::OnBatch>("OnBatch");
    c.method<&TranslationListener::OnUpdated>("OnUpdated");
}
const srt::ImageRegistration kTranslationListenerImage[] = {
    [](srt::ImageBuilder& image) { image.add<TranslationListener>("LocalizationWebTest", "TranslationListener"); },
};
// Runs during static initialisation, so the image is declared before the first test starts the
// runtime. The 1 is the length of the array above and has to grow with it. The comma expression
// discards the call's result and leaves true, which SetUp asserts.
const bool g_TranslationImageAtStart =
    (srt::DeclareImage("LocalizationWebTests.dll", kTranslationListenerImage, 1), true);

// Makes a delegate of class D with no target, which suits static methods. The lookup asks for a
// method with 1 parameter, as each of the listener's methods has.
template <class D> D* Listener(const char* method)
{
    return static_cast<D*>(srt::DelegateNew(srt::ClassOf<D>(), nullptr,
                                            srt::ClassGetMethodByName(srt::ClassOf<TranslationListener>(), method, 1)));
}

kvgame::TranslationRequest Request(const std::string& tag, const std::string& text, const std::string& from,
                                   const std::vector<std::string>& to)
{
    // Zeroed first, so results is null until an answer fills it; the batch test relies on that.
    kvgame::TranslationRequest r{};
    r.requestTag = Text(tag);
    r.originalText = Text(text);
    r.languageCode = Text(from);
    r.TargetLanguagesCode = kvapi::NewArray<srt::String*>(static_cast<intptr_t>(to.size()));
    for (size_t i = 0; i < to.size(); ++i)
        r.TargetLanguagesCode->data()[i] = Text(to[i]);
    return r;
}

class TranslationTest : public LocalizationWebTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_TranslationImageAtStart);
        // Has to precede the rest: it starts the runtime that NewSource needs and resets the
        // localization's static state, which would drop a source added earlier.
        LocalizationWebTest::SetUp();
        g_TranslationCalls.clear();
        LanguageSource* source = NewSource({{"English", "en"}}, {}, "Languages");
        source->webServiceUrl = Text("http://127.0.0.1:9/tr");
        // The translation calls are static and take no source, so the service's address has to
        // come from a source registered here.
        kvgame::LocalizationCore::AddSource(source);
        // A static value that one test shortens to 0.05 seconds; it is put back both here and in
        // TearDown.
        kvgame::LanguageCodes::s_BlockingDeadlineSeconds = 30.0;
    }
    void TearDown() override
    {
        kvgame::LanguageCodes::s_BlockingDeadlineSeconds = 30.0;
        LocalizationWebTest::TearDown();
    }
};
} // namespace

TEST_F(TranslationTest, SingleTextsGoLowerCasedAndComeBackInTitleCase)
{
    EXPECT_TRUE(kvgame::LanguageCodes::HasTranslationService());
    // A region is dropped from the code (en-GB becomes en) and Hebrew's he is sent as iw, its
    // former ISO code. The unknown code xx below goes through unchanged.
    kvgame::LanguageCodes::CreateTranslationRequest(Text("New Game"), Text("en-GB"), Text("he"));
    kvgame::LanguageCodes::CreateTranslationRequest(Text("a b&c"), Text("fr"), Text("xx"));
    EXPECT_EQ(g_Web.urls,
              (std::vector<std::string>{"http://127.0.0.1:9/tr?action=Translate&from=en&to=iw&text=new%20game",
                                        "http://127.0.0.1:9/tr?action=Translate&from=fr&to=xx&text=a%20b%26c"}));
    // The original decides the result's case: "New Game" is in title case, so the translation is
    // put in title case too, while "a new game" is not and its translation stays as received.
    EXPECT_EQ(Utf8(kvgame::LanguageCodes::ParseTranslationResult(Text("nuevo juego"), Text("New Game"))),
              "Nuevo Juego");
    EXPECT_EQ(Utf8(kvgame::LanguageCodes::ParseTranslationResult(Text("nuevo juego"), Text("a new game"))),
              "nuevo juego");
    // The text is escaped for the URL, so the limit of 32766 units applies to translations as
    // well.
    EXPECT_THROW(kvgame::LanguageCodes::CreateTranslationRequest(Text(std::string(32767, 'a')), Text("en"), Text("fr")),
                 srt::ScriptException);

    // Asynchronously: the callback always gets a result, the empty one after an error.
    g_Web.replies.push_back(FakeReply{true, "", "nuevo juego"});
    g_Web.replies.push_back(FakeReply{true, "404 Not Found", ""});
    kvgame::LanguageCodes::TranslateAsync(Text("New Game"), Text("en"), Text("es"),
                                          Listener<kvgame::TranslationCallback>("OnText"));
    kvgame::LanguageCodes::TranslateAsync(Text("New Game"), Text("en"), Text("es"),
                                          Listener<kvgame::TranslationCallback>("OnText"));
    ASSERT_EQ(g_Web.routines.size(), 2u);
    g_World.logs.clear();
    // Run in the order the replies were queued, so that the success goes to the first call and the
    // error to the second.
    RunRoutine(g_Web.routines[0]);
    RunRoutine(g_Web.routines[1]);
    EXPECT_EQ(g_TranslationCalls, (std::vector<std::string>{"text:Nuevo Juego", "text:"}));
    EXPECT_EQ(g_World.logs, (std::vector<std::string>{"404 Not Found"}));
}

TEST_F(TranslationTest, BatchesFillWhatTheAnswerHolds)
{
    auto* requests = kvapi::NewObject<kvgame::TranslationRequestList>();
    requests->ctor();
    requests->Add(Request("t1", "Start Game", "en-GB", {"es-MX", "fr"}));
    requests->Add(Request("t2", "quit now", "en", {"de"}));
    requests->Add(Request("t3", "x", "en", {"it"}));
    // Made while no reply is queued, so it does not use up the ones pushed below; only its URL
    // matters.
    kvgame::LanguageCodes::CreateBatchRequest(requests);
    ASSERT_EQ(g_Web.urls.size(), 1u);
    // Each request reads source:targets=text, with [req] between requests. Only the text is
    // escaped and lower-cased; unlike in single translations, the codes keep their regions, as in
    // en-GB and es-MX.
    EXPECT_EQ(g_Web.urls[0], "http://127.0.0.1:9/tr?action=TranslateBatch&data="
                             "en-GB:es-MX,fr=start%20game[req]en:de=quit%20now[req]en:it=x");

    // [req] separates the answers to the requests and [res] the languages within one. There are
    // two answers for three requests, so the third gets none.
    g_Web.replies.push_back(FakeReply{true, "", "empezar juego[res]commencer jeu[req]jetzt beenden"});
    kvgame::LanguageCodes::TranslateBatchAsync(requests, Listener<kvgame::BatchTranslationCallback>("OnBatch"));
    g_Web.replies.push_back(FakeReply{true, "timeout", ""});
    kvgame::LanguageCodes::TranslateBatchAsync(requests, Listener<kvgame::BatchTranslationCallback>("OnBatch"));
    RunRoutine(g_Web.routines.at(0));
    RunRoutine(g_Web.routines.at(1));
    // The callback comes after the timeout too. The checks below follow both runs, so they also
    // show that the failed one left the earlier results in place.
    EXPECT_EQ(g_TranslationCalls, (std::vector<std::string>{"batch:3", "batch:3"}));
    const kvgame::TranslationRequest first = requests->get_Item(0);
    ASSERT_NE(first.results, nullptr);
    ASSERT_EQ(first.results->Length(), 2);
    EXPECT_EQ(Utf8(first.results->data()[0]), "Empezar Juego");
    EXPECT_EQ(Utf8(first.results->data()[1]), "Commencer Jeu");
    EXPECT_EQ(Utf8(first.requestTag), "t1");
    ASSERT_NE(requests->get_Item(1).results, nullptr);
    // Stays in lower case because its original, "quit now", was not in title case.
    EXPECT_EQ(Utf8(requests->get_Item(1).results->data()[0]), "jetzt beenden");
    EXPECT_EQ(requests->get_Item(2).results, nullptr);
}

TEST_F(TranslationTest, BlockingTranslationWaitsAndGivesUp)
{
    g_Web.replies.push_back(FakeReply{true, "", "hola"});
    EXPECT_EQ(Utf8(kvgame::LanguageCodes::TranslateBlocking(Text("hello"), Text("en"), Text("es"))), "hola");
    g_World.logs.clear();
    g_Web.replies.push_back(FakeReply{false, "", ""}); // a service that never answers
    // Script time stands still in these tests, so the wait has to be measured by some other clock
    // for this deadline to pass.
    kvgame::LanguageCodes::s_BlockingDeadlineSeconds = 0.05;
    EXPECT_EQ(Utf8(kvgame::LanguageCodes::TranslateBlocking(Text("hello"), Text("en"), Text("es"))), "");
    EXPECT_EQ(g_World.logs,
              (std::vector<std::string>{"Translation failed: the translation service did not answer in time"}));
    g_World.logs.clear();
    g_Web.replies.push_back(FakeReply{true, "500 Internal Server Error", ""});
    EXPECT_EQ(Utf8(kvgame::LanguageCodes::TranslateBlocking(Text("hello"), Text("en"), Text("es"))), "");
    // Then every response header as the download machinery reports them.
    EXPECT_EQ(g_World.logs,
              (std::vector<std::string>{"Translation failed: 500 Internal Server Error", "STATUS: HTTP/1.1 200 OK",
                                        "CONTENT-TYPE: text/plain; charset=utf-8"}));
}

TEST_F(TranslationTest, ADownloadThatImportedRaisesTheUpdateEventOnce)
{
    LanguageSource* source = WebSource();
    source->AddUpdatedFromWebHandler(Listener<kvgame::SourceUpdatedHandler>("OnUpdated"));
    // The first reply is refused and the second imported. Both downloads are forced, since the
    // date stored by the first would hold back the second.
    g_Web.replies.push_back(FakeReply{true, "", "<html>portal</html>"});
    g_Web.replies.push_back(FakeReply{true, "", Response(kTwoSections)});
    source->ImportFromWeb(true);
    source->ImportFromWeb(true);
    RunRoutine(g_Web.routines.at(0));
    RunRoutine(g_Web.routines.at(1));
    // A single entry shows that the refused reply raised nothing, and v7 shows that the event came
    // after the new data was in place.
    EXPECT_EQ(g_TranslationCalls, (std::vector<std::string>{"updated:v7"}));
}

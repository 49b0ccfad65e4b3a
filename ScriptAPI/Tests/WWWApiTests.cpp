// WWW downloads, forms and the text encoder as scripts use them, over
// stand-in bindings of the download; with the encodings, memory stream and
// line reader of the class library they stand on.
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/TextIO.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/KavelException.h"
#include "ScriptAPI/Networking/WWW.h"
#include "ScriptAPI/Tests/LogFakes.h"
#include "ScriptAPI/Tests/MathTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"
#include "ScriptAPI/Tests/ScriptTextSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace KavelEngine;
using kvapi::FromBinding;
using kvapi::ToBinding;
using math_test::RaisedBy;
using namespace script_text;

namespace
{

// The download the fake bindings report, and what reached them.
struct FakeDownload
{
    // Starts true, so a download can be read as soon as it is made; only the test of an unfinished
    // download sets it to false.
    bool done = true;
    std::string bytes;
    std::string headers;
    // One entry for each start and each destroy, in the order they arrive. Reads of the state,
    // bytes, error and headers leave no entry.
    std::vector<std::string> seen;
};
FakeDownload g_Download;

void FakeInitWWW(ScriptingObject*, ScriptingObject* urlObject, ScriptingObject* postObject,
                 ScriptingObject* headersObject)
{
    auto* url = FromBinding<srt::String>(urlObject);
    auto* post = FromBinding<srt::Array<uint8_t>>(postObject);
    auto* headers = FromBinding<srt::Array<srt::String*>>(headersObject);
    std::string call = "Init " + U(url) + " " + Raw(post);
    if (headers != nullptr)
        for (intptr_t i = 0; i < headers->Length(); ++i)
            call += " [" + U((*headers)[i]) + "]";
    g_Download.seen.push_back(call);
}
// The flag tells the two ways of letting go apart: Dispose arrives with cancel set, Finalize
// without it.
void FakeDestroyWWW(ScriptingObject*, bool cancel)
{
    g_Download.seen.push_back(cancel ? "Destroy cancel" : "Destroy");
}
bool FakeIsDone(ScriptingObject*)
{
    return g_Download.done;
}
ScriptingObject* FakeBytes(ScriptingObject*)
{
    return ToBinding(Bytes(g_Download.bytes));
}
// A null error stands for a download that did not fail, so these tests only take the path of
// success.
ScriptingObject* FakeError(ScriptingObject*)
{
    return nullptr;
}
ScriptingObject* FakeHeaders(ScriptingObject*)
{
    return ToBinding(S(g_Download.headers.c_str()));
}

class WWWApiTest : public ::testing::Test
{
protected:
    // The runtime finds each fake by this text, so a misspelt name still compiles, and a fake's
    // parameters have to match what the binding passes.
    static void SetUpTestSuite()
    {
        srt::RegisterInternalCall("KavelEngine.WWW::InitWWW", &FakeInitWWW);
        srt::RegisterInternalCall("KavelEngine.WWW::DestroyWWW", &FakeDestroyWWW);
        srt::RegisterInternalCall("KavelEngine.WWW::get_isDone", &FakeIsDone);
        srt::RegisterInternalCall("KavelEngine.WWW::get_bytes", &FakeBytes);
        srt::RegisterInternalCall("KavelEngine.WWW::get_error", &FakeError);
        srt::RegisterInternalCall("KavelEngine.WWW::get_responseHeadersString", &FakeHeaders);
    }
    // Runs before each test. Taking the log drops entries left by an earlier test, which the exact
    // log counts below would otherwise include, and a fresh FakeDownload empties the list of seen
    // calls.
    void SetUp() override
    {
        ASSERT_TRUE(math_test::StartWithMathFakes());
        log_fake::RegisterLogFakes();
        log_fake::LogFakeTake();
        g_Download = FakeDownload();
    }
    // The form's constructor draws 40 random words for its boundary, so the queue has to be filled
    // before ctor runs. A zero word gives the character 0, which makes the boundary forty zeros.
    static WebForm* NewForm()
    {
        for (int i = 0; i < 40; ++i)
            math_test::QueuedWords().push_back(0);
        auto* form = kvapi::NewObject<WebForm>();
        form->ctor();
        return form;
    }
    // The constructor itself starts the download, so an Init entry is recorded before this
    // returns.
    static WWW* NewDownload(const char* url)
    {
        auto* www = kvapi::NewObject<WWW>();
        www->ctor(S(url));
        return www;
    }
};

TEST_F(WWWApiTest, EncodingsTurnTextIntoBytesAndBack)
{
    srt::Encoding* utf8 = srt::Encoding::get_UTF8();
    srt::Encoding* ascii = srt::Encoding::get_ASCII();
    srt::Encoding* latin1 = srt::Encoding::GetEncoding(S("ISO-8859-1"));
    // The same letter is the two bytes C3 A9 in UTF-8 and the single byte E9 in Latin-1. What an
    // encoding cannot hold becomes a question mark, as the euro sign E2 82 AC does in Latin-1.
    EXPECT_EQ(Raw(utf8->GetBytes(S("a\xC3\xA9"))), "a\xC3\xA9");
    EXPECT_EQ(Raw(ascii->GetBytes(S("a\xC3\xA9"))), "a?");
    EXPECT_EQ(Raw(latin1->GetBytes(S("a\xC3\xA9\xE2\x82\xAC"))), "a\xE9?");
    EXPECT_EQ(U(latin1->GetString(Bytes("x\xE9"))), "x\xC3\xA9");
    EXPECT_EQ(U(ascii->GetString(Bytes("x\xE9"))), "x?");
    // Index 1 and count 2 pick the bytes C3 A9 out of the five, leaving out x, y and z.
    EXPECT_EQ(U(utf8->GetString(Bytes("x\xC3\xA9yz"), 1, 2)), "\xC3\xA9");
    // FF never occurs in valid UTF-8, so it decodes to U+FFFD, whose own UTF-8 bytes are EF BF BD.
    EXPECT_EQ(U(utf8->GetString(Bytes("\xFF"))), "\xEF\xBF\xBD");
    for (const char* name : {"utf-8", "UTF8", "us-ascii", "latin1", "Iso-8859-1"})
        EXPECT_NE(srt::Encoding::GetEncoding(S(name)), nullptr) << name;
    // Compares pointers: asking by name returns the same shared object as get_UTF8.
    EXPECT_EQ(srt::Encoding::GetEncoding(S("UTF-8")), utf8);
    EXPECT_EQ(RaisedBy([] { srt::Encoding::GetEncoding(S("klingon")); }),
              "System.ArgumentException: The name is not a supported encoding name.");
    // Finding the text at position 0 with rfind means "starts with", so only the exception's type
    // is pinned here, not its message.
    EXPECT_EQ(RaisedBy([&] { utf8->GetBytes(nullptr); }).rfind("System.ArgumentNullException", 0), 0u);
    // Start 1 plus count 2 ends at 3, one past the two bytes given.
    EXPECT_EQ(RaisedBy([&] { utf8->GetString(Bytes("ab"), 1, 2); }).rfind("System.ArgumentOutOfRangeException", 0),
              0u);
}

TEST_F(WWWApiTest, AMemoryStreamGrowsAndTheLineReaderSplitsAtEveryLineEnd)
{
    auto* stream = kvapi::NewObject<srt::MemoryStream>();
    // The first write of three bytes already exceeds this capacity, so growth is exercised from
    // the start.
    stream->ctor_capacity(2);
    std::string expected;
    for (int i = 0; i < 300; ++i)
    {
        stream->WriteBytes(reinterpret_cast<const uint8_t*>("abc"), 3);
        expected += "abc";
    }
    EXPECT_EQ(Raw(stream->ToArray()), expected);
    // The length counts the bytes written, 300 times 3, and not the room reserved for them.
    EXPECT_EQ(stream->get_Length_impl(), 900);

    auto* reader = kvapi::NewObject<srt::StringReader>();
    // Holds all three line ends. The pair \r\n counts as one end, so the \r straight after it
    // closes an empty line, and the last line needs no end at all.
    reader->ctor(S("a\nb\r\nc\rd\r\n\re"));
    std::vector<std::string> lines;
    // Only null means the end of the text; an empty line comes back as an empty string and must
    // not stop the loop.
    for (srt::String* line = reader->ReadLine(); line != nullptr; line = reader->ReadLine())
        lines.push_back(U(line));
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    // Running ctor again points the same reader at a new text. An empty text has no lines, not one
    // empty line.
    reader->ctor(S(""));
    EXPECT_EQ(reader->ReadLine(), nullptr);
}

TEST_F(WWWApiTest, TheEncoderEscapesUrlsAndQuotedPrintableText)
{
    srt::Encoding* utf8 = srt::Encoding::get_UTF8();
    EXPECT_EQ(U(WebTextEncoder::UrlEncode(S("p q&r=s"), utf8)), "p+q%26r%3ds");
    EXPECT_EQ(U(WebTextEncoder::UrlEncode(S("a b"), utf8)), "a+b");
    // Escapes use lowercase hex. The marks - _ . * pass unchanged, while ~ + % are escaped; a plus
    // has to be, because a bare one stands for a space.
    EXPECT_EQ(Raw(WebTextEncoder::UrlEncode(Bytes("\n\x7F\xE9-_.*~+%"))), "%0a%7f%e9-_.*%7e%2b%25");
    // An underscore is escaped as =5F because the unescaped one stands for a space, as the next
    // check shows.
    EXPECT_EQ(U(WebTextEncoder::QuotedPrintableEncode(S("x_y=z"), utf8)), "x=5Fy=3Dz");
    EXPECT_EQ(U(WebTextEncoder::QuotedPrintableEncode(S("a b?"), utf8)), "a_b=3F");
    EXPECT_EQ(U(WebTextEncoder::QuotedPrintableEncode(S("\xC3\xA9"), srt::Encoding::GetEncoding(S("latin1")))),
              "=E9");
    // Delete (7F) and tab both fall outside the accepted range, while the tilde (7E) is still
    // inside it.
    EXPECT_FALSE(WebTextEncoder::IsSevenBitClean(Bytes("a\x7F")));
    EXPECT_FALSE(WebTextEncoder::IsSevenBitClean(S("a\tb"), utf8));
    EXPECT_TRUE(WebTextEncoder::IsSevenBitClean(S("~plain text~"), utf8));
    EXPECT_TRUE(WebTextEncoder::IsSevenBitClean(Bytes("")));
    EXPECT_EQ(RaisedBy([] { WebTextEncoder::UrlEncode(static_cast<srt::Array<uint8_t>*>(nullptr)); }),
              "System.NullReferenceException: Object reference not set to an instance of an object.");
}

TEST_F(WWWApiTest, AFormDrawsItsBoundaryAndUrlEncodesItsFields)
{
    // The digits, capitals and small letters follow each other: words 0 to 9 give 0 to 9, 10 to 35
    // give A to Z and 36 to 61 give a to z. These six are the two ends of each run, where an
    // off-by-one would show.
    for (uint32_t word : {0u, 9u, 10u, 35u, 36u, 61u})
        math_test::QueuedWords().push_back(word); // draws 48, 57, 58, 83, 84, 109
    for (int i = 6; i < 40; ++i)
        math_test::QueuedWords().push_back(0);
    auto* form = kvapi::NewObject<WebForm>();
    form->ctor();
    // The queue is empty only if the constructor has taken all 40 words.
    EXPECT_TRUE(math_test::QueuedWords().empty()) << "40 draws";
    EXPECT_EQ(Raw(form->boundary).substr(0, 6), "09AZaz");

    EXPECT_EQ(Raw(form->get_body()), "");
    form->AddTextField(S("n"), S("v w"));
    form->AddTextField(S("k&"), S("="));
    EXPECT_EQ(Raw(form->get_body()), "n=v+w&k%26=%3d");
    // Each field keeps its own encoding: Latin-1 gives %e9, where the default would give %c3%a9.
    form->AddTextField(S("l"), S("\xC3\xA9"), srt::Encoding::GetEncoding(S("latin1")));
    EXPECT_EQ(Raw(form->get_body()), "n=v+w&k%26=%3d&l=%e9");
    HeaderDictionary* headers = form->get_requestHeaders();
    ASSERT_EQ(headers->get_Count(), 1);
    EXPECT_EQ(U(headers->get_Item(S("Content-Type"))), "application/x-www-form-urlencoded");
}

TEST_F(WWWApiTest, ResponseHeaderTextsAreParsedLineByLine)
{
    // A first line without a colon is kept as STATUS, but after a blank first line the same text
    // is dropped. A value is cut at its first separator only, so "a: b" survives whole. A repeated
    // name keeps the last value, and a later line without a separator is skipped.
    const struct
    {
        const char* text;
        std::vector<std::pair<const char*, const char*>> entries;
    } cases[] = {
        {"HTTP/1.1 301 Moved\r\nLocation: /x", {{"STATUS", "HTTP/1.1 301 Moved"}, {"LOCATION", "/x"}}},
        {"\nHTTP/1.1 200 OK\nA: b", {{"A", "b"}}},
        {"Status: HTTP/1.1 200 OK\nX-Note: a: b", {{"STATUS", "HTTP/1.1 200 OK"}, {"X-NOTE", "a: b"}}},
        {"set-cookie: 1\nSet-Cookie: 2\nno separator here", {{"SET-COOKIE", "2"}}},
    };
    for (const auto& c : cases)
    {
        HeaderDictionary* headers = WWW::ParseHeaderText(S(c.text));
        // The count catches an entry too many, which the lookups below would not notice.
        EXPECT_EQ(headers->get_Count(), static_cast<int32_t>(c.entries.size())) << c.text;
        for (const auto& [key, value] : c.entries)
        {
            srt::String* found = nullptr;
            EXPECT_TRUE(headers->TryGetValue(S(key), found)) << c.text << " " << key;
            EXPECT_EQ(U(found), value) << c.text;
        }
    }
    EXPECT_EQ(U(WWW::ParseHeaderText(S("Content-Type: a"))->get_Item(S("content-type"))), "a");
    EXPECT_EQ(RaisedBy([] { WWW::ParseHeaderText(nullptr); }),
              "System.ArgumentException: The response header text is null.");
}

TEST_F(WWWApiTest, TheTextIsDecodedInTheAnnouncedCharacterSet)
{
    // The character set is found whatever its case, with blanks around the equals sign, in either
    // kind of quotes and with more parameters after it. An unknown name falls back to UTF-8 and
    // logs once; a missing one falls back silently.
    const struct
    {
        const char* contentType;
        const char* body;
        const char* text;
        size_t logs;
    } cases[] = {
        {"text/html; charset=\"ISO-8859-1\"; q=1", "\xE9", "\xC3\xA9", 0},
        {"text/html; Charset = 'us-ascii' ", "a\xE9", "a?", 0},
        {"text/html; charset=klingon", "\xC3\xA9", "\xC3\xA9", 1},
        {"text/plain", "\xC3\xA9", "\xC3\xA9", 0},
    };
    for (const auto& c : cases)
    {
        g_Download.headers = std::string("Status: HTTP/1.1 200 OK\r\nContent-Type: ") + c.contentType;
        g_Download.bytes = c.body;
        WWW* www = NewDownload("http://h/");
        EXPECT_EQ(U(www->get_text()), c.text) << c.contentType;
        // Taking the log also empties it, so each case counts only its own messages.
        const std::vector<log_fake::LogFakeEntry> logs = log_fake::LogFakeTake();
        ASSERT_EQ(logs.size(), c.logs) << c.contentType;
        if (c.logs != 0)
            EXPECT_EQ(logs[0].text, "Unsupported encoding: 'klingon'");
    }
}

TEST_F(WWWApiTest, ADownloadStartsWhenMadeAndAnswersOnlyOnceDone)
{
    WWW* get = NewDownload("http://h/a");
    g_Download.done = false;
    // The unary plus turns both lambdas into plain function pointers, giving the list one element
    // type.
    for (auto read : {+[](WWW* w) { w->get_text(); }, +[](WWW* w) { w->get_responseHeaders(); }})
    {
        try
        {
            read(get);
            // Without this, a read that simply returned would let the test pass.
            ADD_FAILURE() << "no exception";
        }
        catch (const srt::ScriptException& e)
        {
            // Has to hold before the next line, which casts the exception to this class.
            ASSERT_EQ(e.Get()->klass, srt::ClassOf<KavelException>());
            EXPECT_EQ(static_cast<KavelException*>(e.Get())->get_HResult(), static_cast<int32_t>(0x80004003u));
        }
    }
    get->Dispose();
    get->Finalize();

    WebForm* form = NewForm();
    form->AddTextField(S("k"), S("v"));
    auto* post = kvapi::NewObject<WWW>();
    post->ctor_form(S("http://h/b"), form);
    // The plain download sends neither body nor headers; the form sends its encoded body and its
    // content type.
    EXPECT_EQ(g_Download.seen, (std::vector<std::string>{
                                   "Init http://h/a <null>", "Destroy cancel", "Destroy",
                                   "Init http://h/b k=v [Content-Type] [application/x-www-form-urlencoded]"}));
    EXPECT_EQ(RaisedBy([] { kvapi::NewObject<WWW>()->ctor_form(S("http://h/"), nullptr); }),
              "System.NullReferenceException: Object reference not set to an instance of an object.");
    // Null stays null instead of becoming an empty array.
    EXPECT_EQ(WWW::FlattenHeaders(nullptr), nullptr);
}
} // namespace

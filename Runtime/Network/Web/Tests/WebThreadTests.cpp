// The web layer under threads: downloads read while they grow, released
// while data arrives, coroutine waits polled from the delayed-call passes,
// many requests at once, the registry from two threads, and a texture
// decoded from a body the connection's thread delivered.
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Misc/MainThreadMessageQueue.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Network/Web/KavelWebRequest.h"
#include "Runtime/Network/Web/Tests/WebTestSupport.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/Tests/Texture2DTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

using namespace web_test;

namespace
{
// A gate the connection's thread waits at before each data block.
struct WebGate
{
    std::mutex mutex;
    std::condition_variable condition;
    bool open = false;

    // An opened gate stays open, so a single Open lets this block and the later ones through.
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [this] { return open; });
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        condition.notify_all();
    }
};

// Fills block i with the letter 'a' + i % 26, so a reader can tell from a byte which block it came
// from: block 1 holds 'b', block 26 'a' again. The declared length is the total, 256 * 65536 =
// 16777216 for the large download.
ScriptedAnswer WebBlocks(int32_t count, size_t size)
{
    ScriptedAnswer answer;
    answer.steps.push_back({ScriptedStep::kResponse, 200, std::to_string(count * size)});
    for (int32_t i = 0; i < count; ++i)
        answer.steps.push_back({ScriptedStep::kData, 0, std::string(size, char('a' + i % 26))});
    answer.steps.push_back({ScriptedStep::kFinish});
    return answer;
}

// Starts a test with an empty log and queue, and ends it once no connection thread is playing. A
// test that queues a hang therefore has to abort or release its request, or TearDown does not
// return.
class WebThreadTest : public testing::Test
{
protected:
    void SetUp() override { m_Scripted = &ScriptedTransport::Install(); }
    void TearDown() override { m_Scripted->Drain(); }
    ScriptedTransport* m_Scripted = nullptr;
};

TEST_F(WebThreadTest, ReadersFollowASixteenMebibyteDownload)
{
    m_Scripted->Queue(WebBlocks(256, 65536));
    WWW* www = WWW::Create("http://a/big", nullptr, -1, {});
    float last = 0.0f;
    size_t seen = 0;
    bool complete = false;
    while (!complete)
    {
        const float progress = www->GetProgress();
        EXPECT_GE(progress, last);
        last = progress;
        // Size, last byte and completion are read under one lock. Were completion asked for after
        // the unlock, it could turn true behind a smaller size, and the total checked after the
        // loop would fall short.
        www->LockPartialData();
        // Blocks arrive whole, so the size is a multiple of 65536. At 131072 the last byte belongs
        // to block 131072 / 65536 - 1 = 1 and must be 'b'.
        const size_t size = www->GetSize();
        // Every byte read while the buffer grows is one the connection wrote.
        if (size != 0)
            EXPECT_EQ(www->GetData()[size - 1], char('a' + (size / 65536 - 1) % 26));
        complete = www->IsDataComplete();
        www->UnlockPartialData();
        EXPECT_GE(size, seen);
        seen = size;
    }
    EXPECT_EQ(seen, size_t(16) << 20);
    EXPECT_TRUE(WaitUntil([&] { return www->IsDone(); }));
    EXPECT_FLOAT_EQ(www->GetProgress(), 1.0f);
    www->Release();
}

TEST_F(WebThreadTest, AReleaseWhileDataArrivesStopsTheConnection)
{
    for (int round = 0; round < 20; ++round)
    {
        m_Scripted->Queue(WebBlocks(64, 1024));
        WWW* www = WWW::Create("http://a/", nullptr, -1, {});
        // Chooses the moment of the release. The result is not looked at, so a round goes on to
        // Release either way.
        WaitUntil([&] { return www->GetUploadProgress() == 1.0f; });
        www->Release();
    }
    m_Scripted->Drain();
    // Drain shows that no script is still playing; a count of zero also needs the connections to
    // have been destroyed, not merely aborted.
    EXPECT_EQ(m_Scripted->Live(), 0);
}

TEST_F(WebThreadTest, ManyRequestsCompleteTheirOperations)
{
    InitializeWebRequestModule();
    constexpr int kRequests = 50;
    m_Scripted->SetDefault(Answer(200, std::string(1024, 'r')));
    std::vector<KavelWebRequest*> requests;
    std::vector<KavelWebRequestAsyncOperation*> operations;
    for (int i = 0; i < kRequests; ++i)
    {
        KavelWebRequest* request = KavelWebRequest::Create();
        request->SetUrl("http://a/" + std::to_string(i));
        auto* download = new DownloadHandlerBuffer();
        request->SetDownloadHandler(download);
        download->Release();
        auto* operation = new KavelWebRequestAsyncOperation(*request);
        request->SetAsyncOperation(operation);
        // A reference for the test, which still polls the operation after the completion has
        // dropped its own. That is why the count is expected to settle at 1.
        operation->AddRef();
        ASSERT_EQ(request->Begin(), 0);
        requests.push_back(request);
        operations.push_back(operation);
    }
    for (int i = 0; i < kRequests; ++i)
    {
        ASSERT_TRUE(WaitUntil([&] { return operations[i]->IsDone(); }));
        EXPECT_EQ(requests[i]->GetResponseCode(), 200);
        EXPECT_EQ(requests[i]->GetBytesDownloaded(), 1024u);
        EXPECT_FLOAT_EQ(operations[i]->GetProgress(), 1.0f);
    }
    // The completions come to the main thread and let go of their references:
    // every one of them, however late a loaded machine queues the last.
    const auto released = [&]
    {
        for (KavelWebRequestAsyncOperation* operation : operations)
            if (operation->GetRefCount() > 1)
                return false;
        return true;
    };
    // Up to 5000 turns with at least a millisecond of sleep, so a reference that is never dropped
    // ends in a failed check after some seconds instead of a hang.
    for (int i = 0; i < 5000 && !released(); ++i)
    {
        GetBackgroundJobQueue().ExecuteMainThreadCallbacks();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    GetBackgroundJobQueue().ExecuteMainThreadCallbacks();
    for (int i = 0; i < kRequests; ++i)
    {
        EXPECT_EQ(operations[i]->GetRefCount(), 1);
        operations[i]->Release();
        requests[i]->Release();
    }
    CleanupWebRequestModule();
}

TEST_F(WebThreadTest, TheRegistryTakesRequestsFromTwoThreads)
{
    InitializeWebRequestModule();
    // Takes the count from 1 to 2 and back to 0, so a request enters and leaves the registry in
    // each turn, 400 times over the two threads.
    auto churn = []
    {
        for (int i = 0; i < 200; ++i)
        {
            KavelWebRequest* request = KavelWebRequest::Create();
            request->Retain();
            request->Release();
            request->Release();
        }
    };
    std::thread other(churn);
    churn();
    other.join();
    EXPECT_EQ(GetWebRequestRegistryCount(), 0u);
    CleanupWebRequestModule();
}

TEST_F(WebThreadTest, AbortWakesAWorkerBlockedInAWaitingStart)
{
    InitializeWebRequestModule();
    ScriptedAnswer hang;
    // Without a finish step this connection cannot end by itself; the abort has to wake it.
    hang.steps = {{ScriptedStep::kResponse, 200, "0"}, {ScriptedStep::kHang}};
    m_Scripted->Queue(hang);
    KavelWebRequest* request = KavelWebRequest::Create();
    request->SetUrl("http://a/");
    ASSERT_EQ(request->Begin(), 0);
    // The log entry is made when the connection is created, before it is sent, so the abort may
    // land on either side of the send. The result must be the same.
    ASSERT_TRUE(WaitUntil([&] { return m_Scripted->Sent().size() == 1; }));
    request->Abort();
    ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->GetResultCode(), 17);
    request->Release();
    CleanupWebRequestModule();
}

// ---- Coroutine waits ---------------------------------------------------------

int32_t g_WebResumes = 0;
// Reset in SetUp because they outlive a test. Plain integers are enough while the passes and the
// cancel run on the test's own thread.
int32_t g_WebCleanups = 0;

int32_t WebResumeCoroutine(Object*, void*)
{
    ++g_WebResumes;
    return 1;
}

void WebCleanupCoroutine(void*)
{
    ++g_WebCleanups;
}

class WWWCoroutineWaitTest : public WebThreadTest
{
protected:
    void SetUp() override
    {
        WebThreadTest::SetUp();
        g_WebResumes = 0;
        g_WebCleanups = 0;
        // The classes are registered first, since Produce below asks for them by class id.
        for (auto [id, function] : std::initializer_list<std::pair<int32_t, ClassCallbackFunction>>{
                 {EditorExtension::kClassID, &EditorExtension::RegisterClass},
                 {TimeManager::kClassID, &TimeManager::RegisterClass},
                 {DelayedCallManager::kClassID, &DelayedCallManager::RegisterClass}})
            RegisterClassCallbacks(id, function, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
        m_Time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID));
        m_Calls = static_cast<DelayedCallManager*>(Object::Produce(DelayedCallManager::kClassID));
        // WaitForWWWInCoroutine is given no manager, so it depends on the one set here; the tests
        // read its entries back through m_Calls.
        SetManagerInContext(ManagerContext::kTimeManager, m_Time);
        SetManagerInContext(ManagerContext::kDelayedCallManager, m_Calls);
        m_Behaviour = Object::Produce(EditorExtension::kClassID);
    }
    void TearDown() override
    {
        DestroySingleObject(m_Behaviour);
        DestroySingleObject(m_Calls);
        DestroySingleObject(m_Time);
        Object::CleanupAllClasses();
        WebThreadTest::TearDown();
    }
    // One frame's pass after Update.
    void Frame()
    {
        m_Time->Update();
        m_Calls->Update(kRunAfterUpdate);
    }

    RuntimeForTest m_Runtime;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    Object* m_Behaviour = nullptr;
    // Serves by its address alone, as the key that tells one coroutine's wait from another's.
    int m_Coroutine = 0;
};

TEST_F(WWWCoroutineWaitTest, ResumesInTheFirstPassAfterTheDownloadEnds)
{
    WebGate gate;
    // Set before the request starts, because the connection's thread reads it without a lock.
    m_Scripted->beforeData = [&gate] { gate.Wait(); };
    m_Scripted->Queue(Answer(200, "body"));
    WWW* www = WWW::Create("http://a/", nullptr, -1, {});
    WaitForWWWInCoroutine(www, &WebResumeCoroutine, m_Behaviour, &m_Coroutine, &WebCleanupCoroutine);
    // One reference is the test's, the other belongs to the wait.
    EXPECT_EQ(www->GetRefCount(), 2);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(g_WebResumes, 0);
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return www->IsDone(); }));
    Frame();
    EXPECT_EQ(g_WebResumes, 1);
    EXPECT_EQ(g_WebCleanups, 1);
    EXPECT_EQ(www->GetRefCount(), 1);
    Frame();
    EXPECT_EQ(g_WebResumes, 1);
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    www->Release();
}

TEST_F(WWWCoroutineWaitTest, StoppingTheCoroutineReleasesItsReference)
{
    ScriptedAnswer hang;
    hang.steps = {{ScriptedStep::kResponse, 200, "0"}, {ScriptedStep::kHang}};
    m_Scripted->Queue(hang);
    WWW* www = WWW::Create("http://a/", nullptr, -1, {});
    int other = 0;
    WaitForWWWInCoroutine(www, &WebResumeCoroutine, m_Behaviour, &m_Coroutine, &WebCleanupCoroutine);
    WaitForWWWInCoroutine(www, &WebResumeCoroutine, m_Behaviour, &other, &WebCleanupCoroutine);
    EXPECT_EQ(www->GetRefCount(), 3);
    Frame();
    // Takes away the wait with this coroutine's key and leaves the one keyed by other. Cleanup
    // runs but resume does not, and the wait's reference goes: 3 becomes 2.
    CancelWWWWaitsOfCoroutine(m_Behaviour, &m_Coroutine);
    EXPECT_EQ(g_WebCleanups, 1);
    EXPECT_EQ(www->GetRefCount(), 2);
    EXPECT_EQ(m_Calls->GetCallCount(), 1u);
    // A wait without a download resumes at the first pass.
    WaitForWWWInCoroutine(nullptr, &WebResumeCoroutine, m_Behaviour, &m_Coroutine, &WebCleanupCoroutine);
    Frame();
    EXPECT_EQ(g_WebResumes, 1);
    // For the remaining wait a cancelled download is an ended one, so the next pass resumes it.
    // The three cleanups are the stopped wait, the one without a download and this one.
    www->Cancel();
    Frame();
    EXPECT_EQ(g_WebResumes, 2);
    EXPECT_EQ(g_WebCleanups, 3);
    EXPECT_EQ(www->GetRefCount(), 1);
    www->Release();
}
} // namespace

// ---- Texture downloads ---------------------------------------------------------

namespace
{
using WebTextureTest = Texture2DFixture<FakeThreadableDevice>;

TEST_F(WebTextureTest, APngBodyBecomesATextureNonReadableWhenAsked)
{
    Image picture(3, 2, kTexFormatRGBA32);
    dynamic_array<uint8_t> png;
    ASSERT_TRUE(EncodeImageToPNG(picture, png));
    for (bool readable : {true, false})
    {
        // The argument asks for a non-readable texture, hence the negation.
        auto* handler = new DownloadHandlerTexture(!readable);
        handler->ReceiveContentLength(png.size());
        // The connection's thread delivers the body and completes it.
        std::thread connection(
            [&]
            {
                handler->ReceiveData(png.data(), uint32_t(png.size()));
                handler->OnCompleteContent();
            });
        // Joined before the handler is asked, so the checks and GetTexture run on the test's
        // thread with the delivery complete.
        connection.join();
        ASSERT_TRUE(handler->IsDone());
        Texture2D* texture = handler->GetTexture();
        ASSERT_NE(texture, nullptr);
        made.push_back(texture);
        GetMainThreadMessageQueue()->Drain();
        EXPECT_EQ(texture->GetDataWidth(), 3);
        EXPECT_EQ(texture->IsReadable(), readable);
        handler->Release();
    }
}
} // namespace

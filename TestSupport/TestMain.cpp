// The main of every test program. Besides running the tests it keeps the
// ThreadSanitizer run honest: the build declares, per suite, the test files
// whose tests start threads, and ThreadSanitizer runs exactly those files.
// - KAVEL_THREADED_FILES (','-separated file names): a test outside these
//   files that starts a thread fails the run, so no threaded test escapes.
//   Threads started in a fresh copy of the program (FreshProcess.h) count
//   too: the copy then exits with an error.
// - KAVEL_THREAD_REPORT (a path): each test that starts threads appends
//   "<file> <suite.test> <count>" to it, to find the files to declare.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>
#include <set>
#include <string>
#include <vector>
#if defined(KAVEL_SANITIZER_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
using CreateThreadFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

std::atomic<unsigned> g_threadsStarted{0};

// A thread counts when test or engine code starts it (its entry lies in the
// test program or in the C++ library's std::thread trampoline); worker
// threads that system libraries keep for themselves (the collector's
// markers, the GL driver's) do not.
bool IsOwnThread(void* (*entry)(void*))
{
    static const std::string self = [] {
        Dl_info info{};
        dladdr(reinterpret_cast<void*>(&IsOwnThread), &info);
        return std::string(info.dli_fname ? info.dli_fname : "");
    }();
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(entry), &info) == 0 || info.dli_fname == nullptr)
        return true;
    return self == info.dli_fname || std::strstr(info.dli_fname, "libstdc++") != nullptr;
}

std::vector<std::string> SplitList(const char* text)
{
    std::vector<std::string> items;
    std::string item;
    for (const char* c = text; c && *c; ++c)
    {
        if (*c == ',')
        {
            if (!item.empty())
                items.push_back(item);
            item.clear();
        }
        else
            item += *c;
    }
    if (!item.empty())
        items.push_back(item);
    return items;
}

std::string BaseName(const char* path)
{
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    return slash ? slash + 1 : (path ? path : "");
}

// Watches thread starts test by test. Threads started between two tests
// (suite set-up) are counted with the test that ends next.
class ThreadStartWatch : public testing::EmptyTestEventListener
{
public:
    ThreadStartWatch(std::set<std::string> threadedFiles, bool check, const char* reportPath)
        : m_ThreadedFiles(std::move(threadedFiles)), m_Check(check), m_ReportPath(reportPath ? reportPath : "")
    {
    }

    void OnTestEnd(const testing::TestInfo& test) override
    {
        const unsigned now = g_threadsStarted.load();
        if (Note(test, now - m_Seen))
            m_Escaped.push_back(Describe(test));
        m_Seen = now;
    }

    // Records threads a test started; true when they escape the declaration.
    bool Note(const testing::TestInfo& test, unsigned started) const
    {
        if (started == 0)
            return false;
        if (!m_ReportPath.empty())
            if (FILE* report = std::fopen(m_ReportPath.c_str(), "a"))
            {
                std::fprintf(report, "%s %s.%s %u\n", BaseName(test.file()).c_str(), test.test_suite_name(),
                             test.name(), started);
                std::fclose(report);
            }
        return m_Check && !m_ThreadedFiles.count(BaseName(test.file()));
    }

    static std::string Describe(const testing::TestInfo& test)
    {
        return std::string(test.test_suite_name()) + "." + test.name() + " (" + BaseName(test.file()) + ")";
    }

    const std::vector<std::string>& Escaped() const { return m_Escaped; }

private:
    std::set<std::string> m_ThreadedFiles;
    bool m_Check;
    std::string m_ReportPath;
    unsigned m_Seen = 0;
    std::vector<std::string> m_Escaped;
};

const char kNotDeclared[] = "These tests start threads, but their files are not declared THREADED for this suite "
                            "(so ThreadSanitizer never runs them):\n";

ThreadStartWatch* g_watch = nullptr;

// A fresh copy of the program runs one test and exits from inside it, so the
// test never ends there: its threads are checked on the way out.
void CheckFreshProcessThreads()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr || !g_watch->Note(*test, g_threadsStarted.load()))
        return;
    std::fprintf(stderr, "%s  %s\n", kNotDeclared, ThreadStartWatch::Describe(*test).c_str());
    std::fflush(stderr);
    _exit(1);
}

std::set<std::string> FilesFromEnvironment(const char* variable)
{
    const std::vector<std::string> items = SplitList(std::getenv(variable));
    return std::set<std::string>(items.begin(), items.end());
}
}

// Every thread of the process starts here first. The sanitizers intercept
// the same function: hand over to their interceptor when there is one.
extern "C" int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
    __attribute__((weak));

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*entry)(void*),
                              void* argument)
{
    static const CreateThreadFunction next = __interceptor_pthread_create != nullptr
                                                 ? &__interceptor_pthread_create
                                                 : reinterpret_cast<CreateThreadFunction>(dlsym(RTLD_NEXT, "pthread_create"));
    if (IsOwnThread(entry))
        g_threadsStarted.fetch_add(1);
    return next(thread, attributes, entry, argument);
}

int main(int argc, char** argv)
{
    bool freshProcess = false;
    for (int i = 1; i < argc; ++i)
        freshProcess |= std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0;
    testing::InitGoogleMock(&argc, argv);

    const bool check = std::getenv("KAVEL_THREADED_FILES") != nullptr;
    g_watch = new ThreadStartWatch(FilesFromEnvironment("KAVEL_THREADED_FILES"), check,
                                   std::getenv("KAVEL_THREAD_REPORT"));
    testing::UnitTest::GetInstance()->listeners().Append(g_watch);
    if (freshProcess)
        std::atexit(CheckFreshProcessThreads);

    int result = RUN_ALL_TESTS();
    if (!g_watch->Escaped().empty())
    {
        std::fprintf(stderr, "\n%s", kNotDeclared);
        for (const std::string& name : g_watch->Escaped())
            std::fprintf(stderr, "  %s\n", name.c_str());
        result = 1;
    }
#if defined(KAVEL_SANITIZER_ASAN)
    // Look for leaks now, while the threads the tests left behind (drivers,
    // workers) all wait: at exit, static destructors end some of them while
    // the leak checker stops the world, and its tracer then crashed now and
    // then ("Tracer caught signal 11"). The check at exit is skipped after this.
    __lsan_do_leak_check();
#endif
    return result;
}

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/Tests/TestImage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

using namespace srt;

namespace
{
// Each thread works on its own file and its own dictionary: the class
// library shares no state between them.
struct Work
{
    std::string path;
    int32_t seed = 0;
    std::atomic<int32_t> checked{0};
    std::atomic<bool> failed{false};
};

void RunWork(Object* argument)
{
    Work& work = *reinterpret_cast<Work*>(Unbox<IntPtr>(argument).value);
    try
    {
        auto* map = static_cast<Dictionary<int32_t, Object*>*>(ObjectNew(ClassOf<Dictionary<int32_t, Object*>>()));
        auto* fs = static_cast<FileStream*>(ObjectNew(ClassOf<FileStream>()));
        fs->ctor_buffer(StringNew(work.path.c_str()), FileMode::Create, FileAccess::ReadWrite, FileShare::None, 64);
        auto* w = static_cast<BinaryWriter*>(ObjectNew(ClassOf<BinaryWriter>()));
        w->ctor(fs);
        for (int32_t i = 0; i < 2000; ++i)
        {
            const int32_t v = work.seed * 100000 + i;
            map->Add(i, StringNew(std::to_string(v).c_str()));
            w->Write(v);
            w->Write(StringNew(std::to_string(v).c_str()));
        }
        fs->set_Position(0);
        auto* r = static_cast<BinaryReader*>(ObjectNew(ClassOf<BinaryReader>()));
        r->ctor(fs);
        for (int32_t i = 0; i < 2000; ++i)
        {
            const int32_t v = r->ReadInt32();
            const std::string text = StringToUTF8(r->ReadString());
            if (v != work.seed * 100000 + i || text != StringToUTF8(static_cast<String*>(map->get_Item(i))))
                work.failed = true;
            map->Remove(i);
            work.checked.fetch_add(1);
        }
        if (map->get_Count() != 0)
            work.failed = true;
        r->Close();
    }
    catch (...)
    {
        work.failed = true;
    }
}

TEST(ScriptClassLibraryThreads, StreamsAndDictionariesOfTwoThreads)
{
    ASSERT_TRUE(test::StartTestRuntime());
    char dir[] = "/tmp/kavel-threads-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    Work works[2];
    ScriptThread* threads[2];
    for (int i = 0; i < 2; ++i)
    {
        works[i].path = std::string(dir) + "/thread" + std::to_string(i) + ".bin";
        works[i].seed = i + 1;
        IntPtr address{reinterpret_cast<intptr_t>(&works[i])};
        threads[i] = ThreadStart(&RunWork, ValueBox(ClassOf<IntPtr>(), &address), "class library");
        ASSERT_NE(threads[i], nullptr);
    }
    for (ScriptThread* t : threads)
        ThreadJoin(t);
    for (const Work& w : works)
    {
        EXPECT_FALSE(w.failed.load()) << w.path;
        EXPECT_EQ(w.checked.load(), 2000) << w.path;
    }
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}
} // namespace

/*
 * Checks the derived data attached to a type tree: entries are found by key and node, dropped when
 * the tree changes, and may be added from several threads at once. The entries' destroy function
 * adds to a shared counter, so both tests zero it first and later compare it with the number of
 * entries they made.
 */
#include "Runtime/Serialization/TypeTree.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
std::atomic<int> g_Destroyed{0};

struct Counted : TypeTreeDerivedData
{
    int value = 0;
};

Counted* MakeCounted(uint64_t key, uint32_t node, int value)
{
    Counted* data = new Counted();
    data->key = key;
    data->node = node;
    data->value = value;
    // The function receives the base pointer, so it casts back to Counted before deleting the
    // object made above.
    data->destroy = [](TypeTreeDerivedData* d)
    {
        g_Destroyed.fetch_add(1);
        delete static_cast<Counted*>(d);
    };
    return data;
}

int CountFound(const TypeTree& tree, uint64_t key, uint32_t node)
{
    int count = 0;
    for (const TypeTreeDerivedData* d = tree.Derived().Find(key, node); d != nullptr; d = TypeTreeDerivedList::Next(d))
        ++count;
    return count;
}

TEST(TypeTreeDerived, IsFoundByKeyAndNodeAndDroppedWhenTheTreeChanges)
{
    g_Destroyed = 0;
    TypeTree tree;
    tree.AddChild(0);
    // Values 10 and 11 share key 1 and node 0, so adding a second entry must not replace the
    // first.
    tree.Derived().Add(MakeCounted(1, 0, 10));
    tree.Derived().Add(MakeCounted(2, 0, 20));
    tree.Derived().Add(MakeCounted(1, 0, 11));
    ASSERT_NE(tree.Derived().Find(1, 0), nullptr);
    EXPECT_EQ(static_cast<const Counted*>(tree.Derived().Find(1, 0))->value, 11) << "the latest first";
    EXPECT_EQ(CountFound(tree, 1, 0), 2);
    EXPECT_EQ(tree.Derived().Find(1, 1), nullptr);
    EXPECT_EQ(tree.Derived().Find(3, 0), nullptr);

    const TypeTree copy = tree;
    EXPECT_EQ(copy.Derived().Find(1, 0), nullptr) << "a copy starts without";
    // Reading a tree keeps it; any change drops it.
    EXPECT_EQ(tree.Root().Children().Name(), std::string());
    EXPECT_EQ(CountFound(tree, 1, 0), 2);
    tree.SetFieldName(1, "renamed");
    EXPECT_EQ(tree.Derived().Find(1, 0), nullptr);
    // All three entries go with one change, including the one under key 2.
    EXPECT_EQ(g_Destroyed.load(), 3);
}

TEST(TypeTreeDerived, ConcurrentAddsAreAllKeptAndFreedOnce)
{
    g_Destroyed = 0;
    constexpr int kThreads = 4;
    constexpr int kAdds = 300;
    {
        TypeTree tree;
        std::vector<std::thread> threads;
        std::atomic<int> wrong{0};
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&tree, &wrong, t]
                {
                    for (int i = 0; i < kAdds; ++i)
                    {
                        // Threads 0 and 2 share key 1, threads 1 and 3 share key 2. The value
                        // depends on key and node alone, such as 21 for key 2 and node 1, so a
                        // lookup may return another thread's entry and still match.
                        const uint64_t key = static_cast<uint64_t>(t % 2 + 1);
                        const uint32_t node = static_cast<uint32_t>(i % 3);
                        tree.Derived().Add(MakeCounted(key, node, static_cast<int>(key) * 10 + static_cast<int>(node)));
                        const TypeTreeDerivedData* found = tree.Derived().Find(key, node);
                        if (found == nullptr || static_cast<const Counted*>(found)->value !=
                                                    static_cast<int>(key) * 10 + static_cast<int>(node))
                            wrong.fetch_add(1);
                    }
                });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(wrong.load(), 0);
        int total = 0;
        for (uint64_t key : {1u, 2u})
            for (uint32_t node : {0u, 1u, 2u})
                total += CountFound(tree, key, node);
        EXPECT_EQ(total, kThreads * kAdds);
    }
    // The tree's scope has closed, so its destructor has run: 4 * 300 = 1200 entries freed.
    EXPECT_EQ(g_Destroyed.load(), kThreads * kAdds);
}
} // namespace

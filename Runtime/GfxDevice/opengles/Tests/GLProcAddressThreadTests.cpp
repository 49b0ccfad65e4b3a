// The first lookups of GL entry points may come from several threads at once.

#include "Runtime/GfxDevice/opengles/GLApi.h"

#include <gtest/gtest.h>
#include <thread>

TEST(GLProcAddressThreads, FirstLookupsFromTwoThreadsAgree)
{
    void* results[2] = {};
    std::thread first([&] { results[0] = GetGLProcAddress("glBindBuffer"); });
    std::thread second([&] { results[1] = GetGLProcAddress("glBindBuffer"); });
    first.join();
    second.join();
    EXPECT_NE(results[0], nullptr);
    EXPECT_EQ(results[0], results[1]);
}

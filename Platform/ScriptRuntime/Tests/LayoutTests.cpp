#include "Platform/ScriptRuntime/Corlib.h"

#include <gtest/gtest.h>

TEST(ScriptRuntimeLayout, Starts)
{
    ASSERT_TRUE(srt::Start("test")) << srt::StartError();
}

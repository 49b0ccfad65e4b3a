#pragma once

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <string>

// Runs the checks in a new copy of the test program that starts only the
// calling test: state kept once per process (first-use caches, counters that
// start at a fixed value) is met there for the first time, whatever the
// tests before it in this process did. A failed check makes the copy exit
// with code 1; its message is shown with the failure.
// `finish` runs in the copy after the checks have returned (their locals are
// gone, as in a normal run); a fixture passes its TearDown there, since the
// copy exits without running the fixture's clean-up otherwise.
template <class Checks, class Finish> void ExpectInFreshProcess(Checks checks, Finish finish)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::testing::TestPartResultArray results;
            {
                ::testing::ScopedFakeTestPartResultReporter reporter(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
                checks();
                finish();
            }
            bool failed = false;
            for (int i = 0; i < results.size(); ++i)
            {
                const ::testing::TestPartResult& result = results.GetTestPartResult(i);
                if (!result.failed())
                    continue;
                failed = true;
                std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "", result.line_number(),
                             result.message());
            }
            std::exit(failed ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

template <class Checks> void ExpectInFreshProcess(Checks checks)
{
    ExpectInFreshProcess(checks, [] {});
}

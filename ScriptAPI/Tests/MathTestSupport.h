#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

// Fakes of the math area's engine bindings for the scripting API's tests,
// registered under their scripting names. They compute what the engine side
// is to compute, so script-side members can be checked end to end.
namespace math_test
{
// Starts the runtime and registers the fakes (once per process).
bool StartWithMathFakes();

// What the fake generator hands out next: float draws in [0, 1] and the raw
// words of integer ranges. A draw with an empty queue fails the test.
std::deque<float>& QueuedDraws();
std::deque<uint32_t>& QueuedWords();
// The last arguments the random fakes saw.
struct RandomFakeCalls
{
    int32_t rangeIntMin = 0;
    int32_t rangeIntMax = 0;
    bool unitSphereTargetWasZero = false;
};
RandomFakeCalls& LastRandomCalls();
// The radians the Euler fake last received.
struct EulerFakeCalls
{
    float fromRadians[3] = {};
};
EulerFakeCalls& LastEulerCalls();

// "Namespace.Class: message" of the script exception that `body` raised, or
// "" when it raised none.
std::string RaisedBy(const std::function<void()>& body);
} // namespace math_test

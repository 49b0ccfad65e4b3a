#include "ScriptAPI/Tests/MathTestSupport.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Math/MathBindings.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace math_test
{
namespace
{
using namespace KavelEngine;

template <class T> T MathFakeNext(std::deque<T>& queue)
{
    if (queue.empty())
    {
        ADD_FAILURE() << "a random draw with nothing queued";
        return T{};
    }
    T value = queue.front();
    queue.pop_front();
    return value;
}

uint32_t MathFakeNextWord()
{
    return MathFakeNext(QueuedWords());
}

float MathFakeDraw()
{
    return MathFakeNext(QueuedDraws());
}

float MathFakeRange(float min, float max)
{
    float f = MathFakeDraw();
    return f * min + (1.0f - f) * max;
}

int32_t MathFakeRangeInt(int32_t min, int32_t max)
{
    LastRandomCalls().rangeIntMin = min;
    LastRandomCalls().rangeIntMax = max;
    if (min == max)
        return min;
    uint32_t word = MathFakeNextWord();
    if (min < max)
        return static_cast<int32_t>(static_cast<uint32_t>(min) +
                                    word % (static_cast<uint32_t>(max) - static_cast<uint32_t>(min)));
    return static_cast<int32_t>(static_cast<uint32_t>(min) -
                                word % (static_cast<uint32_t>(min) - static_cast<uint32_t>(max)));
}

void MathFakeInsideUnitSphere(Vector3* out)
{
    LastRandomCalls().unitSphereTargetWasZero = out->x == 0.0f && out->y == 0.0f && out->z == 0.0f;
    float z = 1.0f - 2.0f * MathFakeDraw();
    float angle = (1.0f - MathFakeDraw()) * 6.2831855f;
    float radius = std::pow(MathFakeDraw(), 0.33333334f);
    float ring = std::sqrt(1.0f - z * z);
    *out = {ring * std::cos(angle) * radius, ring * std::sin(angle) * radius, z * radius};
}

} // namespace

std::deque<float>& QueuedDraws()
{
    static std::deque<float> draws;
    return draws;
}

std::deque<uint32_t>& QueuedWords()
{
    static std::deque<uint32_t> words;
    return words;
}

RandomFakeCalls& LastRandomCalls()
{
    static RandomFakeCalls calls;
    return calls;
}

bool StartWithMathFakes()
{
    static const bool registered = []
    {
        srt::RegisterInternalCall<kvapi::RandomRangeBinding>("KavelEngine.Random::Range", &MathFakeRange);
        srt::RegisterInternalCall<kvapi::RandomRangeIntBinding>("KavelEngine.Random::RandomRangeInt",
                                                                &MathFakeRangeInt);
        srt::RegisterInternalCall<kvapi::RandomValueBinding>("KavelEngine.Random::get_value", &MathFakeDraw);
        srt::RegisterInternalCall<kvapi::RandomInsideUnitSphereBinding>(
            "KavelEngine.Random::INTERNAL_get_insideUnitSphere", &MathFakeInsideUnitSphere);
        return true;
    }();
    return scriptapi_test::StartScriptAPIRuntime() && registered;
}

std::string RaisedBy(const std::function<void()>& body)
{
    try
    {
        body();
    }
    catch (const srt::ScriptException& e)
    {
        return srt::ClassGetFullName(e.Get()->klass) + ": " + srt::ExceptionGetMessage(e.Get());
    }
    return std::string();
}
} // namespace math_test

/*
 * Forwards random draws to the engine through bindings and builds random colours on top of them.
 * Single numbers come back as return values, while a vector is written into a record passed by
 * address. ColorHSV combines four draws with Mathf::Lerp, so its results depend on the order in
 * which it makes them.
 */
#include "ScriptAPI/Math/Random.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/MathBindings.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Vector3.h"

namespace KavelEngine
{
float Random::Range(float min, float max)
{
    return KV_BINDING(kvapi::RandomRangeBinding, "KavelEngine.Random::Range(System.Single,System.Single)")(min, max);
}

int32_t Random::Range(int32_t min, int32_t max)
{
    return RandomRangeInt(min, max);
}

int32_t Random::RandomRangeInt(int32_t min, int32_t max)
{
    return KV_BINDING(kvapi::RandomRangeIntBinding,
                      "KavelEngine.Random::RandomRangeInt(System.Int32,System.Int32)")(min, max);
}

float Random::get_value()
{
    return KV_BINDING(kvapi::RandomValueBinding, "KavelEngine.Random::get_value()")();
}

Vector3 Random::get_insideUnitSphere()
{
    Vector3 result{};
    KV_BINDING(kvapi::RandomInsideUnitSphereBinding,
               "KavelEngine.Random::INTERNAL_get_insideUnitSphere(KavelEngine.Vector3&)")
    (&kvapi::ToBindingRecord<Vector3f>(result));
    return result;
}

Color Random::ColorHSV(float hueMin, float hueMax, float saturationMin, float saturationMax, float valueMin,
                       float valueMax)
{
    // Alpha from 1 to 1 always interpolates to 1, yet a number is still drawn for it, so both
    // overloads advance the generator equally.
    return ColorHSV(hueMin, hueMax, saturationMin, saturationMax, valueMin, valueMax, 1.0f, 1.0f);
}

Color Random::ColorHSV(float hueMin, float hueMax, float saturationMin, float saturationMax, float valueMin,
                       float valueMax, float alphaMin, float alphaMax)
{
    // The draws are made in this order: hue, saturation, value, alpha.
    float h = Mathf::Lerp(hueMin, hueMax, get_value());
    // Separate statements fix the order; draws written as arguments of one call could be evaluated
    // in any order.
    float s = Mathf::Lerp(saturationMin, saturationMax, get_value());
    float v = Mathf::Lerp(valueMin, valueMax, get_value());
    Color color = Color::HSVToRGB(h, s, v, true);
    // Replaces the alpha of the converted colour; limits 0.2 and 0.6 with a draw of 0.5 give 0.4.
    color.a = Mathf::Lerp(alphaMin, alphaMax, get_value());
    return color;
}
} // namespace KavelEngine

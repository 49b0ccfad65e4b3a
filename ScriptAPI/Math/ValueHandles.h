#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Math/Color.h"

#include <cstdint>

namespace srt
{
class ImageBuilder;
}

// Value classes that own a native engine object through their first field:
// the engine creates it in Init and frees it in Cleanup, which the
// finalizer runs.
namespace KavelEngine
{
// One key of a curve: time, value and the slopes entering and leaving it.
struct Keyframe
{
    KV_CLASS(Keyframe);
    float time;
    float value;
    float inSlope;
    float outSlope;

    void ctor(float time_, float value_) { ctor(time_, value_, 0.0f, 0.0f); }
    void ctor(float time_, float value_, float inSlope_, float outSlope_)
    {
        time = time_;
        value = value_;
        inSlope = inSlope_;
        outSlope = outSlope_;
    }
    float get_time() const { return time; }
    void set_time(float v) { time = v; }
    float get_value() const { return value; }
    void set_value(float v) { value = v; }
    float get_inSlope() const { return inSlope; }
    void set_inSlope(float v) { inSlope = v; }
    float get_outSlope() const { return outSlope; }
    void set_outSlope(float v) { outSlope = v; }
    int32_t get_tangentMode() const { return 0; }
    void set_tangentMode(int32_t) {}
};
static_assert(sizeof(Keyframe) == 16);

// A keyframed function of time, clamped before the first key and after the last.
struct AnimationCurve : srt::Object
{
    KV_CLASS(AnimationCurve);
    srt::IntPtr m_Ptr;

    // The engine keeps the finite keys, sorted by time.
    void ctor_keys(srt::Array<Keyframe>* keys);
    void ctor() { ctor_keys(nullptr); }
    // Bindings; a missing native curve raises NullReferenceException "GetRef".
    void Init(srt::Array<Keyframe>* keys);
    void Cleanup();
    float Evaluate(float time);
    void Finalize() { Cleanup(); }
};

struct GradientColorKey
{
    KV_CLASS(GradientColorKey);
    Color color;
    float time;
    void ctor(Color color_, float time_)
    {
        color = color_;
        time = time_;
    }
};
static_assert(sizeof(GradientColorKey) == 20);

struct GradientAlphaKey
{
    KV_CLASS(GradientAlphaKey);
    float alpha;
    float time;
    void ctor(float alpha_, float time_)
    {
        alpha = alpha_;
        time = time_;
    }
};
static_assert(sizeof(GradientAlphaKey) == 8);

// A colour ramp of at most eight colour keys and eight alpha keys.
struct Gradient : srt::Object
{
    KV_CLASS(Gradient);
    srt::IntPtr m_Ptr;

    void ctor() { Init(); }
    // Bindings. More than eight keys or a null array is logged by the engine
    // and changes nothing.
    void Init();
    void Cleanup();
    void set_colorKeys(srt::Array<GradientColorKey>* keys);
    void set_alphaKeys(srt::Array<GradientAlphaKey>* keys);
    static void INTERNAL_CALL_Evaluate(Gradient* self, float time, Color* result);
    // The colour at the time clamped to 0..1.
    Color Evaluate(float time);
    void Finalize() { Cleanup(); }
};

struct GUIStyle;

// Insets of a rectangle: owned, or borrowed from inside a style's record,
// which m_SourceStyle then keeps alive.
struct RectOffset : srt::Object
{
    KV_CLASS(RectOffset);
    srt::IntPtr m_Ptr;
    GUIStyle* m_SourceStyle;

    void ctor() { Init(); }
    void ctor_borrowed(GUIStyle* sourceStyle, srt::IntPtr source)
    {
        m_SourceStyle = sourceStyle;
        m_Ptr = source;
    }
    // Bindings on the four 32-bit insets.
    void Init();
    void Cleanup();
    int32_t get_left();
    void set_left(int32_t value);
    int32_t get_right();
    void set_right(int32_t value);
    int32_t get_top();
    void set_top(int32_t value);
    int32_t get_bottom();
    void set_bottom(int32_t value);
    int32_t get_horizontal();
    int32_t get_vertical();
    srt::String* ToString_impl();
    // A borrowed record belongs to its style, which frees it.
    void Finalize()
    {
        if (m_SourceStyle == nullptr)
            Cleanup();
    }
};
} // namespace KavelEngine

namespace kvapi
{
void RegisterValueHandleTypes(srt::ImageBuilder& image);
} // namespace kvapi

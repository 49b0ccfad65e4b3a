/*
 * Connects script-side curves, gradients and rectangle offsets to native engine objects, and
 * registers them with the script runtime. Each engine call passes the managed object itself as its
 * first argument rather than the raw m_Ptr. Constructors run Init, finalizers run Cleanup, and the
 * calls in between need a live native object. The exception is a borrowed RectOffset, which skips
 * both because a style owns its record. The RegisterClass functions publish fields and methods
 * under their script names, and RegisterValueHandleTypes adds the types to an image.
 */
#include "ScriptAPI/Math/ValueHandles.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Math/TextFormatter.h"

// The engine's colour record, which the gradient evaluation writes.
struct ColorRGBA;

namespace KavelEngine
{
using kvapi::ToBinding;

// The parameterless constructor in the header also comes through here, with a null array, so Init
// has to accept null keys.
void AnimationCurve::ctor_keys(srt::Array<Keyframe>* keys)
{
    Init(keys);
}

// The signature text names the engine function, and the C++ function type beside it must agree
// with it in argument order and types.
void AnimationCurve::Init(srt::Array<Keyframe>* keys)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.AnimationCurve::Init(KavelEngine.Keyframe[])")
    (ToBinding(this), ToBinding(keys));
}

// Reached from Finalize, and also registered as a method that scripts can name.
void AnimationCurve::Cleanup()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.AnimationCurve::Cleanup()")(ToBinding(this));
}

float AnimationCurve::Evaluate(float time)
{
    return KV_BINDING(float(ScriptingObject*, float),
                      "KavelEngine.AnimationCurve::Evaluate(System.Single)")(ToBinding(this), time);
}

// The constructor calls this first, before keys can be set or colours evaluated.
void Gradient::Init()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.Gradient::Init()")(ToBinding(this));
}

void Gradient::Cleanup()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.Gradient::Cleanup()")(ToBinding(this));
}

// Hands over the whole array without checking or copying any key here; the limits are enforced by
// the engine.
void Gradient::set_colorKeys(srt::Array<GradientColorKey>* keys)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*),
               "KavelEngine.Gradient::set_colorKeys(KavelEngine.GradientColorKey[])")
    (ToBinding(this), ToBinding(keys));
}

void Gradient::set_alphaKeys(srt::Array<GradientAlphaKey>* keys)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*),
               "KavelEngine.Gradient::set_alphaKeys(KavelEngine.GradientAlphaKey[])")
    (ToBinding(this), ToBinding(keys));
}

// The colour comes back through a pointer, with the script's Color storage viewed as the engine's
// ColorRGBA, so both must have the same layout. Since result is dereferenced to make that view, it
// must not be null.
void Gradient::INTERNAL_CALL_Evaluate(Gradient* self, float time, Color* result)
{
    KV_BINDING(void(ScriptingObject*, float, ColorRGBA*),
               "KavelEngine.Gradient::INTERNAL_CALL_Evaluate(KavelEngine.Gradient,System.Single,KavelEngine.Color&)")
    (ToBinding(self), time, &kvapi::ToBindingRecord<ColorRGBA>(*result));
}

// Wraps the pointer form for callers that want a return value; the local gives the engine
// somewhere to write.
Color Gradient::Evaluate(float time)
{
    Color result{};
    INTERNAL_CALL_Evaluate(this, time, &result);
    return result;
}

void RectOffset::Init()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.RectOffset::Init()")(ToBinding(this));
}

void RectOffset::Cleanup()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.RectOffset::Cleanup()")(ToBinding(this));
}

// Nothing is cached on the script side: each read asks the engine. A borrowed offset therefore
// shows the current contents of its style's record.
int32_t RectOffset::get_left()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.RectOffset::get_left()")(ToBinding(this));
}
// Writes through to the native record, so setting an inset on a borrowed offset changes the style
// it came from.
void RectOffset::set_left(int32_t value)
{
    KV_BINDING(void(ScriptingObject*, int32_t), "KavelEngine.RectOffset::set_left(System.Int32)")
    (ToBinding(this), value);
}
int32_t RectOffset::get_right()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.RectOffset::get_right()")(ToBinding(this));
}
void RectOffset::set_right(int32_t value)
{
    KV_BINDING(void(ScriptingObject*, int32_t), "KavelEngine.RectOffset::set_right(System.Int32)")
    (ToBinding(this), value);
}
int32_t RectOffset::get_top()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.RectOffset::get_top()")(ToBinding(this));
}
void RectOffset::set_top(int32_t value)
{
    KV_BINDING(void(ScriptingObject*, int32_t), "KavelEngine.RectOffset::set_top(System.Int32)")
    (ToBinding(this), value);
}
int32_t RectOffset::get_bottom()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.RectOffset::get_bottom()")(ToBinding(this));
}
void RectOffset::set_bottom(int32_t value)
{
    KV_BINDING(void(ScriptingObject*, int32_t), "KavelEngine.RectOffset::set_bottom(System.Int32)")
    (ToBinding(this), value);
}
// The total comes from the engine, not from adding get_left and get_right here.
int32_t RectOffset::get_horizontal()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.RectOffset::get_horizontal()")(ToBinding(this));
}
int32_t RectOffset::get_vertical()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.RectOffset::get_vertical()")(ToBinding(this));
}

// Makes four separate engine calls, so the native record must still exist. Insets of 1, 2, 3 and 4
// in left, right, top, bottom order give "RectOffset (l:1 r:2 t:3 b:4)".
srt::String* RectOffset::ToString_impl()
{
    return kvapi::FormatValues("RectOffset (l:{0} r:{1} t:{2} b:{3})", {srt::Box(get_left()), srt::Box(get_right()),
                                                                        srt::Box(get_top()), srt::Box(get_bottom())});
}

void Keyframe::RegisterClass(srt::ClassBuilder<Keyframe>& c)
{
    c.field<&Keyframe::time>("time", srt::Private);
    c.field<&Keyframe::value>("value", srt::Private);
    c.field<&Keyframe::inSlope>("inSlope", srt::Private);
    c.field<&Keyframe::outSlope>("outSlope", srt::Private);
    // The casts pick one overload each, since the bare name ctor would be ambiguous. The
    // two-argument form sets both slopes to zero.
    c.constructor<static_cast<void (Keyframe::*)(float, float)>(&Keyframe::ctor)>();
    c.constructor<static_cast<void (Keyframe::*)(float, float, float, float)>(&Keyframe::ctor)>();
    c.method<&Keyframe::get_time>("get_time");
    c.method<&Keyframe::set_time>("set_time");
    c.method<&Keyframe::get_value>("get_value");
    c.method<&Keyframe::set_value>("set_value");
    c.method<&Keyframe::get_inSlope>("get_inSlope");
    c.method<&Keyframe::set_inSlope>("set_inSlope");
    c.method<&Keyframe::get_outSlope>("get_outSlope");
    c.method<&Keyframe::set_outSlope>("set_outSlope");
    // Kept for script callers only: the getter always returns 0 and the setter ignores its
    // argument, so a Keyframe has no storage for it.
    c.method<&Keyframe::get_tangentMode>("get_tangentMode");
    c.method<&Keyframe::set_tangentMode>("set_tangentMode");
}

void AnimationCurve::RegisterClass(srt::ClassBuilder<AnimationCurve>& c)
{
    c.flags(srt::TypeSealed);
    c.field<&AnimationCurve::m_Ptr>("m_Ptr", srt::Private);
    // Registers the array form under its own C++ name, so no overload cast is needed here.
    c.constructor<&AnimationCurve::ctor_keys>();
    c.constructor<&AnimationCurve::ctor>();
    c.method<&AnimationCurve::Init>("Init");
    c.method<&AnimationCurve::Cleanup>("Cleanup");
    c.method<&AnimationCurve::Evaluate>("Evaluate");
    // Ties the lifetime of the native curve to the managed object: Finalize calls Cleanup.
    c.finalizer<&AnimationCurve::Finalize>();
}

// Unlike Keyframe's fields, these are registered without the Private flag. The header fixes the
// size at 20 bytes: a 16-byte colour followed by a 4-byte time.
void GradientColorKey::RegisterClass(srt::ClassBuilder<GradientColorKey>& c)
{
    c.field<&GradientColorKey::color>("color");
    c.field<&GradientColorKey::time>("time");
    c.constructor<&GradientColorKey::ctor>();
}

void GradientAlphaKey::RegisterClass(srt::ClassBuilder<GradientAlphaKey>& c)
{
    c.field<&GradientAlphaKey::alpha>("alpha");
    c.field<&GradientAlphaKey::time>("time");
    c.constructor<&GradientAlphaKey::ctor>();
}

void Gradient::RegisterClass(srt::ClassBuilder<Gradient>& c)
{
    c.field<&Gradient::m_Ptr>("m_Ptr", srt::Private);
    c.constructor<&Gradient::ctor>();
    c.method<&Gradient::Init>("Init");
    c.method<&Gradient::Cleanup>("Cleanup");
    c.method<&Gradient::set_colorKeys>("set_colorKeys");
    c.method<&Gradient::set_alphaKeys>("set_alphaKeys");
    // The pointer form is registered alongside Evaluate, so scripts can reach either by name.
    c.method<&Gradient::INTERNAL_CALL_Evaluate>("INTERNAL_CALL_Evaluate");
    c.method<&Gradient::Evaluate>("Evaluate");
    c.finalizer<&Gradient::Finalize>();
}

void RectOffset::RegisterClass(srt::ClassBuilder<RectOffset>& c)
{
    c.field<&RectOffset::m_Ptr>("m_Ptr", srt::Private);
    // Decides ownership: Finalize frees the native record only when this field is null.
    c.field<&RectOffset::m_SourceStyle>("m_SourceStyle", srt::Private);
    c.constructor<&RectOffset::ctor>();
    // Stores a given pointer instead of calling Init. It is registered as private because the
    // pointer must lie inside the record of the style passed with it.
    c.constructor<&RectOffset::ctor_borrowed>(srt::Private);
    c.method<&RectOffset::Init>("Init");
    c.method<&RectOffset::Cleanup>("Cleanup");
    c.method<&RectOffset::get_left>("get_left");
    c.method<&RectOffset::set_left>("set_left");
    c.method<&RectOffset::get_right>("get_right");
    c.method<&RectOffset::set_right>("set_right");
    c.method<&RectOffset::get_top>("get_top");
    c.method<&RectOffset::set_top>("set_top");
    c.method<&RectOffset::get_bottom>("get_bottom");
    c.method<&RectOffset::set_bottom>("set_bottom");
    c.method<&RectOffset::get_horizontal>("get_horizontal");
    c.method<&RectOffset::get_vertical>("get_vertical");
    // Published as "ToString", not under its C++ name, and as a virtual method so that it can
    // stand in for the base version.
    c.virtual_method<&RectOffset::ToString_impl>("ToString");
    c.finalizer<&RectOffset::Finalize>();
}
} // namespace KavelEngine

namespace kvapi
{
// A type added to this group needs both a RegisterClass and a line here. Element types come before
// the classes that take arrays of them, as Keyframe does before AnimationCurve.
void RegisterValueHandleTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    image.add<Keyframe>("KavelEngine", "Keyframe");
    image.add<AnimationCurve>("KavelEngine", "AnimationCurve");
    image.add<GradientColorKey>("KavelEngine", "GradientColorKey");
    image.add<GradientAlphaKey>("KavelEngine", "GradientAlphaKey");
    image.add<Gradient>("KavelEngine", "Gradient");
    image.add<RectOffset>("KavelEngine", "RectOffset");
}
} // namespace kvapi

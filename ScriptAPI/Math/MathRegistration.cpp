/*
 * Describes the math types to the script runtime. RegisterMathTypes, reached through the image's
 * registration table, names the types to the image builder, and each type's RegisterClass lists
 * its members on a class builder. A member is given as a template argument, so removing it in C++
 * stops the build, but its script name is a plain string that the compiler cannot match against
 * it. Static helper classes are flagged abstract and sealed, the value types serializable.
 */
#include "ScriptAPI/Math/MathRegistration.h"

#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/LayerMask.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/TextFormatter.h"

// Members are registered in their order of declaration; overloads are told
// apart by their C++ types.
namespace KavelEngine
{
// Holds only static fields, so there is no constructor or method to list.
void FloatLimits::RegisterClass(srt::ClassBuilder<FloatLimits>& c)
{
    // Abstract forbids creating an instance and sealed forbids deriving from it; together they are
    // how .NET metadata marks a static class.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    // InitOnly is the read-only mark: scripts can read the field but are not meant to assign it.
    c.static_field<&FloatLimits::SmallestNormal>("SmallestNormal", srt::Public | srt::InitOnly);
    c.static_field<&FloatLimits::SmallestDenormal>("SmallestDenormal", srt::Public | srt::InitOnly);
    c.static_field<&FloatLimits::FlushToZeroEnabled>("FlushToZeroEnabled", srt::Public | srt::InitOnly);
}

void Mathf::RegisterClass(srt::ClassBuilder<Mathf>& c)
{
    using F1 = float (*)(float);
    using F2 = float (*)(float, float);
    using F3 = float (*)(float, float, float);
    using I2 = int32_t (*)(int32_t, int32_t);
    using I3 = int32_t (*)(int32_t, int32_t, int32_t);
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.static_field<&Mathf::Epsilon>("Epsilon", srt::Public | srt::InitOnly);
    // The cast selects the overload with exactly this signature. If Mathf has no such overload,
    // the line does not compile, so a changed parameter type shows up here.
    c.method<static_cast<F1>(&Mathf::Sin)>("Sin");
    c.method<static_cast<F1>(&Mathf::Cos)>("Cos");
    c.method<static_cast<F1>(&Mathf::Tan)>("Tan");
    c.method<static_cast<F1>(&Mathf::Sqrt)>("Sqrt");
    c.method<static_cast<F1>(&Mathf::Abs)>("Abs");
    // Min and Max each appear twice under one script name, once for floats and once for integers.
    // Dropping the integer entry would leave scripts without an overload that keeps integer
    // operands as integers.
    c.method<static_cast<F2>(&Mathf::Min)>("Min");
    c.method<static_cast<I2>(&Mathf::Min)>("Min");
    c.method<static_cast<F2>(&Mathf::Max)>("Max");
    c.method<static_cast<I2>(&Mathf::Max)>("Max");
    c.method<static_cast<F2>(&Mathf::Pow)>("Pow");
    c.method<static_cast<F2>(&Mathf::Log)>("Log");
    c.method<static_cast<F1>(&Mathf::Ceil)>("Ceil");
    c.method<static_cast<F1>(&Mathf::Floor)>("Floor");
    c.method<static_cast<F1>(&Mathf::Round)>("Round");
    // A bare address works only while the name has a single function. Adding an overload in C++
    // makes it ambiguous, and this line then needs a cast like its neighbours.
    c.method<&Mathf::CeilToInt>("CeilToInt");
    c.method<&Mathf::FloorToInt>("FloorToInt");
    c.method<&Mathf::RoundToInt>("RoundToInt");
    c.method<static_cast<F1>(&Mathf::Sign)>("Sign");
    // The three operands have the same type in each overload: all floats here, all integers in the
    // next entry.
    c.method<static_cast<F3>(&Mathf::Clamp)>("Clamp");
    c.method<static_cast<I3>(&Mathf::Clamp)>("Clamp");
    c.method<static_cast<F1>(&Mathf::Clamp01)>("Clamp01");
    c.method<static_cast<F3>(&Mathf::Lerp)>("Lerp");
    c.method<static_cast<F3>(&Mathf::MoveTowards)>("MoveTowards");
    c.method<static_cast<F3>(&Mathf::SmoothStep)>("SmoothStep");
    c.method<&Mathf::Approximately>("Approximately");
    c.method<&Mathf::SmoothDamp>("SmoothDamp");
    c.method<static_cast<F2>(&Mathf::Repeat)>("Repeat");
    c.method<static_cast<F3>(&Mathf::InverseLerp)>("InverseLerp");
}

// C6 and C8 differ only in how many floats they take, six or eight, which is what tells the two
// ColorHSV overloads apart.
void Random::RegisterClass(srt::ClassBuilder<Random>& c)
{
    using C6 = Color (*)(float, float, float, float, float, float);
    using C8 = Color (*)(float, float, float, float, float, float, float, float);
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    // The float and integer forms share the name Range, so the signature is written out in full to
    // choose between them.
    c.method<static_cast<float (*)(float, float)>(&Random::Range)>("Range");
    c.method<static_cast<int32_t (*)(int32_t, int32_t)>(&Random::Range)>("Range");
    c.method<&Random::RandomRangeInt>("RandomRangeInt");
    // A property's getter is registered as an ordinary method whose name starts with get_, the
    // .NET name for such an accessor.
    c.method<&Random::get_value>("get_value");
    c.method<&Random::get_insideUnitSphere>("get_insideUnitSphere");
    c.method<static_cast<C6>(&Random::ColorHSV)>("ColorHSV");
    c.method<static_cast<C8>(&Random::ColorHSV)>("ColorHSV");
}

// One static function is the whole script surface of this type.
void TextFormatter::RegisterClass(srt::ClassBuilder<TextFormatter>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&TextFormatter::Format>("Format");
}

// Unlike the static helpers above, this is a value type with instance fields, so its fields and
// constructor are listed too.
void Vector2::RegisterClass(srt::ClassBuilder<Vector2>& c)
{
    c.flags(srt::TypeSerializable);
    c.field<&Vector2::x>("x");
    c.field<&Vector2::y>("y");
    // A constructor is registered without a name. Vector2 has one ctor, so its address needs no
    // cast.
    c.constructor<&Vector2::ctor>();
    // get_Item and set_Item are the .NET accessor names behind an indexer, so these two serve the
    // bracket syntax in scripts.
    c.method<&Vector2::get_Item>("get_Item");
    c.method<&Vector2::set_Item>("set_Item");
    c.method<&Vector2::Lerp>("Lerp");
    c.method<&Vector2::MoveTowards>("MoveTowards");
    c.method<&Vector2::Scale>("Scale");
    // ToString, GetHashCode and Equals override the methods of the base object class. They are
    // registered as virtual so that a call on a boxed value reaches these versions.
    c.virtual_method<&Vector2::ToString>("ToString");
    c.virtual_method<&Vector2::GetHashCode>("GetHashCode");
    c.virtual_method<&Vector2::Equals>("Equals");
    c.method<&Vector2::Dot>("Dot");
    c.method<&Vector2::get_magnitude>("get_magnitude");
    c.method<&Vector2::get_sqrMagnitude>("get_sqrMagnitude");
    c.method<&Vector2::SqrMagnitude>("SqrMagnitude");
    c.method<&Vector2::get_zero>("get_zero");
    c.method<&Vector2::get_one>("get_one");
    c.method<&Vector2::get_up>("get_up");
    c.method<&Vector2::get_right>("get_right");
    // Operators go under the .NET names that begin with op_, which is where a script compiler
    // looks for +, - and the rest.
    c.method<&Vector2::op_Addition>("op_Addition");
    c.method<&Vector2::op_Subtraction>("op_Subtraction");
    c.method<&Vector2::op_Multiply>("op_Multiply");
    c.method<&Vector2::op_Division>("op_Division");
    c.method<&Vector2::op_Equality>("op_Equality");
    c.method<&Vector2::op_Inequality>("op_Inequality");
    // Both conversions share one name and differ in direction: this one makes a Vector2 from a
    // Vector3, the next a Vector3 from a Vector2.
    c.method<static_cast<Vector2 (*)(Vector3)>(&Vector2::op_Implicit)>("op_Implicit");
    c.method<static_cast<Vector3 (*)(Vector2)>(&Vector2::op_Implicit)>("op_Implicit");
}

void Vector3::RegisterClass(srt::ClassBuilder<Vector3>& c)
{
    c.flags(srt::TypeSerializable);
    c.field<&Vector3::x>("x");
    c.field<&Vector3::y>("y");
    c.field<&Vector3::z>("z");
    // The constructors are member functions, so the cast names the class as well as the
    // parameters. The second entry is the form with two floats.
    c.constructor<static_cast<void (Vector3::*)(float, float, float)>(&Vector3::ctor)>();
    c.constructor<static_cast<void (Vector3::*)(float, float)>(&Vector3::ctor)>();
    c.method<&Vector3::Lerp>("Lerp");
    c.method<&Vector3::MoveTowards>("MoveTowards");
    c.method<&Vector3::get_Item>("get_Item");
    c.method<&Vector3::set_Item>("set_Item");
    c.method<&Vector3::Set>("Set");
    c.virtual_method<&Vector3::GetHashCode>("GetHashCode");
    c.virtual_method<&Vector3::Equals>("Equals");
    // Normalize and get_normalized are separate members with separate entries; neither name stands
    // in for the other.
    c.method<&Vector3::Normalize>("Normalize");
    c.method<&Vector3::get_normalized>("get_normalized");
    c.virtual_method<&Vector3::ToString>("ToString");
    c.method<&Vector3::Dot>("Dot");
    c.method<&Vector3::Distance>("Distance");
    c.method<&Vector3::Magnitude>("Magnitude");
    c.method<&Vector3::get_magnitude>("get_magnitude");
    c.method<&Vector3::SqrMagnitude>("SqrMagnitude");
    c.method<&Vector3::get_sqrMagnitude>("get_sqrMagnitude");
    c.method<&Vector3::Min>("Min");
    c.method<&Vector3::Max>("Max");
    c.method<&Vector3::get_zero>("get_zero");
    c.method<&Vector3::get_one>("get_one");
    c.method<&Vector3::get_forward>("get_forward");
    c.method<&Vector3::get_back>("get_back");
    c.method<&Vector3::get_up>("get_up");
    c.method<&Vector3::get_down>("get_down");
    c.method<&Vector3::get_left>("get_left");
    c.method<&Vector3::get_right>("get_right");
    c.method<&Vector3::op_Addition>("op_Addition");
    c.method<&Vector3::op_Subtraction>("op_Subtraction");
    // Scaling is registered for both operand orders, so a script can write the vector or the
    // number first. One entry alone would serve only one of the two forms.
    c.method<static_cast<Vector3 (*)(Vector3, float)>(&Vector3::op_Multiply)>("op_Multiply");
    c.method<static_cast<Vector3 (*)(float, Vector3)>(&Vector3::op_Multiply)>("op_Multiply");
    c.method<&Vector3::op_Division>("op_Division");
    c.method<&Vector3::op_Equality>("op_Equality");
    c.method<&Vector3::op_Inequality>("op_Inequality");
}

void Vector4::RegisterClass(srt::ClassBuilder<Vector4>& c)
{
    c.flags(srt::TypeSerializable);
    c.field<&Vector4::x>("x");
    c.field<&Vector4::y>("y");
    c.field<&Vector4::z>("z");
    c.field<&Vector4::w>("w");
    c.constructor<static_cast<void (Vector4::*)(float, float, float, float)>(&Vector4::ctor)>();
    // The shorter form takes three floats, so a script may leave out the fourth component.
    c.constructor<static_cast<void (Vector4::*)(float, float, float)>(&Vector4::ctor)>();
    c.method<&Vector4::get_Item>("get_Item");
    c.method<&Vector4::set_Item>("set_Item");
    c.virtual_method<&Vector4::GetHashCode>("GetHashCode");
    c.virtual_method<&Vector4::Equals>("Equals");
    c.virtual_method<&Vector4::ToString>("ToString");
    c.method<&Vector4::Dot>("Dot");
    c.method<&Vector4::SqrMagnitude>("SqrMagnitude");
    c.method<&Vector4::get_sqrMagnitude>("get_sqrMagnitude");
    c.method<&Vector4::get_zero>("get_zero");
    c.method<&Vector4::get_one>("get_one");
    c.method<&Vector4::op_Subtraction>("op_Subtraction");
    c.method<static_cast<Vector4 (*)(Vector4, float)>(&Vector4::op_Multiply)>("op_Multiply");
    c.method<static_cast<Vector4 (*)(float, Vector4)>(&Vector4::op_Multiply)>("op_Multiply");
    c.method<&Vector4::op_Division>("op_Division");
    c.method<&Vector4::op_Equality>("op_Equality");
    // These convert a Vector3 or a Vector2 to a Vector4. The conversion from a colour is
    // registered with Color, which declares it.
    c.method<static_cast<Vector4 (*)(Vector3)>(&Vector4::op_Implicit)>("op_Implicit");
    c.method<static_cast<Vector4 (*)(Vector2)>(&Vector4::op_Implicit)>("op_Implicit");
}

void Quaternion::RegisterClass(srt::ClassBuilder<Quaternion>& c)
{
    c.flags(srt::TypeSerializable);
    c.field<&Quaternion::x>("x");
    c.field<&Quaternion::y>("y");
    c.field<&Quaternion::z>("z");
    c.field<&Quaternion::w>("w");
    c.constructor<&Quaternion::ctor>();
    c.method<&Quaternion::get_identity>("get_identity");
    c.method<&Quaternion::Dot>("Dot");
    c.method<&Quaternion::Inverse>("Inverse");
    c.virtual_method<&Quaternion::ToString>("ToString");
    c.method<&Quaternion::get_eulerAngles>("get_eulerAngles");
    // Angles can come as three floats or as one Vector3; the parameter list decides which function
    // is bound.
    c.method<static_cast<Quaternion (*)(float, float, float)>(&Quaternion::Euler)>("Euler");
    c.method<static_cast<Quaternion (*)(Vector3)>(&Quaternion::Euler)>("Euler");
    c.method<&Quaternion::WrapEulerDegrees>("WrapEulerDegrees");
    // The Internal_ functions have entries of their own beside the public ones, so they too can be
    // found by name.
    c.method<&Quaternion::Internal_ToEulerRad>("Internal_ToEulerRad");
    c.method<&Quaternion::Internal_FromEulerRad>("Internal_FromEulerRad");
    c.virtual_method<&Quaternion::GetHashCode>("GetHashCode");
    c.virtual_method<&Quaternion::Equals>("Equals");
    // The overloads differ in result as well as operand: two quaternions give a Quaternion, while
    // a quaternion and a vector give a Vector3.
    c.method<static_cast<Quaternion (*)(Quaternion, Quaternion)>(&Quaternion::op_Multiply)>("op_Multiply");
    c.method<static_cast<Vector3 (*)(Quaternion, Vector3)>(&Quaternion::op_Multiply)>("op_Multiply");
    c.method<&Quaternion::op_Inequality>("op_Inequality");
}

void Matrix4x4::RegisterClass(srt::ClassBuilder<Matrix4x4>& c)
{
    c.flags(srt::TypeSerializable);
    // The first digit runs fastest: m00, m10, m20, m30, and only then m01. This is the declaration
    // order, so sorting the entries by name would break the match with the struct.
    c.field<&Matrix4x4::m00>("m00");
    c.field<&Matrix4x4::m10>("m10");
    c.field<&Matrix4x4::m20>("m20");
    c.field<&Matrix4x4::m30>("m30");
    c.field<&Matrix4x4::m01>("m01");
    c.field<&Matrix4x4::m11>("m11");
    c.field<&Matrix4x4::m21>("m21");
    c.field<&Matrix4x4::m31>("m31");
    c.field<&Matrix4x4::m02>("m02");
    c.field<&Matrix4x4::m12>("m12");
    c.field<&Matrix4x4::m22>("m22");
    c.field<&Matrix4x4::m32>("m32");
    c.field<&Matrix4x4::m03>("m03");
    c.field<&Matrix4x4::m13>("m13");
    c.field<&Matrix4x4::m23>("m23");
    c.field<&Matrix4x4::m33>("m33");
    // Two overloads take a pair of indices and two take a single index. The getters are const
    // members, and the cast must say so or it matches no function; the setters are not const.
    c.method<static_cast<float (Matrix4x4::*)(int32_t, int32_t) const>(&Matrix4x4::get_Item)>("get_Item");
    c.method<static_cast<void (Matrix4x4::*)(int32_t, int32_t, float)>(&Matrix4x4::set_Item)>("set_Item");
    c.method<static_cast<float (Matrix4x4::*)(int32_t) const>(&Matrix4x4::get_Item)>("get_Item");
    c.method<static_cast<void (Matrix4x4::*)(int32_t, float)>(&Matrix4x4::set_Item)>("set_Item");
    c.virtual_method<&Matrix4x4::GetHashCode>("GetHashCode");
    c.virtual_method<&Matrix4x4::Equals>("Equals");
    c.method<&Matrix4x4::Inverse>("Inverse");
    c.method<&Matrix4x4::get_inverse>("get_inverse");
    c.method<&Matrix4x4::GetColumn>("GetColumn");
    c.method<&Matrix4x4::SetRow>("SetRow");
    c.method<&Matrix4x4::MultiplyPoint3x4>("MultiplyPoint3x4");
    c.method<&Matrix4x4::get_identity>("get_identity");
    c.method<&Matrix4x4::TRS>("TRS");
    c.virtual_method<&Matrix4x4::ToString>("ToString");
}

// The colour constants are registered as static getters rather than fields, since each one builds
// a fresh value when called.
void Color::RegisterClass(srt::ClassBuilder<Color>& c)
{
    c.flags(srt::TypeSerializable);
    c.field<&Color::r>("r");
    c.field<&Color::g>("g");
    c.field<&Color::b>("b");
    c.field<&Color::a>("a");
    c.constructor<static_cast<void (Color::*)(float, float, float, float)>(&Color::ctor)>();
    // The form without an alpha argument.
    c.constructor<static_cast<void (Color::*)(float, float, float)>(&Color::ctor)>();
    c.virtual_method<&Color::ToString>("ToString");
    c.virtual_method<&Color::GetHashCode>("GetHashCode");
    c.virtual_method<&Color::Equals>("Equals");
    c.method<&Color::Lerp>("Lerp");
    c.method<&Color::get_red>("get_red");
    c.method<&Color::get_green>("get_green");
    c.method<&Color::get_white>("get_white");
    c.method<&Color::get_black>("get_black");
    c.method<&Color::get_yellow>("get_yellow");
    c.method<&Color::get_cyan>("get_cyan");
    c.method<&Color::get_magenta>("get_magenta");
    c.method<&Color::get_gray>("get_gray");
    c.method<&Color::get_clear>("get_clear");
    c.method<&Color::HSVToRGB>("HSVToRGB");
    // As with the vectors, the factor may stand on either side.
    c.method<static_cast<Color (*)(Color, float)>(&Color::op_Multiply)>("op_Multiply");
    c.method<static_cast<Color (*)(float, Color)>(&Color::op_Multiply)>("op_Multiply");
    c.method<&Color::op_Equality>("op_Equality");
    c.method<&Color::op_Inequality>("op_Inequality");
    // No cast is needed, because Color itself declares one conversion, to Vector4. Those to and
    // from Color32 are declared and registered on Color32.
    c.method<&Color::op_Implicit>("op_Implicit");
}

void Color32::RegisterClass(srt::ClassBuilder<Color32>& c)
{
    c.flags(srt::TypeSerializable);
    // The four byte channels keep the order r, g, b, a of the struct.
    c.field<&Color32::r>("r");
    c.field<&Color32::g>("g");
    c.field<&Color32::b>("b");
    c.field<&Color32::a>("a");
    c.constructor<&Color32::ctor>();
    c.virtual_method<&Color32::ToString>("ToString");
    // Casts by parameter type tell the directions apart: a Color goes in and a Color32 comes out
    // here, and the reverse holds in the next entry.
    c.method<static_cast<Color32 (*)(Color)>(&Color32::op_Implicit)>("op_Implicit");
    c.method<static_cast<Color (*)(Color32)>(&Color32::op_Implicit)>("op_Implicit");
}

void Rect::RegisterClass(srt::ClassBuilder<Rect>& c)
{
    c.flags(srt::TypeSerializable);
    // Only position and size are fields. The edges, such as xMin and yMax, are reached through the
    // accessors below.
    c.field<&Rect::x>("x");
    c.field<&Rect::y>("y");
    c.field<&Rect::width>("width");
    c.field<&Rect::height>("height");
    c.constructor<&Rect::ctor>();
    c.method<&Rect::get_x>("get_x");
    c.method<&Rect::set_x>("set_x");
    c.method<&Rect::get_y>("get_y");
    c.method<&Rect::set_y>("set_y");
    c.method<&Rect::get_position>("get_position");
    c.method<&Rect::get_center>("get_center");
    c.method<&Rect::set_center>("set_center");
    c.method<&Rect::get_min>("get_min");
    c.method<&Rect::get_max>("get_max");
    c.method<&Rect::get_width>("get_width");
    c.method<&Rect::set_width>("set_width");
    c.method<&Rect::get_height>("get_height");
    c.method<&Rect::set_height>("set_height");
    c.method<&Rect::get_size>("get_size");
    c.method<&Rect::set_size>("set_size");
    c.method<&Rect::get_xMin>("get_xMin");
    c.method<&Rect::set_xMin>("set_xMin");
    c.method<&Rect::get_yMin>("get_yMin");
    c.method<&Rect::set_yMin>("set_yMin");
    c.method<&Rect::get_xMax>("get_xMax");
    c.method<&Rect::set_xMax>("set_xMax");
    c.method<&Rect::get_yMax>("get_yMax");
    c.method<&Rect::set_yMax>("set_yMax");
    c.virtual_method<&Rect::ToString>("ToString");
    // The point may be a Vector2 or a Vector3. Contains is a const member, so the cast carries
    // const, as for the matrix getters.
    c.method<static_cast<bool (Rect::*)(Vector2) const>(&Rect::Contains)>("Contains");
    c.method<static_cast<bool (Rect::*)(Vector3) const>(&Rect::Contains)>("Contains");
    c.method<&Rect::OrderMinMax>("OrderMinMax");
    // The overloads differ by the extra bool, so a script can call Overlaps with or without it.
    c.method<static_cast<bool (Rect::*)(Rect) const>(&Rect::Overlaps)>("Overlaps");
    c.method<static_cast<bool (Rect::*)(Rect, bool) const>(&Rect::Overlaps)>("Overlaps");
    c.virtual_method<&Rect::GetHashCode>("GetHashCode");
    c.virtual_method<&Rect::Equals>("Equals");
    c.method<&Rect::op_Inequality>("op_Inequality");
    c.method<&Rect::op_Equality>("op_Equality");
}

void Bounds::RegisterClass(srt::ClassBuilder<Bounds>& c)
{
    c.flags(srt::TypeSerializable);
    // The stored halves are registered as center and extents; size, min and max have accessors but
    // no field, because they are computed.
    c.field<&Bounds::center>("center");
    c.field<&Bounds::extents>("extents");
    c.constructor<&Bounds::ctor>();
    c.virtual_method<&Bounds::GetHashCode>("GetHashCode");
    c.virtual_method<&Bounds::Equals>("Equals");
    c.method<&Bounds::get_center>("get_center");
    c.method<&Bounds::set_center>("set_center");
    c.method<&Bounds::get_size>("get_size");
    c.method<&Bounds::set_size>("set_size");
    c.method<&Bounds::get_extents>("get_extents");
    c.method<&Bounds::set_extents>("set_extents");
    c.method<&Bounds::get_min>("get_min");
    c.method<&Bounds::get_max>("get_max");
    c.method<&Bounds::SetMinMax>("SetMinMax");
    c.method<&Bounds::Encapsulate>("Encapsulate");
    // The static form takes the box as its first argument, and the member form Contains passes
    // itself to it. ClosestPoint and Internal_GetClosestPoint are paired in the same way.
    c.method<&Bounds::Internal_Contains>("Internal_Contains");
    c.method<&Bounds::Contains>("Contains");
    c.method<&Bounds::Internal_GetClosestPoint>("Internal_GetClosestPoint");
    c.method<&Bounds::ClosestPoint>("ClosestPoint");
    c.virtual_method<&Bounds::ToString>("ToString");
    c.method<&Bounds::op_Equality>("op_Equality");
    c.method<&Bounds::op_Inequality>("op_Inequality");
}

// No equality is listed, matching the C++ side, where comparing two rays is deleted.
void Ray::RegisterClass(srt::ClassBuilder<Ray>& c)
{
    c.flags(srt::TypeSerializable);
    c.field<&Ray::origin>("origin");
    c.field<&Ray::direction>("direction");
    c.constructor<&Ray::ctor>();
    c.method<&Ray::get_origin>("get_origin");
    c.method<&Ray::get_direction>("get_direction");
    c.method<&Ray::GetPoint>("GetPoint");
    c.virtual_method<&Ray::ToString>("ToString");
}

// The mask is a single integer field, and the two conversions let scripts pass between it and a
// plain integer.
void LayerMask::RegisterClass(srt::ClassBuilder<LayerMask>& c)
{
    c.flags(srt::TypeSerializable);
    c.field<&LayerMask::m_Mask>("m_Mask");
    c.method<&LayerMask::NameToLayer>("NameToLayer");
    c.method<static_cast<int32_t (*)(LayerMask)>(&LayerMask::op_Implicit)>("op_Implicit");
    c.method<static_cast<LayerMask (*)(int32_t)>(&LayerMask::op_Implicit)>("op_Implicit");
}
} // namespace KavelEngine

namespace kvapi
{
// Called with the builder of the image being filled. A type left out here stays unknown to scripts
// even if its RegisterClass is complete.
void RegisterMathTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    // The strings are the namespace and class name that scripts see. They are written separately
    // from the C++ type, so renaming the type does not rename the script class.
    image.add<FloatLimits>("KavelEngine", "FloatLimits");
    image.add<Mathf>("KavelEngine", "Mathf");
    image.add<Random>("KavelEngine", "Random");
    image.add<TextFormatter>("KavelEngine", "TextFormatter");
    image.add<Vector2>("KavelEngine", "Vector2");
    image.add<Vector3>("KavelEngine", "Vector3");
    image.add<Vector4>("KavelEngine", "Vector4");
    image.add<Quaternion>("KavelEngine", "Quaternion");
    image.add<Matrix4x4>("KavelEngine", "Matrix4x4");
    image.add<Color>("KavelEngine", "Color");
    image.add<Color32>("KavelEngine", "Color32");
    image.add<Rect>("KavelEngine", "Rect");
    image.add<Bounds>("KavelEngine", "Bounds");
    image.add<Ray>("KavelEngine", "Ray");
    image.add<LayerMask>("KavelEngine", "LayerMask");
}
} // namespace kvapi

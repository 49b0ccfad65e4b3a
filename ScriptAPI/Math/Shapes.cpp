/*
 * Does the arithmetic behind the script-visible colour, rectangle, bounding-box, ray and layer
 * types. Much of it is plain float work on the struct's own fields; text goes through
 * kvapi::FormatValues with boxed fields, while the box queries and the layer lookup call engine
 * functions through KV_BINDING. Rect stores a corner and a size, and Bounds stores a centre and
 * half-sizes, so their setters convert between forms and the order of their assignments matters.
 */
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/LayerMask.h"
#include "ScriptAPI/Math/MathBindings.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/TextFormatter.h"

#include <bit>

namespace KavelEngine
{
namespace
{
const float kColorByteScale = std::bit_cast<float>(0x437F0000u); // 255
} // namespace

// ---- Color -----------------------------------------------------------------------------------------------

void Color::ctor(float r_, float g_, float b_, float a_)
{
    r = r_;
    g = g_;
    b = b_;
    a = a_;
}

void Color::ctor(float r_, float g_, float b_)
{
    ctor(r_, g_, b_, 1.0f);
}

srt::String* Color::ToString() const
{
    return kvapi::FormatValues("RGBA({0}, {1}, {2}, {3})", {srt::Box(r), srt::Box(g), srt::Box(b), srt::Box(a)});
}

// The hash is that of the value op_Implicit converts to, so changing that type's hash changes this
// one too.
int32_t Color::GetHashCode() const
{
    return op_Implicit(*this).GetHashCode();
}

bool Color::Equals(srt::Object* other) const
{
    return kvapi::EqualsBoxedFloats(*this, other);
}

// Blends alpha along with the colour channels. Since t is clamped first, t = 2 gives the same
// result as t = 1.
Color Color::Lerp(Color a, Color b, float t)
{
    t = Mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Color::get_yellow()
{
    // The bit patterns pin green and blue to exact floats, about 0.9216 and 0.0157.
    return {1.0f, std::bit_cast<float>(0x3F6BEBECu), std::bit_cast<float>(0x3C808081u), 1.0f};
}

Color Color::HSVToRGB(float H, float S, float V, bool hdr)
{
    if (S == 0.0f)
        return {V, V, V, 1.0f};
    if (V == 0.0f)
        return {0.0f, 0.0f, 0.0f, 1.0f};
    float h = H * 6.0f;
    int32_t i = Mathf::FloorToInt(h);
    float f = h - static_cast<float>(i);
    float p = (1.0f - S) * V;
    float q = (1.0f - f * S) * V;
    float t = (1.0f - (1.0f - f) * S) * V;
    Color c{0.0f, 0.0f, 0.0f, 1.0f};
    switch (i)
    {
    // A hue just below 0 floors to -1 and continues sector 5. Likewise H = 1 gives sector 6 with f
    // = 0, the same red as H = 0.
    case -1:
    case 5:
        c = {V, p, q, 1.0f};
        break;
    case 0:
    case 6:
        c = {V, t, p, 1.0f};
        break;
    case 1:
        c = {q, V, p, 1.0f};
        break;
    case 2:
        c = {p, V, t, 1.0f};
        break;
    case 3:
        c = {p, q, V, 1.0f};
        break;
    case 4:
        c = {t, p, V, 1.0f};
        break;
    // Hues further out than those sectors keep the opaque black that c started with.
    default:
        break;
    }
    if (!hdr)
    {
        // V = 2 can push a channel past 1 here; with hdr set that brightness is kept.
        c.r = Mathf::Clamp(c.r, 0.0f, 1.0f);
        c.g = Mathf::Clamp(c.g, 0.0f, 1.0f);
        c.b = Mathf::Clamp(c.b, 0.0f, 1.0f);
    }
    return c;
}

// ---- Color32 ---------------------------------------------------------------------------------------------

void Color32::ctor(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_)
{
    r = r_;
    g = g_;
    b = b_;
    a = a_;
}

srt::String* Color32::ToString() const
{
    return kvapi::FormatValues("RGBA({0}, {1}, {2}, {3})", {srt::Box(r), srt::Box(g), srt::Box(b), srt::Box(a)});
}

// Clamping before scaling keeps each product within 0 to 255, so 1.5 becomes 255 and cannot
// overflow the byte.
Color32 Color32::op_Implicit(Color c)
{
    // Truncated, not rounded: 0.999 gives 254.
    return {kvapi::TruncateToByte(Mathf::Clamp01(c.r) * kColorByteScale),
            kvapi::TruncateToByte(Mathf::Clamp01(c.g) * kColorByteScale),
            kvapi::TruncateToByte(Mathf::Clamp01(c.b) * kColorByteScale),
            kvapi::TruncateToByte(Mathf::Clamp01(c.a) * kColorByteScale)};
}

Color Color32::op_Implicit(Color32 c)
{
    return {static_cast<float>(c.r) / kColorByteScale, static_cast<float>(c.g) / kColorByteScale,
            static_cast<float>(c.b) / kColorByteScale, static_cast<float>(c.a) / kColorByteScale};
}

// ---- Rect ------------------------------------------------------------------------------------------------

void Rect::ctor(float x_, float y_, float width_, float height_)
{
    x = x_;
    y = y_;
    width = width_;
    height = height_;
}

// Moves the rectangle without resizing it, so the current width and height must already be right.
void Rect::set_center(Vector2 c)
{
    x = c.x - width * 0.5f;
    y = c.y - height * 0.5f;
}

// The x, y corner stays put, so a resize moves the centre.
void Rect::set_size(Vector2 value)
{
    width = value.x;
    height = value.y;
}

// Moves one edge and holds the opposite one. With x = 2 and width = 5, setting 4 keeps xMax at 7
// and leaves width 3. The old x must be read before it is overwritten, and a value beyond xMax
// makes the width negative.
void Rect::set_xMin(float value)
{
    float xMax = width + x;
    width = xMax - value;
    x = value;
}

void Rect::set_yMin(float value)
{
    float yMax = height + y;
    height = yMax - value;
    y = value;
}

srt::String* Rect::ToString() const
{
    return kvapi::FormatValues("(x:{0}, y:{1}, width:{2}, height:{3})",
                               {srt::Box(x), srt::Box(y), srt::Box(width), srt::Box(height)});
}

// The lower edges are inside and the upper edges outside, so adjoining rectangles do not both
// claim a shared edge. A zero or negative size contains no point.
bool Rect::Contains(Vector2 point) const
{
    return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
}

bool Rect::Contains(Vector3 point) const
{
    return Contains(Vector2{point.x, point.y});
}

// Turns negative sizes into positive ones over the same area: x = 5, width = -3 becomes x = 2,
// width = 3. The size is set first because it needs the old corner.
Rect Rect::OrderMinMax(Rect rect)
{
    float xMax = rect.x + rect.width;
    float yMax = rect.y + rect.height;
    if (rect.x > xMax)
    {
        rect.width = rect.x - xMax;
        rect.x = xMax;
    }
    if (rect.y > yMax)
    {
        rect.height = rect.y - yMax;
        rect.y = yMax;
    }
    return rect;
}

// The comparisons are strict, so rectangles that only touch along an edge do not overlap.
bool Rect::Overlaps(Rect other) const
{
    return other.get_xMax() > get_xMin() && other.get_xMin() < get_xMax() && other.get_yMax() > get_yMin() &&
           other.get_yMin() < get_yMax();
}

bool Rect::Overlaps(Rect other, bool allowInverse) const
{
    if (!allowInverse)
        return Overlaps(other);
    return OrderMinMax(*this).Overlaps(OrderMinMax(other));
}

int32_t Rect::GetHashCode() const
{
    // The order x, width, y, height is what stored hashes were made with.
    return kvapi::MixHashes(kvapi::FloatBits(x), kvapi::FloatBits(width), kvapi::FloatBits(y),
                            kvapi::FloatBits(height));
}

bool Rect::Equals(srt::Object* other) const
{
    return kvapi::EqualsBoxedFloats(*this, other);
}

// Exact comparison of each field, unlike the Bounds operator below, which inherits the tolerance
// of Vector3's ==.
bool Rect::op_Equality(Rect lhs, Rect rhs)
{
    return lhs.y == rhs.y && lhs.x == rhs.x && lhs.width == rhs.width && lhs.height == rhs.height;
}

// ---- Bounds ----------------------------------------------------------------------------------------------

void Bounds::ctor(Vector3 center_, Vector3 size)
{
    center = center_;
    extents = size * 0.5f;
}

int32_t Bounds::GetHashCode() const
{
    return kvapi::MixHashes(center.GetHashCode(), extents.GetHashCode());
}

bool Bounds::Equals(srt::Object* other) const
{
    return kvapi::EqualsBoxedFloats(*this, other);
}

// The centre is built from the new extents, so they must be set first: min 2 and max 6 give
// extents 2, then centre 4. A max below min yields negative extents.
void Bounds::SetMinMax(Vector3 min, Vector3 max)
{
    extents = (max - min) * 0.5f;
    center = min + extents;
}

// Both corners are computed as arguments, before SetMinMax starts overwriting the fields they come
// from.
void Bounds::Encapsulate(Vector3 point)
{
    SetMinMax(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point));
}

// The by-value parameters are local copies, so the addresses given to the engine are valid only
// during this call.
bool Bounds::Internal_Contains(Bounds m, Vector3 point)
{
    return KV_BINDING(kvapi::BoundsContainsBinding,
                      "KavelEngine.Bounds::INTERNAL_CALL_Internal_Contains(KavelEngine.Bounds&,KavelEngine.Vector3&)")(
        &kvapi::ToBindingRecord<const AABB>(m), &kvapi::ToBindingRecord<const Vector3f>(point));
}

// The engine returns its answer through the third pointer, which is why result needs storage here
// before the call.
Vector3 Bounds::Internal_GetClosestPoint(Bounds m, Vector3 point)
{
    Vector3 result{};
    KV_BINDING(kvapi::BoundsClosestPointBinding, "KavelEngine.Bounds::INTERNAL_CALL_Internal_GetClosestPoint("
                                                 "KavelEngine.Bounds&,KavelEngine.Vector3&,KavelEngine.Vector3&)")
    (&kvapi::ToBindingRecord<const AABB>(m), &kvapi::ToBindingRecord<const Vector3f>(point),
     &kvapi::ToBindingRecord<Vector3f>(result));
    return result;
}

srt::String* Bounds::ToString() const
{
    return kvapi::FormatValues("Center: {0}, Extents: {1}", {srt::Box(center), srt::Box(extents)});
}

bool Bounds::op_Equality(Bounds lhs, Bounds rhs)
{
    return lhs.center == rhs.center && lhs.extents == rhs.extents;
}

// ---- Ray -------------------------------------------------------------------------------------------------

void Ray::ctor(Vector3 origin_, Vector3 direction_)
{
    // Only the direction is normalized, so the length the caller passed in is not kept.
    origin = origin_;
    direction = direction_.get_normalized();
}

srt::String* Ray::ToString() const
{
    return kvapi::FormatValues("Origin: {0}, Dir: {1}", {srt::Box(origin), srt::Box(direction)});
}

// ---- LayerMask -------------------------------------------------------------------------------------------

int32_t LayerMask::NameToLayer(srt::String* layerName)
{
    return KV_BINDING(kvapi::LayerMaskNameToLayerBinding,
                      "KavelEngine.LayerMask::NameToLayer(System.String)")(kvapi::ToBinding(layerName));
}
} // namespace KavelEngine

/*
 * Turns the sprite of a UI image into a mesh, picks the texture and material that go with it, and
 * tests pointer hits against the sprite's alpha. Setters store a value and mark the graphic dirty;
 * OnPopulateMesh_impl then picks a builder by m_Type, and the builder writes quads into the
 * VertexHelper. The builders, the size queries and the hit test read the sprite through
 * get_overrideSprite, so an override replaces the serialized sprite throughout. Sizes in sprite
 * pixels become rectangle units by division by get_pixelsPerUnit. The sliced and filled builders
 * work in static scratch arrays shared by all images, so one build must finish before the next
 * begins. The end of the code registers the class and its enums with the script runtime.
 */
#include "UIToolkit/Graphics/Image.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/KavelException.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Events/ListenerEvent.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Physics/MemberAnnotations.h"
#include "UIToolkit/Layout/Layout.h"
#include "UIToolkit/UIToolkitRegistration.h"

#include <cmath>
#include <string>

namespace KavelEngine::UI
{
using Sprites::DataUtility;

namespace
{
// The class-wide scratch corners of the sliced and filled builders; mesh
// building is not re-entrant.
Vector2 s_VertScratch[4];
// Entry i holds the UV that belongs to s_VertScratch[i]; the sliced builder fills both arrays
// before it reads either.
Vector2 s_UVScratch[4];
// Corners of one filled quad, in the order bottom left, top left, top right, bottom right.
// RadialCut relies on this order, and s_Uv must follow it as well.
Vector3 s_Xy[4];
Vector3 s_Uv[4];

// Stands in for a sprite or canvas that is absent or has an unusable value; with both at the
// default the ratio is 1.
constexpr float kDefaultPixelsPerUnit = 100.0f;

// Adds a quad of four free corners, as left behind by RadialCut. The corners must run round the
// quad, since the two triangles share the edge from corner 0 to corner 2.
void AddQuad(VertexHelper* vh, const Vector3* positions, Color32 color, const Vector3* uvs)
{
    // Read before the vertices are added: the triangles need the index of this quad's first
    // vertex, and the mesh may already hold other quads.
    const int32_t start = vh->get_currentVertCount();
    for (int32_t i = 0; i < 4; ++i)
        vh->AddVert(positions[i], color, Vector2{uvs[i].x, uvs[i].y});
    vh->AddTriangle(start, start + 1, start + 2);
    vh->AddTriangle(start + 2, start + 3, start);
}

// Adds an upright rectangle at z 0 from its low and high corners, with the same corner order and
// triangles as the overload above.
void AddQuad(VertexHelper* vh, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax)
{
    const int32_t start = vh->get_currentVertCount();
    vh->AddVert(Vector3{posMin.x, posMin.y, 0.0f}, color, Vector2{uvMin.x, uvMin.y});
    vh->AddVert(Vector3{posMin.x, posMax.y, 0.0f}, color, Vector2{uvMin.x, uvMax.y});
    vh->AddVert(Vector3{posMax.x, posMax.y, 0.0f}, color, Vector2{uvMax.x, uvMax.y});
    vh->AddVert(Vector3{posMax.x, posMin.y, 0.0f}, color, Vector2{uvMax.x, uvMin.y});
    vh->AddTriangle(start, start + 1, start + 2);
    vh->AddTriangle(start + 2, start + 3, start);
}

// Borders (left, bottom, right, top) shrunk in proportion on an axis whose
// two borders do not fit the rectangle.
Vector4 GetAdjustedBorders(Vector4 border, Rect rect)
{
    // As an array, the borders pair up by axis: b[0] with b[2] is left and right, b[1] with b[3]
    // is bottom and top.
    float b[4] = {border.x, border.y, border.z, border.w};
    const float size[2] = {rect.width, rect.height};
    for (int32_t axis = 0; axis <= 1; ++axis)
    {
        const float combined = b[axis] + b[axis + 2];
        // The zero test prevents a division by zero when the rectangle has a negative size and
        // there are no borders.
        if (size[axis] < combined && combined != 0.0f)
        {
            // Borders of 30 and 10 on a width of 20 give a ratio of 0.5 and become 15 and 5, so
            // they meet without overlapping and keep their proportion.
            const float ratio = size[axis] / combined;
            b[axis] *= ratio;
            b[axis + 2] *= ratio;
        }
    }
    return Vector4{b[0], b[1], b[2], b[3]};
}

float RoundHalfEven(float f)
{
    // Under the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    return std::nearbyint(f);
}

float Lerp01(float a, float b, float t)
{
    // Clamping t keeps a cut corner between a and b even when rounding pushes the ratio slightly
    // past 1.
    return a + (b - a) * Mathf::Clamp01(t);
}

// A modulo that stays in [0, length) for negative values too.
float Repeat(float value, float length)
{
    // Repeat(-3, 10) floors -0.3 to -1 and returns 7. A length of zero or less returns 0 instead
    // of dividing by it.
    return length > 0.0f ? value - std::floor(value / length) * length : 0.0f;
}

// How many tiles of this size the span takes (the last one cut).
double TileCount(float span, float tile)
{
    // A span of 250 with tiles of 100 gives 3. The tile size must be positive; the caller checks
    // that first. The count stays a double because tiny tiles can push it beyond the integer
    // range.
    return span > 0.0f ? std::ceil(static_cast<double>(span) / tile) : 0.0;
}

Vector4 Div(Vector4 v, float d)
{
    return Vector4{v.x / d, v.y / d, v.z / d, v.w / d};
}
} // namespace

void Image::ctor()
{
    // The base constructor runs first, then the defaults: a simple, fully filled image whose hit
    // test ignores alpha, since the threshold is 0.
    MaskableGraphic::ctor();
    m_Type = Type::Simple;
    m_PreserveAspect = false;
    m_FillCenter = true;
    m_FillMethod = FillMethod::Radial360;
    m_FillAmount = 1.0f;
    m_FillClockwise = true;
    m_FillOrigin = 0;
    m_AlphaHitTestMinimumThreshold = 0.0f;
    set_useLegacyMeshGeneration(false);
}

// Marks everything dirty and not just the vertices, because the sprite also decides the texture,
// the material and the preferred size. Setting the same sprite again costs no rebuild.
void Image::set_sprite(Sprite* value)
{
    if (m_Sprite == Ref<Sprite>(value))
        return;
    m_Sprite = value;
    SetAllDirty();
}

Sprite* Image::get_overrideSprite()
{
    // The override wins while it is set; setting it to null brings the serialized sprite back.
    return m_OverrideSprite != nullptr ? m_OverrideSprite.object() : m_Sprite.object();
}

void Image::set_overrideSprite(Sprite* value)
{
    if (m_OverrideSprite == Ref<Sprite>(value))
        return;
    m_OverrideSprite = value;
    SetAllDirty();
}

// Generates setters for fields that shape the mesh but have no part in choosing the texture or
// material, so dirty vertices are enough. An unchanged value returns before anything is marked.
#define KV_IMAGE_VERTEX_SETTER(Name, Field, Type_)                                                                     \
    void Image::set_##Name(Type_ value)                                                                                \
    {                                                                                                                  \
        if (Field == value)                                                                                            \
            return;                                                                                                    \
        Field = value;                                                                                                 \
        SetVerticesDirty();                                                                                            \
    }
KV_IMAGE_VERTEX_SETTER(type, m_Type, Type)
KV_IMAGE_VERTEX_SETTER(preserveAspect, m_PreserveAspect, bool)
KV_IMAGE_VERTEX_SETTER(fillCenter, m_FillCenter, bool)
KV_IMAGE_VERTEX_SETTER(fillClockwise, m_FillClockwise, bool)
KV_IMAGE_VERTEX_SETTER(fillOrigin, m_FillOrigin, int32_t)
#undef KV_IMAGE_VERTEX_SETTER

void Image::set_fillMethod(FillMethod value)
{
    if (m_FillMethod == value)
        return;
    m_FillMethod = value;
    SetVerticesDirty();
    // Origins mean different things to different methods, and an origin of 3 has no meaning for a
    // horizontal fill, so a change of method starts again at 0. A caller that wants both must
    // therefore set the method first and the origin second.
    m_FillOrigin = 0;
}

void Image::set_fillAmount(float value)
{
    // Clamped before the comparison, so that setting 1.5 on a full image counts as no change.
    value = Mathf::Clamp01(value);
    if (m_FillAmount == value)
        return;
    m_FillAmount = value;
    SetVerticesDirty();
}

Material* Image::get_defaultETC1GraphicMaterial()
{
    // Fetched on first use and then kept in a static, so all images share one material.
    if (s_ETC1DefaultUI == nullptr)
        s_ETC1DefaultUI = Canvas::GetETC1SupportedCanvasMaterial();
    return s_ETC1DefaultUI.object();
}

// Returns how many sprite pixels make one rectangle unit. A sprite at 200 on a canvas at 100 gives
// 2, so a border of 20 pixels takes up 10 units. Callers divide by the result without a check of
// their own, which is why both inputs are screened here.
float Image::get_pixelsPerUnit()
{
    // A sprite or canvas without a positive size per unit counts as the
    // default, so that no infinite or undefined size reaches the mesh.
    float spritePixelsPerUnit = kDefaultPixelsPerUnit;
    if (Ref<Sprite> sprite = get_overrideSprite())
        spritePixelsPerUnit = sprite->get_pixelsPerUnit();
    // Written as a negated comparison so that NaN also falls back to the default; a plain "<= 0"
    // would let it through.
    if (!(spritePixelsPerUnit > 0.0f) || !std::isfinite(spritePixelsPerUnit))
        spritePixelsPerUnit = kDefaultPixelsPerUnit;
    float referencePixelsPerUnit = kDefaultPixelsPerUnit;
    if (Ref<Canvas> canvas = get_canvas())
        referencePixelsPerUnit = canvas->get_referencePixelsPerUnit();
    if (!(referencePixelsPerUnit > 0.0f) || !std::isfinite(referencePixelsPerUnit))
        referencePixelsPerUnit = kDefaultPixelsPerUnit;
    return spritePixelsPerUnit / referencePixelsPerUnit;
}

bool Image::get_hasBorder()
{
    Ref<Sprite> sprite = get_overrideSprite();
    if (sprite == nullptr)
        return false;
    const Vector4 b = sprite->get_border();
    // The sum of squares is positive as soon as one side differs from zero, so a sprite with a
    // single border counts too.
    return b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w > 0.0f;
}

Texture* Image::get_mainTexture_impl()
{
    // The sprite's texture comes first, then the main texture of an assigned material, and last
    // the shared white texture, which lets an image without a sprite show as a plain colour.
    if (Ref<Sprite> sprite = get_overrideSprite())
        return sprite->get_texture().object();
    if (m_Material != nullptr)
        if (Ref<Texture> texture = m_Material->get_mainTexture())
            return texture.object();
    return s_WhiteTexture.object();
}

Material* Image::get_material_impl()
{
    // An assigned material always wins. Otherwise a sprite that keeps its alpha in a separate
    // texture needs the ETC1 material, and the remaining cases use the default one.
    if (m_Material != nullptr)
        return m_Material.object();
    if (Ref<Sprite> sprite = get_overrideSprite())
        if (sprite->get_associatedAlphaSplitTexture() != nullptr)
            return get_defaultETC1GraphicMaterial();
    return get_defaultMaterial();
}

void Image::SetNativeSize_impl()
{
    Ref<Sprite> sprite = get_overrideSprite();
    if (sprite == nullptr)
        return;
    const float ppu = get_pixelsPerUnit();
    const Rect r = sprite->get_rect();
    RectTransform* rt = get_rectTransform();
    // Bringing the anchors together comes first: sizeDelta is measured against the anchor
    // rectangle, so it equals the size itself only when that rectangle is a point. A 200 by 100
    // sprite at 2 pixels per unit then becomes 100 by 50.
    rt->set_anchorMax(rt->get_anchorMin());
    rt->set_sizeDelta(Vector2{r.width / ppu, r.height / ppu});
    SetAllDirty();
}

void Image::UpdateMaterial_impl()
{
    Graphic::UpdateMaterial_impl();
    Ref<Sprite> sprite = get_overrideSprite();
    if (sprite == nullptr)
    {
        // Clears the alpha texture that an earlier sprite may have left on the renderer.
        get_canvasRenderer()->SetAlphaTexture(nullptr);
        return;
    }
    if (Ref<Texture2D> alpha = sprite->get_associatedAlphaSplitTexture())
        get_canvasRenderer()->SetAlphaTexture(alpha.object());
}

// Loaded data goes straight into the fields and past the setters, so the ranges are restored here:
// origin 0 or 1 for horizontal and vertical fills, 0 to 3 for the radial ones, and an amount from
// 0 to 1. An origin out of range becomes 0 and is not clamped to the nearest valid one.
void Image::OnAfterDeserialize()
{
    if (m_FillOrigin < 0)
        m_FillOrigin = 0;
    else if ((m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical) && m_FillOrigin > 1)
        m_FillOrigin = 0;
    else if (m_FillOrigin > 3)
        m_FillOrigin = 0;
    m_FillAmount = Mathf::Clamp01(m_FillAmount);
}

void Image::OnPopulateMesh_impl(VertexHelper* toFill)
{
    // Without a sprite the base class supplies the mesh, whatever m_Type says.
    if (get_overrideSprite() == nullptr)
    {
        Graphic::OnPopulateMesh_impl(toFill);
        return;
    }
    switch (m_Type)
    {
    case Type::Simple:
        GenerateSimpleSprite(toFill, m_PreserveAspect);
        break;
    case Type::Sliced:
        GenerateSlicedSprite(toFill);
        break;
    case Type::Tiled:
        GenerateTiledSprite(toFill);
        break;
    case Type::Filled:
        GenerateFilledSprite(toFill, m_PreserveAspect);
        break;
    default:
        break;
    }
}

// Returns the rectangle to draw as (left, bottom, right, top). The sprite's padding is turned into
// fractions of its size and applied to the rectangle: a sprite 100 wide with padding 10 on the
// left and 20 on the right gives 0.1 and 0.8, so a rectangle from 0 to 200 is drawn from 20 to
// 160.
Vector4 Image::GetDrawingDimensions(bool shouldPreserveAspect)
{
    Ref<Sprite> sprite = get_overrideSprite();
    const Vector4 padding = sprite != nullptr ? DataUtility::GetPadding(sprite.object()) : Vector4{0, 0, 0, 0};
    Vector2 size{0.0f, 0.0f};
    if (sprite != nullptr)
    {
        const Rect sr = sprite->get_rect();
        size = Vector2{sr.width, sr.height};
    }
    Rect r = GetPixelAdjustedRect();
    const float w = RoundHalfEven(size.x);
    const float h = RoundHalfEven(size.y);
    // A sprite without pixels on an axis covers the whole rectangle on it,
    // where the padding ratios would be undefined.
    const Vector4 v{w != 0.0f ? padding.x / w : 0.0f, h != 0.0f ? padding.y / h : 0.0f,
                    w != 0.0f ? (w - padding.z) / w : 1.0f, h != 0.0f ? (h - padding.w) / h : 1.0f};
    // The height test guards the division below; a sprite without height keeps the full rectangle.
    if (shouldPreserveAspect && size.x * size.x + size.y * size.y > 0.0f && size.y != 0.0f)
    {
        const float spriteRatio = size.x / size.y;
        const float rectRatio = r.width / r.height;
        const Vector2 pivot = get_rectTransform()->get_pivot();
        // The wider sprite keeps the width and loses height. A 200 by 100 sprite in a 100 by 100
        // rectangle has ratio 2 against 1, so the height becomes 50.
        if (spriteRatio > rectRatio)
        {
            const float oldHeight = r.height;
            r.height = r.width * (1.0f / spriteRatio);
            // The spare height is split by the pivot, which keeps the pivot point where it was.
            // With 50 to spare and a pivot of 0.5, the rectangle moves up by 25.
            r.y += (oldHeight - r.height) * pivot.y;
        }
        else
        {
            const float oldWidth = r.width;
            r.width = r.height * spriteRatio;
            r.x += (oldWidth - r.width) * pivot.x;
        }
    }
    return Vector4{r.x + r.width * v.x, r.y + r.height * v.y, r.x + r.width * v.z, r.y + r.height * v.w};
}

void Image::GenerateSimpleSprite(VertexHelper* vh, bool preserveAspect)
{
    const Vector4 v = GetDrawingDimensions(preserveAspect);
    Ref<Sprite> sprite = get_overrideSprite();
    const Vector4 uv = sprite != nullptr ? DataUtility::GetOuterUV(sprite.object()) : Vector4{0, 0, 0, 0};
    const Color32 color = Color32::op_Implicit(get_color());
    // Clearing is required here, as the triangles below use the fixed indices 0 to 3.
    vh->Clear();
    vh->AddVert(Vector3{v.x, v.y, 0.0f}, color, Vector2{uv.x, uv.y});
    vh->AddVert(Vector3{v.x, v.w, 0.0f}, color, Vector2{uv.x, uv.w});
    vh->AddVert(Vector3{v.z, v.w, 0.0f}, color, Vector2{uv.z, uv.w});
    vh->AddVert(Vector3{v.z, v.y, 0.0f}, color, Vector2{uv.z, uv.y});
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

void Image::GenerateSlicedSprite(VertexHelper* toFill)
{
    // With no borders the nine cells would amount to one stretched quad, so the simple builder
    // does the work, without preserving the aspect.
    if (!get_hasBorder())
    {
        GenerateSimpleSprite(toFill, false);
        return;
    }
    Sprite* sprite = get_overrideSprite();
    const Vector4 outer = DataUtility::GetOuterUV(sprite);
    const Vector4 inner = DataUtility::GetInnerUV(sprite);
    const float ppu = get_pixelsPerUnit();
    const Vector4 padding = Div(DataUtility::GetPadding(sprite), ppu);
    const Rect r = GetPixelAdjustedRect();
    // The borders are converted to rectangle units before they are fitted, because the rectangle
    // they are compared with is in those units.
    const Vector4 border = GetAdjustedBorders(Div(sprite->get_border(), ppu), r);

    // The four entries are stops along both axes: x values separate columns and y values separate
    // rows. With a width of 200, borders of 20 and no padding, the column stops are 0, 20, 180 and
    // 200, so the outer columns keep their size and the middle one stretches.
    s_VertScratch[0] = Vector2{padding.x, padding.y};
    s_VertScratch[3] = Vector2{r.width - padding.z, r.height - padding.w};
    s_VertScratch[1] = Vector2{border.x, border.y};
    s_VertScratch[2] = Vector2{r.width - border.z, r.height - border.w};
    // Up to here the stops are relative to the rectangle's corner; this moves them to its actual
    // position. The reference matters, since the array itself has to change.
    for (Vector2& stop : s_VertScratch)
    {
        stop.x += r.x;
        stop.y += r.y;
    }
    s_UVScratch[0] = Vector2{outer.x, outer.y};
    s_UVScratch[1] = Vector2{inner.x, inner.y};
    s_UVScratch[2] = Vector2{inner.z, inner.w};
    s_UVScratch[3] = Vector2{outer.z, outer.w};

    toFill->Clear();
    for (int32_t x = 0; x < 3; ++x)
    {
        const int32_t x2 = x + 1;
        for (int32_t y = 0; y < 3; ++y)
        {
            // Cell (1, 1) is the centre; leaving it out gives a hollow frame of eight quads.
            if (!m_FillCenter && x == 1 && y == 1)
                continue;
            const int32_t y2 = y + 1;
            AddQuad(toFill, Vector2{s_VertScratch[x].x, s_VertScratch[y].y},
                    Vector2{s_VertScratch[x2].x, s_VertScratch[y2].y}, Color32::op_Implicit(get_color()),
                    Vector2{s_UVScratch[x].x, s_UVScratch[y].y}, Vector2{s_UVScratch[x2].x, s_UVScratch[y2].y});
        }
    }
}

void Image::GenerateTiledSprite(VertexHelper* toFill)
{
    Ref<Sprite> sprite = get_overrideSprite();
    Vector4 outer{0, 0, 0, 0};
    Vector4 inner{0, 0, 0, 0};
    Vector4 border{0, 0, 0, 0};
    Vector2 spriteSize{100.0f, 100.0f};
    if (sprite != nullptr)
    {
        outer = DataUtility::GetOuterUV(sprite.object());
        inner = DataUtility::GetInnerUV(sprite.object());
        border = sprite->get_border();
        const Rect sr = sprite->get_rect();
        spriteSize = Vector2{sr.width, sr.height};
    }
    const Rect r = GetPixelAdjustedRect();
    const float ppu = get_pixelsPerUnit();
    // A tile is the sprite without its borders: 100 pixels with borders of 10 give a tile of 80 at
    // one pixel per unit. This has to use the raw borders, so it comes before they are converted
    // and fitted below.
    float tileWidth = (spriteSize.x - border.x - border.z) / ppu;
    float tileHeight = (spriteSize.y - border.y - border.w) / ppu;
    border = GetAdjustedBorders(Div(border, ppu), r);

    const Vector2 uvMin{inner.x, inner.y};
    const Vector2 uvMax{inner.z, inner.w};
    // The span to tile lies between the fitted borders and is relative to the rectangle's corner;
    // the quad lambda adds the position.
    const float xMin = border.x;
    const float yMin = border.y;
    const float xMax = r.width - border.z;
    const float yMax = r.height - border.w;

    toFill->Clear();
    // A sprite whose borders leave no centre gets one tile that covers the span. If the span is
    // empty too, the size stays at zero or below, the check before the scaling skips it, and the
    // centre loops do not run.
    if (!(tileWidth > 0.0f))
        tileWidth = xMax - xMin;
    if (!(tileHeight > 0.0f))
        tileHeight = yMax - yMin;

    const bool borders = get_hasBorder();
    // Tiles so small that one mesh could not hold them all are scaled up
    // together until it can: the image still shows tiled.
    const auto quadsNeeded = [&](float w, float h)
    {
        // Counts the four corners, one quad per centre tile, and two border strips per row and per
        // column. Ten columns and five rows with centre and borders need 4 + 50 + 30 = 84. The
        // corners are counted even without borders, which errs on the high side.
        const double columns = TileCount(xMax - xMin, w);
        const double rows = TileCount(yMax - yMin, h);
        double quads = 4.0;
        if (m_FillCenter)
            quads += columns * rows;
        if (borders)
            quads += 2.0 * (columns + rows);
        return quads;
    };
    if (tileWidth > 0.0f && tileHeight > 0.0f && quadsNeeded(tileWidth, tileHeight) > kMaxQuads)
    {
        // Scaling both sides by s divides the number of centre tiles by about s squared, hence the
        // root: four times too many quads gives a scale of 2. Border strips shrink only by s, and
        // cut tiles round up, so the loop below adds 5 percent at a time until the count fits.
        float scale = static_cast<float>(std::sqrt(quadsNeeded(tileWidth, tileHeight) / kMaxQuads));
        while (quadsNeeded(tileWidth * scale, tileHeight * scale) > kMaxQuads)
            scale *= 1.05f;
        tileWidth *= scale;
        tileHeight *= scale;
    }

    const Vector2 offset{r.x, r.y};
    const auto quad = [&](float x1, float y1, float x2, float y2, Vector2 uv0, Vector2 uv1)
    {
        AddQuad(toFill, Vector2{x1 + offset.x, y1 + offset.y}, Vector2{x2 + offset.x, y2 + offset.y},
                Color32::op_Implicit(get_color()), uv0, uv1);
    };
    // Steps of a row or column: the last one cut to the span, its UV in proportion.
    struct Step
    {
        // Here a and b are the start and end position of the step, and clip is the UV that belongs
        // to b.
        float a, b, clip;
    };
    const auto next = [](float from, float tile, float end, float uvLow, float uvHigh)
    {
        float to = from + tile;
        float clip = uvHigh;
        if (to > end)
        {
            // Worked out before "to" is cut, as it needs the full tile length. With tiles of 100
            // and an end at 250, the third step runs from 200 to 300 and is cut in half, so a UV
            // range of 0 to 1 ends at 0.5.
            clip = uvLow + (uvHigh - uvLow) * (end - from) / (to - from);
            to = end;
        }
        return Step{from, to, clip};
    };

    if (m_FillCenter)
    {
        for (float y1 = yMin; y1 < yMax;)
        {
            const Step row = next(y1, tileHeight, yMax, uvMin.y, uvMax.y);
            for (float x1 = xMin; x1 < xMax;)
            {
                const Step column = next(x1, tileWidth, xMax, uvMin.x, uvMax.x);
                quad(column.a, row.a, column.b, row.b, uvMin, Vector2{column.clip, row.clip});
                // A tile much smaller than its coordinate can vanish in float rounding, so that
                // the step ends where it began. Without this exit the loop would not end; the
                // other tiling loops have the same one.
                if (!(column.b > x1))
                    break;
                x1 = column.b;
            }
            if (!(row.b > y1))
                break;
            y1 = row.b;
        }
    }
    if (borders)
    {
        // The left and right strips use the same row steps as the centre, so their pattern lines
        // up with it. Their UV runs between the outer and inner edge across the border and repeats
        // along it.
        if (yMax > yMin)
            for (float y1 = yMin; y1 < yMax;)
            {
                const Step row = next(y1, tileHeight, yMax, uvMin.y, uvMax.y);
                quad(0.0f, row.a, xMin, row.b, Vector2{outer.x, uvMin.y}, Vector2{uvMin.x, row.clip});
                quad(xMax, row.a, r.width, row.b, Vector2{uvMax.x, uvMin.y}, Vector2{outer.z, row.clip});
                if (!(row.b > y1))
                    break;
                y1 = row.b;
            }
        // The bottom and top strips do the same with the column steps.
        if (xMax > xMin)
            for (float x1 = xMin; x1 < xMax;)
            {
                const Step column = next(x1, tileWidth, xMax, uvMin.x, uvMax.x);
                quad(column.a, 0.0f, column.b, yMin, Vector2{uvMin.x, outer.y}, Vector2{column.clip, uvMin.y});
                quad(column.a, yMax, column.b, r.height, Vector2{uvMin.x, uvMax.y}, Vector2{column.clip, outer.w});
                if (!(column.b > x1))
                    break;
                x1 = column.b;
            }
        // The corners are drawn once each and do not repeat.
        quad(0.0f, 0.0f, xMin, yMin, Vector2{outer.x, outer.y}, Vector2{uvMin.x, uvMin.y});
        quad(xMax, 0.0f, r.width, yMin, Vector2{uvMax.x, outer.y}, Vector2{outer.z, uvMin.y});
        quad(0.0f, yMax, xMin, r.height, Vector2{outer.x, uvMax.y}, Vector2{uvMin.x, outer.w});
        quad(xMax, yMax, r.width, r.height, Vector2{uvMax.x, uvMax.y}, Vector2{outer.z, outer.w});
    }
}

void Image::GenerateFilledSprite(VertexHelper* toFill, bool preserveAspect)
{
    // Cleared before the early return, so an amount near zero leaves an empty mesh and not the
    // previous one.
    toFill->Clear();
    if (m_FillAmount < 0.001f)
        return;
    Vector4 v = GetDrawingDimensions(preserveAspect);
    Ref<Sprite> sprite = get_overrideSprite();
    const Vector4 outer = sprite != nullptr ? DataUtility::GetOuterUV(sprite.object()) : Vector4{0, 0, 0, 0};
    float uMin = outer.x, vMin = outer.y, uMax = outer.z, vMax = outer.w;

    if (m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical)
    {
        if (m_FillMethod == FillMethod::Horizontal)
        {
            // Position and UV shrink by the same share, so the picture is cropped and not
            // squeezed. With an amount of 0.25 on a quad from 0 to 200, origin 0 keeps 0 to 50
            // with the first quarter of the UV, and origin 1 keeps 150 to 200 with the last
            // quarter.
            const float fill = (uMax - uMin) * m_FillAmount;
            if (m_FillOrigin == 1)
            {
                v.x = v.z - (v.z - v.x) * m_FillAmount;
                uMin = uMax - fill;
            }
            else
            {
                v.z = v.x + (v.z - v.x) * m_FillAmount;
                uMax = uMin + fill;
            }
        }
        else
        {
            // The vertical fill works the same way, from the bottom for origin 0 and from the top
            // for origin 1.
            const float fill = (vMax - vMin) * m_FillAmount;
            if (m_FillOrigin == 1)
            {
                v.y = v.w - (v.w - v.y) * m_FillAmount;
                vMin = vMax - fill;
            }
            else
            {
                v.w = v.y + (v.w - v.y) * m_FillAmount;
                vMax = vMin + fill;
            }
        }
    }

    // UVs are held as Vector3 like the positions, so that RadialCut can treat both with the same
    // code.
    s_Xy[0] = Vector3{v.x, v.y, 0.0f};
    s_Xy[1] = Vector3{v.x, v.w, 0.0f};
    s_Xy[2] = Vector3{v.z, v.w, 0.0f};
    s_Xy[3] = Vector3{v.z, v.y, 0.0f};
    s_Uv[0] = Vector3{uMin, vMin, 0.0f};
    s_Uv[1] = Vector3{uMin, vMax, 0.0f};
    s_Uv[2] = Vector3{uMax, vMax, 0.0f};
    s_Uv[3] = Vector3{uMax, vMin, 0.0f};

    // Linear fills are already cropped, and a full radial fill needs no cut, so both skip this
    // block and end as the single quad at the bottom.
    if (m_FillAmount < 1.0f && m_FillMethod != FillMethod::Horizontal && m_FillMethod != FillMethod::Vertical)
    {
        // The part of the rectangle between fractions (fx0, fy0) and (fx1, fy1).
        const auto part = [&](float fx0, float fy0, float fx1, float fy1)
        {
            // Each call rebuilds both scratch arrays from the whole rectangle, which discards the
            // cut that RadialCut made in the previous part.
            const float px0 = Mathf::Lerp(v.x, v.z, fx0), px1 = Mathf::Lerp(v.x, v.z, fx1);
            const float py0 = Mathf::Lerp(v.y, v.w, fy0), py1 = Mathf::Lerp(v.y, v.w, fy1);
            const float tx0 = Mathf::Lerp(uMin, uMax, fx0), tx1 = Mathf::Lerp(uMin, uMax, fx1);
            const float ty0 = Mathf::Lerp(vMin, vMax, fy0), ty1 = Mathf::Lerp(vMin, vMax, fy1);
            s_Xy[0] = Vector3{px0, py0, 0.0f};
            s_Xy[1] = Vector3{px0, py1, 0.0f};
            s_Xy[2] = Vector3{px1, py1, 0.0f};
            s_Xy[3] = Vector3{px1, py0, 0.0f};
            s_Uv[0] = Vector3{tx0, ty0, 0.0f};
            s_Uv[1] = Vector3{tx0, ty1, 0.0f};
            s_Uv[2] = Vector3{tx1, ty1, 0.0f};
            s_Uv[3] = Vector3{tx1, ty0, 0.0f};
        };
        if (m_FillMethod == FillMethod::Radial90)
        {
            // The whole rectangle is one quarter turn around the corner that m_FillOrigin names.
            if (RadialCut(s_Xy, s_Uv, m_FillAmount, m_FillClockwise, m_FillOrigin))
                AddQuad(toFill, s_Xy, Color32::op_Implicit(get_color()), s_Uv);
        }
        else if (m_FillMethod == FillMethod::Radial180)
        {
            for (int32_t side = 0; side < 2; ++side)
            {
                // For origins 2 and 3 the halves swap places, so that side 0 remains the half that
                // a clockwise fill reaches first.
                const int32_t firstSide = m_FillOrigin > 1 ? 1 : 0;
                const bool first = side == firstSide;
                if (m_FillOrigin == 0 || m_FillOrigin == 2)
                    part(first ? 0.0f : 0.5f, 0.0f, first ? 0.5f : 1.0f, 1.0f); // left, else right
                else
                    part(0.0f, first ? 0.5f : 0.0f, 1.0f, first ? 1.0f : 0.5f); // top, else bottom
                // Each half covers 0.5 of the fill. At 0.75 clockwise, side 0 gets 1.5 clamped to
                // 1 and side 1 gets 0.5; counterclockwise the two are exchanged.
                const float amount =
                    Mathf::Clamp01(m_FillAmount * 2.0f - static_cast<float>(m_FillClockwise ? side : 1 - side));
                // The corner chosen is the one where both halves touch the middle of the origin
                // edge. For origin 0 that is corner 3, bottom right, of the left half and corner
                // 0, bottom left, of the right half.
                if (RadialCut(s_Xy, s_Uv, amount, m_FillClockwise, (side + m_FillOrigin + 3) % 4))
                    AddQuad(toFill, s_Xy, Color32::op_Implicit(get_color()), s_Uv);
            }
        }
        else if (m_FillMethod == FillMethod::Radial360)
        {
            for (int32_t corner = 0; corner < 4; ++corner)
            {
                const bool left = corner < 2;
                const bool bottom = corner == 0 || corner == 3;
                part(left ? 0.0f : 0.5f, bottom ? 0.0f : 0.5f, left ? 0.5f : 1.0f, bottom ? 0.5f : 1.0f);
                // The position of this quarter in the clockwise filling order. With origin 0 and
                // an amount of 0.6, the product is 2.4, so turns 0 and 1 are full, turn 2 gets 0.4
                // and turn 3 gets nothing.
                const int32_t turn = (corner + m_FillOrigin) % 4;
                const float amount =
                    Mathf::Clamp01(m_FillAmount * 4.0f - static_cast<float>(m_FillClockwise ? turn : 3 - turn));
                // Two corners on is the opposite one, which for each quarter lies at the centre of
                // the rectangle; all four cuts thus turn around the same point.
                if (RadialCut(s_Xy, s_Uv, amount, m_FillClockwise, (corner + 2) % 4))
                    AddQuad(toFill, s_Xy, Color32::op_Implicit(get_color()), s_Uv);
            }
        }
        // The parts have been added already; going on would add the last one again from the
        // scratch arrays.
        return;
    }
    AddQuad(toFill, s_Xy, Color32::op_Implicit(get_color()), s_Uv);
}

// Cuts a quad, in place, to the slice that a ray from the given corner sweeps over, and returns
// false when nothing is left to draw. The caller must not add the quad in that case, as it is
// still uncut.
bool Image::RadialCut(Vector3* xy, Vector3* uv, float fill, bool invert, int32_t corner)
{
    if (fill < 0.001f)
        return false;
    // Going round the quad, neighbouring corners mirror each other, so the same turning direction
    // starts from the other axis at odd corners.
    if ((corner & 1) == 1)
        invert = !invert;
    // A full slice needs no cut. The inverted one may continue, because its angle comes out at
    // about 0, which leaves the corners practically in place.
    if (!invert && fill > 0.999f)
        return true;
    float angle = Mathf::Clamp01(fill);
    // The ray is measured from the horizontal edge, while an inverted slice starts at the vertical
    // one. A third filled from corner 0 puts the ray at 60 degrees and keeps the 30 degrees
    // between it and the vertical edge.
    if (invert)
        angle = 1.0f - angle;
    angle *= 1.57079632679489661923f;
    const float cos = std::cos(angle);
    const float sin = std::sin(angle);
    // Positions and UVs get the identical cut, so the picture stays in place while its visible
    // part changes.
    RadialCut(xy, cos, sin, invert, corner);
    RadialCut(uv, cos, sin, invert, corner);
    return true;
}

// Moves corners so that the quad ends at the ray. i0 is the pivot and i2 the opposite corner. The
// larger of cos and sin is scaled to 1, which puts the end of the ray on the quad's outer edge. On
// a unit square with corner 0, not inverted, at 30 degrees, sin becomes 0.577 and cos 1: i1 and i2
// both land on (1, 0.577), i3 stays at (1, 0), and the quad has become a triangle.
void Image::RadialCut(Vector3* xy, float cos, float sin, bool invert, int32_t corner)
{
    const int32_t i0 = corner & 3;
    const int32_t i1 = (corner + 1) & 3;
    const int32_t i2 = (corner + 2) & 3;
    const int32_t i3 = (corner + 3) & 3;
    // At odd corners i1 is the horizontal neighbour of the pivot and i3 the vertical one; at even
    // corners it is the other way round. The two branches are otherwise the same cut.
    if ((corner & 1) == 1)
    {
        if (sin > cos)
        {
            cos /= sin;
            sin = 1.0f;
            if (invert)
            {
                // i2 is read before the next line overwrites it. The moves in these branches
                // change one axis and the closing step reads the other, so that step still sees
                // the quad's full extent.
                xy[i1].x = Lerp01(xy[i0].x, xy[i2].x, cos);
                xy[i2].x = xy[i1].x;
            }
        }
        else if (cos > sin)
        {
            sin /= cos;
            cos = 1.0f;
            if (!invert)
            {
                xy[i2].y = Lerp01(xy[i0].y, xy[i2].y, sin);
                xy[i3].y = xy[i2].y;
            }
        }
        else
        {
            // At exactly 45 degrees the ray passes through the opposite corner, so i2 can stay and
            // the closing step alone makes the triangle.
            cos = 1.0f;
            sin = 1.0f;
        }
        if (!invert)
            xy[i3].x = Lerp01(xy[i0].x, xy[i2].x, cos);
        else
            xy[i1].y = Lerp01(xy[i0].y, xy[i2].y, sin);
    }
    else
    {
        if (cos > sin)
        {
            sin /= cos;
            cos = 1.0f;
            if (!invert)
            {
                xy[i1].y = Lerp01(xy[i0].y, xy[i2].y, sin);
                xy[i2].y = xy[i1].y;
            }
        }
        else if (sin > cos)
        {
            // A steep ray leaves through the edge opposite the pivot in y. The inverted slice ends
            // there, so i2 and i3 move in to that point; the other slice keeps both and only has
            // i1 moved below.
            cos /= sin;
            sin = 1.0f;
            if (invert)
            {
                xy[i2].x = Lerp01(xy[i0].x, xy[i2].x, cos);
                xy[i3].x = xy[i2].x;
            }
        }
        else
        {
            cos = 1.0f;
            sin = 1.0f;
        }
        if (invert)
            xy[i3].y = Lerp01(xy[i0].y, xy[i2].y, sin);
        else
            xy[i1].x = Lerp01(xy[i0].x, xy[i2].x, cos);
    }
}

// Layout size in rectangle units. Sliced and tiled images ask just for the sprite's minimum size,
// since their centre can stretch or repeat; the other types ask for the full sprite. Without a
// sprite the size is zero.
Vector2 Image::GetPreferredSize()
{
    Ref<Sprite> sprite = get_overrideSprite();
    if (sprite == nullptr)
        return Vector2{0.0f, 0.0f};
    const float ppu = get_pixelsPerUnit();
    if (m_Type == Type::Sliced || m_Type == Type::Tiled)
    {
        const Vector2 minimum = DataUtility::GetMinSize(sprite.object());
        return Vector2{minimum.x / ppu, minimum.y / ppu};
    }
    const Rect r = sprite->get_rect();
    return Vector2{r.width / ppu, r.height / ppu};
}

// Maps a point, measured from the rectangle's lower left corner, back to the sprite, undoing what
// the mesh builders do. The sprite must not be null; IsRaycastLocationValid checks that before
// calling.
Vector2 Image::MapCoordinate(Vector2 local, Rect rect)
{
    Sprite* sprite = get_overrideSprite();
    const Rect spriteRect = sprite->get_rect();
    // These types stretch the sprite evenly: on a rectangle 200 wide, a point at 50 falls on pixel
    // 25 of a sprite 100 wide.
    if (m_Type == Type::Simple || m_Type == Type::Filled)
        return Vector2{local.x * spriteRect.width / rect.width, local.y * spriteRect.height / rect.height};
    const Vector4 border = sprite->get_border();
    const Vector4 adjusted = GetAdjustedBorders(Div(border, get_pixelsPerUnit()), rect);
    float point[2] = {local.x, local.y};
    const float rectSize[2] = {rect.width, rect.height};
    const float spriteSize[2] = {spriteRect.width, spriteRect.height};
    const float rawLow[2] = {border.x, border.y};
    const float rawHigh[2] = {border.z, border.w};
    const float low[2] = {adjusted.x, adjusted.y};
    const float high[2] = {adjusted.z, adjusted.w};
    for (int32_t i = 0; i < 2; ++i)
    {
        // Each axis is handled alone, so a point can be in a border on one axis and in the centre
        // on the other.
        if (point[i] <= low[i])
            continue;
        if (rectSize[i] - point[i] <= high[i])
        {
            // In the far border the distance to the far edge is kept: with a rectangle of 200 and
            // a sprite of 100, a point at 195 becomes 95.
            point[i] -= rectSize[i] - spriteSize[i];
            continue;
        }
        if (m_Type == Type::Sliced)
        {
            // The stretched centre maps in proportion. With borders of 10, a rectangle of 200 and
            // a sprite of 100, a point at 100 is halfway and lands on 50.
            const float t = Mathf::InverseLerp(low[i], rectSize[i] - high[i], point[i]);
            point[i] = Mathf::Lerp(rawLow[i], spriteSize[i] - rawHigh[i], t);
        }
        else
        {
            // The tiled centre wraps instead. With the same numbers, 100 becomes 90 past the
            // border, wraps at 80 to 10, and ends at 20 once the border is added back.
            point[i] -= low[i];
            point[i] = Repeat(point[i], spriteSize[i] - rawLow[i] - rawHigh[i]);
            point[i] += rawLow[i];
        }
    }
    return Vector2{point[0], point[1]};
}

bool Image::IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera)
{
    // At a threshold of zero or less the alpha does not matter and the texture is not read. Above
    // 1 no alpha can reach it, so nothing is hit.
    if (m_AlphaHitTestMinimumThreshold <= 0.0f)
        return true;
    if (m_AlphaHitTestMinimumThreshold > 1.0f)
        return false;
    Sprite* sprite = get_overrideSprite();
    if (sprite == nullptr)
        return true;
    Vector2 local{0.0f, 0.0f};
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_rectTransform(), screenPoint, eventCamera, local))
        return false;
    const Rect rect = GetPixelAdjustedRect();
    const Vector2 pivot = get_rectTransform()->get_pivot();
    // The local point is measured from the pivot; this shifts it to the lower left corner. With a
    // width of 200 and a pivot of 0.5, -100 becomes 0.
    local.x += pivot.x * rect.width;
    local.y += pivot.y * rect.height;
    local = MapCoordinate(local, rect);

    const Rect textureRect = sprite->get_textureRect();
    const Vector2 normalized{local.x / textureRect.width, local.y / textureRect.height};
    Ref<Texture2D> texture = sprite->get_texture();
    // The sprite may be one region of a larger texture, so the fraction is placed inside that
    // region and then divided by the texture size. For a region at 256 with width 128 in a texture
    // of 1024, a fraction of 0.5 gives 320 / 1024 = 0.3125.
    const float u = Mathf::Lerp(textureRect.x, textureRect.x + textureRect.width, normalized.x) /
                    static_cast<float>(texture->get_width());
    const float v = Mathf::Lerp(textureRect.y, textureRect.y + textureRect.height, normalized.y) /
                    static_cast<float>(texture->get_height());
    try
    {
        return texture->GetPixelBilinear(u, v).a >= m_AlphaHitTestMinimumThreshold;
    }
    catch (const srt::ScriptException& e)
    {
        // Engine errors, such as a texture that cannot be read, are logged below; other exception
        // types are passed on.
        if (!srt::ObjectIsInstanceOf(e.Get(), srt::ClassOf<KavelException>()))
            throw;
        const std::string text =
            "The image's sprite texture cannot be read for the alpha hit test: " + srt::ExceptionGetMessage(e.Get()) +
            " Turn sprite packing off for this sprite, or make its texture readable.";
        Debug::LogError(srt::StringNew(text.c_str()), this);
        // After a failed read the hit is accepted, so the image keeps reacting over its whole
        // rectangle.
        return true;
    }
}

// ---- Registration ----

void Image::RegisterClass(srt::ClassBuilder<Image>& c)
{
    c.extends<MaskableGraphic>()
        .implements<ISerializationCallbackReceiver>()
        .implements<ILayoutElement>()
        .implements<ICanvasRaycastFilter>();
    c.attribute<ComponentMenuPathAttribute>(kvapi::AttributeFactory<ComponentMenuPathAttribute>("UI/Image"));
    // Data saved under the name m_Frame is loaded into this field as well.
    c.field<&Image::m_Sprite>("m_Sprite", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("m_Frame"));
    // The override is runtime state and is not saved with the component; the same holds for the
    // alpha threshold below.
    c.field<&Image::m_OverrideSprite>("m_OverrideSprite", srt::Private | srt::NotSerialized);
    c.field<&Image::m_Type>("m_Type", srt::Private).attribute<SerializeField>();
    c.field<&Image::m_PreserveAspect>("m_PreserveAspect", srt::Private).attribute<SerializeField>();
    c.field<&Image::m_FillCenter>("m_FillCenter", srt::Private).attribute<SerializeField>();
    c.field<&Image::m_FillMethod>("m_FillMethod", srt::Private).attribute<SerializeField>();
    c.field<&Image::m_FillAmount>("m_FillAmount", srt::Private).attribute<SerializeField>();
    c.field<&Image::m_FillClockwise>("m_FillClockwise", srt::Private).attribute<SerializeField>();
    c.field<&Image::m_FillOrigin>("m_FillOrigin", srt::Private).attribute<SerializeField>();
    c.field<&Image::m_AlphaHitTestMinimumThreshold>("m_AlphaHitTestMinimumThreshold",
                                                    srt::Private | srt::NotSerialized);
    c.static_field<&Image::s_ETC1DefaultUI>("s_ETC1DefaultUI", srt::Family);
    c.constructor<&Image::ctor>(srt::Family);
    c.method<&Image::get_sprite>("get_sprite");
    c.method<&Image::set_sprite>("set_sprite");
    c.method<&Image::get_overrideSprite>("get_overrideSprite");
    c.method<&Image::set_overrideSprite>("set_overrideSprite");
    c.method<&Image::get_type>("get_type");
    c.method<&Image::set_type>("set_type");
    c.method<&Image::get_preserveAspect>("get_preserveAspect");
    c.method<&Image::set_preserveAspect>("set_preserveAspect");
    c.method<&Image::get_fillCenter>("get_fillCenter");
    c.method<&Image::set_fillCenter>("set_fillCenter");
    c.method<&Image::get_fillMethod>("get_fillMethod");
    c.method<&Image::set_fillMethod>("set_fillMethod");
    c.method<&Image::get_fillAmount>("get_fillAmount");
    c.method<&Image::set_fillAmount>("set_fillAmount");
    c.method<&Image::get_fillClockwise>("get_fillClockwise");
    c.method<&Image::set_fillClockwise>("set_fillClockwise");
    c.method<&Image::get_fillOrigin>("get_fillOrigin");
    c.method<&Image::set_fillOrigin>("set_fillOrigin");
    c.method<&Image::get_alphaHitTestMinimumThreshold>("get_alphaHitTestMinimumThreshold");
    c.method<&Image::set_alphaHitTestMinimumThreshold>("set_alphaHitTestMinimumThreshold");
    // The deprecated accessor of the inverted threshold.
    constexpr char kEventAlphaObsolete[] = "eventAlphaThreshold has been deprecated. Use eventMinimumAlphaThreshold "
                                          "instead (KavelUpgradable) -> alphaHitTestMinimumThreshold";
    c.method<&Image::get_eventAlphaThreshold>("get_eventAlphaThreshold")
        .attribute<kvapi::ObsoleteAttribute>(kvapi::ObsoleteFactory(kEventAlphaObsolete));
    c.method<&Image::set_eventAlphaThreshold>("set_eventAlphaThreshold")
        .attribute<kvapi::ObsoleteAttribute>(kvapi::ObsoleteFactory(kEventAlphaObsolete));
    c.method<&Image::get_defaultETC1GraphicMaterial>("get_defaultETC1GraphicMaterial");
    c.method<&Image::get_pixelsPerUnit>("get_pixelsPerUnit");
    c.method<&Image::get_hasBorder>("get_hasBorder");
    // The _impl functions are bound under the plain slot names, which are the names that scripts
    // call and override.
    c.virtual_method<&Image::get_mainTexture_impl>("get_mainTexture");
    c.virtual_method<&Image::get_material_impl>("get_material");
    c.virtual_method<&Image::SetNativeSize_impl>("SetNativeSize");
    c.virtual_method<&Image::OnPopulateMesh_impl>("OnPopulateMesh", srt::Family);
    c.virtual_method<&Image::UpdateMaterial_impl>("UpdateMaterial", srt::Family);
    c.method<&Image::OnBeforeSerialize>("OnBeforeSerialize");
    c.method<&Image::OnAfterDeserialize>("OnAfterDeserialize");
    c.method<&Image::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal");
    c.method<&Image::CalculateLayoutInputVertical>("CalculateLayoutInputVertical");
    c.method<&Image::get_minWidth>("get_minWidth");
    c.method<&Image::get_preferredWidth>("get_preferredWidth");
    c.method<&Image::get_flexibleWidth>("get_flexibleWidth");
    c.method<&Image::get_minHeight>("get_minHeight");
    c.method<&Image::get_preferredHeight>("get_preferredHeight");
    c.method<&Image::get_flexibleHeight>("get_flexibleHeight");
    c.method<&Image::get_layoutPriority>("get_layoutPriority");
    c.method<&Image::IsRaycastLocationValid>("IsRaycastLocationValid");
}
} // namespace KavelEngine::UI

namespace kvui
{
void RegisterImageTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine::UI;
    image.add<Image>("KavelEngine.UI", "Image");
    image.add_enum<ImageType>("KavelEngine.UI", "ImageType",
                              [](srt::EnumBuilder<ImageType>& e)
                              {
                                  // Script names are tied to the C++ values by hand. A new image
                                  // type needs an entry here and a case in OnPopulateMesh_impl,
                                  // whose default branch adds no mesh.
                                  e.value("Simple", ImageType::Simple);
                                  e.value("Sliced", ImageType::Sliced);
                                  e.value("Tiled", ImageType::Tiled);
                                  e.value("Filled", ImageType::Filled);
                              });
    image.add_enum<FillMethod>("KavelEngine.UI", "FillMethod",
                               [](srt::EnumBuilder<FillMethod>& e)
                               {
                                   // A new fill method also needs a branch in
                                   // GenerateFilledSprite, which otherwise draws nothing for it
                                   // below a full amount, and a look at the origin range in
                                   // OnAfterDeserialize.
                                   e.value("Horizontal", FillMethod::Horizontal);
                                   e.value("Vertical", FillMethod::Vertical);
                                   e.value("Radial90", FillMethod::Radial90);
                                   e.value("Radial180", FillMethod::Radial180);
                                   e.value("Radial360", FillMethod::Radial360);
                               });
}
} // namespace kvui

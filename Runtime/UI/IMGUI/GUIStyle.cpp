#include "Runtime/UI/IMGUI/GUIStyle.h"

#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshCache.h"
#include "Runtime/Text/TextRendering.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/UI/IMGUI/GUIDrawing.h"
#include "Runtime/UI/IMGUI/GUIState.h"

#include <algorithm>
#include <cmath>

using TextRenderingPrivate::CachedTextMesh;
using TextRenderingPrivate::Font;

namespace
{
InstanceID g_DefaultGUIFont = 0;
InstanceID g_BuiltinGUIFont = 0;
constexpr int32_t kMaxFontSize = 500;
constexpr float kTabSize = 16;

template <class T> T* LiveObject(InstanceID id, int32_t classID)
{
    if (id == 0)
        return nullptr;
    Object* object = Object::IDToPointer(id);
    return object != nullptr && object->IsDerivedFrom(classID) ? static_cast<T*>(object) : nullptr;
}

ColorRGBA Multiply(const ColorRGBA& a, const ColorRGBA& b)
{
    return ColorRGBA(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

ColorRGBA HalveAlphaWhenDisabled(ColorRGBA c, const GUIState& state)
{
    if (state.enabled == 0)
        c.a *= 0.5f;
    return c;
}

float Clamp01(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}

float Round(float v)
{
    return std::floor(v + 0.5f);
}

bool RectContains(const Rectf& r, const Vector2f& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

Rectf Moved(const Rectf& r, float dx, float dy)
{
    return Rectf(r.x + dx, r.y + dy, r.width, r.height);
}

void DrawTextMesh(const CachedTextMesh& entry, const Rectf& textRect, const ColorRGBA& color, const Font& font)
{
    Material* material = GetGUIClipTextMaterial();
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* passContext = GetSharedPassContext();
    Mesh* mesh = entry.mesh;
    if (material == nullptr || device == nullptr || passContext == nullptr || mesh == nullptr)
        return;
    material->SetColor(GUIPropertyName("_Color"), color);
    material->SetTexture(GUIPropertyName("_MainTex"), LiveObject<Texture>(font.GetTexture(), Texture::kClassID));
    ShaderWarmUpDeviceAdapter adapter(*device);
    const DeviceMatricesState savedMatrices(adapter);
    const Vector2f offset = entry.GetTextOffset(textRect);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(offset.x, offset.y, 0));
    device->SetViewMatrix(view);
    Shader* shader = material->GetShader();
    const int32_t subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    for (int32_t pass = 0; pass < material->GetPassCount(); ++pass)
        if (const ShaderChannelBindings* channels = material->SetPass(pass, *passContext, subShader))
            DrawMeshDynamic(*channels, *mesh, GetTrailVertexFormat());
}

GUITextureBorders BordersOf(const RectOffsetRecord& border)
{
    GUITextureBorders b;
    b.left = border.left;
    b.right = border.right;
    b.top = border.top;
    b.bottom = border.bottom;
    return b;
}
} // namespace

Texture* GUIStyleState::GetBackground() const
{
    return LiveObject<Texture>(background, Texture::kClassID);
}

Texture* GUIContent::GetImage() const
{
    return LiveObject<Texture>(image, Texture::kClassID);
}

void SetDefaultGUIFont(InstanceID font)
{
    g_DefaultGUIFont = font;
}

InstanceID GetDefaultGUIFont()
{
    return g_DefaultGUIFont;
}

GUIContent& GetGUIContentTemp()
{
    static GUIContent content;
    return content;
}

GUIContent& GetGUIPrefixLabelContentTemp()
{
    static GUIContent content;
    return content;
}

// ---- Fonts and text meshes ----------------------------------------------------

Font* GUIStyle::ResolveFont() const
{
    if (Font* own = LiveObject<Font>(font, Font::kClassID))
        return own;
    if (Font* fallback = LiveObject<Font>(g_DefaultGUIFont, Font::kClassID))
        return fallback;
    if (Font* builtin = LiveObject<Font>(g_BuiltinGUIFont, Font::kClassID))
        return builtin;
    Object* resource = GetBuiltinResourceManager().GetResource(Font::kClassID, "Arial.ttf");
    if (resource != nullptr && resource->IsDerivedFrom(Font::kClassID))
    {
        g_BuiltinGUIFont = resource->GetInstanceID();
        return static_cast<Font*>(resource);
    }
    LogMessage("Couldn't load default font or font material!", 0, __FILE__, __LINE__, kLogModeLog);
    return nullptr;
}

CachedTextMesh* GUIStyle::GetTextMesh(const GUIState& state, const Rectf& rect, const GUIContent& content,
                                      const ColorRGBA& color) const
{
    TextRendering::ITextRendering* text = GetITextRendering();
    if (text == nullptr)
        return nullptr;
    const Rectf c = ContentRect(rect);
    float wrapWidth = 0;
    if (wordWrap)
    {
        if (imagePosition == kImageOnly)
            return nullptr;
        wrapWidth = c.width;
        if (imagePosition == kImageLeft)
            if (Texture* image = content.GetImage())
            {
                const float iw = static_cast<float>(image->GetDataWidth());
                const float ih = static_cast<float>(image->GetDataHeight());
                if (iw > 0 && ih > 0)
                    wrapWidth -= Round(iw * Clamp01(std::min(c.height / ih, c.width / iw)));
            }
    }
    Font* resolved = ResolveFont();
    if (resolved == nullptr)
        return nullptr;
    return text->GetCachedTextMesh(content.text.data(), static_cast<int32_t>(content.text.size()), resolved,
                                   alignment, 3, richText, true, ColorRGBA32::FromColorRGBA(color), fontSize,
                                   wrapWidth, kTabSize, 1, state.pixelsPerPoint, fontStyle);
}

// ---- State selection and layout -------------------------------------------------

int32_t GUIStyle::SelectState(const GUIState& gui, bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const
{
    const int32_t base = on ? kGUIStateOnNormal : kGUIStateNormal;
    const auto counts = [this](int32_t index) { return states[index].GetBackground() != nullptr; };
    const int32_t hover = base + 1, active = base + 2, focused = base + 3;
    int32_t candidate = -1;
    if (isHover && counts(hover))
        candidate = hover;
    if (hasKeyboardFocus)
    {
        if (counts(focused))
            candidate = focused;
        else if (counts(hover))
            candidate = hover;
    }
    if (isHover && isActive && counts(active))
        candidate = active;
    if (gui.enabled == 0 || candidate < 0)
        candidate = base;
    // A state without a background is never used.
    return counts(candidate) ? candidate : kGUIStateNormal;
}

GUIContentLayout GUIStyle::LayoutContent(const Rectf& c, float iw, float ih, float tw, float th) const
{
    GUIContentLayout out;
    const auto scale = [&](float k)
    {
        iw = Round(k * iw);
        ih = Round(k * ih);
    };
    float w = 0, h = 0;
    switch (imagePosition)
    {
        case kImageLeft:
            if (iw > 0)
                scale(Clamp01(std::min(c.height / ih, (c.width - tw) / iw)));
            w = iw + tw;
            h = std::max(ih, th);
            break;
        case kImageAbove:
            if (iw > 0)
                scale(Clamp01(std::min(c.width / iw, (c.height - th) / ih)));
            w = std::max(iw, tw);
            h = ih + th;
            break;
        case kImageOnly:
            if (iw > 0)
                scale(std::min(std::min(c.height / ih, c.width / iw), 1.0f));
            w = iw;
            h = ih;
            break;
        case kTextOnly:
            w = tw;
            h = th;
            break;
        default:
            return out;
    }
    out.width = w;
    out.height = h;
    float fx = 0, fy = 0;
    if (alignment >= 0 && alignment <= 8)
    {
        fx = static_cast<float>(alignment % 3) * 0.5f;
        fy = static_cast<float>(alignment / 3) * 0.5f;
    }
    const float ex = Round(contentOffset.x + c.x + fx * (c.width - w));
    const float ey = Round(contentOffset.y + c.y + fy * (c.height - h));
    switch (imagePosition)
    {
        case kImageLeft:
            if (iw > 0)
                out.image = Rectf(ex, ey + (h - ih) / 2, iw, ih);
            if (tw > 0)
                out.text = Rectf(iw > 0 ? ex + iw + 1 : ex, ey + (h - th) / 2, tw, th);
            break;
        case kImageAbove:
            if (iw > 0)
                out.image = Rectf(Round(ex + (w - iw) / 2), ey, iw, ih);
            if (tw > 0)
                out.text = Rectf(Round(ex + (w - tw) / 2), ey + ih, tw, th);
            break;
        case kImageOnly:
            if (iw > 0)
                out.image = Rectf(Round(ex + (w - iw) / 2), ey, iw, ih);
            break;
        default:
            if (tw > 0)
                out.text = Rectf(ex, ey, tw, th);
            break;
    }
    return out;
}

// ---- Drawing ----------------------------------------------------------------

GUIStyleDrawPlan GUIStyle::PlanDraw(GUIState& gui, const Rectf& r, const GUIContent& content, bool isHover,
                                    bool isActive, bool on, bool hasKeyboardFocus) const
{
    GUIStyleDrawPlan plan;
    const float width = fixedWidth != 0 ? fixedWidth : r.width;
    const float height = fixedHeight != 0 ? fixedHeight : r.height;
    const float x0 = Round(r.x), y0 = Round(r.y);
    const float right = Round(r.x + width), bottom = Round(r.y + height);
    plan.rect = Rectf(x0, y0, right - x0, bottom - y0);
    const Rectf& visible = gui.clipState.GetVisibleRect();
    if (bottom < visible.y || y0 > visible.y + visible.height)
    {
        plan.culled = true;
        return plan;
    }
    const bool hoverAllowed = gui.shared == nullptr || gui.shared->hoverAllowed != 0;
    plan.state = SelectState(gui, isHover && hoverAllowed, isActive, on, hasKeyboardFocus);
    PlanContent(gui, content, plan);
    return plan;
}

void GUIStyle::PlanContent(const GUIState& gui, const GUIContent& content, GUIStyleDrawPlan& plan) const
{
    const Rectf& visible = gui.clipState.GetVisibleRect();
    const GUIStyleState& s = states[plan.state];
    plan.background = s.GetBackground();
    plan.backgroundColor = HalveAlphaWhenDisabled(Multiply(gui.color, gui.backgroundColor), gui);
    const Rectf& d = plan.rect;
    plan.backgroundRect = Rectf(d.x - overflow.left, d.y - overflow.top, d.width + overflow.Horizontal(),
                                d.height + overflow.Vertical());
    const ColorRGBA contentTint = Multiply(gui.color, gui.contentColor);
    plan.textColor = HalveAlphaWhenDisabled(Multiply(s.textColor, contentTint), gui);
    plan.contentColor = HalveAlphaWhenDisabled(contentTint, gui);

    float tw = 0, th = 0, iw = 0, ih = 0;
    if (imagePosition != kImageOnly && !content.text.empty())
        if ((plan.textMesh = GetTextMesh(gui, d, content, plan.textColor)) != nullptr)
        {
            tw = plan.textMesh->rect.width;
            th = plan.textMesh->rect.height;
        }
    if (imagePosition != kTextOnly)
        if ((plan.image = content.GetImage()) != nullptr)
        {
            iw = static_cast<float>(plan.image->GetDataWidth());
            ih = static_cast<float>(plan.image->GetDataHeight());
        }
    const Rectf c = ContentRect(d);
    plan.layout = LayoutContent(c, iw, ih, tw, th);
    if (clipping != 0 && (c.width < plan.layout.width || c.height < plan.layout.height))
    {
        plan.clipped = true;
        plan.clipRect =
            IntersectRects(Moved(c, contentOffset.x + clipOffset.x, contentOffset.y + clipOffset.y), visible);
        plan.contentDropped = plan.clipRect.width == 0 || plan.clipRect.height == 0;
    }
}

void GUIStyle::DrawBackground(GUIState& gui, const GUIStyleDrawPlan& plan) const
{
    SetClipTextureRect(gui.clipState.GetVisibleRect());
    if (plan.background == nullptr)
        return;
    DrawGUITexture(plan.backgroundRect, plan.background, BordersOf(border),
                   ColorRGBA32::FromColorRGBA(plan.backgroundColor), GetGUIClipMaterial());
}

void GUIStyle::DrawContent(GUIState& gui, const GUIStyleDrawPlan& plan) const
{
    if (plan.contentDropped)
        return;
    const Rectf& visible = gui.clipState.GetVisibleRect();
    SetClipTextureRect(plan.clipped ? plan.clipRect : visible);
    if (plan.textMesh != nullptr && plan.layout.text.width != 0)
        if (Font* resolved = ResolveFont())
            DrawTextMesh(*plan.textMesh, plan.layout.text, plan.textColor, *resolved);
    if (plan.image != nullptr && plan.layout.image.width != 0)
        DrawGUITexture(plan.layout.image, plan.image, ColorRGBA32::FromColorRGBA(plan.contentColor),
                       GetGUIClipMaterial());
    if (plan.clipped)
        SetClipTextureRect(visible);
}

void GUIStyle::DrawPlan(GUIState& gui, const GUIStyleDrawPlan& plan) const
{
    if (plan.culled)
        return;
    DrawBackground(gui, plan);
    DrawContent(gui, plan);
}

void GUIStyle::Draw(GUIState& gui, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on,
                    bool hasKeyboardFocus) const
{
    DrawPlan(gui, PlanDraw(gui, rect, content, isHover, isActive, on, hasKeyboardFocus));
}

void GUIStyle::DrawWithControlId(GUIState& gui, const Rectf& rect, const GUIContent& content, int32_t id,
                                 bool on) const
{
    const InputEvent& event = *gui.currentEvent;
    const Vector2f mouse(event.mousePosition[0], event.mousePosition[1]);
    const bool inside = RectContains(rect, mouse);
    const int32_t hot = gui.shared != nullptr ? gui.shared->hotControl : 0;
    bool isHover = false;
    if (inside && gui.clipState.IsMouseInside())
    {
        gui.mouseUsed = 1;
        isHover = id == hot || hot == 0;
    }
    const bool isActive = id == hot && inside && gui.enabled != 0;
    const bool hasKeyboardFocus = id == gui.keyboardControl && gui.enabled != 0 && gui.windowFocus != 0;
    Draw(gui, rect, content, isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::DrawBar(const GUIState&, const Rectf& rect, const ColorRGBA& color) const
{
    DrawGUITexture(rect, GetWhiteTexture(), ColorRGBA32::FromColorRGBA(color), GetGUIClipMaterial());
}

void GUIStyle::DrawCursor(GUIState& gui, const Rectf& rect, const GUIContent& content, int32_t index,
                          const ColorRGBA& cursorColor) const
{
    if (gui.enabled == 0)
        return;
    const Vector2f p = GetCursorPixelPosition(gui, rect, content, index);
    DrawBar(gui, Rectf(p.x - clipOffset.x, p.y - clipOffset.y, 1, GetLineHeight()), Multiply(cursorColor, gui.color));
}

Rectf GUIStyle::SelectionRect(const GUIState& gui, const Rectf& rect) const
{
    Rectf q = ContentRect(rect);
    if (clipping != 0)
    {
        q = Moved(IntersectRects(q, gui.clipState.GetVisibleRect()), contentOffset.x + clipOffset.x,
                  contentOffset.y + clipOffset.y);
        SetClipTextureRect(q);
    }
    return q;
}

void GUIStyle::DrawCompositionUnderline(GUIState& gui, const Rectf& rect, const GUIContent& content,
                                        int32_t stateIndex, int32_t first, int32_t last) const
{
    if (gui.enabled == 0)
        return;
    const ColorRGBA color = Multiply(Multiply(states[stateIndex].textColor, gui.color), gui.contentColor);
    const Rectf q = SelectionRect(gui, rect);
    const float l = GetLineHeight();
    const float b = std::max(l * 0.03f, 1.0f);
    const float drop = l * 0.95f - b;
    Vector2f p0 = GetCursorPixelPosition(gui, rect, content, std::min(first, last));
    Vector2f p1 = GetCursorPixelPosition(gui, rect, content, std::max(first, last));
    p0 = Vector2f(p0.x - clipOffset.x, p0.y - clipOffset.y);
    p1 = Vector2f(p1.x - clipOffset.x, p1.y - clipOffset.y);
    float u = p0.y, startX = p0.x;
    while (u < p1.y - 0.01f)
    {
        DrawBar(gui, Rectf(startX, u + drop, q.x + q.width + 1 - startX, b), color);
        u += std::ceil(l);
        startX = q.x;
    }
    DrawBar(gui, Rectf(startX, u + drop, p1.x + 1 - startX, b), color);
    SetClipTextureRect(gui.clipState.GetVisibleRect());
}

int32_t GUIStyle::CursorOrSelectionBars(GUIState& gui, const Rectf& rect, const GUIContent& content, int32_t first,
                                        int32_t last, Rectf bars[3]) const
{
    const Rectf q = SelectionRect(gui, rect);
    const float l = GetLineHeight();
    const auto at = [&](int32_t index)
    {
        const Vector2f p = GetCursorPixelPosition(gui, rect, content, index);
        return Vector2f(p.x - clipOffset.x, p.y - clipOffset.y);
    };
    if (first == last)
    {
        Vector2f p = at(first);
        if (first == static_cast<int32_t>(content.text.size()) && p.x >= rect.x + rect.width)
            p.x -= 1;
        bars[0] = Rectf(p.x, p.y, 1, l);
        return 1;
    }
    const Vector2f a = at(std::min(first, last));
    const Vector2f z = at(std::max(first, last));
    if (a.y == z.y)
    {
        bars[0] = Rectf(a.x, a.y, z.x - a.x + 1, l);
        return 1;
    }
    bars[0] = Rectf(a.x, a.y, q.x + q.width - a.x, l);
    bars[1] = Rectf(q.x, a.y + l, q.width, z.y - a.y - l);
    if (z.x == q.x)
        return 2;
    bars[2] = Rectf(q.x, z.y, z.x - q.x + 1, l);
    return 3;
}

void GUIStyle::DrawCursorOrSelection(GUIState& gui, const Rectf& rect, const GUIContent& content, int32_t first,
                                     int32_t last, const ColorRGBA& cursorColor,
                                     const ColorRGBA& selectionColor) const
{
    if (gui.enabled == 0)
        return;
    Rectf bars[3];
    const int32_t count = CursorOrSelectionBars(gui, rect, content, first, last, bars);
    const ColorRGBA color = Multiply(first == last ? cursorColor : selectionColor, gui.color);
    for (int32_t i = 0; i < count; ++i)
        DrawBar(gui, bars[i], color);
    SetClipTextureRect(gui.clipState.GetVisibleRect());
}

Rectf GUIStyle::SelectionDrawRect(const Rectf& r) const
{
    const float width = fixedWidth != 0 ? fixedWidth : r.width;
    const float height = fixedHeight != 0 ? fixedHeight : r.height;
    return Rectf(Round(r.x), Round(r.y), Round(width), Round(height));
}

void GUIStyle::DrawWithTextSelection(GUIState& gui, const Rectf& r, const GUIContent& content, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus, bool drawAsComposition,
                                     int32_t first, int32_t last, const ColorRGBA& cursorColor,
                                     const ColorRGBA& selectionColor) const
{
    const Rectf rect = SelectionDrawRect(r);
    // The flags are taken as they are (the hover-allowed byte is not asked)
    // and nothing is culled.
    GUIStyleDrawPlan plan;
    plan.rect = rect;
    plan.state = SelectState(gui, isHover, isActive, on, hasKeyboardFocus);
    PlanContent(gui, content, plan);
    DrawBackground(gui, plan);
    if (hasKeyboardFocus)
    {
        if (drawAsComposition)
        {
            DrawCompositionUnderline(gui, rect, content, plan.state, first, last);
            first = last;
        }
        DrawCursorOrSelection(gui, rect, content, first, last, cursorColor, selectionColor);
    }
    DrawContent(gui, plan);
}

// ---- Measuring ----------------------------------------------------------------

ColorRGBA GUIStyle::MeasureColor(const GUIState& gui) const
{
    return HalveAlphaWhenDisabled(Multiply(Multiply(gui.color, gui.contentColor), states[kGUIStateNormal].textColor),
                                  gui);
}

float GUIStyle::GetLineHeight() const
{
    const Font* resolved = ResolveFont();
    if (resolved == nullptr)
        return 0;
    if (fontSize != 0 && resolved->m_FontSize != 0)
        return static_cast<float>(std::min(fontSize, kMaxFontSize)) * resolved->m_LineSpacing /
               static_cast<float>(resolved->m_FontSize);
    return resolved->m_LineSpacing;
}

Vector2f GUIStyle::CalcSizeWithConstraints(const GUIState& gui, const GUIContent& content,
                                           const Vector2f& constraints) const
{
    if (fixedWidth != 0 && fixedHeight != 0)
        return Vector2f(fixedWidth, fixedHeight);
    const float cw = constraints.x, ch = constraints.y;
    float tw = 0, th = 0, iw = 0, ih = 0;
    if (imagePosition != kImageOnly && !content.text.empty())
        if (const CachedTextMesh* mesh = GetTextMesh(gui, Rectf(0, 0, 0, 0), content, MeasureColor(gui)))
        {
            tw = mesh->rect.width;
            th = mesh->rect.height;
        }
    Texture* image = content.GetImage();
    if (image != nullptr && imagePosition != kTextOnly)
    {
        iw = static_cast<float>(image->GetDataWidth());
        ih = static_cast<float>(image->GetDataHeight());
    }
    float w = 0, h = 0;
    switch (imagePosition)
    {
        case kImageLeft:
        {
            if (iw > 0)
            {
                const auto fitHeight = [&]
                {
                    iw = iw * ch / ih;
                    ih = ch;
                };
                const auto fitWidth = [&]
                {
                    ih = ih * (cw - tw) / iw;
                    iw = cw - tw;
                };
                if (ih > ch && ch > 0 && cw > 0 && tw + iw > cw)
                {
                    if (ch / ih < cw / iw)
                        fitHeight();
                    else
                        fitWidth();
                }
                else if (ih > ch && ch > 0)
                    fitHeight();
                else if (cw > 0 && tw + iw > cw)
                    fitWidth();
            }
            w = tw + iw;
            h = std::max(th, ih);
            break;
        }
        case kImageAbove:
        {
            if (ih > 0)
            {
                const auto fitHeight = [&]
                {
                    iw = iw * (ch - th) / ih;
                    ih = ch - th;
                };
                const auto fitWidth = [&]
                {
                    ih = ih * cw / iw;
                    iw = cw;
                };
                if (th + ih > ch && ch > 0 && cw > 0 && iw > cw)
                {
                    if (ch / ih < cw / iw)
                        fitHeight();
                    else
                        fitWidth();
                }
                else if (th + ih > ch && ch > 0)
                    fitHeight();
                else if (cw > 0 && tw > cw)
                    fitWidth();
            }
            w = std::max(tw, iw);
            h = th + ih;
            break;
        }
        case kImageOnly:
            w = iw;
            h = ih;
            break;
        case kTextOnly:
            w = tw;
            h = th;
            break;
        default:
            break;
    }
    if (imagePosition != kImageOnly && content.text.empty() && image == nullptr)
        h = GetLineHeight();
    return Vector2f(fixedWidth != 0 ? fixedWidth : w + static_cast<float>(padding.Horizontal()),
                    fixedHeight != 0 ? fixedHeight : h + static_cast<float>(padding.Vertical()));
}

float GUIStyle::CalcHeight(const GUIState& gui, const GUIContent& content, float width) const
{
    if (fixedHeight != 0)
        return fixedHeight;
    const Texture* image = content.GetImage();
    const float ih = image != nullptr ? static_cast<float>(image->GetDataHeight()) : 0;
    const CachedTextMesh* mesh = GetTextMesh(gui, Rectf(0, 0, width, 1000), content, MeasureColor(gui));
    const float th = mesh != nullptr ? mesh->rect.height : 0;
    float h = 0;
    switch (imagePosition)
    {
        case kImageLeft:
            h = std::max(ih, th);
            break;
        case kImageAbove:
            h = ih + th;
            break;
        case kImageOnly:
            h = ih;
            break;
        case kTextOnly:
            h = th;
            break;
        default:
            break;
    }
    return h + static_cast<float>(padding.Vertical());
}

void GUIStyle::CalcMinMaxWidth(const GUIState& gui, const GUIContent& content, float& minWidth,
                               float& maxWidth) const
{
    if (fixedWidth != 0)
    {
        minWidth = maxWidth = fixedWidth;
        return;
    }
    TextRendering::ITextRendering* text = GetITextRendering();
    if (text == nullptr)
        return;
    float t = 0;
    if (Font* resolved = ResolveFont())
        if (const CachedTextMesh* mesh = text->GetCachedTextMesh(
                content.text.data(), static_cast<int32_t>(content.text.size()), resolved, alignment, 3, richText,
                true, ColorRGBA32(255, 255, 255, 255), fontSize, 0, kTabSize, 1, gui.pixelsPerPoint, fontStyle))
            t = mesh->rect.width;
    maxWidth = t;
    minWidth = wordWrap ? std::min(t, 32.0f) : t;
    if (const Texture* image = content.GetImage())
    {
        const float w = static_cast<float>(image->GetDataWidth());
        switch (imagePosition)
        {
            case kImageOnly:
                minWidth = maxWidth = w;
                break;
            case kImageAbove:
                minWidth = std::max(minWidth, w);
                maxWidth = std::max(maxWidth, w);
                break;
            case kImageLeft:
                minWidth += w;
                maxWidth += w;
                break;
            default:
                break;
        }
    }
    minWidth += static_cast<float>(padding.Horizontal());
    maxWidth += static_cast<float>(padding.Horizontal());
}

Vector2f GUIStyle::GetCursorPixelPosition(const GUIState& gui, const Rectf& rect, const GUIContent& content,
                                          int32_t index) const
{
    const CachedTextMesh* mesh = GetTextMesh(gui, rect, content, MeasureColor(gui));
    TextRendering::ITextRendering* text = GetITextRendering();
    if (mesh == nullptr || text == nullptr)
        return Vector2f(0, 0);
    const Vector2f p = text->GetCursorPosition(*mesh, ContentRect(rect), index);
    return Vector2f(p.x + contentOffset.x + clipOffset.x, p.y + contentOffset.y + clipOffset.y);
}

int32_t GUIStyle::GetCursorStringIndex(const GUIState& gui, const Rectf& rect, const GUIContent& content,
                                       const Vector2f& point) const
{
    const CachedTextMesh* mesh = GetTextMesh(gui, rect, content, MeasureColor(gui));
    TextRendering::ITextRendering* text = GetITextRendering();
    if (mesh == nullptr || text == nullptr)
        return 0;
    return text->GetCursorIndexAtPosition(
        *mesh, ContentRect(rect),
        Vector2f(point.x - contentOffset.x - clipOffset.x, point.y - contentOffset.y - clipOffset.y));
}

int32_t GUIStyle::GetNumCharactersThatFitWithinWidth(const std::vector<uint16_t>& text, float width) const
{
    TextRendering::ITextRendering* rendering = GetITextRendering();
    if (rendering == nullptr)
        return 0;
    Font* resolved = ResolveFont();
    if (resolved == nullptr)
        return 0;
    return rendering->CountCharactersThatFit(*resolved, text.data(), static_cast<int32_t>(text.size()), fontSize,
                                             fontStyle, width - static_cast<float>(padding.Horizontal()));
}

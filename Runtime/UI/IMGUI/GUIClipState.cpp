/*
 * Translates the mouse of an event into the frame of the top clip level and, on repaint, gives the
 * device a matching projection. Begin stores the absolute positions before Apply overwrites the
 * event; later conversions start from those stored values, and End writes them back, so the two
 * calls must bracket the GUI code. Mouse conversion uses the inverse GUI matrix, drawing the
 * forward one. The visible rectangle that Apply derives from the scroll offset also feeds the
 * clip-texture matrix.
 */
#include "Runtime/UI/IMGUI/GUIClipState.h"

#include "Runtime/Camera/ScreenSpace.h"
#include "Runtime/Core/Math/RectInt.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/InputEvent.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/UI/IMGUI/GUIState.h"

#include <cmath>
#include <limits>

namespace
{
// A degenerate divisor gives the origin instead of a division by zero.
Vector2f TransformGUIPoint(const Matrix4x4f& m, float x, float y)
{
    // The point is taken at z = 0, so the matrix's third column plays no part.
    const float w = m.Get(3, 0) * x + m.Get(3, 1) * y + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector2f(0, 0);
    const float px = m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 3);
    const float py = m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 3);
    return Vector2f(px / w, py / w);
}

// No active colour surface counts as the back buffer.
bool TargetIsBackBuffer(const GfxDevice& device)
{
    const RenderSurfaceHandle surface = device.GetActiveRenderColorSurface(0);
    return surface == nullptr || surface->backBuffer != 0;
}
} // namespace

GUIClipState::GUIClipState() : m_Stack(kMemEditorGui), m_MouseInside(0)
{
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_AbsoluteMousePosition = Vector2f(0, 0);
    m_AbsolutePreviousMousePosition = Vector2f(0, 0);
    m_VisibleRect = Rectf(0, 0, 0, 0);
}

GUIClipRecord GUIClipState::RootRecord()
{
    // Position and scroll cancel out (-10000 + 10000 = 0), so Unclip subtracts nothing, while the
    // area still reaches from -10000 to 30000 on both axes.
    return GUIClipRecord{Rectf(-10000, -10000, 40000, 40000), Vector2f(10000, 10000), Vector2f(0, 0)};
}

void GUIClipState::Begin(InputEvent& event)
{
    m_AbsoluteMousePosition = Vector2f(event.mousePosition[0], event.mousePosition[1]);
    // The previous position is rebuilt from the delta, which lets End recover that delta by
    // subtraction: at 50 with delta 3 this stores 47, and End returns 3. A scroll amount survives
    // the same way.
    m_AbsolutePreviousMousePosition =
        Vector2f(event.mousePosition[0] - event.GetDeltaX(), event.mousePosition[1] - event.GetDeltaY());
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_Stack.clear();
    m_Stack.push_back(RootRecord());
    Apply(event);
}

void GUIClipState::End(InputEvent& event)
{
    // The stack may already be empty, as Clear can run before End.
    if (!m_Stack.empty())
        m_Stack.pop_back();
    event.SetDelta(m_AbsoluteMousePosition.x - m_AbsolutePreviousMousePosition.x,
                   m_AbsoluteMousePosition.y - m_AbsolutePreviousMousePosition.y);
    event.mousePosition[0] = m_AbsoluteMousePosition.x;
    event.mousePosition[1] = m_AbsoluteMousePosition.y;
}

Vector2f GUIClipState::Unclip(const Vector2f& absolute) const
{
    if (m_Stack.empty())
        return Vector2f(0, 0);
    const GUIClipRecord& top = m_Stack.back();
    const Vector2f p = TransformGUIPoint(m_InverseMatrix, absolute.x, absolute.y);
    // With an identity matrix, a level at (100, 50) and scroll (0, -20), the absolute point (110,
    // 60) becomes (10, 30).
    return Vector2f(p.x - (top.physicalRect.x + top.scrollOffset.x), p.y - (top.physicalRect.y + top.scrollOffset.y));
}

void GUIClipState::Apply(InputEvent& event)
{
    // Needs at least one level on the stack; Begin pushes the root just before calling.
    const GUIClipRecord& top = m_Stack.back();
    const Vector2f local = Unclip(m_AbsoluteMousePosition);
    event.mousePosition[0] = local.x;
    event.mousePosition[1] = local.y;
    const Vector2f inverse = TransformGUIPoint(m_InverseMatrix, m_AbsoluteMousePosition.x, m_AbsoluteMousePosition.y);
    const Rectf& area = top.physicalRect;
    // Tested before the scroll is removed, because physicalRect is in that space. The right and
    // bottom edges are exclusive, so adjoining areas don't both claim the mouse.
    m_MouseInside = inverse.x >= area.x && inverse.x < area.x + area.width && inverse.y >= area.y &&
                    inverse.y < area.y + area.height;
    // A scroll wheel's delta is a scroll amount, not a movement.
    if (event.type != kGUIScrollWheel)
    {
        // Both end points are converted, not the delta itself, so the matrix's scale counts and
        // the offsets cancel: under a scale of 2, a move of 10 gives a delta of 5.
        const Vector2f previous = Unclip(m_AbsolutePreviousMousePosition);
        event.SetDelta(local.x - previous.x, local.y - previous.y);
    }
    // Must be set before ApplyToDevice, which passes it on to the clip texture.
    m_VisibleRect = Rectf(-top.scrollOffset.x, -top.scrollOffset.y, area.width, area.height);
    if (event.type == kGUIRepaint)
        if (GfxDevice* device = GetGfxDevice())
            ApplyToDevice(*device, top);
}

void GUIClipState::ApplyToDevice(GfxDevice& device, const GUIClipRecord& record)
{
    const Rectf& area = record.physicalRect;
    const float w = std::max(area.width, 0.0f);
    const float h = std::max(area.height, 0.0f);
    const Vector2f origin(area.x - record.renderOffset.x, area.y - record.renderOffset.y);
    float targetWidth = 0, targetHeight = 0;
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        targetWidth = static_cast<float>(active->GetWidth());
        targetHeight = static_cast<float>(active->GetHeight());
    }
    else if (ScreenManager* screen = GetScreenManagerPtr())
    {
        targetWidth = static_cast<float>(screen->GetWidth());
        targetHeight = static_cast<float>(screen->GetHeight());
    }
    // Also keeps the divisions below from a zero divisor.
    if (targetWidth <= 0 || targetHeight <= 0)
        return;
    // The viewport covers the whole target, so the level is placed by shrinking it instead. For a
    // level 200 wide at x = 100 on a target of 800, with identity matrix, no offsets and one pixel
    // per point, the scale is 0.25 and the shift 25. Local 0 lands at 25 / 200 = 0.125 of the
    // width, which is 100 / 800.
    const Vector3f scale(w / targetWidth, h / targetHeight, 1);
    const Vector2f p = TransformGUIPoint(m_Matrix, origin.x, origin.y);
    Matrix4x4f translate, scaling;
    translate.SetTranslate(Vector3f(p.x * scale.x, p.y * scale.y, 0));
    scaling.SetScale(scale);
    Matrix4x4f placed = translate;
    placed *= scaling;
    placed *= m_Matrix;
    device.SetViewport(RectInt{0, 0, static_cast<int32_t>(targetWidth), static_cast<int32_t>(targetHeight)});
    const Vector2f q0 = TransformGUIPoint(m_Matrix, -record.scrollOffset.x, -record.scrollOffset.y);
    const Vector2f q(q0.x * scale.x, q0.y * scale.y);
    const float pixelsPerPoint = GetCurrentGUIState().pixelsPerPoint;
    Matrix4x4f projection;
    // Starting at the scaled scroll position cancels the scroll for the first visible point. The
    // larger y is passed as the bottom, so y grows downwards.
    projection.SetOrtho(q.x, q.x + area.width / pixelsPerPoint, q.y + area.height / pixelsPerPoint, q.y, -1, 100);
    projection *= placed;
    ApplyHalfTexelOffset(false, projection, TargetIsBackBuffer(device));
    device.SetProjectionMatrix(projection);
    // The GUI matrix is already part of the projection, so the view must add nothing.
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    SetClipTextureRect(m_VisibleRect);
}

Matrix4x4f MakeClipTextureMatrix(const Rectf& visible)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float sx = visible.width > 0 ? 0.875f / visible.width : inf;
    const float sy = visible.height > 0 ? 0.875f / visible.height : inf;
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = sx;
    m.Get(1, 1) = sy;
    m.Get(2, 2) = 0;
    // For x = 20 and width 140 the scale is 0.00625 and the offset -0.0625, so 20 maps to 0.0625
    // and 160 to 0.9375. Points outside fall on the outer texels, which GetGUIClipTexture fills
    // with 0.
    m.Get(0, 3) = 0.0625f - visible.x * sx;
    m.Get(1, 3) = 0.0625f - visible.y * sy;
    m.Get(2, 3) = 1;
    return m;
}

void SetClipTextureRect(const Rectf& visible)
{
    // Looked up on the first call and kept, including a failed lookup, which stays -1 and turns
    // later calls into no-ops.
    static const int32_t index = []
    {
        int32_t found = -1;
        return GetBuiltinMatrixIndex("kavel_GUIClipTextureMatrix", found) ? found : -1;
    }();
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || index < 0 || index >= kBuiltinMatrixCount)
        return;
    device->GetBuiltinValues().matrices[index] = MakeClipTextureMatrix(visible);
}

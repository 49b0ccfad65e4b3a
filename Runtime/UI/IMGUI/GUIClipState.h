#pragma once

// The coordinate frame in which OnGUI code sees the mouse and the GUI draws:
// a stack of clip levels, the GUI matrix, and on repaint the device's
// viewport, projection and clip-texture matrix. Main thread only.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

class InputEvent;
class GfxDevice;

// One clip level, in GUI points.
struct GUIClipRecord
{
    Rectf physicalRect;
    Vector2f scrollOffset;
    Vector2f renderOffset;
};

class GUIClipState
{
public:
    GUIClipState();

    // Resets to the root level and applies it to the event.
    void Begin(InputEvent& event);
    // Drops the top level and gives the event back its absolute mouse
    // position and delta.
    void End(InputEvent& event);
    // Empties the stack (after an exception in OnGUI).
    void Clear() { m_Stack.clear(); }
    // An absolute point in the top level's local coordinates; (0, 0) on an
    // empty stack.
    Vector2f Unclip(const Vector2f& absolute) const;

    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    bool IsMouseInside() const { return m_MouseInside != 0; }
    size_t GetDepth() const { return m_Stack.size(); }
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }

    // The root level: local coordinates equal absolute ones.
    static GUIClipRecord RootRecord();

private:
    void Apply(InputEvent& event);
    void ApplyToDevice(GfxDevice& device, const GUIClipRecord& record);

    dynamic_array<GUIClipRecord> m_Stack;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_AbsolutePreviousMousePosition;
    Rectf m_VisibleRect;
    int32_t m_MouseInside;
};

// The matrix that maps the rectangle onto 1/16 .. 15/16 of the clip texture;
// a width or height of zero or less scales that axis infinitely.
Matrix4x4f MakeClipTextureMatrix(const Rectf& visible);
// Stores that matrix in the device's "kavel_GUIClipTextureMatrix"; nothing
// without a device.
void SetClipTextureRect(const Rectf& visible);

#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

#include <cstddef>

// One UI vertex: the layout of script vertex lists and of the canvas vertex
// buffer, 60 bytes.
struct UIVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv0;
    Vector2f uv1;
    Vector4f tangent;
};
static_assert(sizeof(UIVertex) == 60 && offsetof(UIVertex, color) == 24 && offsetof(UIVertex, uv0) == 28 &&
              offsetof(UIVertex, tangent) == 44);

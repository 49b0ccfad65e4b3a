#pragma once

// Outlines of a sprite's opaque area: traced from the alpha of its pixel
// rectangle, reduced, simplified to a level of detail, and triangulated into
// a 2D mesh with 16-bit indices. Coordinates are in grid units of the pixel
// rectangle: pixel (x, y) covers the square from corner (x, y) to (x+1, y+1).

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>
#include <vector>

struct ColorRGBA32;

// A bit per corner, rows of `width` bits; coordinates outside read as clear.
class CornerGrid
{
public:
    CornerGrid() : m_Width(0), m_Height(0), m_Bits(kMemGeometry) {}

    // Resizes to width × height with every bit clear.
    void Reset(int32_t width, int32_t height);
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }

    bool Test(int32_t x, int32_t y) const;
    void Set(int32_t x, int32_t y);
    void Toggle(int32_t x, int32_t y);
    void Clear(int32_t x, int32_t y);
    // The lowest set index (x + y × width), or -1 when none is set.
    int32_t FirstSetBit() const;

private:
    int32_t m_Width;
    int32_t m_Height;
    dynamic_array<uint32_t> m_Bits;
};

struct OutlineVertex
{
    float x, y;
    float nx, ny;          // unit vertex normal
    int32_t convexity;     // +1 or -1
    float accumulatedCost; // area cost absorbed from removed neighbours
    float cost;            // area cost of removing this vertex now; -1: not removable
    float moveDistance;    // how far the neighbours move when it is removed
};

constexpr int32_t kOutlineOuter = '+';
constexpr int32_t kOutlineHole = '-';

struct OutlineShape
{
    dynamic_array<OutlineVertex> vertices{kMemGeometry};
    int32_t width = 0;
    int32_t height = 0;
    int32_t kind = kOutlineOuter;
    float area = 0.0f;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    // The reduced outline every simplification restarts from.
    dynamic_array<OutlineVertex> baseOutline{kMemGeometry};
    // Vertices whose normal, convexity and cost are stale.
    dynamic_array<int32_t> pending{kMemGeometry};
};

// Simplification mode that removes vertices by the area they add (the one
// sprites use); every other mode keeps the most distant vertices.
constexpr int32_t kOutlineSimplifyByArea = 1;

class SpriteOutlineGenerator
{
public:
    // Appends the outlines found in w × h RGBA32 pixels (rows packed). A
    // pixel is solid when its alpha exceeds alphaThreshold; extrude grows the
    // solid area by that city-block distance. detail < 0 picks a detail from
    // the outlines' area; otherwise it is the fraction of the reduced vertices
    // to remove. offset moves the reduced outlines along their normals.
    // A size that cannot be held (not positive, or too many corners) gives
    // no outlines.
    void GenerateFromPixels(const ColorRGBA32* pixels, int32_t w, int32_t h, uint8_t alphaThreshold, bool keepHoles,
                            uint32_t extrude, int32_t simplificationMode, float detail, float offset);

    // For outlines the caller writes itself: stores the rectangle's size and
    // recomputes the shape's bounds.
    static void SetShapeSize(OutlineShape& shape, int32_t w, int32_t h);

    // Cuts the shape's closed outline to the rectangle, keeping the inside.
    static void ClipShape(OutlineShape& shape, float minX, float minY, float maxX, float maxY);

    // Without shapes the outputs are left as they are. Otherwise they are
    // refilled with the unique positions and three indices per triangle; a
    // result needing more positions than 16-bit indices reach leaves both
    // empty.
    void Triangulate(dynamic_array<Vector2f>& positions, dynamic_array<uint16_t>& indices, bool roundPositions) const;

    // A copy of the shape with near-collinear points removed; an index out
    // of range gives an empty shape.
    OutlineShape GetShapeOutline(int32_t index) const;

    // The union of the shapes' bounds; false when there are no shapes.
    bool GetBounds(Rectf& bounds) const;

    std::vector<OutlineShape>& GetShapes() { return m_Shapes; }
    const std::vector<OutlineShape>& GetShapes() const { return m_Shapes; }

private:
    std::vector<OutlineShape> m_Shapes;
    CornerGrid m_Reference;
    CornerGrid m_Working;
};

#pragma once

// Polygon tessellation: closed contours in, triangles out. Contours may
// cross and nest; the winding rule decides which regions are inside. The
// tessellator may split a region into other triangles than another one
// would, so callers rely only on the covered area and on the indices.

struct TessellatorState;

enum TessWindingRule : int
{
    kTessWindingOdd = 0,
    kTessWindingNonZero = 1,
    kTessWindingPositive = 2,
    kTessWindingNegative = 3,
    kTessWindingAbsGeqTwo = 4,
};

class Tessellator
{
public:
    Tessellator();
    ~Tessellator();
    Tessellator(const Tessellator&) = delete;
    Tessellator& operator=(const Tessellator&) = delete;

    // Adds one closed contour of count points; each point is `size` floats
    // (2: x, y; 3: x, y, z) and points lie `stride` bytes apart. Other sizes
    // and negative counts are ignored.
    void AddContour(int size, const void* pointer, int stride, int count);

    // Triangulates every contour added so far, seen from +z, and forgets them.
    // Returns false, with no output, when the tessellator reported an error.
    bool Tessellate(TessWindingRule windingRule);

    // The output of the last Tessellate: vertices as x, y pairs, and three
    // vertex indices per triangle, counter-clockwise seen from +z.
    int GetVertexCount() const;
    const float* GetVertices() const;
    int GetElementCount() const;
    const int* GetElements() const;

private:
    TessellatorState* m_State;
};

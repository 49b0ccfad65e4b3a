/*
 * Turns contours into triangles with the GLU tessellator. AddContour collects points; Tessellate
 * feeds them to GLU, whose callbacks gather triangle corners and new crossing points in the shared
 * TessellatorState, and then renumbers the corners into the compact arrays the getters expose. A
 * run that reaches GLU uses up the contours whether it succeeds or not. Each run also empties the
 * previous results, so pointers from the getters hold only until the next one.
 */
#include "Platform/Tessellator/Tessellator.h"

#include <GL/glu.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

struct TessellatorState
{
    // Input: the points of every contour, and where each contour ends.
    std::vector<double> points; // x, y, z per point
    // Running totals in points, not doubles: contours of 4 and 3 points give 4 and 7, so the
    // second covers points 4 to 6.
    std::vector<size_t> contourEnds;

    // Working set during one run: the input points followed by the points
    // made where edges cross. A vertex's GLU data word is its index + 1 here.
    std::vector<float> allVertices; // x, y per vertex
    // Indices into allVertices, three for each triangle.
    std::vector<int> corners;
    bool failed = false;

    std::vector<float> vertices;
    std::vector<int> elements;
};

namespace
{
// Indices travel through GLU as its opaque vertex data; + 1 keeps them from
// reading as null.
void* VertexData(size_t index)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(index + 1));
}
size_t VertexIndex(void* data)
{
    return static_cast<size_t>(reinterpret_cast<uintptr_t>(data)) - 1;
}

// The callbacks run inside GLU's C frames: nothing may unwind through them.
void APIENTRY OnBegin(GLenum type, void* user)
{
    // With an edge-flag callback GLU emits separate triangles only.
    if (type != GL_TRIANGLES)
        static_cast<TessellatorState*>(user)->failed = true;
}
// Empty, but it must stay registered: its presence is what makes GLU send separate triangles
// instead of fans and strips, which OnBegin treats as a failure.
void APIENTRY OnEdgeFlag(GLboolean, void*) {}
void APIENTRY OnVertex(void* vertexData, void* user)
{
    TessellatorState* state = static_cast<TessellatorState*>(user);
    try
    {
        state->corners.push_back(static_cast<int>(VertexIndex(vertexData)));
    }
    catch (const std::bad_alloc&)
    {
        state->failed = true;
    }
}
// GLU asks for a vertex where edges cross or points merge. It goes after the input points: with 4
// of those, the first new one has index 4. When memory runs out GLU still needs a vertex to carry
// on, so it gets a neighbour and the run is marked as failed.
void APIENTRY OnCombine(GLdouble coords[3], void* neighbours[4], GLfloat[4], void** outData, void* user)
{
    TessellatorState* state = static_cast<TessellatorState*>(user);
    try
    {
        state->allVertices.push_back(static_cast<float>(coords[0]));
        state->allVertices.push_back(static_cast<float>(coords[1]));
        *outData = VertexData(state->allVertices.size() / 2 - 1);
    }
    catch (const std::bad_alloc&)
    {
        state->failed = true;
        *outData = neighbours[0];
    }
}
void APIENTRY OnError(GLenum, void* user)
{
    static_cast<TessellatorState*>(user)->failed = true;
}

using Callback = void(APIENTRY*)();
template <class F> Callback AsCallback(F f)
{
    return reinterpret_cast<Callback>(f);
}
} // namespace

Tessellator::Tessellator() : m_State(new TessellatorState) {}

Tessellator::~Tessellator()
{
    delete m_State;
}

void Tessellator::AddContour(int size, const void* pointer, int stride, int count)
{
    if ((size != 2 && size != 3) || count <= 0 || pointer == nullptr)
        return;
    const unsigned char* bytes = static_cast<const unsigned char*>(pointer);
    for (int i = 0; i < count; ++i)
    {
        float p[3] = {0.0f, 0.0f, 0.0f};
        // The stride is in bytes and used as given, so tightly packed 2D points need 8. With size
        // 2, z stays 0.
        std::memcpy(p, bytes + static_cast<ptrdiff_t>(i) * stride, sizeof(float) * size);
        m_State->points.insert(m_State->points.end(), {p[0], p[1], p[2]});
    }
    m_State->contourEnds.push_back(m_State->points.size() / 3);
}

bool Tessellator::Tessellate(TessWindingRule windingRule)
{
    TessellatorState& s = *m_State;
    s.vertices.clear();
    s.elements.clear();
    s.corners.clear();
    s.failed = false;
    // The rule indexes kRules below, so a value outside the enum's range must stop here.
    if (windingRule < kTessWindingOdd || windingRule > kTessWindingAbsGeqTwo)
        s.failed = true;
    for (double v : s.points)
    {
        // GLU's sweep has no answer for coordinates that are not numbers.
        if (!std::isfinite(v))
            s.failed = true;
    }
    if (s.failed)
    {
        s.points.clear();
        s.contourEnds.clear();
        return false;
    }

    const size_t pointCount = s.points.size() / 3;
    // Resizing to the input alone also cuts off crossing points left by an earlier run.
    s.allVertices.resize(pointCount * 2);
    for (size_t i = 0; i < pointCount; ++i)
    {
        s.allVertices[2 * i] = static_cast<float>(s.points[3 * i]);
        s.allVertices[2 * i + 1] = static_cast<float>(s.points[3 * i + 1]);
    }

    GLUtesselator* glu = gluNewTess();
    if (glu == nullptr)
        return false;
    static const GLenum kRules[] = {GLU_TESS_WINDING_ODD, GLU_TESS_WINDING_NONZERO, GLU_TESS_WINDING_POSITIVE,
                                    GLU_TESS_WINDING_NEGATIVE, GLU_TESS_WINDING_ABS_GEQ_TWO};
    gluTessProperty(glu, GLU_TESS_WINDING_RULE, kRules[windingRule]);
    // Without a fixed normal GLU works one out from the points and picks its sign itself, so the
    // positive and negative rules could no longer rely on the direction the contours were drawn
    // in.
    gluTessNormal(glu, 0.0, 0.0, 1.0);
    gluTessCallback(glu, GLU_TESS_BEGIN_DATA, AsCallback(&OnBegin));
    gluTessCallback(glu, GLU_TESS_EDGE_FLAG_DATA, AsCallback(&OnEdgeFlag));
    gluTessCallback(glu, GLU_TESS_VERTEX_DATA, AsCallback(&OnVertex));
    gluTessCallback(glu, GLU_TESS_COMBINE_DATA, AsCallback(&OnCombine));
    gluTessCallback(glu, GLU_TESS_ERROR_DATA, AsCallback(&OnError));

    gluTessBeginPolygon(glu, &s);
    size_t first = 0;
    for (size_t end : s.contourEnds)
    {
        gluTessBeginContour(glu);
        for (size_t i = first; i < end; ++i)
            gluTessVertex(glu, &s.points[3 * i], VertexData(i));
        gluTessEndContour(glu);
        first = end;
    }
    gluTessEndPolygon(glu);
    gluDeleteTess(glu);

    s.points.clear();
    s.contourEnds.clear();
    if (s.failed || s.corners.size() % 3 != 0)
    {
        s.corners.clear();
        return false;
    }

    // Keep only the vertices that some triangle uses, in order of first use.
    std::vector<int> remap(s.allVertices.size() / 2, -1);
    s.elements.reserve(s.corners.size());
    for (int corner : s.corners)
    {
        // Holds the new index of a corner, or -1 before its first use. Corners 5, 2, 7, 7, 2, 0
        // become elements 0, 1, 2, 2, 1, 3 with four vertices kept.
        int& to = remap[static_cast<size_t>(corner)];
        if (to < 0)
        {
            to = static_cast<int>(s.vertices.size() / 2);
            s.vertices.push_back(s.allVertices[2 * static_cast<size_t>(corner)]);
            s.vertices.push_back(s.allVertices[2 * static_cast<size_t>(corner) + 1]);
        }
        s.elements.push_back(to);
    }
    s.corners.clear();
    return true;
}

int Tessellator::GetVertexCount() const
{
    return static_cast<int>(m_State->vertices.size() / 2);
}

const float* Tessellator::GetVertices() const
{
    return m_State->vertices.data();
}

int Tessellator::GetElementCount() const
{
    // Counts triangles, so GetElements points to three times as many indices.
    return static_cast<int>(m_State->elements.size() / 3);
}

const int* Tessellator::GetElements() const
{
    return m_State->elements.data();
}

/*
 * Turns the alpha of an image into polygons around its solid areas and the polygons into
 * triangles. GenerateFromPixels marks pixel corners in a bit grid, walks each contour, thins it to
 * its significant points, simplifies it to a detail level and appends it to m_Shapes. Outer
 * outlines are stored with positive signed area and holes with negative, and the normals, the
 * simplifier's costs and the winding rule of Triangulate rest on that. The working grid is
 * consumed during tracing, while the reference grid stays intact to tell outlines from holes.
 * Triangulate and the getters read the stored shapes without changing them.
 */
#include "Runtime/Meshes/SpriteOutlineGenerator.h"

#include "Platform/Tessellator/Tessellator.h"
#include "Runtime/Core/Math/Color.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <queue>
#include <unordered_map>

// ---- CornerGrid ----

void CornerGrid::Reset(int32_t width, int32_t height)
{
    m_Width = width;
    m_Height = height;
    const size_t bits = static_cast<size_t>(width) * static_cast<size_t>(height);
    // One bit per corner, rounded up to whole words: 33 corners take 2 words. Clearing first makes
    // every word start at 0 when a grid is reused.
    m_Bits.clear();
    m_Bits.resize_initialized((bits + 31) / 32, 0u);
}

bool CornerGrid::Test(int32_t x, int32_t y) const
{
    // Corners outside the grid read as unset, so the contour walk can probe all eight neighbours
    // of an edge corner without checks of its own.
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return false;
    const uint32_t index = static_cast<uint32_t>(x + y * m_Width);
    return (m_Bits[index / 32] >> (index % 32)) & 1u;
}

void CornerGrid::Set(int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    const uint32_t index = static_cast<uint32_t>(x + y * m_Width);
    m_Bits[index / 32] |= 1u << (index % 32);
}

void CornerGrid::Toggle(int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    const uint32_t index = static_cast<uint32_t>(x + y * m_Width);
    // Toggling the same corner twice restores it, which the interior fill relies on to cancel
    // overlapping row spans.
    m_Bits[index / 32] ^= 1u << (index % 32);
}

void CornerGrid::Clear(int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    const uint32_t index = static_cast<uint32_t>(x + y * m_Width);
    m_Bits[index / 32] &= ~(1u << (index % 32));
}

int32_t CornerGrid::FirstSetBit() const
{
    // Lowest index first means lowest row, then lowest column, so the corner left of the result is
    // unset or outside the grid, as TraceContour needs. The zero test must come first because
    // __builtin_ctz is undefined for 0. Bit 3 of word 1 gives 35.
    for (size_t word = 0; word < m_Bits.size(); ++word)
    {
        if (m_Bits[word] != 0)
            return static_cast<int32_t>(word * 32 + static_cast<size_t>(__builtin_ctz(m_Bits[word])));
    }
    return -1;
}

// File-local helpers, named apart from the other sources batched with this one.
namespace sprite_outline
{
struct GridPoint
{
    int32_t x, y;
};
bool operator==(GridPoint a, GridPoint b)
{
    return a.x == b.x && a.y == b.y;
}

// The eight neighbour directions in their circular order.
const GridPoint kOutlineDirections[8] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};

int DirectionCode(float dx, float dy)
{
    // Only the signs count, so edges of any length map to a code: (5, -2) becomes (1, -1), code 3.
    // Coinciding points give -1.
    const int sx = (dx > 0) - (dx < 0);
    const int sy = (dy > 0) - (dy < 0);
    for (int i = 0; i < 8; ++i)
    {
        if (kOutlineDirections[i].x == sx && kOutlineDirections[i].y == sy)
            return i;
    }
    return -1;
}

Vector2f Position(const OutlineVertex& v)
{
    return Vector2f(v.x, v.y);
}

float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

float Length(const Vector2f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

OutlineVertex FreshVertex(float x, float y)
{
    // Clipping rebuilds vertices through this, so normals and costs from the simplifier don't
    // survive it.
    OutlineVertex v = {};
    v.x = x;
    v.y = y;
    return v;
}

// Within 10 units in the last place, counting across zero.
bool WithinTenUlps(float a, float b)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof(ia));
    std::memcpy(&ib, &b, sizeof(ib));
    // Negative floats have bit patterns that grow away from zero; the subtraction mirrors them
    // below zero, so -0.0 and 0.0 both map to 0 and neighbouring floats differ by 1. The 64-bit
    // type keeps the difference from overflowing.
    const int64_t la = ia < 0 ? static_cast<int64_t>(INT32_MIN) - ia : ia;
    const int64_t lb = ib < 0 ? static_cast<int64_t>(INT32_MIN) - ib : ib;
    return std::llabs(la - lb) <= 10;
}

// The unit normal at c between its neighbours p and n: the normalized sum of
// the unit normals of the edges p → c and c → n.
Vector2f VertexNormal(const Vector2f& p, const Vector2f& c, const Vector2f& n)
{
    Vector2f sum(0.0f, 0.0f);
    const Vector2f edges[2] = {c - p, n - c};
    for (const Vector2f& e : edges)
    {
        const float length = Length(e);
        // An edge (dx, dy) gives (dy, -dx), which points away from the solid side for outer
        // outlines and holes alike, given their opposite orientation. A zero-length edge adds
        // nothing.
        const Vector2f term = length > 0.0f ? Vector2f(e.y / length, -e.x / length) : Vector2f(0.0f, 0.0f);
        if (Length(term) > 0.00001f)
            sum += term;
    }
    // Two opposite edges, as at the tip of a spike, cancel out; the zero normal then leaves that
    // vertex in place when outlines are offset.
    const float length = Length(sum);
    if (length <= 0.00001f)
        return Vector2f(0.0f, 0.0f);
    return sum / length;
}

void ComputeNormals(dynamic_array<OutlineVertex>& vertices)
{
    // Reads positions and writes normals only, so the order of the vertices doesn't matter. Adding
    // n before subtracting 1 keeps the unsigned index from wrapping.
    const size_t n = vertices.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f normal =
            VertexNormal(Position(vertices[(i + n - 1) % n]), Position(vertices[i]), Position(vertices[(i + 1) % n]));
        vertices[i].nx = normal.x;
        vertices[i].ny = normal.y;
    }
}

float SegmentDistance(const Vector2f& v, const Vector2f& a, const Vector2f& b)
{
    const Vector2f d = b - a;
    // The projection is compared with the squared length before dividing. When a equals b, t is 0
    // and the first return is taken, so there is never a division by zero.
    const float t = Dot(v - a, d);
    if (t <= 0.0f)
        return Length(v - a);
    const float squared = Dot(d, d);
    if (t >= squared)
        return Length(v - b);
    return Length(v - (a + d * (t / squared)));
}

// Drops points that lie within 0.0001 of the segment joining their
// neighbours, walking from the start: a dropped point's successor is tested
// against the same kept point.
void RemoveNearCollinear(dynamic_array<OutlineVertex>& vertices)
{
    const float kTolerance = 0.0001f;
    if (vertices.size() >= 3)
    {
        // Compacts in place: a point that stands out moves the slot on, a dropped one is
        // overwritten by its successor. From (0,0), (1,0), (2,0), (2,2) the second point is
        // dropped and (2,0) is then tested against (0,0) and (2,2) and stays.
        size_t kept = 1; // vertices[0, kept) stay; vertices[kept] is the candidate
        for (size_t next = 2; next < vertices.size(); ++next)
        {
            if (SegmentDistance(Position(vertices[kept]), Position(vertices[kept - 1]), Position(vertices[next])) >
                kTolerance)
                ++kept;
            vertices[kept] = vertices[next];
        }
        vertices.resize_uninitialized(kept + 1);
    }
    // The loop never tests the first and last points, whose neighbours lie across the seam, so
    // both are tested here. The second test sees the new first point if the old one went. The size
    // checks leave at least two points.
    if (vertices.size() >= 3 &&
        SegmentDistance(Position(vertices[0]), Position(vertices.back()), Position(vertices[1])) <= kTolerance)
        vertices.erase(vertices.begin());
    if (vertices.size() >= 3 && SegmentDistance(Position(vertices.back()), Position(vertices[vertices.size() - 2]),
                                                Position(vertices[0])) <= kTolerance)
        vertices.pop_back();
}

void ComputeBounds(OutlineShape& shape)
{
    if (shape.vertices.empty())
    {
        // An empty shape has its minimum at the far edge and its maximum just above 0, so it
        // doesn't stretch the union that GetBounds forms with shapes of the same size.
        shape.minX = static_cast<float>(shape.width);
        shape.minY = static_cast<float>(shape.height);
        shape.maxX = FLT_MIN;
        shape.maxY = FLT_MIN;
        return;
    }
    float minX = shape.vertices[0].x, maxX = minX;
    float minY = shape.vertices[0].y, maxY = minY;
    for (const OutlineVertex& v : shape.vertices)
    {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    const float w = static_cast<float>(shape.width);
    const float h = static_cast<float>(shape.height);
    // Offsetting can push vertices past the image; the clamp brings the bounds back, and clipping
    // to them later trims the vertices too.
    shape.minX = std::clamp(minX, 0.0f, w);
    shape.maxX = std::clamp(maxX, 0.0f, w);
    shape.minY = std::clamp(minY, 0.0f, h);
    shape.maxY = std::clamp(maxY, 0.0f, h);
}

// ---- Tracing ----

// Toggles the corners inside a traced contour, row by row from the column of
// its first point.
void ToggleInterior(CornerGrid& grid, const std::vector<GridPoint>& points)
{
    // Each stretch of contour points on one row toggles the corners between its representative and
    // the start column. Where both sides of the shape do so, the shared part cancels and the
    // inside remains: with x0 = 2, a left side at 0 toggles 0 and 1, a right side at 6 toggles 2
    // to 5. Solid corners inside become unset and holes become set, so a later search finds the
    // holes as regions of their own.
    const size_t n = points.size();
    const int32_t x0 = points[0].x;
    int32_t previousRow = points[n - 1].y;
    size_t i = 0;
    while (i < n)
    {
        const int32_t row = points[i].y;
        GridPoint representative = points[i];
        size_t j = i + 1;
        for (; j < n && points[j].y == row; ++j)
        {
            const GridPoint q = points[j];
            // On the way to higher rows the contour runs along the right side, so the largest x
            // counts; on the way back it is the smallest. That takes the outermost column of a
            // horizontal stretch.
            if ((q.x > representative.x && previousRow < row) || (q.x < representative.x && previousRow > row))
                representative = q;
        }
        const int32_t from = std::min(representative.x, x0);
        const int32_t to = std::max(representative.x, x0);
        int passes = 1;
        // A turning point: the contour comes back to the row it came from.
        if (j < n && previousRow != row && points[j].y == previousRow)
            passes = 2;
        // Two passes leave the row as it was. The turning stretch consists of contour points, and
        // the caller clears those itself.
        for (int pass = 0; pass < passes; ++pass)
        {
            for (int32_t x = from; x < to; ++x)
                grid.Toggle(x, row);
        }
        previousRow = row;
        i = j;
    }
}

// Walks the boundary of the set region that starts at s; returns twice the
// signed area.
int64_t TraceContour(const CornerGrid& grid, GridPoint s, std::vector<GridPoint>& points)
{
    points.clear();
    // The walk pretends to have come from the left of s, which must be unset. With the direction
    // order used here, the first contour edge then keeps the solid region on the side that gives
    // outer outlines a positive area.
    GridPoint p = {s.x - 1, s.y};
    GridPoint c = s;
    points.push_back(c);
    int64_t twiceArea = 0;
    // Every (corner, arriving direction) pair at most once: a bound the walk
    // never reaches on sound grids, kept so that no grid can loop it.
    const int64_t maxSteps = 8 * static_cast<int64_t>(grid.GetWidth()) * grid.GetHeight() + 8;
    for (int64_t step = 0; step < maxSteps && !(p == c); ++step)
    {
        int back = 0;
        for (int d = 0; d < 8; ++d)
        {
            if (kOutlineDirections[d].x == p.x - c.x && kOutlineDirections[d].y == p.y - c.y)
                back = d;
        }
        bool found = false;
        GridPoint next = c;
        // The search starts just past the corner the walk came from and tries that corner last, so
        // it hugs the boundary and still gets back out of a spur one corner wide. An isolated
        // corner finds nothing and stays a single point.
        for (int k = 1; k <= 8 && !found; ++k)
        {
            const GridPoint& d = kOutlineDirections[(back + k) % 8];
            const GridPoint q = {c.x + d.x, c.y + d.y};
            if (grid.Test(q.x, q.y))
            {
                next = q;
                found = true;
            }
        }
        if (!found)
            break;
        // Added before the test for s, so the closing edge counts as well. The contour (0,0),
        // (1,0), (1,1), (0,1) sums to 0 + 1 + 1 + 0 = 2, twice its area.
        twiceArea += static_cast<int64_t>(c.x) * next.y - static_cast<int64_t>(c.y) * next.x;
        if (next == s)
            break;
        p = c;
        c = next;
        points.push_back(c);
    }
    return twiceArea;
}

// ---- Reduction ----

void ReduceContour(OutlineShape& shape, float offset)
{
    // Thins a traced staircase to its significant corners, then moves each one along its normal by
    // offset; a positive offset enlarges the solid side. Vertices are replaced in contour order,
    // so the orientation is kept.
    dynamic_array<OutlineVertex>& vertices = shape.vertices;
    const size_t n = vertices.size();
    if (n < 3)
        return;

    // Split where the direction runs change: a run holds at most two
    // neighbouring direction codes.
    std::vector<size_t> splits(1, 0);
    int runCode = -1;
    int secondCode = -1;
    for (size_t i = 0; i < n; ++i)
    {
        const OutlineVertex& a = vertices[i];
        const OutlineVertex& b = vertices[(i + 1) % n];
        const int code = DirectionCode(b.x - a.x, b.y - a.y);
        if (code < 0)
            continue;
        if (runCode < 0)
        {
            runCode = code;
            continue;
        }
        // Codes are circular, so 7 and 0 are neighbours. A run of 4 and 5 is one slanted edge; a
        // following 6 isn't next to 4 and splits, and a following 3 splits too, as a third
        // distinct code.
        const bool neighbour = code == runCode || code == (runCode + 1) % 8 || code == (runCode + 7) % 8;
        const int distinct = 1 + (secondCode >= 0) + (code != runCode && code != secondCode);
        if (neighbour && distinct < 3)
        {
            if (code != runCode)
                secondCode = code;
            continue;
        }
        splits.push_back(i);
        runCode = -1;
        secondCode = -1;
    }

    // Between split points, keep the points that stand out from the chord.
    dynamic_array<OutlineVertex> kept(kMemGeometry);
    std::vector<std::pair<size_t, size_t>> spans;
    for (size_t k = 0; k < splits.size(); ++k)
    {
        // The last span wraps round to the first split. Each span stores only its end, since its
        // start was stored as the end of the span before, so no vertex is kept twice.
        spans.assign(1, {splits[k], splits[(k + 1) % splits.size()]});
        while (!spans.empty())
        {
            const auto [a, b] = spans.back();
            spans.pop_back();
            if (b != a && b != (a + 1) % n)
            {
                const double abx = double(vertices[b].x) - vertices[a].x;
                const double aby = double(vertices[b].y) - vertices[a].y;
                size_t best = a;
                double bestMeasure = -1.0;
                for (size_t v = a;; v = (v + 1) % n)
                {
                    const double measure = std::fabs(abx * (double(vertices[v].y) - vertices[a].y) -
                                                     aby * (double(vertices[v].x) - vertices[a].x));
                    if (measure > bestMeasure)
                    {
                        bestMeasure = measure;
                        best = v;
                    }
                    if (v == b)
                        break;
                }
                // The measure is the cross product with the chord, so this asks for a deviation
                // above half a pixel along the chord's minor axis. For chord (2, 1) the stair
                // point (1, 1) measures 1 against 2 * 0.5 = 1 and is dropped. Both ends measure 0,
                // so a vertex that passes is a true inner point and the splitting comes to an end.
                if (bestMeasure > std::max(std::fabs(abx), std::fabs(aby)) * 0.5)
                {
                    // The later half goes on the stack first, so the earlier half is handled next
                    // and the kept vertices come out in contour order.
                    spans.push_back({best, b});
                    spans.push_back({a, best});
                    continue;
                }
            }
            kept.push_back(vertices[b]);
        }
    }
    vertices = kept;

    // All normals are computed before any vertex moves; otherwise a moved neighbour would tilt the
    // next normal.
    ComputeNormals(vertices);
    for (OutlineVertex& v : vertices)
    {
        v.x += offset * v.nx;
        v.y += offset * v.ny;
    }
}

// ---- Simplification ----

// Whether s → e crosses an edge of the polygon, edges that share an end with
// the segment and parallel ones aside.
bool SegmentCrossesOutline(const dynamic_array<OutlineVertex>& vertices, const Vector2f& s, const Vector2f& e)
{
    const size_t n = vertices.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f a = Position(vertices[(i + n - 1) % n]);
        const Vector2f b = Position(vertices[i]);
        // Removing a vertex replaces edges with segments that start or end at its neighbours, so
        // touching there is expected. The comparison is exact, which works because those ends are
        // copied unchanged.
        if (a == s || b == e || a == e || b == s)
            continue;
        const double d1x = double(e.x) - s.x, d1y = double(e.y) - s.y;
        const double d2x = double(b.x) - a.x, d2y = double(b.y) - a.y;
        const double denominator = d1x * d2y - d1y * d2x;
        if (std::fabs(denominator) < 0.00001)
            continue;
        const double ox = double(a.x) - s.x, oy = double(a.y) - s.y;
        const double t = (ox * d2y - oy * d2x) / denominator;
        const double u = (ox * d1y - oy * d1x) / denominator;
        // Both ranges are closed, so merely touching another edge counts as a crossing.
        if (t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0)
            return true;
    }
    return false;
}

float CutCross(const Vector2f& p, const Vector2f& c, const Vector2f& n)
{
    // Twice the signed area of the triangle p, c, n. On an outer outline it is positive where c is
    // a dent and negative where c sticks out: (0,0), (1,0), (1,1) gives -1.
    return Cross(n - p, c - p);
}

// Removes vertices one at a time where that adds the least area to the solid side. A dent
// (convexity 1) is bridged by a straight edge; a corner that sticks out (-1) is cut after its
// neighbours have moved outwards, so the new edge still passes through it. It edits the caller's
// arrays directly, and pending lists the vertices whose normal, convexity and cost are due for an
// update.
struct AreaSimplifier
{
    dynamic_array<OutlineVertex>& v;
    dynamic_array<int32_t>& pending;

    size_t Wrap(size_t i, int delta) const
    {
        // The remainder of a negative number is negative, hence the second step: i = 0, delta = -1
        // and n = 6 give (-1 + 6) % 6 = 5.
        const int64_t n = static_cast<int64_t>(v.size());
        return static_cast<size_t>(((static_cast<int64_t>(i) + delta) % n + n) % n);
    }
    Vector2f At(size_t i, int delta) const { return Position(v[Wrap(i, delta)]); }

    void UpdateShape(size_t i)
    {
        const Vector2f p = At(i, -1), c = At(i, 0), n = At(i, 1);
        const Vector2f normal = VertexNormal(p, c, n);
        v[i].nx = normal.x;
        v[i].ny = normal.y;
        const float k = CutCross(p, c, n);
        if (k > 0)
            v[i].convexity = 1;
        else if (k < 0)
            v[i].convexity = -1;
        else
            v[i].convexity = (p.y == n.y ? n.x < p.x : n.y > p.y) ? 1 : -1;
    }

    void UpdateCost(size_t i)
    {
        OutlineVertex& c = v[i];
        if (c.convexity == 1)
        {
            // Twice the area of the triangle that bridging the dent fills. Here as below, a
            // negative cost means that the vertex can't be removed.
            const float k = CutCross(At(i, -1), At(i, 0), At(i, 1));
            c.cost = k >= 0 ? k : -1.0f;
            return;
        }
        c.cost = -1.0f;
        c.moveDistance = 0.0f;
        const OutlineVertex& pv = v[Wrap(i, -1)];
        const OutlineVertex& nv = v[Wrap(i, 1)];
        const Vector2f np(pv.nx, pv.ny), nn(nv.nx, nv.ny);
        const Vector2f p = Position(pv), n = Position(nv), cp = Position(c);
        // The dot product is the cosine between the neighbours' normals. At a right angle or more,
        // or with parallel normals, no move is tried and the cost stays at -1.
        const float g = Dot(np, nn);
        if (g < 0 || WithinTenUlps(g, 0.0f) || WithinTenUlps(g, 1.0f))
            return;
        // J moves p and n along their normals until the line between them
        // passes through c: F J² − G J + H = 0.
        const float F = np.y * nn.x - nn.y * np.x;
        const float G =
            np.y * (p.x - n.x) - (p.y - n.y) * np.x + (nn.x - np.x) * (cp.y - p.y) - (nn.y - np.y) * (cp.x - p.x);
        const float H = (p.x - n.x) * (cp.y - p.y) - (p.y - n.y) * (cp.x - p.x);
        float J;
        // Without the square term the equation is linear and J = H / G. The floor of -1 only has
        // to keep the value negative, since the check below rejects it anyway.
        if (std::fabs(F) < 0.00001f)
        {
            if (!(std::fabs(G) > 0.00001f))
                return;
            J = H / G > -1.0f ? H / G : -1.0f;
        }
        else
        {
            const float D = G * G - 4 * F * H;
            if (D < 0)
                return;
            const float r1 = (G + std::sqrt(D)) / (2 * F);
            const float r2 = (G - std::sqrt(D)) / (2 * F);
            // With two positive roots the shorter move wins; otherwise the larger root is the only
            // one that can be positive.
            J = (r1 > 0 && r2 > 0) ? std::min(r1, r2) : std::max(r1, r2);
        }
        // Written as a negation so that a NaN is refused along with negative moves; a J within
        // rounding of 0 still passes.
        if (!(J > 0) && !WithinTenUlps(J, 0.0f))
            return;
        const Vector2f pMoved = p + np * J, nMoved = n + nn * J;
        const Vector2f pp = At(i, -2), nnext = At(i, 2);
        // Each term is twice the signed area of a triangle between an old edge and its moved one,
        // so the sum is on the same scale as the cost of a dent. The outer neighbours take part
        // because the edges leading to them turn as well.
        c.cost = Cross(nMoved - cp, n - cp) + Cross(cp - pMoved, p - pMoved) + Cross(pMoved - pp, p - pp) +
                 Cross(nnext - nMoved, n - nMoved);
        c.moveDistance = J;
    }

    void AddPending(size_t i) { pending.push_back(static_cast<int32_t>(i)); }

    // Removes the cheapest removable vertex; false when none could go.
    bool RemoveOne()
    {
        // Each failed attempt sets one cost to -1 and so rules that vertex out, which means size +
        // 1 attempts are enough to run out of candidates.
        const size_t tries = v.size() + 1;
        for (size_t attempt = 0; attempt < tries; ++attempt)
        {
            // Five vertices are the least for which the two neighbours on either side of the
            // removed one are four different vertices. It also means an outline is never cut below
            // four.
            if (v.size() < 5)
                return false;
            size_t best = v.size();
            for (size_t i = 0; i < v.size(); ++i)
            {
                // Ranking adds the area already charged to a vertex by earlier removals nearby, so
                // the loss spreads round the outline instead of piling up in one place. On a tie
                // the lowest index wins.
                if (v[i].cost >= 0 &&
                    (best == v.size() || v[i].cost + v[i].accumulatedCost < v[best].cost + v[best].accumulatedCost))
                    best = i;
            }
            if (best == v.size())
                return false;
            OutlineVertex& c = v[best];
            const size_t ip = Wrap(best, -1), in = Wrap(best, 1);
            if (c.convexity == 1)
            {
                // A bridge that hits another part of the outline would make it cross itself, so
                // the vertex is barred and the next cheapest is tried.
                if (SegmentCrossesOutline(v, At(best, -1), At(best, 1)))
                {
                    c.cost = -1.0f;
                    continue;
                }
                v[ip].accumulatedCost += c.cost;
                v[in].accumulatedCost += c.cost;
                AddPending(ip);
                AddPending(in);
            }
            else
            {
                const Vector2f pMoved = At(best, -1) + Vector2f(v[ip].nx, v[ip].ny) * c.moveDistance;
                const Vector2f nMoved = At(best, 1) + Vector2f(v[in].nx, v[in].ny) * c.moveDistance;
                // The cut changes three edges: the new one between the moved neighbours and the
                // two that link them to the outer neighbours. All are tested before anything is
                // written, so a refusal leaves the outline untouched.
                if (SegmentCrossesOutline(v, At(best, -2), pMoved) || SegmentCrossesOutline(v, pMoved, nMoved) ||
                    SegmentCrossesOutline(v, nMoved, At(best, 2)))
                {
                    c.cost = -1.0f;
                    continue;
                }
                v[ip].x = pMoved.x;
                v[ip].y = pMoved.y;
                v[in].x = nMoved.x;
                v[in].y = nMoved.y;
                v[ip].accumulatedCost += c.cost;
                v[in].accumulatedCost += c.cost;
                // The outer neighbours stay where they are, but one of their edges has turned, so
                // their normals and costs are stale too.
                AddPending(Wrap(best, -2));
                AddPending(ip);
                AddPending(in);
                AddPending(Wrap(best, 2));
            }
            // From here c refers to a different vertex and must not be used. Pending indices above
            // the removed one move down: after removing 3, the entries 2 and 4 become 2 and 3.
            v.erase(v.begin() + best);
            for (int32_t& index : pending)
            {
                if (index > static_cast<int32_t>(best))
                    --index;
            }
            return true;
        }
        return false;
    }

    void Run(size_t target)
    {
        pending.clear();
        for (size_t i = 0; i < v.size(); ++i)
            AddPending(i);
        for (;;)
        {
            const size_t countAtStart = v.size();
            // Two separate loops, because a cost reads the normals of both neighbours and these
            // must be up to date first.
            for (int32_t i : pending)
                UpdateShape(static_cast<size_t>(i));
            for (int32_t i : pending)
                UpdateCost(static_cast<size_t>(i));
            pending.clear();
            // The count is taken before the removal, so the round that starts at the target still
            // removes one vertex: target 6 goes 8, 7, 6, 5 when nothing is blocked.
            if (!RemoveOne() || countAtStart <= target)
                return;
        }
    }
};

struct RankedSpan
{
    // start and end index the outline, count is the number of edges between them going forwards,
    // and order is the time of insertion, used to break ties.
    size_t start, end, farthest, count, order;
};
struct FewerVertices
{
    bool operator()(const RankedSpan& a, const RankedSpan& b) const
    {
        // The queue serves its greatest element first, so the longest span comes out first and,
        // among equal ones, the one pushed earliest. That makes the result repeatable.
        return a.count != b.count ? a.count < b.count : a.order > b.order;
    }
};

// Keeps the anchors and then, span by span from the longest, the vertex
// farthest from each span's chord.
void SimplifyByRank(dynamic_array<OutlineVertex>& vertices, size_t target)
{
    const size_t n = vertices.size();
    auto farthestFrom = [&](size_t from)
    {
        size_t best = 0;
        float bestDistance = -1.0f;
        for (size_t i = 0; i < n; ++i)
        {
            const float d = Length(Position(vertices[i]) - Position(vertices[from]));
            if (d >= bestDistance)
            {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    };
    // The anchors are the vertex farthest from vertex 0 and the one farthest from that, so they
    // span roughly the longest extent of the outline and split it into two spans.
    const size_t d = farthestFrom(0);
    const size_t e = farthestFrom(d);

    std::priority_queue<RankedSpan, std::vector<RankedSpan>, FewerVertices> queue;
    size_t order = 0;
    auto push = [&](size_t start, size_t end)
    {
        if (start == end)
            return;
        RankedSpan span = {start, end, start, (end + n - start) % n, order++};
        float bestDistance = -1.0f;
        // The scan begins at start, whose distance is 0, so a span with no inner vertices names
        // its own start, which is already kept. Such a span uses up a round without adding a
        // vertex.
        for (size_t i = start; i != end; i = (i + 1) % n)
        {
            const float distance =
                SegmentDistance(Position(vertices[i]), Position(vertices[start]), Position(vertices[end]));
            if (distance >= bestDistance)
            {
                bestDistance = distance;
                span.farthest = i;
            }
        }
        queue.push(span);
    };
    std::vector<bool> kept(n, false);
    kept[d] = kept[e] = true;
    push(d, e);
    push(e, d);
    // The anchors count towards the target: 8 means 6 rounds and at most 8 vertices. Targets below
    // 5 still get 2 rounds, for at most 4.
    const size_t rounds = target < 5 ? 2 : target - 2;
    for (size_t round = 0; round < rounds && !queue.empty(); ++round)
    {
        const RankedSpan span = queue.top();
        queue.pop();
        kept[span.farthest] = true;
        // Spans pushed in the last round would never be taken out, so their distance scans are
        // saved.
        if (round + 1 < rounds)
        {
            push(span.start, span.farthest);
            push(span.farthest, span.end);
        }
    }
    dynamic_array<OutlineVertex> result(kMemGeometry);
    for (size_t i = 0; i < n; ++i)
    {
        if (kept[i])
            result.push_back(vertices[i]);
    }
    vertices = result;
}

// ---- Clipping ----

enum ClipSide
{
    kClipMinX,
    kClipMaxX,
    kClipMinY,
    kClipMaxY
};

bool InsideClip(const OutlineVertex& v, ClipSide side, float boundary)
{
    // A vertex exactly on the boundary is inside, so an outline that only touches the rectangle
    // isn't cut there.
    switch (side)
    {
    case kClipMinX:
        return v.x >= boundary;
    case kClipMaxX:
        return v.x <= boundary;
    case kClipMinY:
        return v.y >= boundary;
    default:
        return v.y <= boundary;
    }
}

OutlineVertex ClipCrossing(const OutlineVertex& in, const OutlineVertex& out, ClipSide side, float boundary)
{
    // The ends lie on different sides of the boundary, so dx can't be 0 for the x sides. From (0,
    // 0) to (4, 2) with a right boundary of 2, the slope 0.5 gives the crossing (2, 1).
    const double dx = double(out.x) - in.x;
    const double m = (double(out.y) - in.y) / dx;
    const double b = in.y - in.x * m;
    if (side == kClipMinX || side == kClipMaxX)
        return FreshVertex(boundary, static_cast<float>(b + m * boundary));
    // A vertical edge (or one whose slope is not a number) crosses at its own x.
    const double x = (dx == 0.0 || !std::isfinite(m)) ? in.x : (boundary - b) / m;
    return FreshVertex(static_cast<float>(x), boundary);
}

void ClipToRectangle(OutlineShape& shape, float minX, float minY, float maxX, float maxY)
{
    // Clips against one side after another, each pass taking the result of the one before. An edge
    // adds its end when that is inside and a crossing when it changes sides, with the crossing
    // first on the way in, so the order of the outline holds. An outline wholly outside ends up
    // empty.
    const std::pair<ClipSide, float> passes[4] = {{kClipMinX, minX}, {kClipMaxX, maxX}, {kClipMinY, minY}, {kClipMaxY, maxY}};
    dynamic_array<OutlineVertex> output(kMemGeometry);
    for (const auto& [side, boundary] : passes)
    {
        const dynamic_array<OutlineVertex>& input = shape.vertices;
        const size_t n = input.size();
        output.clear();
        for (size_t i = 0; i < n; ++i)
        {
            const OutlineVertex& current = input[i];
            const OutlineVertex& next = input[(i + 1) % n];
            const bool currentInside = InsideClip(current, side, boundary);
            const bool nextInside = InsideClip(next, side, boundary);
            if (currentInside && nextInside)
                output.push_back(FreshVertex(next.x, next.y));
            else if (!currentInside && nextInside)
            {
                output.push_back(ClipCrossing(next, current, side, boundary));
                output.push_back(FreshVertex(next.x, next.y));
            }
            else if (currentInside && !nextInside)
                output.push_back(ClipCrossing(current, next, side, boundary));
        }
        // Copied back only after the pass, because input refers to shape.vertices and is still
        // being read until then.
        shape.vertices = output;
    }
}

void ClipToBounds(OutlineShape& shape)
{
    // The bounds date from before simplification, so this cuts off what the simplifier pushed
    // beyond them.
    ClipToRectangle(shape, shape.minX, shape.minY, shape.maxX, shape.maxY);
}
// Finds the first position emitted so far that lies within 0.00001 of a
// point on both axes, as a scan from the start would, through cells twice
// that size so that a match can only sit in the point's cell or next to it.
class PositionLookup
{
public:
    size_t Find(const dynamic_array<Vector2f>& positions, const Vector2f& p) const
    {
        // The size of positions stands for no match. Keeping the smallest matching index,
        // whichever cell it comes from, gives the same answer as a scan from the start.
        size_t found = positions.size();
        const int64_t cx = Cell(p.x), cy = Cell(p.y);
        for (int64_t dy = -1; dy <= 1; ++dy)
        {
            for (int64_t dx = -1; dx <= 1; ++dx)
            {
                const auto head = m_Heads.find(Key(cx + dx, cy + dy));
                for (uint32_t i = head == m_Heads.end() ? kNone : head->second; i != kNone; i = m_Next[i])
                {
                    if (i < found && std::fabs(positions[i].x - p.x) <= 0.00001f &&
                        std::fabs(positions[i].y - p.y) <= 0.00001f)
                        found = i;
                }
            }
        }
        return found;
    }

    void Add(const Vector2f& p, size_t index)
    {
        // Entries of a cell form a chain through m_Next, newest first. The index must equal the
        // number of earlier calls, since the push puts this entry's link at exactly that place.
        const uint64_t key = Key(Cell(p.x), Cell(p.y));
        const auto head = m_Heads.find(key);
        m_Next.push_back(head == m_Heads.end() ? kNone : head->second);
        m_Heads[key] = static_cast<uint32_t>(index);
    }

private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // Far coordinates share clamped cells; their spacing is far above the
    // tolerance, so only equal values match there.
    static int64_t Cell(float v)
    {
        const double cell = std::floor(static_cast<double>(v) / 0.00002);
        return static_cast<int64_t>(std::clamp(cell, -1.0e15, 1.0e15));
    }
    static uint64_t Key(int64_t x, int64_t y)
    {
        // Different cells may end up with the same key; that only adds candidates, which the
        // distance test in Find rejects.
        return static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(y);
    }

    std::unordered_map<uint64_t, uint32_t> m_Heads;
    std::vector<uint32_t> m_Next;
};
} // namespace sprite_outline

// ---- SpriteOutlineGenerator ----

void SpriteOutlineGenerator::GenerateFromPixels(const ColorRGBA32* pixels, int32_t w, int32_t h, uint8_t alphaThreshold,
                                                bool keepHoles, uint32_t extrude, int32_t simplificationMode,
                                                float detail, float offset)
{
    using namespace sprite_outline;
    // Bad input returns without adding shapes. The grid has one more corner than pixels in each
    // direction, and corner indices are 32-bit, so the limit applies to the product of the
    // enlarged sides, computed in 64 bits.
    if (pixels == nullptr || w <= 0 || h <= 0 ||
        (static_cast<int64_t>(w) + 1) * (static_cast<int64_t>(h) + 1) > std::numeric_limits<int32_t>::max())
        return;
    const size_t pixelCount = static_cast<size_t>(w) * static_cast<size_t>(h);

    std::vector<bool> solid(pixelCount);
    // The comparison is strict: with threshold 0 an alpha of 1 is solid, with 255 nothing is.
    for (size_t i = 0; i < pixelCount; ++i)
        solid[i] = pixels[i].a > alphaThreshold;

    if (extrude != 0)
    {
        // City-block distance to the nearest solid pixel, in two passes.
        const int32_t far = w + h;
        std::vector<int32_t> distance(pixelCount);
        for (size_t i = 0; i < pixelCount; ++i)
            distance[i] = solid[i] ? 0 : far;
        // The first pass carries distances from lower rows and columns, the second from higher
        // ones; together they reach every pixel by a shortest path. The start value w + h is
        // larger than any distance within the image, which is at most w + h - 2.
        for (int32_t y = 0; y < h; ++y)
        {
            for (int32_t x = 0; x < w; ++x)
            {
                int32_t& d = distance[static_cast<size_t>(y) * w + x];
                if (d == 0)
                    continue;
                if (y > 0)
                    d = std::min(d, distance[static_cast<size_t>(y - 1) * w + x] + 1);
                if (x > 0)
                    d = std::min(d, distance[static_cast<size_t>(y) * w + x - 1] + 1);
            }
        }
        for (int32_t y = h - 1; y >= 0; --y)
        {
            for (int32_t x = w - 1; x >= 0; --x)
            {
                int32_t& d = distance[static_cast<size_t>(y) * w + x];
                if (y + 1 < h)
                    d = std::min(d, distance[static_cast<size_t>(y + 1) * w + x] + 1);
                if (x + 1 < w)
                    d = std::min(d, distance[static_cast<size_t>(y) * w + x + 1] + 1);
            }
        }
        for (size_t i = 0; i < pixelCount; ++i)
            solid[i] = static_cast<uint32_t>(distance[i]) <= extrude;
    }

    // Outlines run through pixel corners, not centres, so each solid pixel marks its four corners
    // and adjacent pixels share theirs.
    m_Reference.Reset(w + 1, h + 1);
    for (int32_t y = 0; y < h; ++y)
    {
        for (int32_t x = 0; x < w; ++x)
        {
            if (!solid[static_cast<size_t>(y) * w + x])
                continue;
            m_Reference.Set(x, y);
            m_Reference.Set(x + 1, y + 1);
            m_Reference.Set(x, y + 1);
            m_Reference.Set(x + 1, y);
        }
    }
    m_Working = m_Reference;

    float totalArea = 0.0f;
    const size_t firstNewShape = m_Shapes.size();
    std::vector<GridPoint> points;
    for (int32_t start = m_Working.FirstSetBit(); start >= 0; start = m_Working.FirstSetBit())
    {
        // Undoes x + y * (w + 1): for w = 4, index 13 is column 3 of row 2.
        const GridPoint s = {start % (w + 1), start / (w + 1)};
        // A corner that is set in the working grid but not in the reference was switched on by
        // filling an enclosing contour, so it starts a hole.
        const int32_t kind = m_Reference.Test(s.x, s.y) ? kOutlineOuter : kOutlineHole;
        const int64_t twiceArea = TraceContour(m_Working, s, points);
        // The fill must run before the contour's own corners are cleared; the other way round it
        // would switch some of them on again. Both happen before any contour is discarded, so a
        // discarded one isn't found a second time.
        ToggleInterior(m_Working, points);
        for (const GridPoint& p : points)
            m_Working.Clear(p.x, p.y);

        const float area = static_cast<float>(std::llabs(twiceArea)) * 0.5f;
        // Specks go here: a 2x2 block of pixels has area 4 and stays, a strip of three single
        // pixels has 3 and is dropped.
        if (area < 4.0f)
            continue;
        // Gives outer outlines a positive and holes a negative signed area, the orientation that
        // normals and triangulation expect.
        if ((kind == kOutlineOuter) != (twiceArea > 0))
            std::reverse(points.begin(), points.end());
        // With automatic detail a hole must also cover a quarter of the image: 2500 in a 100x100
        // one.
        if (kind == kOutlineHole && (!keepHoles || (detail < 0 && area < static_cast<float>(w) * h * 0.25f)))
            continue;

        OutlineShape& shape = m_Shapes.emplace_back();
        for (const GridPoint& p : points)
            shape.vertices.push_back(FreshVertex(static_cast<float>(p.x), static_cast<float>(p.y)));
        shape.width = w;
        shape.height = h;
        shape.kind = kind;
        shape.area = area;
        ReduceContour(shape, offset);
        ComputeBounds(shape);
        shape.baseOutline = shape.vertices;
        totalArea += kind == kOutlineOuter ? area : -area;
    }

    // A negative detail asks for an automatic one, which needs the area and vertex counts of all
    // new shapes and so can't be computed in the loop above. More area per vertex term lowers
    // detail and keeps more vertices.
    if (detail < 0)
    {
        float vertexTerms = 0.0f;
        for (size_t i = firstNewShape; i < m_Shapes.size(); ++i)
        {
            const OutlineShape& shape = m_Shapes[i];
            vertexTerms += shape.kind == kOutlineHole ? 2.0f : static_cast<float>(shape.vertices.size()) - 2.0f;
        }
        detail = 1.0f - 0.00040690103f * totalArea / vertexTerms;
    }
    // A detail that is not a number (no vertex terms, or passed in) keeps every vertex.
    detail = detail > 0.0f ? std::min(detail, 1.0f) : 0.0f;

    for (size_t i = firstNewShape; i < m_Shapes.size(); ++i)
    {
        OutlineShape& shape = m_Shapes[i];
        shape.vertices = shape.baseOutline;
        const size_t n = shape.vertices.size();
        if (n >= 5)
        {
            // detail is the share to remove, not to keep: 20 vertices at 0.75 give a target of 5.
            // Outlines of fewer than 5 vertices are left as they are.
            const size_t target = static_cast<size_t>(static_cast<float>(n) * (1.0f - detail));
            if (simplificationMode == kOutlineSimplifyByArea)
                AreaSimplifier{shape.vertices, shape.pending}.Run(std::max<size_t>(target, 5));
            else
                SimplifyByRank(shape.vertices, target);
        }
        if (simplificationMode == kOutlineSimplifyByArea && shape.kind == kOutlineOuter)
            ClipToBounds(shape);
        // Rounding to whole pixels comes last, so simplifying and clipping work on the exact
        // positions. Halves go up: 2.5 becomes 3 and -0.5 becomes 0.
        for (OutlineVertex& v : shape.vertices)
        {
            v.x = std::floor(v.x + 0.5f);
            v.y = std::floor(v.y + 0.5f);
        }
    }
}

void SpriteOutlineGenerator::ClipShape(OutlineShape& shape, float minX, float minY, float maxX, float maxY)
{
    // Changes the vertices only; the shape's stored bounds keep their old values until
    // SetShapeSize is called.
    sprite_outline::ClipToRectangle(shape, minX, minY, maxX, maxY);
}

void SpriteOutlineGenerator::SetShapeSize(OutlineShape& shape, int32_t w, int32_t h)
{
    using namespace sprite_outline;
    // The size is set first because ComputeBounds clamps to it.
    shape.width = w;
    shape.height = h;
    ComputeBounds(shape);
}

void SpriteOutlineGenerator::Triangulate(dynamic_array<Vector2f>& positions, dynamic_array<uint16_t>& indices,
                                         bool roundPositions) const
{
    using namespace sprite_outline;
    // Without shapes the output arrays keep their contents, whereas a failure further down leaves
    // them empty.
    if (m_Shapes.empty())
        return;
    positions.clear();
    indices.clear();

    Tessellator tessellator;
    dynamic_array<OutlineVertex> contour(kMemTempAlloc);
    for (const OutlineShape& shape : m_Shapes)
    {
        // Works on a copy, because dropping collinear points would otherwise alter the stored
        // shape.
        contour = shape.vertices;
        RemoveNearCollinear(contour);
        if (!contour.empty())
            tessellator.AddContour(2, &contour[0].x, sizeof(OutlineVertex), static_cast<int>(contour.size()));
    }
    // Under the nonzero rule a hole's winding of -1 cancels the +1 of the outline round it, so its
    // inside gets no triangles, while overlapping outer outlines merge.
    if (!tessellator.Tessellate(kTessWindingNonZero))
        return;

    const float* vertices = tessellator.GetVertices();
    const int* elements = tessellator.GetElements();
    const size_t cornerCount = static_cast<size_t>(tessellator.GetElementCount()) * 3;
    indices.reserve(cornerCount);
    PositionLookup lookup;
    // A tessellator vertex always finds the same position: look it up once.
    std::vector<int32_t> found(static_cast<size_t>(tessellator.GetVertexCount()), -1);
    for (size_t corner = 0; corner < cornerCount; ++corner)
    {
        int32_t& known = found[static_cast<size_t>(elements[corner])];
        if (known >= 0)
        {
            indices.push_back(static_cast<uint16_t>(known));
            continue;
        }
        const Vector2f p(vertices[2 * elements[corner]], vertices[2 * elements[corner] + 1]);
        size_t index = lookup.Find(positions, p);
        // Corners within the tolerance share one position. The highest index a 16-bit value can
        // hold is 65535, so a position that would need 65536 empties both arrays.
        if (index == positions.size())
        {
            // 16-bit indices cannot reach further: no mesh rather than a wrong one.
            if (index > std::numeric_limits<uint16_t>::max())
            {
                positions.clear();
                indices.clear();
                return;
            }
            positions.push_back(p);
            lookup.Add(p, index);
        }
        known = static_cast<int32_t>(index);
        indices.push_back(static_cast<uint16_t>(index));
    }
    // Rounds after merging, so positions may coincide afterwards, but the indices stay valid.
    if (roundPositions)
    {
        for (Vector2f& p : positions)
        {
            p.x = std::floor(p.x + 0.5f);
            p.y = std::floor(p.y + 0.5f);
        }
    }
}

OutlineShape SpriteOutlineGenerator::GetShapeOutline(int32_t index) const
{
    using namespace sprite_outline;
    // An index out of range yields a default shape instead of failing. Otherwise the caller gets
    // its own cleaned copy.
    if (index < 0 || static_cast<size_t>(index) >= m_Shapes.size())
        return OutlineShape();
    OutlineShape copy = m_Shapes[static_cast<size_t>(index)];
    RemoveNearCollinear(copy.vertices);
    return copy;
}

bool SpriteOutlineGenerator::GetBounds(Rectf& bounds) const
{
    // Without shapes the argument is left untouched. The union uses each shape's stored bounds,
    // not its current vertices, so it doesn't follow simplification or ClipShape.
    if (m_Shapes.empty())
        return false;
    float minX = m_Shapes[0].minX, minY = m_Shapes[0].minY;
    float maxX = m_Shapes[0].maxX, maxY = m_Shapes[0].maxY;
    for (const OutlineShape& shape : m_Shapes)
    {
        minX = std::min(minX, shape.minX);
        minY = std::min(minY, shape.minY);
        maxX = std::max(maxX, shape.maxX);
        maxY = std::max(maxY, shape.maxY);
    }
    bounds = Rectf(minX, minY, maxX - minX, maxY - minY);
    return true;
}

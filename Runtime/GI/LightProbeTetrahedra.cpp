// The walk through the light-probe mesh and the outer-cell projection.
#include "Runtime/Core/Utilities/BarycentricCoordinates.h"
#include "Runtime/GI/LightProbes.h"

#include <cmath>

namespace
{
// The real root of t^3 + a t^2 + b t + c, in double precision.
double SolveProbeHullCubic(double a, double b, double c)
{
    // Substituting t = y - q removes the squared term and leaves y^3 + 3By + 2D = 0. The sign of
    // B^3 + D^2 then tells whether there is one real root (positive) or three distinct ones
    // (negative).
    const double q = a / 3.0;
    const double B = b / 3.0 - q * q;
    const double D = q * q * q - q * b / 2.0 + c / 2.0;
    const double discriminant = B * B * B + D * D;
    if (discriminant >= 0.0)
    {
        const double S = std::sqrt(discriminant) - D;
        // S = 0 forces B = 0: the depressed cubic is y^3 + 2D = 0.
        if (S == 0.0)
            return std::cbrt(-2.0 * D) - q;
        // pow gives NaN for a negative base with a fractional exponent, so the cube root is taken
        // of the magnitude and the sign put back. For a = -3, b = 3, c = -9: q = -1, B = 0, D =
        // -4, S = 8, W = 2, and the root is 2 + 1 = 3.
        const double W = S > 0.0 ? std::pow(S, 1.0 / 3.0) : -std::pow(-S, 1.0 / 3.0);
        return W - B / W - q;
    }
    // Here B is negative and C is larger than |D|, so neither the square root nor acos leaves its
    // domain. Of the three roots this picks the largest: t^3 - 7t + 6 has roots -3, 1 and 2, and
    // the result is 2.
    const double C = std::sqrt(-B * B * B);
    const double theta = std::acos(-D / C);
    const double M = std::pow(C, 1.0 / 3.0);
    return (M - B / M) * std::cos(theta / 3.0) - q;
}

float SolveProbeHullQuadratic(float a, float b, float c)
{
    // Dividing by a tiny a would blow up, so the equation is treated as linear; when b is tiny as
    // well there is no usable root and 0 is returned.
    if (std::fabs(a) < 1e-5f)
        return std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    const float delta = b * b - 4.0f * a * c;
    if (delta < 0.0f)
        return 0.0f;
    // Takes the root with the positive square root: a = 1, b = -3, c = 2 gives delta 1 and (1 + 3)
    // * 0.5 = 2.
    return (std::sqrt(delta) - b) * (0.5f / a);
}

float EvaluateProbeCellRow(const Matrix3x4f& m, int row, const Vector3f& p)
{
    return m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
}

bool ProbeCornerInRange(int32_t index, uint32_t count)
{
    return index >= 0 && static_cast<uint32_t>(index) < count;
}
} // namespace

float SolveOuterCellParameter(int32_t fourthIndex, float a, float b, float c)
{
    // The cubic solver assumes a leading coefficient of 1, so a, b and c are its three lower
    // coefficients; in the quadratic a is the leading one.
    if (fourthIndex == -1)
        return static_cast<float>(SolveProbeHullCubic(a, b, c));
    return SolveProbeHullQuadratic(a, b, c);
}

void LightProbeData::GetOuterCellWeights(const Vector3f corners[3], const Vector3f rays[3], const Vector3f& position,
                                         const Tetrahedron& cell, float weights[4], float& t)
{
    // The sign of this triple product tells on which side of the face the position lies, so the
    // corner order matters.
    const float s = Dot(position - corners[0], Cross(corners[2] - corners[0], corners[1] - corners[0]));
    t = s;
    if (s < 0.0f)
    {
        weights[0] = weights[1] = weights[2] = 0.0f;
        // The lone negative weight makes FindTetrahedron leave through neighbors[3].
        weights[3] = -1.0f;
        return;
    }
    const float a = EvaluateProbeCellRow(cell.matrix, 0, position);
    const float b = EvaluateProbeCellRow(cell.matrix, 1, position);
    const float c = EvaluateProbeCellRow(cell.matrix, 2, position);
    t = SolveOuterCellParameter(cell.indices[3], a, b, c);
    // At t the face, moved along its rays, contains the position, so three barycentric weights
    // describe it. The fourth is 0 and cannot fail the walk's inside test.
    const Vector3f uvw = CalculateBarycentricCoordinates(corners[0] + t * rays[0], corners[1] + t * rays[1],
                                                         corners[2] + t * rays[2], position);
    weights[0] = uvw.x;
    weights[1] = uvw.y;
    weights[2] = uvw.z;
    weights[3] = 0.0f;
}

void LightProbeData::FindTetrahedron(const Vector3f& position, int32_t& cell, float weights[4], float& t) const
{
    const int32_t n = static_cast<int32_t>(m_Tetrahedralization.m_Tetrahedra.size());
    // A cell from an earlier call is a good starting point, but it may not fit the current mesh.
    if (cell < 0 || cell >= n)
        cell = 0;
    if (n == 0)
        return;
    const Tetrahedron* cells = m_Tetrahedralization.m_Tetrahedra.data();
    const Vector3f* positions = m_Positions.data();
    const Vector3f* rays = m_Tetrahedralization.m_HullRays.data();
    const uint32_t positionCount = static_cast<uint32_t>(m_Positions.size());
    const uint32_t rayCount = static_cast<uint32_t>(m_Tetrahedralization.m_HullRays.size());
    int32_t current = cell;
    int32_t previous = -1;
    int32_t beforePrevious = -1;
    // Results stay local until the walk ends, so a bad index leaves the caller's weights and t
    // untouched.
    float w[4];
    float cellT = t;
    for (int32_t step = 0;;)
    {
        const Tetrahedron& tet = cells[current];
        if (tet.indices[3] >= 0)
        {
            // The casts turn negative indices into huge values, so one upper-bound test rejects
            // both kinds.
            const uint32_t i0 = static_cast<uint32_t>(tet.indices[0]), i1 = static_cast<uint32_t>(tet.indices[1]);
            const uint32_t i2 = static_cast<uint32_t>(tet.indices[2]), i3 = static_cast<uint32_t>(tet.indices[3]);
            if ((i0 >= positionCount) | (i1 >= positionCount) | (i2 >= positionCount) | (i3 >= positionCount))
            {
                cell = -1;
                return;
            }
            const Vector3f d = position - positions[i3];
            const Matrix3x4f& m = tet.matrix;
            w[0] = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
            w[1] = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
            w[2] = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
            // The four weights of an inner cell sum to 1, so the matrix only has to supply three.
            w[3] = 1.0f - w[0] - w[1] - w[2];
            cellT = 0.0f;
        }
        else
        {
            Vector3f corners[3];
            Vector3f hullRays[3];
            for (int k = 0; k < 3; ++k)
            {
                const int32_t index = tet.indices[k];
                if (!ProbeCornerInRange(index, positionCount) || !ProbeCornerInRange(index, rayCount))
                {
                    cell = -1;
                    return;
                }
                corners[k] = positions[index];
                hullRays[k] = rays[index];
            }
            GetOuterCellWeights(corners, hullRays, position, tet, w, cellT);
        }
        // Written so that a NaN weight does not count as inside.
        if (w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f && w[3] >= 0.0f)
            break;
        // Rounding can make two neighbours each point to the other. In the sequence A, B, A the
        // walk stops at the second A.
        if (current == beforePrevious)
            break;
        // The walk crosses the face belonging to the smallest weight. On a tie the later one wins:
        // (-0.2, -0.2, 0.5, 0.9) leaves through neighbors[1].
        int32_t next;
        if (w[0] < w[1] && w[0] < w[2] && w[0] < w[3])
            next = tet.neighbors[0];
        else if (w[1] < w[2] && w[1] < w[3])
            next = tet.neighbors[1];
        else if (w[2] < w[3])
            next = tet.neighbors[2];
        else
            next = tet.neighbors[3];
        // The last evaluated cell is what the caller gets at the end of the
        // budget too, never the weights of one cell with the index of another.
        if (next < 0 || next >= n || ++step == n)
            break;
        beforePrevious = previous;
        previous = current;
        current = next;
    }
    // The weights can still be negative here when the walk stopped without finding an enclosing
    // cell.
    cell = current;
    weights[0] = w[0];
    weights[1] = w[1];
    weights[2] = w[2];
    weights[3] = w[3];
    t = cellT;
}

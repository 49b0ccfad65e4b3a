#include "Runtime/Core/Math/Vector3.h"

Vector3f NormalizeRobust(const Vector3f& v, float& invLength)
{
    const float kZeroThreshold = 0.00001f;
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::fabs(v[i]) <= kZeroThreshold ? 0.0f : v[i];

    // Largest magnitude; on ties x wins over y and z, y over z.
    int largest = 0;
    if (std::fabs(c[1]) > std::fabs(c[largest]))
        largest = 1;
    if (std::fabs(c[2]) > std::fabs(c[largest]))
        largest = 2;
    const float length = std::fabs(c[largest]);
    if (length == 0.0f)
    {
        invLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    // Dividing by the largest component first keeps the squares finite.
    const int other1 = (largest + 1) % 3;
    const int other2 = (largest + 2) % 3;
    const double u = double(c[other1]) / length;
    const double w = double(c[other2]) / length;
    const double m = 1.0 / std::sqrt(u * u + w * w + 1.0);

    Vector3f result;
    result[largest] = float(c[largest] < 0.0f ? -m : m);
    result[other1] = float(u * m);
    result[other2] = float(w * m);
    invLength = float(m / length);
    return result;
}

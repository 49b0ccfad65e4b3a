/*
 * Turns interface orientation numbers into view transforms and works out which orientation a
 * rotation leads to. Callers read the current number through InterfaceOrientationOf, then build
 * the transform between two orientations or add a transition's turn to that number. Nothing is
 * stored between calls.
 */
#include "Classes/UI/OrientationSupport.h"

#include "Platform/System/SystemLog.h"
#include "Platform/System/View.h"

#include <cmath>
#include <cstdio>

int32_t ClampOrientation(int32_t orientation)
{
    return orientation <= 4 ? orientation : 1;
}

int32_t InterfaceOrientationOf(const sys::ViewController* controller)
{
    // A null controller gives 0, which passes the test below and reaches the caller as 0, not as
    // portrait.
    const int32_t orientation = controller != nullptr ? controller->InterfaceOrientation() : 0;
    return orientation < 5 ? orientation : 1;
}

sys::AffineTransform TransformForOrientation(int32_t orientation)
{
    return sys::TransformForInterfaceOrientation(orientation);
}

sys::AffineTransform TransformBetweenOrientations(int32_t from, int32_t to)
{
    // Undoes the turn of `from`, then applies that of `to`.
    return TransformForOrientation(from).Inverted().Concat(TransformForOrientation(to));
}

int32_t OrientationAfterTransform(int32_t orientation, const sys::AffineTransform& transform)
{
    // The angle in single precision, as the transition's transform carries it.
    const float radians = std::atan2(static_cast<float>(transform.b), static_cast<float>(transform.a));
    const int rotDeg = static_cast<int>(std::lround(radians * 57.29577951308232));
    if (!(rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180))
    {
        sys::ReportAssertionFailure("rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
        return orientation;
    }
    if (rotDeg == 0)
        return orientation;
    if (orientation < 1 || orientation > 4)
    {
        std::printf("rotation unhandled: %d\n", rotDeg);
        return orientation;
    }
    // Indexed by orientation - 1: from 1 a turn of +90 gives 3, from 3 it gives 2; kMinus90 undoes
    // kPlus90.
    static const int32_t kPlus90[] = {3, 4, 2, 1};
    static const int32_t kMinus90[] = {4, 3, 1, 2};
    static const int32_t kHalfTurn[] = {2, 1, 4, 3};
    const int32_t* table = rotDeg == 90 ? kPlus90 : rotDeg == -90 ? kMinus90 : kHalfTurn;
    return table[orientation - 1];
}

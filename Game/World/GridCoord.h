#pragma once

#include "Platform/ScriptRuntime/Registration.h"

#include <cstdint>

namespace kvgame
{
// The direction numbers of the grid, clockwise from Left; arrays indexed by
// direction use direction - 1. Callers pass plain ints, so other values occur.
enum GridDirection : int32_t
{
    GridDirectionNone = 0,
    GridDirectionLeft = 1,
    GridDirectionUp = 2,
    GridDirectionRight = 3,
    GridDirectionDown = 4,
};

// A cell of a map: x grows to the right, y upwards.
struct GridCoord
{
    KV_CLASS(GridCoord);
    int32_t x;
    int32_t y;

    static inline srt::Array<GridCoord>* Neighbours = nullptr; // Left, Up, Right, Down
    static GridCoord Zero;
    static GridCoord Left;
    static GridCoord Up;
    static GridCoord Right;
    static GridCoord Down;
    static void StaticInitializer();
    static srt::Array<GridCoord>* get_Neighbours();

    void ctor(int32_t cx, int32_t cy)
    {
        x = cx;
        y = cy;
    }
    static GridCoord op_Addition(GridCoord a, GridCoord b);
    static GridCoord op_Subtraction(GridCoord a, GridCoord b);
    static bool op_Equality(GridCoord a, GridCoord b) { return a.x == b.x && a.y == b.y; }
    static bool op_Inequality(GridCoord a, GridCoord b) { return !op_Equality(a, b); }
    bool Equals(srt::Object* other) const;
    int32_t GetHashCode() const;
    srt::String* ToString() const;
    float SqrDistance(GridCoord other) const;

    static GridCoord DirectionOffset(int32_t direction);
    static bool TryGetDirection(GridCoord offset, int32_t& direction);
    static GridCoord Step(GridCoord c, int32_t direction) { return op_Addition(c, DirectionOffset(direction)); }
    static GridCoord StepBack(GridCoord c, int32_t direction) { return op_Subtraction(c, DirectionOffset(direction)); }
};

struct GridDirections : srt::Object
{
    KV_CLASS(GridDirections);
    static inline srt::Array<int32_t>* All = nullptr; // {1, 2, 3, 4}
    static void StaticInitializer();
    static srt::Array<int32_t>* get_All();
    static int32_t Opposite(int32_t direction);
};
} // namespace kvgame

/*
 * Does the arithmetic of map cells and the four directions between them. DirectionOffset is the
 * base of the direction code: Step, StepBack and TryGetDirection go through it, so a direction
 * number means the same offset in all three. The arrays of neighbours and directions are built by
 * static initializers, and their getters run the class constructor before reading them.
 */
#include "Game/World/GridCoord.h"

#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/TextFormatter.h"

namespace kvgame
{
GridCoord GridCoord::Zero{0, 0};
GridCoord GridCoord::Left{-1, 0};
GridCoord GridCoord::Up{0, 1};
GridCoord GridCoord::Right{1, 0};
GridCoord GridCoord::Down{0, -1};

void GridCoord::StaticInitializer()
{
    srt::Array<GridCoord>* neighbours = kvapi::NewArray<GridCoord>(4);
    // Slot i holds the offset of direction i + 1, so this order must match the GridDirection
    // numbers.
    neighbours->data()[0] = Left;
    neighbours->data()[1] = Up;
    neighbours->data()[2] = Right;
    neighbours->data()[3] = Down;
    Neighbours = neighbours;
}

srt::Array<GridCoord>* GridCoord::get_Neighbours()
{
    kvapi::RunClassConstructor<GridCoord>();
    // Callers get the shared array itself, not a copy; writing to it would change it for everyone.
    return Neighbours;
}

// Wrap-around as the script's unchecked 32-bit arithmetic.
GridCoord GridCoord::op_Addition(GridCoord a, GridCoord b)
{
    return GridCoord{static_cast<int32_t>(static_cast<uint32_t>(a.x) + static_cast<uint32_t>(b.x)),
                     static_cast<int32_t>(static_cast<uint32_t>(a.y) + static_cast<uint32_t>(b.y))};
}

GridCoord GridCoord::op_Subtraction(GridCoord a, GridCoord b)
{
    return GridCoord{static_cast<int32_t>(static_cast<uint32_t>(a.x) - static_cast<uint32_t>(b.x)),
                     static_cast<int32_t>(static_cast<uint32_t>(a.y) - static_cast<uint32_t>(b.y))};
}

bool GridCoord::Equals(srt::Object* other) const
{
    // The boxed object must be exactly a GridCoord before it is unboxed; null and other types
    // compare unequal.
    if (other == nullptr || other->klass != srt::ClassOf<GridCoord>())
        return false;
    return op_Equality(*this, srt::Unbox<GridCoord>(other));
}

int32_t GridCoord::GetHashCode() const
{
    return kvapi::MixHashes(x, y);
}

srt::String* GridCoord::ToString() const
{
    return kvapi::FormatValues("({0}, {1})", {srt::Box(x), srt::Box(y)});
}

float GridCoord::SqrDistance(GridCoord other) const
{
    const GridCoord d = op_Subtraction(other, *this);
    // Multiplied as unsigned so that overflow wraps instead of being undefined. From (1, 1) to (4,
    // 5) the result is 9 + 16 = 25.
    const uint32_t sum = static_cast<uint32_t>(d.x) * static_cast<uint32_t>(d.x) +
                         static_cast<uint32_t>(d.y) * static_cast<uint32_t>(d.y);
    return static_cast<float>(static_cast<int32_t>(sum));
}

GridCoord GridCoord::DirectionOffset(int32_t direction)
{
    switch (direction)
    {
    case GridDirectionLeft:
        return Left;
    case GridDirectionUp:
        return Up;
    case GridDirectionRight:
        return Right;
    case GridDirectionDown:
        return Down;
    default:
        return Zero;
    }
}

bool GridCoord::TryGetDirection(GridCoord offset, int32_t& direction)
{
    direction = GridDirectionNone;
    // The search starts at None, so a zero offset is found and returns true with direction 0. A
    // failed search also leaves 0, so callers must check the result.
    for (int32_t i = GridDirectionNone; i <= GridDirectionDown; ++i)
        if (op_Equality(DirectionOffset(i), offset))
        {
            direction = i;
            return true;
        }
    return false;
}

void GridDirections::StaticInitializer()
{
    srt::Array<int32_t>* all = kvapi::NewArray<int32_t>(4);
    for (int32_t i = 0; i < 4; ++i)
        all->data()[i] = i + 1;
    All = all;
}

srt::Array<int32_t>* GridDirections::get_All()
{
    kvapi::RunClassConstructor<GridDirections>();
    return All;
}

int32_t GridDirections::Opposite(int32_t direction)
{
    if (direction >= GridDirectionLeft && direction <= GridDirectionDown)
        return (direction + 1) % 4 + 1;
    return direction;
}
} // namespace kvgame

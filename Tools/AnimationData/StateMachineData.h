#pragma once

// One-layer controllers of named states and the transform clips they play,
// described by names and written through the controller and clip writers.

#include "Tools/AnimationData/AnimationData.h"
#include "Tools/AnimationData/ClipData.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools::animation
{

// A name's identifier: the CRC-32 of its bytes, as parameters, states and
// binding paths are known at run time.
uint32_t NameHash(std::string_view text);

// Parameter kinds as the controller stores them.
inline constexpr uint32_t kBoolParameter = 4;
inline constexpr uint32_t kTriggerParameter = 9;

// Transform attributes a clip binds.
inline constexpr uint32_t kPositionAttribute = 1;
inline constexpr uint32_t kScaleAttribute = 3;

// A looping one-second clip of one transform's position or scale: the keys
// lie evenly over the second, the first at 0 and the last at 1; the runtime
// plays dense samples between them.
struct TransformClipSource
{
    std::string name;
    std::string path; // the animated child; empty: the animator's own object
    uint32_t attribute = kPositionAttribute;
    std::vector<Float3> keys; // at least two
    float sampleRate = 30;
};

BuiltObject WriteTransformClip(const TransformClipSource& source);

struct StateSource
{
    std::string name;
    int32_t clip = -1; // an index into the controller's (one-second) clips; -1 plays nothing
    // Indices into the controller's state behaviours, sent the state's messages.
    std::vector<uint32_t> behaviours;
};

// From one state to another when the trigger or bool parameter is set.
struct TransitionSource
{
    uint32_t from = 0, to = 0;
    std::string parameter;
};

struct ControllerSource
{
    std::string name = "Controller";
    std::vector<std::pair<std::string, uint32_t>> parameters; // name, kind
    std::vector<StateSource> states; // the first is the default state
    std::vector<TransitionSource> transitions;
    std::vector<std::pair<int32_t, int64_t>> clips;
    std::vector<std::pair<int32_t, int64_t>> behaviours;
    std::vector<std::string> paths; // the names the clips bind, for the name table
};

// The layer's states are known by "Base Layer." and their name.
ControllerData MakeControllerData(const ControllerSource& source);

} // namespace tools::animation

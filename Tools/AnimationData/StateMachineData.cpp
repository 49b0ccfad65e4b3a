/*
 * Builds test-sized animation data from short descriptions: a transform clip from evenly spaced
 * keys, and a one-layer controller from named states, transitions and parameters.
 * WriteTransformClip stores the motion twice, as editable curves and as dense samples, and passes
 * the result to WriteAnimationClip. MakeControllerData only fills a ControllerData and leaves
 * writing to the caller. Names become CRC-32 identifiers through NameHash, so both sides of a
 * reference must hash exactly the same text.
 */
#include "Tools/AnimationData/StateMachineData.h"

#include "Runtime/Core/Utilities/Crc32.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tools::animation
{
namespace
{
constexpr uint32_t kFloatValue = 1;
constexpr uint32_t kConditionIf = 1;
constexpr uint16_t kTransformClassID = 4;
constexpr char kLayerPrefix[] = "Base Layer.";
} // namespace

uint32_t NameHash(std::string_view text)
{
    return CrcFinish(CrcUpdate(CrcBegin(), text.data(), text.size()));
}

BuiltObject WriteTransformClip(const TransformClipSource& source)
{
    ClipData clip;
    clip.name = source.name;
    clip.sampleRate = source.sampleRate;
    // The keys divide one second into equal spans: three keys give two spans of 0.5. A single key
    // still counts as one span, which keeps the step finite and its slope 0. An empty key list is
    // not allowed.
    const size_t spans = source.keys.size() > 1 ? source.keys.size() - 1 : 1;
    const float step = 1.0f / static_cast<float>(spans);
    // The editor's curve: straight lines between the keys.
    Vec3CurveData curve;
    curve.path = source.path;
    for (size_t k = 0; k < source.keys.size(); ++k)
    {
        // The last key keeps the slope of the span before it.
        const size_t span = std::min(k, spans - 1);
        const Float3& a = source.keys[span];
        const Float3& b = source.keys[std::min(span + 1, source.keys.size() - 1)];
        const Float3 slope{(b[0] - a[0]) / step, (b[1] - a[1]) / step, (b[2] - a[2]) / step};
        curve.keys.push_back({step * static_cast<float>(k), source.keys[k], slope, slope});
    }
    // Any attribute other than scale is stored as a position curve.
    if (source.attribute == kScaleAttribute)
        clip.scaleCurves = {curve};
    else
        clip.positionCurves = {curve};
    clip.muscleClipSize = 1;
    ClipConstantData& c = clip.constant;
    // The extra frame puts a sample at both ends of the second: a rate of 30 gives 31 frames.
    const int frames = static_cast<int>(std::lround(source.sampleRate)) + 1;
    c.denseFrameCount = frames;
    c.denseCurveCount = 3;
    c.denseSampleRate = source.sampleRate;
    for (int f = 0; f < frames; ++f)
    {
        const float t = static_cast<float>(f) / source.sampleRate;
        // The cap keeps the last frame inside the last span. With three keys, t = 1 gives t / step
        // = 2, capped to span 1 with along = 1, which lands exactly on the last key.
        const size_t span = std::min(static_cast<size_t>(t / step), spans - 1);
        const float along = t / step - static_cast<float>(span);
        const Float3& a = source.keys[span];
        const Float3& b = source.keys[std::min(span + 1, source.keys.size() - 1)];
        for (int i = 0; i < 3; ++i)
            c.denseSamples.push_back(a[i] + along * (b[i] - a[i]));
    }
    for (uint32_t i = 0; i < 3; ++i)
        c.binding.push_back({i, 0, kFloatValue, i});
    c.startTime = 0;
    c.stopTime = 1;
    c.loopTime = true;
    // One binding covers all three sampled axes. Its path hash must come from the same text as the
    // curve's path.
    clip.bindings = {{NameHash(source.path), source.attribute, {0, 0}, kTransformClassID, 0, 0}};
    return WriteAnimationClip(clip);
}

ControllerData MakeControllerData(const ControllerSource& source)
{
    ControllerData c;
    c.name = source.name;
    Layer layer;
    layer.defaultWeight = 1;
    c.layers = {layer};
    StateMachine machine;
    for (const StateSource& s : source.states)
    {
        State state;
        // A negative clip index leaves the state without a blend tree, marked by tree index -1.
        if (s.clip >= 0)
        {
            BlendNode leaf;
            leaf.clipID = static_cast<uint32_t>(s.clip);
            leaf.duration = 1;
            state.blendTreeIndices = {0};
            state.blendTrees = {BlendTree{{leaf}}};
        }
        else
        {
            state.blendTreeIndices = {-1};
        }
        state.nameID = NameHash(s.name);
        // The behaviour ranges below are keyed by this same hash, so both places must use the same
        // prefix.
        state.pathID = NameHash(std::string(kLayerPrefix) + s.name);
        state.fullPathID = state.pathID;
        state.loop = true;
        machine.states.push_back(state);
    }
    for (const TransitionSource& t : source.transitions)
    {
        Transition transition;
        transition.destination = t.to;
        transition.conditions = {{kConditionIf, NameHash(t.parameter), 0, 0}};
        transition.duration = 0;
        transition.hasFixedDuration = true;
        // Needs all states in place first; at() throws if from is not a valid state index.
        machine.states.at(t.from).transitions.push_back(transition);
    }
    machine.defaultState = 0;
    machine.motionSetCount = 1;
    c.stateMachines = {machine};
    // Bools and triggers share the bool values, in parameter order.
    for (const auto& [name, kind] : source.parameters)
    {
        // The index is taken before the push, so the first parameter refers to bool 0, the second
        // to bool 1.
        c.values.push_back({NameHash(name), 0, kind, static_cast<uint32_t>(c.defaults.bools.size())});
        c.defaults.bools.push_back(false);
        c.tos.push_back({NameHash(name), name});
    }
    for (const std::string& path : source.paths)
        c.tos.push_back({NameHash(path), path});
    c.clips = source.clips;
    // Each state's behaviours, keyed by its full path in the layer, in key order.
    std::map<uint32_t, const StateSource*> keyed;
    // The map sorts by hash, not by state order. State names must differ, since the hash is the
    // whole key.
    for (const StateSource& s : source.states)
        if (!s.behaviours.empty())
            keyed[NameHash(std::string(kLayerPrefix) + s.name)] = &s;
    for (const auto& [id, s] : keyed)
    {
        // The range starts where the index list ends now, so it must be added before its indices.
        // States with 2 and 1 behaviours get start 0, count 2 and start 2, count 1.
        c.behaviourRanges.push_back({id, 0, static_cast<uint32_t>(c.behaviourIndices.size()),
                                     static_cast<uint32_t>(s->behaviours.size())});
        for (uint32_t b : s->behaviours)
            c.behaviourIndices.push_back(b);
    }
    c.behaviours = source.behaviours;
    return c;
}
} // namespace tools::animation

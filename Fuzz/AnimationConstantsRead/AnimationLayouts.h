#pragma once

// The stored layouts the animation constants fuzz target reads against, with
// sample data for its seeds, all written by the data tools: the clip
// constant at versions 2 and 1, and the controller's fields with current
// states and blend nodes, states of version 2 and states and blend nodes of
// version 1. An input's first byte picks a layout (low bits) and the byte
// order (bit 7); the rest is the object's data.

#include "Tools/AnimationData/AnimationData.h"

#include <vector>

namespace animation_fuzz
{

struct StoredLayout
{
    bool controller;
    tools::BuiltObject object;
};

constexpr uint8_t kBigEndianBit = 0x80;

inline tools::animation::ClipConstantData SampleClip(int16_t version)
{
    tools::animation::ClipConstantData c;
    c.version = version;
    c.streamedData = {0, 2, 0, 1, 2, 3, 4};
    c.streamedCurveCount = 1;
    c.denseFrameCount = 2;
    c.denseCurveCount = 1;
    c.denseSamples = {1, 2};
    c.constants = {5};
    c.binding = {{1, 2, 1, 0}, {3, 4, 1, 1}, {5, 6, 1, 2}};
    c.valueDeltas = {{0, 1}};
    c.referencePose = {0.5f};
    c.loopBlend = true;
    return c;
}

inline tools::animation::ControllerData SampleController(int16_t stateVersion, int16_t nodeVersion)
{
    namespace ad = tools::animation;
    ad::ControllerData c;
    c.stateVersion = stateVersion;
    c.blendNodeVersion = nodeVersion;
    ad::Layer layer;
    layer.skeletonMask = {{1, 1.0f}};
    c.layers = {layer, layer};
    ad::BlendNode root;
    root.childIndices = {1};
    root.thresholds = {0, 1};
    root.positions = {{0, 1}};
    root.neighbors = {{{0}}};
    root.directIDs = {7};
    ad::BlendNode leaf;
    leaf.clipID = 42;
    ad::State state;
    state.transitions = {ad::Transition{{{3, 7, 0.5f, 0}}, 1}};
    state.blendTreeIndices = {0};
    state.blendTrees = {ad::BlendTree{{root, leaf}}};
    state.leafInfos = {{{42}, 0}};
    ad::SelectorState entry{{{0, {{1, 8, 0, 0}}}}, 9, true};
    c.stateMachines = {ad::StateMachine{{state, state}, {ad::Transition{}}, {entry}, 0, 2}};
    c.values = {{7, 0, 1, 0}, {8, 0, 4, 0}};
    c.defaults.bools = {true};
    c.defaults.floats = {0.25f};
    c.defaults.positions = {{1, 2, 3}};
    c.tos = {{7, "Speed"}, {8, "Grounded"}};
    c.clips = {{1, 0}};
    c.behaviourRanges = {{3, 0, 0, 1}};
    c.behaviourIndices = {0};
    c.behaviours = {{2, 0}};
    return c;
}

inline std::vector<StoredLayout> StoredLayouts(bool bigEndian)
{
    namespace ad = tools::animation;
    std::vector<StoredLayout> layouts;
    for (int16_t version : {int16_t{2}, int16_t{1}})
    {
        tools::FieldWriter w(74, "AnimationClip", 6, bigEndian);
        ad::WriteMuscleClip(w, SampleClip(version), 4096);
        layouts.push_back({false, w.Finish()});
    }
    const int16_t versions[][2] = {{3, 2}, {2, 2}, {1, 1}};
    for (const auto& v : versions)
        layouts.push_back({true, ad::WriteAnimatorController(SampleController(v[0], v[1]), bigEndian)});
    return layouts;
}

} // namespace animation_fuzz

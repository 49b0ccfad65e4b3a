#pragma once

// A small clip and a small controller of the data tools, for tests and fuzz
// seeds.

#include "Tools/AnimationData/AnimationData.h"
#include "Tools/AnimationData/ClipData.h"

#include <cstdint>
#include <vector>

namespace animation_test
{

// One layer on one state machine of two states: state 0 plays a one-node
// tree of clip 0 and goes to state 1 on a condition; state 1 plays a 1D
// blend of its two leaves (clip 0 and, with two clips, clip 1) and goes to
// the entry selector. One float and one trigger parameter with defaults.
inline tools::animation::ControllerData SmallControllerData(const std::vector<int32_t>& clipIDs)
{
    namespace ad = tools::animation;
    ad::ControllerData c;
    c.name = "Small";
    ad::Layer layer;
    layer.defaultWeight = 1;
    c.layers = {layer};
    ad::StateMachine machine;
    const uint32_t secondClip = clipIDs.size() > 1 ? 1u : 0u;
    for (uint32_t s = 0; s < 2; ++s)
    {
        ad::State state;
        ad::Transition t;
        t.destination = s == 0 ? 1 : 30000;
        t.conditions = {{3, 55, 0.5f, 0}};
        t.duration = 0.25f;
        state.transitions = {t};
        state.blendTreeIndices = {0};
        ad::BlendTree tree;
        ad::BlendNode leaf;
        leaf.clipID = clipIDs.empty() ? 0xFFFFFFFFu : 0u;
        leaf.duration = 1;
        if (s == 0)
            tree.nodes = {leaf};
        else
        {
            ad::BlendNode root;
            root.eventID = 55;
            root.childIndices = {1, 2};
            root.thresholds = {0, 1};
            ad::BlendNode other = leaf;
            other.clipID = clipIDs.empty() ? 0xFFFFFFFFu : secondClip;
            tree.nodes = {root, leaf, other};
        }
        state.blendTrees = {tree};
        state.nameID = 100 + s;
        state.fullPathID = 200 + s;
        state.speed = 1;
        machine.states.push_back(state);
    }
    ad::SelectorState entry;
    entry.transitions = {{0, {{1, 56, 0, 0}}}};
    entry.fullPathID = 300;
    entry.isEntry = true;
    machine.selectors = {entry};
    machine.motionSetCount = 1;
    c.stateMachines = {machine};
    c.values = {{55, 0, 1, 0}, {56, 0, 9, 0}};
    c.defaults.floats = {0.5f};
    c.defaults.bools = {false};
    c.tos = {{55, "Speed"}, {56, "Jump"}};
    for (int32_t id : clipIDs)
        c.clips.push_back({id, 0});
    return c;
}

// A clip with a value in every field and a compiled constant.
inline tools::animation::ClipData SmallClipData(bool compressed = false)
{
    namespace ad = tools::animation;
    ad::ClipData c;
    c.name = "Walk";
    c.compressed = compressed;
    ad::QuatCurveData rotation;
    rotation.path = "Hips";
    rotation.keys = {{0, {0, 0, 0, 1}, {0.25f, 0, 0, 0}, {0.25f, 0, 0, 0}},
                     {0.5f, {0, 0.6f, 0, 0.8f}, {0, 0, 0, 0}, {0, 0, 0, 0}}};
    if (compressed)
        c.compressedCurves = {ad::PackQuatCurve(rotation, true)};
    else
        c.rotationCurves = {rotation};
    c.eulerCurves.push_back({{{0.0f, {1, 2, 3}, {0, 0, 0}, {0, 0, 0}}}, "Euler"});
    c.positionCurves.push_back({{{0.25f, {4, 5, 6}, {1, 1, 1}, {2, 2, 2}}}, "Pos"});
    c.scaleCurves.push_back({{{0.5f, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}}}, "Scale"});
    c.floatCurves.push_back({{{0.0f, 1.5f, 0, 0}, {1.0f, 2.5f, 0, 0}}, "m_Alpha", "Body", 114, {0, 0}});
    c.pptrCurves.push_back({{{0.0f, {0, 0}}}, "m_Sprite", "Body", 212, {0, 0}});
    c.sampleRate = 30;
    c.boundsExtent = {4, 5, 6};
    c.muscleClipSize = 2048;
    c.constant.averageSpeed = {1, 2, 3};
    c.constant.denseFrameCount = 2;
    c.constant.denseCurveCount = 1;
    c.constant.denseSampleRate = 30;
    c.constant.denseSamples = {0.5f, 1.5f};
    c.constant.constants = {1.0f};
    c.constant.binding = {{7, 0, 1, 0}, {8, 0, 1, 1}};
    c.constant.stopTime = 2;
    c.constant.indexArray[3] = 1;
    c.constant.valueDeltas = {{0.0f, 1.0f}};
    c.constant.referencePose = {0.25f};
    c.bindings = {{7, 1, {0, 0}, 4, 0, 0}, {8, 5, {0, 0}, 95, 0, 0}};
    c.events.push_back({0.5f, "OnStep", "left", {0, 0}, 1.5f, 3, 1});
    return c;
}

} // namespace animation_test

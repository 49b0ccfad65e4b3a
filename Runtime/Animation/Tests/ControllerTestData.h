#pragma once

// A small controller of the data tool, for tests and fuzz seeds.

#include "Tools/AnimationData/AnimationData.h"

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

} // namespace animation_test

#pragma once

#include "Runtime/Animation/Playable.h"

// A bound graph: the outputs a director player evaluates, with their roots
// and the per-graph frame data.
struct PlayableGraph
{
    // 0 or 1: advanced by the frame's delta time; 2: by the unscaled delta;
    // 3: never registered with the manager, its owner advances it.
    uint32_t updateMode = 0;
    // Parallel: output j is (players[j], roots[j], hashes[j], outputIndices[j]).
    dynamic_array<DirectorPlayer*> players;
    dynamic_array<Playable*> roots;
    dynamic_array<uint64_t> hashes;
    dynamic_array<int32_t> outputIndices;
    FrameData frame;
    // 0 puts the graph on the fixed-step time list; also the stage of its
    // prepare pass.
    uint32_t stage = 2;
    uint8_t started = 0;
    uint8_t released = 0;
    uint32_t playerDataHandle = 0;
};

constexpr uint32_t kPlayableGraphManualUpdate = 3;

PlayableGraph* CreatePlayableGraph();
void FreePlayableGraph(PlayableGraph* graph);
void BindPlayableGraph(PlayableGraph* graph, Playable* root, DirectorPlayer* player, int32_t outputIndex,
                       ScriptingObjectPtr playerData);
void StartPlayableGraph(PlayableGraph* graph);
// The record is freed when the manager processes its removal.
void ReleasePlayableGraph(PlayableGraph* graph);
void SetPlayableGraphUpdateMode(PlayableGraph* graph, uint32_t mode);
// Only while the graph is not started.
void SetPlayableGraphStage(PlayableGraph* graph, uint32_t stage);
// With the time manager's time scale.
void AdvancePlayableGraph(PlayableGraph* graph, float deltaTime);
void AdvancePlayableGraph(PlayableGraph* graph, float deltaTime, float timeScale);

#pragma once

#include <functional>
#include <string>

// A canonical text of the game's state, for comparing two runs: named
// sections, each written by the game feature that registered it, printed
// in the order of their ranks (then of their names), each as a "[name]"
// line followed by its lines. Sections write only values that a
// deterministic run repeats (no addresses, no wall time).
namespace kvauto
{
using DumpSectionWriter = std::function<void(std::string& out)>;
// A section of that name replaces the one registered before.
void RegisterDumpSection(int rank, const std::string& name, DumpSectionWriter writer);
void UnregisterDumpSection(const std::string& name);
std::string DumpGameState();

// The section every run has, "scene" at rank 0: the active scene's build
// index, then one line per live game object (hidden ones left out) in order
// of its path from the root, with its local position and whether it is
// active in the hierarchy.
void RegisterSceneDumpSection();

// The game's own sections, read from the running game's controller:
// "generation" (generation, year and the player), "quests" (the unread
// count and each quest's state), "hints" (the hint sequence and its
// position), "towns" (type, level, champion and candidates), "lairs" and
// "gates". Characters are written without their names.
void RegisterGameDumpSections();
} // namespace kvauto

#pragma once

#include <cstdint>
#include <string>

// The rules by which the autopilot plays the game, after any rules already
// listed, in this order: cross the title menu into a new game by taps, answer the message
// box, from the marriage age walk to a town with an affordable candidate and
// marry there, run an open panel's default action, and take the player's
// turn. A
// watcher before them prints a line per year, asks for a frame of each year,
// ends the run after the asked years, and ends it with status 1 when no
// year passes for kStallFrames frames.
namespace kvauto
{
inline constexpr int64_t kMenuFrames = 30;
inline constexpr int64_t kStallFrames = 3600;
// Frames after a tap of the menu rule before its next: the fades that follow
// a page switch.
inline constexpr int64_t kMenuTapGapFrames = 45;
inline constexpr int32_t kMarriageAge = 30;

// Adds the rules once per process.
void AddGameAutopilotRules();

// What the rules have seen of the current run (tests read it).
struct GameRunState
{
    bool gameStarted = false;   // the new game's scene load was asked for
    bool inGame = false;        // the game scene's controller was seen
    int32_t lastYear = 0;       // the year last seen
    int yearsPassed = 0;        // year changes since the game began
    int64_t lastChangeFrame = 0; // frame of the last year change, or of the game's start
    int32_t heldKey = 0;        // a key pressed on the last acting frame, let go on the next
    int64_t endFrame = -1;      // when the run ends with status 0
    bool ended = false;         // the run's status was given; the quit follows
    bool leftScreen = false;    // the open marriage screen was left
    int64_t tapUpFrame = -1;    // when the menu rule's finger goes up, or -1
    double tapX = 0, tapY = 0;  // where it is down, in window points
    int64_t nextTapFrame = 0;   // the menu rule's next tap waits for this frame
};
GameRunState& GameRun();
void ResetGameRun();

// "autopilot: year <y>, generation <g>, ..." for the current game.
std::string YearLine();
} // namespace kvauto

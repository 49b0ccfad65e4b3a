#pragma once

// The literal names the stage panels and the fight panel find their parts by.
namespace kvgame::names
{
// Under a stage panel: the stage its borrowed characters stand on, and the
// backdrop images under the stage.
inline constexpr char kStageRoot[] = "Stage";
inline constexpr char kStageBackdropImages[] = "Backdrop Images";
// Under the panel's parent: the rectangle that marks the player's stand
// point, and the dim backdrop.
inline constexpr char kStandMarker[] = "Stand Marker";
inline constexpr char kStageDim[] = "Dim";
// The layer and sorting layer of the borrowed characters, and the panel
// animator's open parameter.
inline constexpr char kStageLayer[] = "Stage";
inline constexpr char kStageSortingLayer[] = "Stage";
inline constexpr char kPanelOpenBool[] = "Open";
inline constexpr char kAnimatorTypeName[] = "Animator";
// The fight panel: three marker rectangles under the stage root (the
// player's fight point, the opponent's entry and fight points).
inline constexpr char kFightMarkerA[] = "Marker A";
inline constexpr char kFightMarkerB[] = "Marker B";
inline constexpr char kFightMarkerC[] = "Marker C";
inline constexpr char kPlayerBoard[] = "Player Board";
inline constexpr char kOpponentBoard[] = "Opponent Board";
inline constexpr char kLabelsBoard[] = "Labels";
inline constexpr char kYearsView[] = "Years";
inline constexpr char kVerdictText[] = "Verdict";
inline constexpr char kResultText[] = "Result";
inline constexpr char kStakesGroup[] = "Stakes";
inline constexpr char kPenaltyLabel[] = "Penalty";
inline constexpr char kFightButton[] = "Fight Button";
inline constexpr char kFleeButton[] = "Flee Button";
inline constexpr char kFleeButtonText[] = "Caption";
// The fight's terms.
inline constexpr char kTermStakePrefix[] = "Fight/Power";
inline constexpr char kTermVerdictStrong[] = "Fight/Advantage";
inline constexpr char kTermVerdictEven[] = "Fight/EvenMatch";
inline constexpr char kTermVerdictWeak[] = "Fight/Disadvantage";
inline constexpr char kTermFlee[] = "Fight/Flee";
inline constexpr char kTermVictory[] = "Fight/Victory";
inline constexpr char kTermVictoryLine[] = "Fight/VictoryLine";
inline constexpr char kTermDefeat[] = "Fight/Defeat";
inline constexpr char kTermDefeatLine[] = "Fight/DefeatLine";
inline constexpr char kTermCrushingWin[] = "Fight/CrushingWin";
// The HUD markers, bounces and faders reached by type name.
inline constexpr char kFocusHighlightType[] = "FocusHighlight";
// The count widget's label child and the separator between count and maximum.
inline constexpr char kCountLabel[] = "Label";
inline constexpr char kCountIcon[] = "Icon";
inline constexpr char kCountSeparator[] = " - ";
} // namespace kvgame::names

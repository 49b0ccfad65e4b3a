#pragma once

// The literal names and terms of the market screen.
namespace kvgame::names
{
// Under the market screen: the rectangle whose bottom-left corner is where
// the player stands after entering, the detail area (its picture, then its
// first two texts) and the title label.
inline constexpr char kMarketCentreMarker[] = "Centre Marker";
inline constexpr char kMarketDetail[] = "Detail";
inline constexpr char kMarketDetailPicture[] = "Picture";
inline constexpr char kMarketTitle[] = "Market Title";
// The stall label of the market kind 53 and of the others, and the toasts
// of a purchase without room or without gold (the gold text's arguments:
// the player's gold, the price, the gold picture, the price as text).
inline constexpr char kMarketStallTerm[] = "Market/StallBuy";
inline constexpr char kMarketStallOtherTerm[] = "Market/StallTrade";
inline constexpr char kMarketNoRoomTitleTerm[] = "Market/NoRoomTitle";
inline constexpr char kMarketNoRoomTextTerm[] = "Market/NoRoomText";
inline constexpr char kMarketNoGoldTitleTerm[] = "Market/NoGoldTitle";
inline constexpr char kMarketNoGoldTextTerm[] = "Market/NoGoldText";
} // namespace kvgame::names

#pragma once

// The scripting API's game-service members over the platform of
// GameCenter.h, under "KavelEngine.SocialPlatforms.GameCenter.".
void RegisterGameCenterPlatformBindings();
void RegisterGcLeaderboardBindings();

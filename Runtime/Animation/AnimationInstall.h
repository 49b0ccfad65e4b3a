#pragma once

// Hands the animation library's classes (the director player, 320) and its
// binding families to the build's lists; runs at install, before the engine
// and the script runtime start.
void AddAnimationToBuildLists();

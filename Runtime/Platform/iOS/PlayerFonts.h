#pragma once

// Hands the font class down to the player's class list (FreeType starts with
// the class and ends with its clean-up) and gives the font system the
// platform's system font lookup and fallback names.
void AddPlayerFonts();

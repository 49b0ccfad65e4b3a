#pragma once

// The hidden runtime textures that show a system's realtime GI output and
// the GI debug views.

#include <cstdint>

class Texture2D;

// Kinds 2 and 3 are linear with lightmap format 2; kinds 0, 1, 2 and 7 filter
// by point. Null (logged by the texture) when the size is refused. The caller
// destroys the texture as an object.
Texture2D* CreateGITexture(int32_t width, int32_t height, int32_t kind, const char* name);

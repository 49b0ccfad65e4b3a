#pragma once

#include "Tools/DataFolder/DataFolderBuilder.h"

#include <cstdint>

// The built-in shaders the data tool writes: the file the engine names each
// by, its local id there and the name its text declares.
struct BuiltinShaderEntry
{
    const char* file;
    int64_t localID;
    const char* name;
};

inline constexpr BuiltinShaderEntry kBuiltinShaderSet[] = {
    {tools::kDefaultResourcesExternal, 17, "Hidden/InternalErrorShader"},
    {tools::kDefaultResourcesExternal, 68, "Hidden/InternalClear"},
    {tools::kDefaultResourcesExternal, 69, "Hidden/Internal-Colored"},
    {tools::kBuiltinExtraExternal, 10, "Kavel/Sprite"},
    {tools::kBuiltinExtraExternal, 12, "Hidden/BlitCopy"},
    {tools::kBuiltinExtraExternal, 13, "Hidden/Internal-GUITexture"},
    {tools::kBuiltinExtraExternal, 14, "UI/Default"},
    {tools::kBuiltinExtraExternal, 15, "UI/DefaultETC1"},
    {tools::kBuiltinExtraExternal, 16, "Hidden/Internal-GUITextureClip"},
    {tools::kBuiltinExtraExternal, 17, "Hidden/Internal-GUITextureClipText"},
    {tools::kDefaultResourcesExternal, tools::kBuiltinFontShaderLocalID, "Kavel/Font"},
};

#pragma once

#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/ShaderRuntimeInterface.h"

namespace Shadeform
{
// The compiled keyword variants of one shader stage, as the runtime model and
// pass states see them. Programs are created with the Shader label and shared
// by reference count; each holder gives its reference back with
// ReleaseWithLabel(kMemShader).
class Program : public ThreadSharedObject
{
public:
    // Some variant was added and at least one is left.
    virtual bool HasVariants() const = 0;
    // Some variant was compiled for a shadow keyword (SHADOWS_DEPTH, SHADOWS_SCREEN or SHADOWS_CUBE).
    virtual bool HasShadowVariants() const = 0;
    virtual void UpdateShadowVariantsFlag() = 0;
    // The keyword sets that must not be chosen, read-locked until the unlock.
    virtual const dynamic_array<ShaderKeywordSet>& LockUnsupportedKeys() = 0;
    virtual void UnlockUnsupportedKeys() = 0;
};
} // namespace Shadeform

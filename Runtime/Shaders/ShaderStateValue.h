#pragma once

#include "Runtime/Shaders/FastPropertyName.h"

// One render-state value of a pass: the constant `val`, or the current value
// of the float property `name` when that is set. Parsed passes and pass
// states share it.
struct ShaderStateValue
{
    float val = 0.0f;
    FastPropertyName name;

    static ShaderStateValue Constant(float v)
    {
        ShaderStateValue s;
        s.val = v;
        return s;
    }
    static ShaderStateValue Property(FastPropertyName property)
    {
        ShaderStateValue s;
        s.name = property;
        return s;
    }
    bool IsConstant() const { return !name.IsValid(); }
    bool operator==(const ShaderStateValue& o) const { return val == o.val && name == o.name; }
    bool operator!=(const ShaderStateValue& o) const { return !(*this == o); }
};

#pragma once

// The animation bindings of every renderer: material references by list
// index, shader properties through the renderer's property overrides, and
// receive-shadows. Renderer::InitializeAnimationBindings registers them.

#include "Runtime/Objects/AnimationBindingInterface.h"

#include <cstdint>

enum RendererAnimationBindingType : int32_t
{
    kRendererMaterialsBindingType = 21,
    kRendererMaterialPropertyBindingType = 22,
    kRendererReceiveShadowsBindingType = 26,
};

// Value type codes of the bindings.
constexpr int32_t kAnimationValueBool = 100001;
constexpr int32_t kAnimationValueFloat = 100002;

// "m_Materials.Array.data[<index>]" on object-reference curves.
class RendererAnimationBinding final : public IAnimationBinding
{
public:
    void SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const override;
    int32_t GetPPtrValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;
};

// "material.<name>" (a float) or "material.<name>.<r|g|b|a|x|y|z|w>" on float
// curves. The attribute word: bits 0-27 the property (its name hash until
// bound, then its id), 28-29 the component, 30-31 the kind (0 vector
// component, 1 colour component, 2 float).
class RendererMaterialAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;
};

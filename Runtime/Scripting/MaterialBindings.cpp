// The engine side of materials and shaders as scripts use them: creation
// from a shader or another material, properties by id or name, keywords,
// and the pass a script selects for immediate drawing.
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Scripting/BindingAdapters.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/Texture/Texture.h"

#include <cstdint>
#include <string>

namespace
{
// Resolves a script object to its material and raises when it has none of that class. The result
// is dereferenced at once, so the bindings below count on the raise not returning and make no null
// check of their own.
Material& MaterialReceiver(ScriptingObjectPtr self)
{
    return static_cast<Material&>(*GetEngineObjectOfClassOrRaise(self, Material::kClassID));
}

// Wraps an id from the script side with no lookup and no check. It is the same index that
// Shader_PropertyToID hands out, so a script can convert a name once and pass the id from then on,
// without the string work PropertyName does on each call.
FastPropertyName PropertyID(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

// The id a name converts to, as Shader.PropertyToID gives it; -1 for null.
FastPropertyName PropertyName(ScriptingStringPtr name)
{
    FastPropertyName property;
    const BindingStringArg arg(name);
    // For a null name Init is skipped and the property keeps its default index, which is how
    // Shader_PropertyToID comes to return -1 for null.
    if (!arg.IsNull())
        property.Init(arg.ToUTF8().c_str());
    return property;
}

// ---- KavelEngine.Material ----

ScriptingObjectPtr Material_get_shader(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(MaterialReceiver(self).GetShader());
}
// The colour crosses by address and is read during the call, so the pointer must not be null. The
// other struct parameters here follow the same rule.
void Material_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, int32_t id, const ColorRGBA* colour)
{
    MaterialReceiver(self).SetColor(PropertyID(id), *colour);
}
// The material must exist, but the texture goes through the OrNull lookup: a missing one reaches
// the material as a null pointer instead of raising, so a script may pass null.
void Material_SetTexture(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr texture)
{
    Material& material = MaterialReceiver(self);
    material.SetTexture(PropertyID(id),
                        static_cast<Texture*>(GetEngineObjectOfClassOrNull(texture, Texture::kClassID)));
}
ScriptingObjectPtr Material_GetTexture(ScriptingObjectPtr self, int32_t id)
{
    return GetOrCreateScriptingWrapper(MaterialReceiver(self).GetTexture(PropertyID(id)));
}
// Takes the property by name and answers through the out record. The scale is in x and y and the
// offset in z and w, the layout the offset setter below depends on.
void Material_Internal_GetTextureScaleAndOffset(ScriptingObjectPtr self, ScriptingStringPtr name, Vector4f* out)
{
    Material& material = MaterialReceiver(self);
    *out = material.GetTextureScaleAndOffset(PropertyName(name));
}
void Material_INTERNAL_CALL_SetTextureOffset(ScriptingObjectPtr self, ScriptingStringPtr name, const Vector2f* offset)
{
    Material& material = MaterialReceiver(self);
    // Converted once, so the read and the write below address the same property.
    const FastPropertyName property = PropertyName(name);
    // Scale and offset are set together, so changing the offset alone means reading the pair and
    // handing the scale back. With (2, 3, 0, 0) stored and a new offset of (0.5, 0.25), the write
    // gets scale (2, 3) and offset (0.5, 0.25).
    const Vector4f current = material.GetTextureScaleAndOffset(property);
    material.SetTextureScaleAndOffset(property, Vector2f(current.x, current.y), *offset);
}
void Material_INTERNAL_CALL_SetMatrix(ScriptingObjectPtr self, int32_t id, const Matrix4x4f* matrix)
{
    MaterialReceiver(self).SetMatrix(PropertyID(id), *matrix);
}
void Material_SetFloat(ScriptingObjectPtr self, int32_t id, float value)
{
    MaterialReceiver(self).SetFloat(PropertyID(id), value);
}
// A null or disposed buffer binds device handle 0.
void Material_SetBuffer(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr buffer)
{
    Material& material = MaterialReceiver(self);
    // A buffer is reached through its plain handle, not through the engine object lookup textures
    // use, so no class is checked here and the cast relies on the script passing a compute buffer.
    material.SetBuffer(PropertyName(name), static_cast<const ComputeBuffer*>(GetPlainHandle(buffer)));
}
bool Material_HasProperty(ScriptingObjectPtr self, int32_t id)
{
    return MaterialReceiver(self).HasProperty(PropertyID(id));
}
int32_t Material_get_passCount(ScriptingObjectPtr self)
{
    return MaterialReceiver(self).GetPassCount();
}

// Validates the pass, records it and applies it. A pass out of range is logged as an error, while
// a quality refusal or a missing shared context gives false without a log. These refusals all
// return before SetLastScriptedPass, so the earlier record stays as it was.
bool Material_SetPass(ScriptingObjectPtr self, int32_t pass)
{
    Material& material = MaterialReceiver(self);
    const int32_t passCount = material.GetPassCount();
    Shader* shader = material.GetShader();
    // A missing shader is carried on as a null runtime shader, so it ends in the same logged
    // refusal as a bad pass number. The null test must stay ahead of the sub-shader tests in the
    // condition below.
    Shadeform::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // Passes are counted on the active sub-shader but applied from the
    // first; one the first lacks is refused the same way.
    if (pass < 0 || pass >= passCount || runtime == nullptr || runtime->GetSubShaderCount() == 0 ||
        pass >= runtime->GetSubShader(0).GetPassCount())
    {
        LogMessage(FormatString("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.",
                                pass, material.GetName(), passCount)
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeError, material.GetInstanceID());
        return false;
    }
    // The index is within this sub-shader's own count by now. With three passes on the active
    // sub-shader and two on the first, pass 2 is below passCount but fails the last test above,
    // while pass 1 gets here.
    const Shadeform::Pass& applied = runtime->GetSubShader(0).GetPass(pass);
    if (!IsPassAllowedByQuality(applied.m_PassFlags, IsSoftVegetationEnabled()))
        return false;
    ShaderPassContext* context = GetSharedPassContext();
    if (context == nullptr)
        return false;
    // Recorded first without channels, so that while the pass is being applied this shader is not
    // paired with the bindings of an earlier pass. The second call fills in the result, which is
    // null again if applying failed.
    SetLastScriptedPass(shader->GetInstanceID(), nullptr);
    const ShaderChannelBindings* channels = material.SetPass(pass, *context, 0);
    SetLastScriptedPass(shader->GetInstanceID(), channels);
    return channels != nullptr;
}

// Runs for a wrapper that has no material yet, so only the shader is resolved, and a missing one
// raises. If creation gives null, the wrapper is left unbound.
void Material_Internal_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shaderWrapper)
{
    auto& shader = static_cast<Shader&>(*GetEngineObjectOfClassOrRaise(shaderWrapper, Shader::kClassID));
    if (Material* material = Material::CreateMaterial(&shader, 0))
        BindScriptingWrapper(self, material);
}
// The receiver lookup is used on the source, which must be an existing material; self is still
// unbound at this point and would raise.
void Material_Internal_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    if (Material* material = Material::CreateMaterialCopy(MaterialReceiver(source), 0))
        BindScriptingWrapper(self, material);
}
void Material_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Material& material = MaterialReceiver(self);
    material.EnableKeyword(BindingStringArg(keyword));
}
void Material_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Material& material = MaterialReceiver(self);
    material.DisableKeyword(BindingStringArg(keyword));
}

// ---- KavelEngine.Shader ----

bool Shader_get_isSupported(ScriptingObjectPtr self)
{
    return static_cast<Shader&>(*GetEngineObjectOfClassOrRaise(self, Shader::kClassID)).IsSupported();
}
int32_t Shader_PropertyToID(ScriptingStringPtr name)
{
    return PropertyName(name).index;
}
} // namespace

// Each string is the script class and method the call is found by, so it must match the script
// declaration exactly, prefixes such as INTERNAL_CALL_ included. The C++ parameters must agree
// with that declaration too.
void RegisterMaterialBindings()
{
    RegisterInternalCall("KavelEngine.Material::get_shader", &Material_get_shader);
    RegisterInternalCall("KavelEngine.Material::INTERNAL_CALL_SetColor", &Material_INTERNAL_CALL_SetColor);
    RegisterInternalCall("KavelEngine.Material::SetTexture", &Material_SetTexture);
    RegisterInternalCall("KavelEngine.Material::GetTexture", &Material_GetTexture);
    RegisterInternalCall("KavelEngine.Material::Internal_GetTextureScaleAndOffset",
                         &Material_Internal_GetTextureScaleAndOffset);
    RegisterInternalCall("KavelEngine.Material::INTERNAL_CALL_SetTextureOffset",
                         &Material_INTERNAL_CALL_SetTextureOffset);
    RegisterInternalCall("KavelEngine.Material::INTERNAL_CALL_SetMatrix", &Material_INTERNAL_CALL_SetMatrix);
    RegisterInternalCall("KavelEngine.Material::SetFloat", &Material_SetFloat);
    RegisterInternalCall("KavelEngine.Material::SetBuffer", &Material_SetBuffer);
    RegisterInternalCall("KavelEngine.Material::HasProperty", &Material_HasProperty);
    RegisterInternalCall("KavelEngine.Material::get_passCount", &Material_get_passCount);
    RegisterInternalCall("KavelEngine.Material::SetPass", &Material_SetPass);
    RegisterInternalCall("KavelEngine.Material::Internal_CreateWithShader", &Material_Internal_CreateWithShader);
    RegisterInternalCall("KavelEngine.Material::Internal_CreateWithMaterial", &Material_Internal_CreateWithMaterial);
    RegisterInternalCall("KavelEngine.Material::EnableKeyword", &Material_EnableKeyword);
    RegisterInternalCall("KavelEngine.Material::DisableKeyword", &Material_DisableKeyword);
}

void RegisterShaderBindings()
{
    RegisterInternalCall("KavelEngine.Shader::get_isSupported", &Shader_get_isSupported);
    RegisterInternalCall("KavelEngine.Shader::PropertyToID", &Shader_PropertyToID);
}

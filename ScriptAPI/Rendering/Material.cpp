/*
 * Exposes shaders and materials to scripts by forwarding each operation to an engine binding. Most
 * property setters come in two forms: the one taking a name turns it into an ID with
 * Shader::PropertyToID and then joins the path of the one taking an ID. Texture offsets and
 * buffers are the exception, as their bindings take the name itself. A Material keeps no property
 * values on the script side, so every read and write goes to the engine, and the engine object
 * must have been created by a constructor first.
 */
#include "ScriptAPI/Rendering/Material.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Rendering/Texture.h"

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;
using kvapi::ToBindingRecord;

// ---- Shader -----------------------------------------------------------------

bool Shader::get_isSupported()
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.Shader::get_isSupported()")(ToBinding(this));
}

// The step that the by-name members share. It is static, so the name is the only argument, and its
// int32_t result is what selects the ID overloads further down.
int32_t Shader::PropertyToID(srt::String* name)
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.Shader::PropertyToID(System.String)")(ToBinding(name));
}

// ---- Material: construction and bindings ------------------------------------

void Material::ctor(Shader* shader)
{
    // Calling a C++ constructor function directly does not by itself run the script class's static
    // constructor, so it is requested before the base constructor. Object here is
    // KavelEngine::Object, found ahead of any srt type of that name.
    kvapi::RunClassConstructor<Object>();
    Object::ctor();
    // Comes last, once the base part is set up, because the engine is handed this object to attach
    // its material to. Nothing is returned to store.
    Internal_CreateWithShader(this, shader);
}

// Follows the same order as the shader constructor and differs only in the engine call, which
// takes an existing material as the source.
void Material::ctor(Material* source)
{
    kvapi::RunClassConstructor<Object>();
    Object::ctor();
    Internal_CreateWithMaterial(this, source);
}

void Material::Internal_CreateWithShader(Material* mono, Shader* shader)
{
    // Static in script terms, so the new material is an ordinary listed parameter of the signature
    // text and not an implied first argument.
    KV_BINDING(void(ScriptingObject*, ScriptingObject*),
               "KavelEngine.Material::Internal_CreateWithShader(KavelEngine.Material,KavelEngine.Shader)")
    (ToBinding(mono), ToBinding(shader));
}

void Material::Internal_CreateWithMaterial(Material* mono, Material* source)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*),
               "KavelEngine.Material::Internal_CreateWithMaterial(KavelEngine.Material,KavelEngine.Material)")
    (ToBinding(mono), ToBinding(source));
}

Ref<Shader> Material::get_shader()
{
    // The engine returns an untyped scripting object; FromBinding turns it into the typed
    // reference that scripts receive.
    return FromBinding<Shader>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.Material::get_shader()")(ToBinding(this)));
}

void Material::INTERNAL_CALL_SetColor(Material* self, int32_t nameID, Color& color)
{
    // The colour crosses by address and is only read. The callers pass their own by-value
    // parameter, so the address stays valid for the whole call.
    KV_BINDING(void(ScriptingObject*, int32_t, const ColorRGBA*),
               "KavelEngine.Material::INTERNAL_CALL_SetColor(KavelEngine.Material,System.Int32,KavelEngine.Color&)")
    (ToBinding(self), nameID, &ToBindingRecord<const ColorRGBA>(color));
}

// The ID form is the binding itself; the form taking a name converts it and ends here.
void Material::SetTexture(int32_t nameID, Texture* texture)
{
    KV_BINDING(void(ScriptingObject*, int32_t, ScriptingObject*),
               "KavelEngine.Material::SetTexture(System.Int32,KavelEngine.Texture)")
    (ToBinding(this), nameID, ToBinding(texture));
}

Ref<Texture> Material::GetTexture(int32_t nameID)
{
    return FromBinding<Texture>(KV_BINDING(ScriptingObject * (ScriptingObject*, int32_t),
                                           "KavelEngine.Material::GetTexture(System.Int32)")(ToBinding(this), nameID));
}

void Material::Internal_GetTextureScaleAndOffset(Material* mat, srt::String* name, Vector4& output)
{
    // The last parameter is not const, unlike the records in the setters: the engine writes its
    // answer straight into the caller's vector.
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, Vector4f*),
               "KavelEngine.Material::Internal_GetTextureScaleAndOffset(KavelEngine.Material,System.String,"
               "KavelEngine.Vector4&)")
    (ToBinding(mat), ToBinding(name), &ToBindingRecord<Vector4f>(output));
}

void Material::INTERNAL_CALL_SetTextureOffset(Material* self, srt::String* propertyName, Vector2& offset)
{
    // Takes the property name as a string and not an ID, so callers must not convert it first.
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, const Vector2f*),
               "KavelEngine.Material::INTERNAL_CALL_SetTextureOffset(KavelEngine.Material,System.String,"
               "KavelEngine.Vector2&)")
    (ToBinding(self), ToBinding(propertyName), &ToBindingRecord<const Vector2f>(offset));
}

void Material::INTERNAL_CALL_SetMatrix(Material* self, int32_t nameID, Matrix4x4& matrix)
{
    KV_BINDING(void(ScriptingObject*, int32_t, const Matrix4x4f*),
               "KavelEngine.Material::INTERNAL_CALL_SetMatrix(KavelEngine.Material,System.Int32,"
               "KavelEngine.Matrix4x4&)")
    (ToBinding(self), nameID, &ToBindingRecord<const Matrix4x4f>(matrix));
}

void Material::SetFloat(int32_t nameID, float value)
{
    KV_BINDING(void(ScriptingObject*, int32_t, float), "KavelEngine.Material::SetFloat(System.Int32,System.Single)")
    (ToBinding(this), nameID, value);
}

void Material::SetBuffer(srt::String* propertyName, srt::Object* buffer)
{
    // The name crosses as a string here too. The C++ parameter is the general object type, so the
    // compiler does not hold callers to the ComputeBuffer that the signature text names.
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, ScriptingObject*),
               "KavelEngine.Material::SetBuffer(System.String,KavelEngine.ComputeBuffer)")
    (ToBinding(this), ToBinding(propertyName), ToBinding(buffer));
}

bool Material::HasProperty(int32_t nameID)
{
    return KV_BINDING(bool(ScriptingObject*, int32_t),
                      "KavelEngine.Material::HasProperty(System.Int32)")(ToBinding(this), nameID);
}

int32_t Material::get_passCount()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.Material::get_passCount()")(ToBinding(this));
}

bool Material::SetPass(int32_t pass)
{
    return KV_BINDING(bool(ScriptingObject*, int32_t), "KavelEngine.Material::SetPass(System.Int32)")(ToBinding(this),
                                                                                                      pass);
}

void Material::EnableKeyword(srt::String* keyword)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.Material::EnableKeyword(System.String)")
    (ToBinding(this), ToBinding(keyword));
}

void Material::DisableKeyword(srt::String* keyword)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.Material::DisableKeyword(System.String)")
    (ToBinding(this), ToBinding(keyword));
}

// ---- Material: script-side members ------------------------------------------
// Every by-name member converts the name on each call; nothing is cached here.

Ref<Texture> Material::get_mainTexture()
{
    // Builds a new script string from the constant, converts it to an ID and reads by that ID. The
    // result is the same as calling GetTexture with that name.
    return GetTexture(Shader::PropertyToID(srt::StringNew(kMainTextureName)));
}

void Material::set_mainTexture(Texture* value)
{
    SetTexture(Shader::PropertyToID(srt::StringNew(kMainTextureName)), value);
}

Vector2 Material::get_mainTextureOffset()
{
    // Shares the unpacking in GetTextureOffset, so the rule for which components hold the offset
    // is written down in one place.
    return GetTextureOffset(srt::StringNew(kMainTextureName));
}

void Material::set_mainTextureOffset(Vector2 value)
{
    // Goes straight to the binding with the name, since the offset call has no ID form.
    INTERNAL_CALL_SetTextureOffset(this, srt::StringNew(kMainTextureName), value);
}

void Material::SetColor(srt::String* propertyName, Color color)
{
    // Converts the name and then makes the same call as the ID overload, so both forms set the
    // same property.
    INTERNAL_CALL_SetColor(this, Shader::PropertyToID(propertyName), color);
}

void Material::SetColor(int32_t nameID, Color color)
{
    INTERNAL_CALL_SetColor(this, nameID, color);
}

// A vector property is stored as a colour property.
void Material::SetVector(srt::String* propertyName, Vector4 vector)
{
    // Components are carried over by position: a vector of 1, 2, 3, 4 becomes a colour with 1, 2,
    // 3, 4 in its four fields. From there the path is that of SetColor by name.
    SetColor(propertyName, Color{vector.x, vector.y, vector.z, vector.w});
}

void Material::SetTexture(srt::String* propertyName, Texture* texture)
{
    // PropertyToID gives an int32_t, so this picks the ID overload and does not call itself. The
    // other by-name wrappers rely on the same thing.
    SetTexture(Shader::PropertyToID(propertyName), texture);
}

Ref<Texture> Material::GetTexture(srt::String* propertyName)
{
    return GetTexture(Shader::PropertyToID(propertyName));
}

void Material::SetTextureOffset(srt::String* propertyName, Vector2 offset)
{
    INTERNAL_CALL_SetTextureOffset(this, propertyName, offset);
}

Vector2 Material::GetTextureOffset(srt::String* propertyName)
{
    // Starts as all zeros because it is an output record for the engine to fill.
    Vector4 scaleAndOffset{};
    Internal_GetTextureScaleAndOffset(this, propertyName, scaleAndOffset);
    // One vector holds both settings, scale in x and y, offset in z and w. An output of 2, 2, 0.5,
    // 0.25 gives the offset 0.5, 0.25, and the scale is dropped.
    return Vector2{scaleAndOffset.z, scaleAndOffset.w};
}

void Material::SetMatrix(srt::String* propertyName, Matrix4x4 matrix)
{
    INTERNAL_CALL_SetMatrix(this, Shader::PropertyToID(propertyName), matrix);
}

void Material::SetMatrix(int32_t nameID, Matrix4x4 matrix)
{
    // The matrix is a by-value copy, so passing its address cannot expose the caller's own matrix.
    INTERNAL_CALL_SetMatrix(this, nameID, matrix);
}

void Material::SetFloat(srt::String* propertyName, float value)
{
    SetFloat(Shader::PropertyToID(propertyName), value);
}

// Integer properties are stored as floats.
void Material::SetInt(srt::String* propertyName, int32_t value)
{
    // A float holds whole numbers exactly only up to 16777216 in size. Beyond that the cast
    // rounds: 16777217 is stored as 16777216.
    SetFloat(Shader::PropertyToID(propertyName), static_cast<float>(value));
}

bool Material::HasProperty(srt::String* propertyName)
{
    return HasProperty(Shader::PropertyToID(propertyName));
}

// ---- Registration -----------------------------------------------------------

void Shader::RegisterClass(srt::ClassBuilder<Shader>& c)
{
    // The base is the engine's Object, which gives scripts its members on shaders as well.
    c.extends<Object>();
    c.method<&Shader::get_isSupported>("get_isSupported");
    c.method<&Shader::PropertyToID>("PropertyToID");
}

void Material::RegisterClass(srt::ClassBuilder<Material>& c)
{
    using WithShader = void (Material::*)(Shader*);
    using WithMaterial = void (Material::*)(Material*);
    using ColorByName = void (Material::*)(srt::String*, Color);
    using ColorById = void (Material::*)(int32_t, Color);
    using TextureByName = void (Material::*)(srt::String*, Texture*);
    using TextureById = void (Material::*)(int32_t, Texture*);
    using GetTextureByName = Ref<Texture> (Material::*)(srt::String*);
    using GetTextureById = Ref<Texture> (Material::*)(int32_t);
    using MatrixByName = void (Material::*)(srt::String*, Matrix4x4);
    using MatrixById = void (Material::*)(int32_t, Matrix4x4);
    using FloatByName = void (Material::*)(srt::String*, float);
    using FloatById = void (Material::*)(int32_t, float);
    using HasByName = bool (Material::*)(srt::String*);
    using HasById = bool (Material::*)(int32_t);

    c.extends<Object>();
    // Both constructors are C++ functions named ctor; the casts tell them apart by parameter type,
    // Shader or Material.
    c.constructor<static_cast<WithShader>(&Material::ctor)>();
    c.constructor<static_cast<WithMaterial>(&Material::ctor)>();
    c.method<&Material::get_shader>("get_shader");
    c.method<&Material::get_mainTexture>("get_mainTexture");
    c.method<&Material::set_mainTexture>("set_mainTexture");
    c.method<&Material::get_mainTextureOffset>("get_mainTextureOffset");
    c.method<&Material::set_mainTextureOffset>("set_mainTextureOffset");
    // Name and ID forms share one script name and are told apart by the type of their first
    // parameter. Each needs its own alias above and its own line here, or scripts will not see it.
    c.method<static_cast<ColorByName>(&Material::SetColor)>("SetColor");
    c.method<static_cast<ColorById>(&Material::SetColor)>("SetColor");
    // Private because it takes the material explicitly and the colour by reference; scripts use
    // the SetColor overloads.
    c.method<&Material::INTERNAL_CALL_SetColor>("INTERNAL_CALL_SetColor", srt::Private);
    c.method<&Material::SetVector>("SetVector");
    c.method<static_cast<TextureByName>(&Material::SetTexture)>("SetTexture");
    c.method<static_cast<TextureById>(&Material::SetTexture)>("SetTexture");
    c.method<static_cast<GetTextureByName>(&Material::GetTexture)>("GetTexture");
    c.method<static_cast<GetTextureById>(&Material::GetTexture)>("GetTexture");
    c.method<&Material::Internal_GetTextureScaleAndOffset>("Internal_GetTextureScaleAndOffset", srt::Private);
    c.method<&Material::SetTextureOffset>("SetTextureOffset");
    c.method<&Material::INTERNAL_CALL_SetTextureOffset>("INTERNAL_CALL_SetTextureOffset", srt::Private);
    c.method<&Material::GetTextureOffset>("GetTextureOffset");
    c.method<static_cast<MatrixByName>(&Material::SetMatrix)>("SetMatrix");
    c.method<static_cast<MatrixById>(&Material::SetMatrix)>("SetMatrix");
    c.method<&Material::INTERNAL_CALL_SetMatrix>("INTERNAL_CALL_SetMatrix", srt::Private);
    c.method<static_cast<FloatByName>(&Material::SetFloat)>("SetFloat");
    c.method<static_cast<FloatById>(&Material::SetFloat)>("SetFloat");
    c.method<&Material::SetInt>("SetInt");
    c.method<&Material::SetBuffer>("SetBuffer");
    c.method<static_cast<HasByName>(&Material::HasProperty)>("HasProperty");
    c.method<static_cast<HasById>(&Material::HasProperty)>("HasProperty");
    c.method<&Material::get_passCount>("get_passCount");
    c.method<&Material::SetPass>("SetPass");
    // The creation bindings are private, so scripts can reach them only through the constructors,
    // which run the base setup first.
    c.method<&Material::Internal_CreateWithShader>("Internal_CreateWithShader", srt::Private);
    c.method<&Material::Internal_CreateWithMaterial>("Internal_CreateWithMaterial", srt::Private);
    c.method<&Material::EnableKeyword>("EnableKeyword");
    c.method<&Material::DisableKeyword>("DisableKeyword");
}
} // namespace KavelEngine

namespace kvapi
{
// Adds both classes to the script image under the engine's namespace. The names are qualified
// because this block has no using directive for it.
void RegisterMaterialTypes(srt::ImageBuilder& image)
{
    image.add<KavelEngine::Shader>("KavelEngine", "Shader");
    image.add<KavelEngine::Material>("KavelEngine", "Material");
}
} // namespace kvapi

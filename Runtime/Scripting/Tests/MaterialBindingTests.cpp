// The material and shader bindings called as script code calls them, on
// shaders built from text by the player's shader parser.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ObjectBindingTestSupport.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderTextAssetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace objbind_test
{
namespace
{
using scripting_test::CheckedBinding;

// These wrappers add no fields of their own. The native object behind one is reached with
// ScriptingObjectGetCachedPtr, which gives null until a creation binding has attached it.
struct MaterialClass : scripting_test::EngineObject
{
    KV_CLASS(MaterialClass);
};
struct ShaderClass : scripting_test::EngineObject
{
    KV_CLASS(ShaderClass);
};
// A plain-handle class standing for the compute buffer.
struct MbComputeBuffer : srt::Object
{
    KV_CLASS(MbComputeBuffer);
    // No test assigns this, so a holder passed to SetBuffer is a live script object that names no
    // native buffer.
    IntPtr m_Ptr;
};
void MaterialClass::RegisterClass(ClassBuilder<MaterialClass>& c)
{
    c.extends<scripting_test::EngineObject>();
}
void ShaderClass::RegisterClass(ClassBuilder<ShaderClass>& c)
{
    c.extends<scripting_test::EngineObject>();
}
void MbComputeBuffer::RegisterClass(ClassBuilder<MbComputeBuffer>& c)
{
    // This class does not extend EngineObject, so its native handle has to be a declared field,
    // registered by name.
    c.field<&MbComputeBuffer::m_Ptr>("m_Ptr");
}
// The namespace and class names must match those spelled in the binding signatures, such as
// KavelEngine.Material.
const ImageRegistration kMaterialBindingImage[] = {[](ImageBuilder& image)
                                                   {
                                                       image.add<MaterialClass>("KavelEngine", "Material");
                                                       image.add<ShaderClass>("KavelEngine", "Shader");
                                                       image.add<MbComputeBuffer>("KavelEngine", "ComputeBuffer");
                                                   }};
// The comma expression runs DeclareImage during static initialisation, before main, so that the
// image is known before a runtime starts. The bool exists only to carry the call, and 1 is the
// number of entries in the array above.
const bool g_MaterialBindingImageAtStart = (DeclareImage("KavelEngineMaterials.dll", kMaterialBindingImage, 1), true);

using MbCreate = void(Obj, Obj);
using MbGetObject = Obj(Obj);
using MbGetById = Obj(Obj, int32_t);
using MbSetColor = void(Obj, int32_t, const ColorRGBA*);
using MbSetTexture = void(Obj, int32_t, Obj);
using MbGetScaleOffset = void(Obj, Obj, Vector4f*);
using MbSetOffset = void(Obj, Obj, const Vector2f*);
using MbSetMatrix = void(Obj, int32_t, const Matrix4x4f*);
using MbSetFloat = void(Obj, int32_t, float);
using MbSetBuffer = void(Obj, Obj, Obj);
using MbHas = bool(Obj, int32_t);
using MbCount = int32_t(Obj);
using MbSetPass = bool(Obj, int32_t);
using MbKeyword = void(Obj, Obj);
using MbSupported = bool(Obj);
using MbPropertyToID = int32_t(Obj);

// The member initialisers do the lookups, so constructing an MbApi needs the runtime and its
// bindings to be up. The first Obj of an instance method is the object itself, which the script
// signature leaves out: get_shader() is called as Obj(Obj). The INTERNAL_CALL and Internal_ forms
// are static and spell the material out as a parameter.
struct MbApi
{
    MbCreate* createWithShader = CheckedBinding<MbCreate>(
        "KavelEngine.Material::Internal_CreateWithShader(KavelEngine.Material,KavelEngine.Shader)");
    MbCreate* createWithMaterial = CheckedBinding<MbCreate>(
        "KavelEngine.Material::Internal_CreateWithMaterial(KavelEngine.Material,KavelEngine.Material)");
    MbGetObject* getShader = CheckedBinding<MbGetObject>("KavelEngine.Material::get_shader()");
    // A script struct passed by reference, written with & in the signature, arrives as a plain
    // pointer.
    MbSetColor* setColor = CheckedBinding<MbSetColor>(
        "KavelEngine.Material::INTERNAL_CALL_SetColor(KavelEngine.Material,System.Int32,KavelEngine.Color&)");
    MbSetTexture* setTexture =
        CheckedBinding<MbSetTexture>("KavelEngine.Material::SetTexture(System.Int32,KavelEngine.Texture)");
    MbGetById* getTexture = CheckedBinding<MbGetById>("KavelEngine.Material::GetTexture(System.Int32)");
    MbGetScaleOffset* getScaleOffset = CheckedBinding<MbGetScaleOffset>(
        "KavelEngine.Material::Internal_GetTextureScaleAndOffset(KavelEngine.Material,System.String,"
        "KavelEngine.Vector4&)");
    MbSetOffset* setOffset = CheckedBinding<MbSetOffset>(
        "KavelEngine.Material::INTERNAL_CALL_SetTextureOffset(KavelEngine.Material,System.String,"
        "KavelEngine.Vector2&)");
    MbSetMatrix* setMatrix = CheckedBinding<MbSetMatrix>(
        "KavelEngine.Material::INTERNAL_CALL_SetMatrix(KavelEngine.Material,System.Int32,KavelEngine.Matrix4x4&)");
    MbSetFloat* setFloat = CheckedBinding<MbSetFloat>("KavelEngine.Material::SetFloat(System.Int32,System.Single)");
    MbSetBuffer* setBuffer =
        CheckedBinding<MbSetBuffer>("KavelEngine.Material::SetBuffer(System.String,KavelEngine.ComputeBuffer)");
    MbHas* hasProperty = CheckedBinding<MbHas>("KavelEngine.Material::HasProperty(System.Int32)");
    MbCount* passCount = CheckedBinding<MbCount>("KavelEngine.Material::get_passCount()");
    MbSetPass* setPass = CheckedBinding<MbSetPass>("KavelEngine.Material::SetPass(System.Int32)");
    MbKeyword* enableKeyword = CheckedBinding<MbKeyword>("KavelEngine.Material::EnableKeyword(System.String)");
    MbKeyword* disableKeyword = CheckedBinding<MbKeyword>("KavelEngine.Material::DisableKeyword(System.String)");
    MbSupported* isSupported = CheckedBinding<MbSupported>("KavelEngine.Shader::get_isSupported()");
    // This one is static, so its only Obj is the name string, whereas the Obj of get_isSupported
    // is the shader.
    MbPropertyToID* propertyToID = CheckedBinding<MbPropertyToID>("KavelEngine.Shader::PropertyToID(System.String)");
};

// Each test gets fresh shaders, a fake graphics device and the binding table. The device, error
// shader, pass context and last scripted pass are global, so TearDown has to undo what SetUp
// installs.
class MaterialBindingTest : public ObjectBindingTest
{
protected:
    void SetUp() override
    {
        // All engine classes the tests produce or look up are registered before the base SetUp, as
        // in the input fixture.
        RegisterClassCallbacks(Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(ScriptMapper::kClassID, &ScriptMapper::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, &Material::InitializeClass, nullptr,
                               &Material::CleanupClass);
        RegisterClassCallbacks(::Texture::kClassID, &::Texture::RegisterClass, &::Texture::InitializeClass, nullptr,
                               &::Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(QualitySettings::kClassID, &QualitySettings::RegisterClass, nullptr, nullptr, nullptr);
        ObjectBindingTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The classes exist only if the runtime was started with this image declared. Without them
        // no wrapper could be made, so the test is skipped, not failed.
        if (ClassOf<MaterialClass>() == nullptr)
            GTEST_SKIP() << "the runtime started without the material binding image";
        // The material image is added to the set of assemblies in use, so that its classes can be
        // found along with the others.
        scripting_test::SwitchAssemblies(*m_Manager,
                                         {"KavelEngine.dll", "KavelEngineBehaviours.dll", "Behaviours.dll",
                                          "ObjectBindings.dll", "KavelEngineMaterials.dll"});
        m_Blocks.Select();
        // The device, the text builder and the shared pass context are in place before the first
        // shader is made, because MakeShader parses its text at once.
        SetGfxDevice(&m_Device);
        InstallShaderTextBuilder();
        CreateSharedPassContext();
        // The last scripted pass is global. Clearing it lets a test read shader 0 as "no pass
        // applied yet".
        SetLastScriptedPass(0, nullptr);
        Shader::InstallErrorShader(
            MakeShader("Shader \"Hidden/Error\" { SubShader { " + MaterialTestPass("") + " } }"));
        m_Lit = MakeShader(LitMaterialShaderText());
        // Its only pass requires SoftVegetation, so whether SetPass accepts it depends on the
        // quality settings alone.
        m_Vegetation = MakeShader("Shader \"Test/Vegetation\" { SubShader { " +
                                  MaterialTestPass("Tags { \"RequireOptions\" = \"SoftVegetation\" }") + " } }");
        m_Api.emplace();
        // HasFailure also counts non-fatal failures. The ASSERT turns them into a fatal one, so
        // that no test body runs on a fixture that is only partly set up.
        ASSERT_FALSE(HasFailure());
    }
    void TearDown() override
    {
        // The record names a shader that is about to be destroyed, so it is cleared first.
        SetLastScriptedPass(0, nullptr);
        // Materials made by the bindings are not in m_Made, so they are found by type. They go
        // before the shaders they use.
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        ::Object::FindInstanceIDsOfType(Material::kClassID, ids);
        // The ids are collected first and each is looked up again, so one whose object has already
        // gone is passed over.
        for (InstanceID id : ids)
            if (::Object* object = ::Object::FindInIDMap(id))
                DestroySingleObject(object);
        // Reverse order of making: shaders added by a test go first, then m_Vegetation and m_Lit,
        // and the error shader last.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DestroySingleObject(*it);
        // Set only in tests that called UseSoftVegetation. The context slot is emptied before the
        // object is destroyed, so it never holds a dead pointer.
        if (m_Quality != nullptr)
        {
            SetManagerInContext(ManagerContext::kQualitySettings, nullptr);
            DestroySingleObject(m_Quality);
        }
        Shader::ProcessPendingChanges();
        Shader::ReleaseErrorShader();
        Shader::InstallErrorShader(nullptr);
        SetShaderTextBuilder(nullptr);
        DestroySharedPassContext();
        SetGfxDevice(nullptr);
        // Undoes the Select from SetUp, after the shaders and the device are gone and before the
        // base fixture shuts down.
        m_Blocks.Restore();
        ObjectBindingTest::TearDown();
    }

    const MbApi& Api() const { return *m_Api; }
    Shader* MakeShader(const std::string& text)
    {
        auto* shader = static_cast<Shader*>(::Object::Produce(Shader::kClassID));
        // Recorded before the text is assigned, so TearDown destroys the shader even if its text
        // does not parse.
        m_Made.push_back(shader);
        shader->AssignScript(text);
        return shader;
    }
    // Makes a bare script object with no native one behind it, which is the state the creation
    // bindings expect.
    template <class T> static Obj NewWrapper() { return reinterpret_cast<Obj>(ObjectNew(ClassOf<T>())); }
    // A material of the shader made through the binding.
    Obj MakeMaterial(Shader* shader)
    {
        Obj wrapper = NewWrapper<MaterialClass>();
        Api().createWithShader(wrapper, WrapperOf(shader));
        // An EXPECT because gtest's ASSERT macros need a function returning void. A failed
        // creation is reported here, but the unbound wrapper is still returned.
        EXPECT_NE(ScriptingObjectGetCachedPtr(wrapper), nullptr);
        return wrapper;
    }
    // The wrapper must already be bound: the cached pointer is dereferenced without a check.
    static Material& MaterialOf(Obj wrapper) { return *static_cast<Material*>(ScriptingObjectGetCachedPtr(wrapper)); }
    // Goes through the script binding, while the engine-side reads in the tests use
    // MaterialTestName, so a property is found again only if both name the same one.
    int32_t ID(const char* name) const { return Api().propertyToID(Str(name)); }
    // Quality settings whose current level has soft vegetation as asked.
    void UseSoftVegetation(bool on)
    {
        m_Quality = static_cast<QualitySettings*>(::Object::Produce(QualitySettings::kClassID));
        m_Quality->ResetToDefaults();
        SetManagerInContext(ManagerContext::kQualitySettings, m_Quality);
        // No level is switched here; the assertion confirms that the default level already has the
        // value asked for. A failure leaves only this helper, not the calling test.
        ASSERT_EQ(m_Quality->GetCurrent().softVegetation, on) << "the default level is the high end one";
    }

    GLES3ProgramBlocks m_Blocks;
    VariantTestDevice m_Device;
    // Optional because the lookups must wait until SetUp has the runtime ready.
    std::optional<MbApi> m_Api;
    // Every shader from MakeShader is listed here for destruction; m_Lit and m_Vegetation below
    // are second pointers to two of them.
    std::vector<::Object*> m_Made;
    QualitySettings* m_Quality = nullptr;
    Shader* m_Lit = nullptr;
    Shader* m_Vegetation = nullptr;
};
} // namespace

// Materials are made for the calling wrapper from a shader or as a copy; a
// missing shader or source raises the empty null reference and binds nothing.
TEST_F(MaterialBindingTest, CreationBindsTheWrapperOrRaises)
{
    Obj material = MakeMaterial(m_Lit);
    EXPECT_EQ(MaterialOf(material).GetShader(), m_Lit);
    EXPECT_EQ(Api().getShader(material), WrapperOf(m_Lit));
    // The lit shader has two passes, 0 and 1, which the SetPass test relies on when it tries pass
    // 2.
    EXPECT_EQ(Api().passCount(material), 2);
    EXPECT_TRUE(Api().isSupported(WrapperOf(m_Lit)));

    // Set on the source before copying, so that 0.25 in the copy shows that values come along with
    // the shader. The copy must still be a separate native material.
    Api().setFloat(material, ID("_Glossiness"), 0.25f);
    Obj copy = NewWrapper<MaterialClass>();
    Api().createWithMaterial(copy, material);
    ASSERT_NE(ScriptingObjectGetCachedPtr(copy), nullptr);
    EXPECT_NE(&MaterialOf(copy), &MaterialOf(material));
    EXPECT_EQ(MaterialOf(copy).GetFloat(MaterialTestName("_Glossiness")), 0.25f);

    for (bool fromShader : {true, false})
    {
        Obj orphan = NewWrapper<MaterialClass>();
        // Catch returns the exception's type and message as a pair, so the comparison also
        // requires that the message is empty.
        EXPECT_EQ(Catch(
                      [&]
                      {
                          if (fromShader)
                              Api().createWithShader(orphan, nullptr);
                          else
                              Api().createWithMaterial(orphan, nullptr);
                      }),
                  (Raised{"NullReferenceException", ""}));
        // A refused creation must not leave a half-made material attached to the wrapper.
        EXPECT_EQ(ScriptingObjectGetCachedPtr(orphan), nullptr);
    }
}

// Properties set by id read back through the material; the texture offset
// keeps the scale; a missing buffer binds handle 0.
TEST_F(MaterialBindingTest, PropertiesByIdAndByName)
{
    Obj material = MakeMaterial(m_Lit);
    Material& engine = MaterialOf(material);

    const ColorRGBA colour(0.1f, 0.2f, 0.3f, 0.4f);
    Api().setColor(material, ID("_Color"), &colour);
    // Written by id through the binding and read by name on the engine material, so both routes
    // have to reach the same property.
    EXPECT_EQ(engine.GetColor(MaterialTestName("_Color")), colour);
    Api().setFloat(material, ID("_Cull"), 1.0f);
    EXPECT_EQ(engine.GetFloat(MaterialTestName("_Cull")), 1.0f);
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.Get(0, 3) = 5.0f;
    Api().setMatrix(material, ID("_Extra"), &matrix);
    EXPECT_TRUE(Api().hasProperty(material, ID("_Color")));
    EXPECT_FALSE(Api().hasProperty(material, ID("_NoSuchProperty")));

    // The scale is set on the engine side. SetTextureOffset must then change only the offset, and
    // the result packs scale into x and y and offset into z and w: (2, 3, 0.5, 0.25).
    engine.SetTextureScaleAndOffset(MaterialTestName("_MainTex"), Vector2f(2.0f, 3.0f), Vector2f(0.0f, 0.0f));
    const Vector2f offset(0.5f, 0.25f);
    Api().setOffset(material, Str("_MainTex"), &offset);
    Vector4f scaleAndOffset;
    Api().getScaleOffset(material, Str("_MainTex"), &scaleAndOffset);
    EXPECT_EQ(scaleAndOffset, Vector4f(2.0f, 3.0f, 0.5f, 0.25f));

    // A null texture is accepted as a value and reads back as null, without raising.
    Api().setTexture(material, ID("_MainTex"), nullptr);
    EXPECT_EQ(Api().getTexture(material, ID("_MainTex")), nullptr);

    auto* holder = static_cast<MbComputeBuffer*>(ObjectNew(ClassOf<MbComputeBuffer>()));
    // Two ways to have no buffer: a null reference, and a holder whose m_Ptr was never set. Both
    // must end as handle 0.
    for (Obj buffer : {Obj{nullptr}, reinterpret_cast<Obj>(holder)})
    {
        Api().setBuffer(material, Str("_Data"), buffer);
        // The acquired data is released at the end of each round. The value pointer leads into it,
        // so it is read before that.
        SharedMaterialData* data = engine.AcquireSharedMaterialData();
        int32_t count = 0;
        const void* value = data->properties.FindValue(kShaderPropertyBuffer, MaterialTestName("_Data"), count);
        // A value must be present even for a missing buffer: handle 0 is stored under the name,
        // not left out.
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*static_cast<const ComputeBufferID*>(value), 0u);
        data->ReleaseWithLabel(kMemMaterial);
    }

    Api().enableKeyword(material, Str("FOG_ON"));
    EXPECT_EQ(engine.GetShaderKeywords(), "FOG_ON");
    Api().disableKeyword(material, Str("FOG_ON"));
    EXPECT_EQ(engine.GetShaderKeywords(), "");

    // One id per name, -1 for null.
    EXPECT_EQ(ID("_Color"), ID("_Color"));
    EXPECT_NE(ID("_Color"), ID("_Cull"));
    EXPECT_EQ(Api().propertyToID(nullptr), -1);

    // A null material raises in script terms before anything native is touched.
    EXPECT_EQ(Catch([&] { Api().setFloat(nullptr, ID("_Cull"), 1.0f); }), (Raised{"NullReferenceException", ""}));
}

// SetPass refuses passes outside the count and soft-vegetation passes while
// the quality level has it off; an applied pass is the one immediate draws use.
TEST_F(MaterialBindingTest, SetPassAppliesOnlyValidAllowedPasses)
{
    Obj lit = MakeMaterial(m_Lit);
    // The log message quotes the material's name, so it is fixed here.
    MaterialOf(lit).SetName("Lit");
    // With two passes, -1 and 2 lie just outside the valid range on either side.
    for (int32_t pass : {-1, 2})
    {
        // A new recorder for each round, so the comparison demands exactly one message for that
        // pass.
        scripting_test::LogRecorder log;
        EXPECT_FALSE(Api().setPass(lit, pass)) << pass;
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Trying to access pass " + std::to_string(pass) +
                                                           ", but material 'Lit' subshader (0) has only 2 valid "
                                                           "passes."})
            << pass;
        // Still 0 from SetUp: a refused pass must not be recorded as the last one.
        EXPECT_EQ(GetLastScriptedPass().shader, 0) << pass;
    }

    Obj vegetation = MakeMaterial(m_Vegetation);
    EXPECT_FALSE(Api().setPass(vegetation, 0)) << "no quality settings: soft vegetation is off";
    EXPECT_EQ(GetLastScriptedPass().shader, 0);

    const bool applied = Api().setPass(lit, 0);
    // The record holds the instance id of the shader, not that of the material.
    EXPECT_EQ(GetLastScriptedPass().shader, m_Lit->GetInstanceID());
    EXPECT_TRUE(applied);
    // SetUp left the channels null, so a pointer here comes from the applied pass.
    EXPECT_NE(GetLastScriptedPass().channels, nullptr);

    UseSoftVegetation(true);
    Api().setPass(vegetation, 0);
    // The record still named m_Lit before this call, so the change shows that the pass refused
    // earlier is now applied.
    EXPECT_EQ(GetLastScriptedPass().shader, m_Vegetation->GetInstanceID());
}
} // namespace objbind_test

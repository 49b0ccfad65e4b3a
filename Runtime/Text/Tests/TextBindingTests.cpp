#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/NativeTextGenerator.h"
#include "Runtime/Text/Tests/TextTestSupport.h"
#include "Runtime/Text/TextBindings.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshCache.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <set>

namespace text_binding_test
{
using namespace srt;

// Stand-ins for the script side's result types and generator.
struct UICharInfoValue
{
    KV_CLASS(UICharInfoValue);
    float x, y, width;
};
struct UILineInfoValue
{
    KV_CLASS(UILineInfoValue);
    int32_t startCharacter, height;
    float top;
};
struct FontObject : srt::Object
{
    KV_CLASS(FontObject);
    IntPtr m_CachedPtr;
};
struct TextMeshObject : srt::Object
{
    KV_CLASS(TextMeshObject);
    IntPtr m_CachedPtr;
};
struct GUITextObject : srt::Object
{
    KV_CLASS(GUITextObject);
    IntPtr m_CachedPtr;
};
struct MaterialObject : srt::Object
{
    KV_CLASS(MaterialObject);
    IntPtr m_CachedPtr;
};
struct GeneratorObject : srt::Object
{
    KV_CLASS(GeneratorObject);
    IntPtr m_Ptr;
};
void UICharInfoValue::RegisterClass(ClassBuilder<UICharInfoValue>& c)
{
    c.field<&UICharInfoValue::x>("x");
    c.field<&UICharInfoValue::y>("y");
    c.field<&UICharInfoValue::width>("width");
}
void UILineInfoValue::RegisterClass(ClassBuilder<UILineInfoValue>& c)
{
    c.field<&UILineInfoValue::startCharacter>("startCharacter");
    c.field<&UILineInfoValue::height>("height");
    c.field<&UILineInfoValue::top>("top");
}
void FontObject::RegisterClass(ClassBuilder<FontObject>& c)
{
    c.field<&FontObject::m_CachedPtr>("m_CachedPtr");
}
void TextMeshObject::RegisterClass(ClassBuilder<TextMeshObject>& c)
{
    c.field<&TextMeshObject::m_CachedPtr>("m_CachedPtr");
}
void GUITextObject::RegisterClass(ClassBuilder<GUITextObject>& c)
{
    c.field<&GUITextObject::m_CachedPtr>("m_CachedPtr");
}
void MaterialObject::RegisterClass(ClassBuilder<MaterialObject>& c)
{
    c.field<&MaterialObject::m_CachedPtr>("m_CachedPtr");
}
void GeneratorObject::RegisterClass(ClassBuilder<GeneratorObject>& c)
{
    c.field<&GeneratorObject::m_Ptr>("m_Ptr");
}
void RegisterImage(ImageBuilder& image)
{
    image.add<UICharInfoValue>("KavelEngine", "UICharInfo");
    image.add<UILineInfoValue>("KavelEngine", "UILineInfo");
    image.add<GeneratorObject>("KavelEngine", "TextGenerator");
    image.add<FontObject>("KavelEngine", "Font");
    image.add<TextMeshObject>("KavelEngine", "TextMesh");
    image.add<GUITextObject>("KavelEngine", "GUIText");
    image.add<MaterialObject>("KavelEngine", "Material");
    image.add_generic<List<UICharInfoValue>>();
    image.add_generic<List<UILineInfoValue>>();
}
const ImageRegistration kImage[] = {&RegisterImage};
const bool g_Declared = (DeclareImage("KavelEngine.dll", kImage, 1), true);
static_assert(sizeof(UICharInfoValue) == sizeof(TextRenderingPrivate::UICharInfo));
static_assert(sizeof(UILineInfoValue) == sizeof(TextRenderingPrivate::UILineInfo));
} // namespace text_binding_test

namespace
{
using Obj = ScriptingObjectPtr;
using text_binding_test::GeneratorObject;
using text_binding_test::UICharInfoValue;
using text_binding_test::UILineInfoValue;

using PopulateBinding = bool(Obj, ScriptingStringPtr, Obj, const ColorRGBA*, int32_t, float, float, int32_t, bool, bool,
                             int32_t, int32_t, int32_t, int32_t, bool, int32_t, float, float, float, float, bool, bool);

template <class F> F* Binding(const char* name)
{
    F* function = reinterpret_cast<F*>(srt::ResolveInternalCallRaw(name, &typeid(F)));
    EXPECT_NE(function, nullptr) << name;
    return function;
}

// The class and message of the script exception the call raised, or "none".
std::string Raised(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const srt::ScriptException& e)
    {
        ScriptingClassPtr klass = ScriptingObjectGetClass(reinterpret_cast<Obj>(e.Get()));
        return std::string(ScriptingClassGetName(klass)) + ":" + srt::ExceptionGetMessage(e.Get());
    }
    return "none";
}

class TextBindingTest : public TextLayoutTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(TextRenderingPrivate::TextMesh::kClassID, &TextRenderingPrivate::TextMesh::RegisterClass,
                               nullptr, nullptr, nullptr);
        RegisterClassCallbacks(TextRenderingPrivate::GUIText::kClassID, &TextRenderingPrivate::GUIText::RegisterClass,
                               nullptr, nullptr, &TextRenderingPrivate::GUIText::CleanupClass);
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, nullptr, nullptr, nullptr);
        TextLayoutTest::SetUp();
        static const bool registered =
            (RegisterFontBindings(), RegisterGUITextBindings(), RegisterTextGeneratorBindings(),
             RegisterTextMeshBindings(), true);
        static const bool started = ScriptingStart("Kavel Root Domain");
        ASSERT_TRUE(text_binding_test::g_Declared && registered && started);
    }
    static ScriptingClassPtr Class(const char* name)
    {
        return ScriptingClassFromName(ScriptingImageOpen("KavelEngine.dll"), "KavelEngine", name);
    }
    Obj NewGenerator()
    {
        Obj g = ScriptingObjectNew(Class("TextGenerator"));
        Binding<void(Obj)>("KavelEngine.TextGenerator::Init")(g);
        return g;
    }
    template <class T> Obj NewList() { return reinterpret_cast<Obj>(srt::ObjectNew(srt::ClassOf<srt::List<T>>())); }
};

} // namespace

TEST_F(TextBindingTest, TheFourteenNamesResolveWithTheirTypes)
{
    const std::vector<std::pair<const char*, bool>> names = {
        {"KavelEngine.TextGenerator::Init",
         srt::ResolveInternalCallRaw("KavelEngine.TextGenerator::Init", &typeid(void(Obj))) != nullptr},
        {"KavelEngine.TextGenerator::Dispose_cpp",
         srt::ResolveInternalCallRaw("KavelEngine.TextGenerator::Dispose_cpp", &typeid(void(Obj))) != nullptr},
        {"PopulateBinding",
         srt::ResolveInternalCallRaw("KavelEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp",
                                     &typeid(PopulateBinding)) != nullptr},
        {"rectExtents", srt::ResolveInternalCallRaw("KavelEngine.TextGenerator::INTERNAL_get_rectExtents",
                                                    &typeid(void(Obj, Rectf*))) != nullptr},
        {"Font::get_material",
         srt::ResolveInternalCallRaw("KavelEngine.Font::get_material", &typeid(Obj(Obj))) != nullptr},
        {"Font::HasCharacter",
         srt::ResolveInternalCallRaw("KavelEngine.Font::HasCharacter", &typeid(bool(Obj, uint16_t))) != nullptr},
        {"Font::get_dynamic",
         srt::ResolveInternalCallRaw("KavelEngine.Font::get_dynamic", &typeid(bool(Obj))) != nullptr},
        {"Font::get_fontSize",
         srt::ResolveInternalCallRaw("KavelEngine.Font::get_fontSize", &typeid(int32_t(Obj))) != nullptr},
    };
    for (const auto& [name, found] : names)
        EXPECT_TRUE(found) << name;
    for (const char* name :
         {"KavelEngine.TextGenerator::get_vertexCount", "KavelEngine.TextGenerator::get_characterCount",
          "KavelEngine.TextGenerator::get_lineCount"})
        EXPECT_NE(srt::ResolveInternalCallRaw(name, &typeid(int32_t(Obj))), nullptr) << name;
    for (const char* name :
         {"KavelEngine.TextGenerator::GetVerticesInternal", "KavelEngine.TextGenerator::GetCharactersInternal",
          "KavelEngine.TextGenerator::GetLinesInternal"})
        EXPECT_NE(srt::ResolveInternalCallRaw(name, &typeid(void(Obj, Obj))), nullptr) << name;
}

TEST_F(TextBindingTest, GeneratorsPopulateAndFillLists)
{
    Font& font = MakeStaticFont();
    Obj generator = NewGenerator();
    Obj fontWrapper = nullptr;
    ASSERT_EQ(Raised([&] { fontWrapper = BindScriptingWrapper(ScriptingObjectNew(Class("Font")), &font); }), "none");
    const ColorRGBA white(1, 1, 1, 1);
    auto populate = Binding<PopulateBinding>("KavelEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp");
    auto vertexCount = Binding<int32_t(Obj)>("KavelEngine.TextGenerator::get_vertexCount");
    auto fillCharacters = Binding<void(Obj, Obj)>("KavelEngine.TextGenerator::GetCharactersInternal");
    auto fillLines = Binding<void(Obj, Obj)>("KavelEngine.TextGenerator::GetLinesInternal");
    ScriptingStringPtr text = ScriptingStringNew("AB\nC");
    ASSERT_TRUE(populate(generator, text, fontWrapper, &white, 0, 1, 1, 0, true, false, 0, 0, 0, 0, false, 0, 100, 50,
                         0, 1, false, false));
    EXPECT_EQ(vertexCount(generator), 20);
    Rectf extents{};
    Binding<void(Obj, Rectf*)>("KavelEngine.TextGenerator::INTERNAL_get_rectExtents")(generator, &extents);
    EXPECT_FLOAT_EQ(extents.width, 100.0001f);

    // A short array is replaced by one of exactly the count; a long one is kept.
    auto* characters = reinterpret_cast<srt::List<UICharInfoValue>*>(NewList<UICharInfoValue>());
    fillCharacters(generator, reinterpret_cast<Obj>(characters));
    ASSERT_EQ(characters->_size, 5);
    EXPECT_EQ(characters->_items->Length(), 5);
    EXPECT_EQ(characters->_version, 1);
    EXPECT_FLOAT_EQ(characters->_items->data()[1].x, 10);
    EXPECT_FLOAT_EQ(characters->_items->data()[3].y, -12);
    auto* lines = reinterpret_cast<srt::List<UILineInfoValue>*>(NewList<UILineInfoValue>());
    lines->_items = srt::Array<UILineInfoValue>::New(8);
    auto* kept = lines->_items;
    fillLines(generator, reinterpret_cast<Obj>(lines));
    EXPECT_EQ(lines->_items, kept);
    EXPECT_EQ(lines->_size, 2);
    EXPECT_EQ(lines->_items->data()[1].startCharacter, 3);

    EXPECT_EQ(Raised([&] { fillLines(generator, nullptr); }), "ArgumentException:The results list cannot be null");

    // A failed populate counts nothing.
    EXPECT_FALSE(populate(generator, text, nullptr, &white, 0, 1, 1, 0, true, false, 0, 0, 0, 0, false, 0, 100, 50, 0,
                          1, false, false));
    EXPECT_EQ(vertexCount(generator), 0);
    fillCharacters(generator, reinterpret_cast<Obj>(characters));
    EXPECT_EQ(characters->_size, 0);
    EXPECT_EQ(characters->_version, 2);
}

TEST_F(TextBindingTest, GeneratorsWithoutNativeObject)
{
    Obj generator = NewGenerator();
    auto dispose = Binding<void(Obj)>("KavelEngine.TextGenerator::Dispose_cpp");
    dispose(generator);
    dispose(generator);
    dispose(nullptr);
    auto vertexCount = Binding<int32_t(Obj)>("KavelEngine.TextGenerator::get_vertexCount");
    EXPECT_EQ(Raised([&] { vertexCount(generator); }), "NullReferenceException:GetRef");
    EXPECT_EQ(Raised([&] { vertexCount(nullptr); }), "NullReferenceException:GetRef");
    Obj list = NewList<UICharInfoValue>();
    EXPECT_EQ(
        Raised([&] { Binding<void(Obj, Obj)>("KavelEngine.TextGenerator::GetCharactersInternal")(generator, list); }),
        "NullReferenceException:GetRef");
}

TEST_F(TextBindingTest, TextMeshBindingsRebuildOnlyOnChange)
{
    using TextRenderingPrivate::TextMesh;
    Font& font = MakeStaticFont();
    auto* text = static_cast<TextMesh*>(Object::Produce(TextMesh::kClassID));
    text->ResetToDefaults();
    text->m_Font = &font;
    Obj wrapper = BindScriptingWrapper(ScriptingObjectNew(Class("TextMesh")), text);
    auto setText = Binding<void(Obj, ScriptingStringPtr)>("KavelEngine.TextMesh::set_text");
    auto getText = Binding<ScriptingStringPtr(Obj)>("KavelEngine.TextMesh::get_text");
    auto setAlignment = Binding<void(Obj, int32_t)>("KavelEngine.TextMesh::set_alignment");
    auto getAlignment = Binding<int32_t(Obj)>("KavelEngine.TextMesh::get_alignment");
    auto setFont = Binding<void(Obj, Obj)>("KavelEngine.TextMesh::set_font");
    EXPECT_NE(srt::ResolveInternalCallRaw("KavelEngine.TextMesh::get_font", &typeid(Obj(Obj))), nullptr);

    setText(wrapper, ScriptingStringNew("h\xc3\xa9"));
    EXPECT_EQ(ScriptingStringToUTF8(getText(wrapper)), "h\xc3\xa9");
    EXPECT_EQ(TextRenderingPrivate::GetTextMeshCacheSize(), 1u);
    TextRenderingPrivate::ClearTextMeshCache();
    setAlignment(wrapper, 0);
    setText(wrapper, ScriptingStringNew("h\xc3\xa9"));
    EXPECT_EQ(TextRenderingPrivate::GetTextMeshCacheSize(), 0u);
    setAlignment(wrapper, 0x10002); // narrowed to 16 bits: 2
    EXPECT_EQ(getAlignment(wrapper), 2);
    EXPECT_EQ(TextRenderingPrivate::GetTextMeshCacheSize(), 1u);
    setFont(wrapper, nullptr);
    EXPECT_EQ(text->m_Font.GetInstanceID(), 0);
    EXPECT_EQ(Raised([&] { getAlignment(nullptr); }).rfind("NullReferenceException", 0), 0u);
    TextRenderingPrivate::ClearTextMeshCache();
}

TEST_F(TextBindingTest, GUITextBindingsReadAndWriteTheComponent)
{
    using TextRenderingPrivate::GUIText;
    Font& font = MakeStaticFont();
    auto* text = static_cast<GUIText*>(Object::Produce(GUIText::kClassID));
    text->ResetToDefaults();
    Obj wrapper = BindScriptingWrapper(ScriptingObjectNew(Class("GUIText")), text);
    Obj fontWrapper = BindScriptingWrapper(ScriptingObjectNew(Class("Font")), &font);
    auto getText = Binding<ScriptingStringPtr(Obj)>("KavelEngine.GUIText::get_text");
    auto setText = Binding<void(Obj, ScriptingStringPtr)>("KavelEngine.GUIText::set_text");
    auto getFont = Binding<Obj(Obj)>("KavelEngine.GUIText::get_font");
    auto setFont = Binding<void(Obj, Obj)>("KavelEngine.GUIText::set_font");
    auto getAlignment = Binding<int32_t(Obj)>("KavelEngine.GUIText::get_alignment");
    auto setAlignment = Binding<void(Obj, int32_t)>("KavelEngine.GUIText::set_alignment");

    setText(wrapper, ScriptingStringNew("h\xc3\xa9"));
    EXPECT_EQ(text->m_Text, "h\xc3\xa9");
    EXPECT_EQ(ScriptingStringToUTF8(getText(wrapper)), "h\xc3\xa9");
    setText(wrapper, nullptr);
    EXPECT_EQ(text->m_Text, "");
    setAlignment(wrapper, 2);
    EXPECT_EQ(getAlignment(wrapper), 2);
    // Without a font: the built-in font's wrapper, null while there is none.
    EXPECT_EQ(getFont(wrapper), nullptr);
    {
        FakePersistentManager persistent;
        InitializeBuiltinResources();
        const InstanceID arialID = GetBuiltinResourceManager().GetResourceInstanceID(Font::kClassID, "Arial.ttf");
        Object* arial = Object::Produce(Font::kClassID, arialID, kMemBaseObject, kCreateObjectDefault);
        Obj arialWrapper = BindScriptingWrapper(ScriptingObjectNew(Class("Font")), arial);
        EXPECT_EQ(getFont(wrapper), arialWrapper);
        DestroySingleObject(arial);
        DestroyBuiltinResources();
    }
    setFont(wrapper, fontWrapper);
    EXPECT_EQ(text->m_Font.GetInstanceID(), font.GetInstanceID());
    EXPECT_EQ(getFont(wrapper), fontWrapper);
    setFont(wrapper, nullptr);
    EXPECT_EQ(text->m_Font.GetInstanceID(), 0);
    // Nothing is generated by the accessors.
    EXPECT_EQ(TextRenderingPrivate::GetTextMeshCacheSize(), 0u);

    for (const std::function<void()>& call : std::vector<std::function<void()>>{
             [&] { getText(nullptr); }, [&] { setText(nullptr, nullptr); }, [&] { getFont(nullptr); },
             [&] { setFont(nullptr, fontWrapper); }, [&] { getAlignment(nullptr); }, [&] { setAlignment(nullptr, 0); }})
        EXPECT_EQ(Raised(call).rfind("NullReferenceException", 0), 0u);
}

TEST_F(TextBindingTest, FontMaterialsAndTextMeshFontsComeBackAsTheirWrappers)
{
    using TextRenderingPrivate::TextMesh;
    Font& font = MakeStaticFont();
    Obj fontWrapper = BindScriptingWrapper(ScriptingObjectNew(Class("Font")), &font);
    auto getMaterial = Binding<Obj(Obj)>("KavelEngine.Font::get_material");
    EXPECT_EQ(getMaterial(fontWrapper), nullptr);
    auto* material = static_cast<Material*>(Object::Produce(Material::kClassID));
    Obj materialWrapper = BindScriptingWrapper(ScriptingObjectNew(Class("Material")), material);
    font.m_DefaultMaterial = material;
    EXPECT_EQ(getMaterial(fontWrapper), materialWrapper);
    DestroySingleObject(material);
    EXPECT_EQ(getMaterial(fontWrapper), nullptr); // no longer resolves
    EXPECT_EQ(Raised([&] { getMaterial(nullptr); }).rfind("NullReferenceException", 0), 0u);

    auto* text = static_cast<TextMesh*>(Object::Produce(TextMesh::kClassID));
    text->ResetToDefaults();
    Obj wrapper = BindScriptingWrapper(ScriptingObjectNew(Class("TextMesh")), text);
    auto getFont = Binding<Obj(Obj)>("KavelEngine.TextMesh::get_font");
    EXPECT_EQ(getFont(wrapper), nullptr); // no font and no built-in font
    text->m_Font = &font;
    EXPECT_EQ(getFont(wrapper), fontWrapper);
    EXPECT_EQ(Raised([&] { getFont(nullptr); }).rfind("NullReferenceException", 0), 0u);
    TextRenderingPrivate::ClearTextMeshCache();
}

TEST_F(TextBindingTest, TheTwentySixNamesAreRegisteredOnceWithTheirTypes)
{
    AddTextBindingFamilies();
    RegisterBindingList();
    std::map<std::string, const std::type_info*> registered;
    for (const BindingRegistration& r : GetBindingRegistrations())
        for (const char* prefix :
             {"KavelEngine.GUIText::", "KavelEngine.TextMesh::", "KavelEngine.Font::", "KavelEngine.TextGenerator::"})
            if (std::string(r.name).rfind(prefix, 0) == 0)
                EXPECT_TRUE(registered.emplace(r.name, r.signature).second) << r.name;
    using GetObject = Obj(Obj);
    using SetObject = void(Obj, Obj);
    using GetString = ScriptingStringPtr(Obj);
    using SetString = void(Obj, ScriptingStringPtr);
    using GetInt = int32_t(Obj);
    using SetInt = void(Obj, int32_t);
    const std::map<std::string, const std::type_info*> expected = {
        {"KavelEngine.GUIText::get_text", &typeid(GetString)},
        {"KavelEngine.GUIText::set_text", &typeid(SetString)},
        {"KavelEngine.GUIText::get_font", &typeid(GetObject)},
        {"KavelEngine.GUIText::set_font", &typeid(SetObject)},
        {"KavelEngine.GUIText::get_alignment", &typeid(GetInt)},
        {"KavelEngine.GUIText::set_alignment", &typeid(SetInt)},
        {"KavelEngine.TextMesh::get_text", &typeid(GetString)},
        {"KavelEngine.TextMesh::set_text", &typeid(SetString)},
        {"KavelEngine.TextMesh::get_font", &typeid(GetObject)},
        {"KavelEngine.TextMesh::set_font", &typeid(SetObject)},
        {"KavelEngine.TextMesh::get_alignment", &typeid(GetInt)},
        {"KavelEngine.TextMesh::set_alignment", &typeid(SetInt)},
        {"KavelEngine.Font::get_material", &typeid(GetObject)},
        {"KavelEngine.Font::HasCharacter", &typeid(bool(Obj, uint16_t))},
        {"KavelEngine.Font::get_dynamic", &typeid(bool(Obj))},
        {"KavelEngine.Font::get_fontSize", &typeid(GetInt)},
        {"KavelEngine.TextGenerator::Init", &typeid(void(Obj))},
        {"KavelEngine.TextGenerator::Dispose_cpp", &typeid(void(Obj))},
        {"KavelEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", &typeid(PopulateBinding)},
        {"KavelEngine.TextGenerator::INTERNAL_get_rectExtents", &typeid(void(Obj, Rectf*))},
        {"KavelEngine.TextGenerator::get_vertexCount", &typeid(GetInt)},
        {"KavelEngine.TextGenerator::GetVerticesInternal", &typeid(SetObject)},
        {"KavelEngine.TextGenerator::get_characterCount", &typeid(GetInt)},
        {"KavelEngine.TextGenerator::GetCharactersInternal", &typeid(SetObject)},
        {"KavelEngine.TextGenerator::get_lineCount", &typeid(GetInt)},
        {"KavelEngine.TextGenerator::GetLinesInternal", &typeid(SetObject)},
    };
    ASSERT_EQ(registered.size(), expected.size());
    for (const auto& [name, type] : expected)
    {
        ASSERT_EQ(registered.count(name), 1u) << name;
        EXPECT_TRUE(*registered[name] == *type) << name;
    }
}

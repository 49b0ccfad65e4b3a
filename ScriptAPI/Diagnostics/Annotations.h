#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Runtime.h"

#include <cstdint>
#include <functional>

namespace srt
{
class ImageBuilder;
}

// The annotation classes that script code puts on its classes, fields and
// methods. Each is a plain attribute; a use is registered with the class or
// field record as a factory (kvapi::AttributeFactory) that builds the
// annotation with the arguments written at the place of use whenever
// someone asks for it.
namespace KavelEngine
{
// A class with no fields; it only marks what bears it.
#define KV_MARKER_ATTRIBUTE(Name, Base)                                                                                \
    struct Name : Base                                                                                                 \
    {                                                                                                                  \
        KV_CLASS(Name);                                                                                                \
    }

// ---- Storage and serialisation ----------------------------------------------------------------

// A non-public field that the engine's serialisation writes and reads.
KV_MARKER_ATTRIBUTE(SerializeField, srt::Attribute_);
// The older class-level way of storing non-public fields.
KV_MARKER_ATTRIBUTE(SerializePrivateVariables, srt::Attribute_);
// Keeps a stored field out of the inspector.
KV_MARKER_ATTRIBUTE(HideInInspector, srt::Attribute_);

namespace Serialization
{
// A field's former stored name: stored data under that name is read into the
// field. One field may bear several.
struct FormerlySerializedAsAttribute : srt::Attribute_
{
    KV_CLASS(FormerlySerializedAsAttribute);
    srt::String* oldName;

    void ctor(srt::String* oldName_) { oldName = oldName_; }
    srt::String* get_oldName() { return oldName; }
};
} // namespace Serialization

// ---- Inspector presentation (read by the editing tools only) ----------------------------------

KV_MARKER_ATTRIBUTE(PropertyAttribute, srt::Attribute_);

struct InspectorHeaderAttribute : srt::Attribute_
{
    KV_CLASS(InspectorHeaderAttribute);
    srt::String* m_HeaderText;

    void ctor(srt::String* header) { m_HeaderText = header; }
};

struct InspectorSpaceAttribute : PropertyAttribute
{
    KV_CLASS(InspectorSpaceAttribute);
    float m_Height;

    void ctor() { m_Height = 8.0f; }
    void ctor(float height) { m_Height = height; }
};

struct TooltipAttribute : PropertyAttribute
{
    KV_CLASS(TooltipAttribute);
    srt::String* tooltip;

    void ctor(srt::String* text) { tooltip = text; }
};

// Limits the field's edited value to [min, max].
struct RangeAttribute : PropertyAttribute
{
    KV_CLASS(RangeAttribute);
    float min;
    float max;

    void ctor(float minimum, float maximum)
    {
        min = minimum;
        max = maximum;
    }
};

// The smallest value the inspector accepts for the field.
struct MinValueAttribute : PropertyAttribute
{
    KV_CLASS(MinValueAttribute);
    float min;

    void ctor(float minimum) { min = minimum; }
};

struct IntPairPropertyAttribute : PropertyAttribute
{
    KV_CLASS(IntPairPropertyAttribute);
    int32_t first;
    int32_t second;

    void ctor(int32_t a, int32_t b)
    {
        first = a;
        second = b;
    }
};

// Colour-picker settings of a colour field.
struct ColorUsageAttribute : PropertyAttribute
{
    KV_CLASS(ColorUsageAttribute);
    bool showAlpha;
    bool hdr;
    float maxBrightness;
    float minExposureValue;
    float maxExposureValue;

    void ctor(bool showAlphaFlag);
};

// ---- Components, behaviours and menus ----------------------------------------------------------

// Component types that the bearing component requires on its game object.
struct RequiredComponentAttribute : srt::Attribute_
{
    KV_CLASS(RequiredComponentAttribute);
    srt::SystemType* m_Type0;
    srt::SystemType* m_Type1;
    srt::SystemType* m_Type2;

    void ctor(srt::SystemType* requiredComponent) { m_Type0 = requiredComponent; }
};

// At most one component of the bearing class (or a subclass) per game object.
KV_MARKER_ATTRIBUTE(DisallowMultipleInclusionAttribute, srt::Attribute_);
// The bearing behaviour class is an editor script.
KV_MARKER_ATTRIBUTE(EditorScriptAttribute, srt::Attribute_);

// The bearing component's entry in the add-component menu, "/" between levels.
struct ComponentMenuPathAttribute : srt::Attribute_
{
    KV_CLASS(ComponentMenuPathAttribute);
    srt::String* m_MenuPath;
    int32_t m_MenuOrder;

    void ctor(srt::String* menuPath) { ctor(menuPath, 0); }
    void ctor(srt::String* menuPath, int32_t order)
    {
        m_MenuPath = menuPath;
        m_MenuOrder = order;
    }
};

// The bearing stored-object class's entry in the asset-creation menu.
struct AssetMenuEntryAttribute : srt::Attribute_
{
    KV_CLASS(AssetMenuEntryAttribute);
    srt::String* menuName;

    void set_menuName(srt::String* value) { menuName = value; }
};

// A documentation address for the bearing component.
struct HelpLinkAttribute : srt::Attribute_
{
    KV_CLASS(HelpLinkAttribute);
    srt::String* m_Link;

    void ctor(srt::String* link) { m_Link = link; }
    void set_link(srt::String* value) { m_Link = value; }
};

KV_MARKER_ATTRIBUTE(ImageEffectOpaque, srt::Attribute_);
KV_MARKER_ATTRIBUTE(ImageEffectTransformsToLDR, srt::Attribute_);
// One state-machine behaviour instance shared by all animators.
KV_MARKER_ATTRIBUTE(SharedBetweenAnimatorsAttribute, srt::Attribute_);

// The displays a behaviour's GUI method draws on: bit n for display n.
struct GUITargetAttribute : srt::Attribute_
{
    KV_CLASS(GUITargetAttribute);
    int32_t displayBits;

    // The display bits of the named instance method of the type, -1 when the
    // method does not exist or bears no GUITargetAttribute.
    static int32_t GetGUITargetAttrValue(srt::SystemType* klass, srt::String* methodName);
};

KV_MARKER_ATTRIBUTE(ComponentClassMarkerAttribute, srt::Attribute_);
KV_MARKER_ATTRIBUTE(AssemblyIsEditorAssembly, srt::Attribute_);
// Methods callable by the legacy networking's remote calls.
KV_MARKER_ATTRIBUTE(RPC, srt::Attribute_);

// ---- Internal markers of the engine API --------------------------------------------------------

// The source form of a parameter's default value.
struct DefaultArgumentAttribute : srt::Attribute_
{
    KV_CLASS(DefaultArgumentAttribute);
    srt::Object* m_DefaultText;

    void ctor(srt::String* value) { m_DefaultText = value; }
    srt::Object* get_value() { return m_DefaultText; }
    bool Equals_impl(srt::Object* obj);
    int32_t GetHashCode_impl();
};

KV_MARKER_ATTRIBUTE(ConvenienceOverloadAttribute, srt::Attribute_);

// How the tools infer a generic API method's result type.
enum class TypeRule : int32_t
{
    TypeReferencedByFirstArgument = 0,
    TypeReferencedBySecondArgument = 1,
    ArrayOfTypeReferencedByFirstArgument = 2,
    TypeOfFirstArgument = 3,
};

struct TypeRuleAttribute : srt::Attribute_
{
    KV_CLASS(TypeRuleAttribute);
    srt::String* m_RuleName;

    // Keeps the rule's enumerator name.
    void ctor(TypeRule rule);
    void ctor(srt::String* ruleName) { m_RuleName = ruleName; }
    srt::String* ToString_impl() { return m_RuleName; }
};

struct NativeLayoutAttribute : srt::Attribute_
{
    KV_CLASS(NativeLayoutAttribute);
    int32_t m_Value;

    void ctor() { m_Value = 1; }
};

// Ties a script value type to a native type name.
struct NativeTypeNameAttribute : srt::Attribute_
{
    KV_CLASS(NativeTypeNameAttribute);
    srt::String* name;
    bool optional;

    void ctor(srt::String* typeName) { name = typeName; }
    void set_name(srt::String* value) { name = value; }
    void set_optional(bool value) { optional = value; }
};

struct LoadPhaseAttribute : srt::Attribute_
{
    KV_CLASS(LoadPhaseAttribute);
    int32_t m_Value;

    int32_t get_value() { return m_Value; }
};

KV_MARKER_ATTRIBUTE(EngineBoundMethodAttribute, srt::Attribute_);
KV_MARKER_ATTRIBUTE(ScriptingMarkerAttribute, srt::Attribute_);
KV_MARKER_ATTRIBUTE(SecondScriptingMarkerAttribute, srt::Attribute_);
KV_MARKER_ATTRIBUTE(ThirdScriptingMarkerAttribute, srt::Attribute_);
KV_MARKER_ATTRIBUTE(FourthScriptingMarkerAttribute, srt::Attribute_);

#undef KV_MARKER_ATTRIBUTE

// What the engine reads of a script component class's annotations when it
// adds a component of it. Each member walks the class and its bases up to,
// not including, KavelEngine.MonoBehaviour, looking only at the annotations
// each class declares itself.
struct AttributeHelperEngine : srt::Object
{
    KV_CLASS(AttributeHelperEngine);

    // The most basic class of the walk that bears DisallowMultipleInclusionAttribute; null for none.
    static srt::SystemType* GetParentTypeDisallowingMultipleInclusion(srt::SystemType* type);
    // The component types the walk's RequiredComponentAttribute annotations
    // name; null for none.
    static srt::Array<srt::SystemType*>* GetRequiredComponents(srt::SystemType* klass);
    // Whether a class of the walk bears EditorScriptAttribute.
    static bool CheckIsEditorScript(srt::SystemType* klass);
};
} // namespace KavelEngine

namespace kvapi
{
// The annotation classes and the engine's annotation reader.
void RegisterAnnotationTypes(srt::ImageBuilder& image);

// Arguments of an annotation use are kept as C++ values (a factory is no
// collector root) and made managed at each creation: texts as strings,
// classes as their type objects.
inline srt::String* AttributeArgument(const char* text)
{
    return srt::StringNew(text);
}
inline srt::SystemType* AttributeArgument(const srt::Class* klass)
{
    return klass != nullptr ? static_cast<srt::SystemType*>(srt::ClassGetSystemType(klass)) : nullptr;
}
template <class V> V AttributeArgument(V value)
{
    return value;
}

// A factory for one use of annotation A with constructor arguments `args`:
//     c.attribute<KavelEngine::RequiredComponentAttribute>(
//         kvapi::AttributeFactory<KavelEngine::RequiredComponentAttribute>(srt::ClassOf<Rigidbody2D>()));
template <class A, class... Args> std::function<srt::Object*()> AttributeFactory(Args... args)
{
    return [args...]() -> srt::Object*
    {
        auto* annotation = static_cast<A*>(srt::ObjectNew(srt::ClassOf<A>()));
        if (annotation != nullptr)
            annotation->ctor(AttributeArgument(args)...);
        return annotation;
    };
}
} // namespace kvapi

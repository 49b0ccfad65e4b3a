/*
 * Answers the engine's questions about script annotations and describes the annotation classes to
 * the script runtime. An annotation sits in its class or method record as a factory, so a test for
 * mere presence needs no object, while reading a value first builds a new instance through
 * create(). The AttributeHelperEngine walks share AnnotationsClassOf for their start and
 * AnnotationsNextInWalk for each step; GetGUITargetAttrValue has its own walk, which may go on
 * past MonoBehaviour. RegisterAnnotationTypes adds the classes to an image, and the RegisterClass
 * bodies list their bases, fields and methods. No state is kept here between calls.
 */
#include "ScriptAPI/Diagnostics/Annotations.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Object.h"

#include <string>

namespace KavelEngine
{
namespace
{
// The class of a type argument; a null type raises NullReferenceException.
const srt::Class* AnnotationsClassOf(srt::SystemType* type)
{
    return srt::ClassFromSystemType(srt::Checked(type));
}

// The walk of a script component class goes from the class to its bases and
// ends before KavelEngine.MonoBehaviour, or at the root.
const srt::Class* AnnotationsNextInWalk(const srt::Class* klass)
{
    // The test is on the class about to be visited, so callers pass the starting class as well as
    // each parent. A null parent comes back as null, which ends the walk of a class that does not
    // derive from MonoBehaviour; starting at MonoBehaviour itself gives an empty walk.
    return klass != srt::ClassOf<MonoBehaviour>() ? klass : nullptr;
}
} // namespace

void ColorUsageAttribute::ctor(bool showAlphaFlag)
{
    // The field's initial value stands until the base constructor has run.
    showAlpha = true;
    showAlpha = showAlphaFlag;
    // The caller chooses only the alpha flag; the remaining settings start from these fixed values
    // whatever the argument is.
    hdr = false;
    maxBrightness = 8.0f;
    minExposureValue = 0.125f;
    maxExposureValue = 3.0f;
}

// Finds the method first and then searches its class, and for a virtual method the bases too, for
// the nearest annotation. A method annotated for displays 0 and 2 gives 1 + 4 = 5. Since -1 is the
// answer for "nothing found", a caller must test for it before using the result as a mask.
int32_t GUITargetAttribute::GetGUITargetAttrValue(srt::SystemType* klass, srt::String* methodName)
{
    const std::string name = srt::StringToUTF8(methodName);
    // The lookup sees instance methods only and may find the method in a base of the given type,
    // which is why the walk below starts at method->klass and not at the type itself.
    const srt::Method* method =
        srt::ClassGetMethodByName(AnnotationsClassOf(klass), name.c_str(), -1, srt::kLookupInstanceOnly);
    if (method == nullptr)
        return -1;
    // An override inherits the annotations of the methods it overrides.
    const bool inherits = (method->flags & srt::MethodVirtual) != 0;
    // A non-virtual method gets exactly one round, over its declaring class, because the step then
    // yields null. A virtual one goes on to the root, so an override without an annotation takes
    // that of the closest base method, and an annotation on the override hides those further up.
    for (const srt::Class* c = method->klass; c != nullptr; c = inherits ? c->parent : nullptr)
    {
        for (const srt::Method* m : c->methods)
        {
            // Methods are matched by name alone, without regard to parameters, so each instance
            // overload of the name in this class is looked at. Static methods of the same name are
            // passed over, as in the lookup above.
            if (m->name != name || m->IsStatic())
                continue;
            for (const srt::Attribute& a : m->attributes)
            {
                // The recorded class is compared first, so that no object is built for annotations
                // of other kinds. The match is exact: a subclass of GUITargetAttribute would not
                // count.
                if (a.klass != srt::ClassOf<GUITargetAttribute>())
                    continue;
                // The display bits exist only in an instance, so the factory has to run. A null
                // result or an object of another class is ignored and the search continues with
                // the next annotation.
                srt::Object* made = a.create();
                if (made != nullptr && made->klass == srt::ClassOf<GUITargetAttribute>())
                    return static_cast<GUITargetAttribute*>(made)->displayBits;
            }
        }
    }
    return -1;
}

// Two annotations are equal when their default texts are: both null, or equal by the text object's
// own Equals. GetHashCode_impl hashes that same text, so the two must be changed together.
bool DefaultArgumentAttribute::Equals_impl(srt::Object* obj)
{
    if (!srt::ObjectIsInstanceOf(obj, srt::ClassOf<DefaultArgumentAttribute>()))
        return false;
    // The cast relies on the instance test above, which has already turned away objects of other
    // classes.
    srt::Object* otherText = static_cast<DefaultArgumentAttribute*>(obj)->m_DefaultText;
    // The null case has to be settled before the call below, which needs an object to dispatch on.
    if (m_DefaultText == nullptr)
        return otherText == nullptr;
    return m_DefaultText->Equals(otherText);
}

int32_t DefaultArgumentAttribute::GetHashCode_impl()
{
    if (m_DefaultText != nullptr)
        return m_DefaultText->GetHashCode();
    // Without a text the hash comes from the base attribute class. The method is taken from that
    // class's own table and called directly, because a virtual GetHashCode call on this object
    // would land in this override again and never end.
    const srt::Method* base = srt::ClassOf<srt::Attribute_>()->vtable[srt::kSlotGetHashCode];
    return reinterpret_cast<int32_t (*)(srt::Object*)>(base->fastThunk)(this);
}

void TypeRuleAttribute::ctor(TypeRule rule)
{
    // Boxing gives the value its enum class, and the conversion to a string then yields the
    // enumerator's name instead of a number: TypeRule::TypeOfFirstArgument, whose value is 3, is
    // kept as "TypeOfFirstArgument". The result matches what the string constructor stores when
    // given that name.
    m_RuleName = srt::ObjectToString(srt::ValueBox(srt::ClassOf<TypeRule>(), &rule));
}

// ---- The engine's reader ------------------------------------------------------------------

srt::SystemType* AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(srt::SystemType* type)
{
    // The class closest to the stop class wins, so keep the last one found.
    const srt::Class* found = nullptr;
    // The walk never stops early, since a base visited later overrides an earlier find. With C
    // deriving from B, B from A and A from MonoBehaviour, and the annotation on C and A, found is
    // first C and finally A, so A's type is returned.
    for (const srt::Class* k = AnnotationsNextInWalk(AnnotationsClassOf(type)); k != nullptr;
         k = AnnotationsNextInWalk(k->parent))
        if (srt::ClassHasAttribute(k, srt::ClassOf<DisallowMultipleInclusionAttribute>()))
            found = k;
    return found != nullptr ? kvapi::TypeObjectOf(found) : nullptr;
}

// Collects required types from the given class upwards, so a derived class's requirements come
// before those of its bases. Duplicates are kept: a type named by both a class and its base
// appears twice. The result takes one of two shapes, a fixed array of three that may contain nulls
// or a packed array without them, so callers must skip null entries and not assume a length.
srt::Array<srt::SystemType*>* AttributeHelperEngine::GetRequiredComponents(srt::SystemType* klass)
{
    const srt::Class* required = srt::ClassOf<RequiredComponentAttribute>();
    srt::ArrayList* list = nullptr;
    for (const srt::Class* k = AnnotationsNextInWalk(AnnotationsClassOf(klass)); k != nullptr;
         k = AnnotationsNextInWalk(k->parent))
    {
        // This class's own annotations of the kind, as an array of the attribute type.
        intptr_t count = 0;
        // Counting comes first because the array below needs its exact size. Both passes apply the
        // same test to the same list, so the second fills precisely count entries; a change to one
        // condition must be made in the other.
        for (const srt::Attribute& a : k->attributes)
            count += srt::ClassIsSubclassOf(a.klass, required) ? 1 : 0;
        if (count == 0)
            continue;
        // Every annotation of this class is created before the first is read, and each created
        // object is cast to the required attribute class on its way into the array.
        auto* annotations = kvapi::NewArray<RequiredComponentAttribute*>(count);
        intptr_t made = 0;
        for (const srt::Attribute& a : k->attributes)
            if (srt::ClassIsSubclassOf(a.klass, required))
                (*annotations)[made++] =
                    static_cast<RequiredComponentAttribute*>(kvapi::CastToClass(a.create(), required));

        for (intptr_t i = 0; i < count; ++i)
        {
            RequiredComponentAttribute* annotation = srt::Checked((*annotations)[i]);
            // This shortcut applies when nothing has been collected from more derived classes,
            // this class has a single annotation and its parent is MonoBehaviour. The walk would
            // end after this class anyway, so no requirement is lost by returning here.
            if (list == nullptr && count == 1 && k->parent == srt::ClassOf<MonoBehaviour>())
            {
                // The three slots are copied as they are, nulls included. An annotation naming
                // just one type therefore gives an array of length 3 with one entry set, where the
                // list path would give length 1.
                auto* three = kvapi::NewArray<srt::SystemType*>(3);
                (*three)[0] = annotation->m_Type0;
                (*three)[1] = annotation->m_Type1;
                (*three)[2] = annotation->m_Type2;
                return three;
            }
            // The list is made on the first annotation that misses the shortcut, before its types
            // are looked at. An annotation whose three types are all null thus still leads to an
            // empty array at the end, not to null.
            if (list == nullptr)
            {
                list = kvapi::NewObject<srt::ArrayList>();
                list->ctor();
            }
            // Unused slots are dropped here. If a derived class requires X and its base requires Y
            // and Z in one annotation, the list becomes X, Y, Z; the base cannot take the shortcut
            // then, because the list already exists.
            for (srt::SystemType* t : {annotation->m_Type0, annotation->m_Type1, annotation->m_Type2})
                if (t != nullptr)
                    list->Add(t);
        }
    }
    // No list at this point means that no class of the walk bore such an annotation.
    if (list == nullptr)
        return nullptr;
    // The list holds plain objects, so its contents are copied into an array with the element type
    // callers expect. The unchecked cast holds because nothing but type objects was added above.
    auto* result = kvapi::NewArray<srt::SystemType*>(list->get_Count());
    for (int32_t i = 0; i < list->get_Count(); ++i)
        (*result)[i] = static_cast<srt::SystemType*>(list->get_Item(i));
    return result;
}

// Bases count as well, so a script class deriving from an annotated one is an editor script
// without repeating the annotation. One hit settles the answer, so the walk stops there.
bool AttributeHelperEngine::CheckIsEditorScript(srt::SystemType* klass)
{
    for (const srt::Class* k = AnnotationsNextInWalk(AnnotationsClassOf(klass)); k != nullptr;
         k = AnnotationsNextInWalk(k->parent))
        if (srt::ClassHasAttribute(k, srt::ClassOf<EditorScriptAttribute>()))
            return true;
    return false;
}

// ---- Registration -------------------------------------------------------------------------

#define KV_REGISTER_MARKER_ATTRIBUTE(Name, Base)                                                                       \
    void Name::RegisterClass(srt::ClassBuilder<Name>& c)                                                               \
    {                                                                                                                  \
        c.extends<Base>();                                                                                             \
    }

// These classes have nothing to register but their base. The base named here must agree with the
// one given in the header's marker list, which is what the C++ struct derives from.
KV_REGISTER_MARKER_ATTRIBUTE(SerializeField, srt::Attribute_)
KV_REGISTER_MARKER_ATTRIBUTE(SerializePrivateVariables, srt::Attribute_)
KV_REGISTER_MARKER_ATTRIBUTE(HideInInspector, srt::Attribute_)
KV_REGISTER_MARKER_ATTRIBUTE(PropertyAttribute, srt::Attribute_)
KV_REGISTER_MARKER_ATTRIBUTE(DisallowMultipleInclusionAttribute, srt::Attribute_)
KV_REGISTER_MARKER_ATTRIBUTE(EditorScriptAttribute, srt::Attribute_)
KV_REGISTER_MARKER_ATTRIBUTE(ImageEffectOpaque, srt::Attribute_)
KV_REGISTER_MARKER_ATTRIBUTE(ImageEffectTransformsToLDR, srt::Attribute_)
KV_REGISTER_MARKER_ATTRIBUTE(SharedBetweenAnimatorsAttribute, srt::Attribute_)
KV_REGISTER_MARKER_ATTRIBUTE(ComponentClassMarkerAttribute, srt::Attribute_)
KV_REGISTER_MARKER_ATTRIBUTE(AssemblyIsEditorAssembly, srt::Attribute_)
KV_REGISTER_MARKER_ATTRIBUTE(RPC, srt::Attribute_)
KV_REGISTER_MARKER_ATTRIBUTE(ConvenienceOverloadAttribute, srt::Attribute_)
KV_REGISTER_MARKER_ATTRIBUTE(EngineBoundMethodAttribute, srt::Attribute_)
KV_REGISTER_MARKER_ATTRIBUTE(ScriptingMarkerAttribute, srt::Attribute_)
KV_REGISTER_MARKER_ATTRIBUTE(SecondScriptingMarkerAttribute, srt::Attribute_)
KV_REGISTER_MARKER_ATTRIBUTE(ThirdScriptingMarkerAttribute, srt::Attribute_)
KV_REGISTER_MARKER_ATTRIBUTE(FourthScriptingMarkerAttribute, srt::Attribute_)
#undef KV_REGISTER_MARKER_ATTRIBUTE

void Serialization::FormerlySerializedAsAttribute::RegisterClass(srt::ClassBuilder<FormerlySerializedAsAttribute>& c)
{
    c.extends<srt::Attribute_>();
    c.field<&FormerlySerializedAsAttribute::oldName>("oldName", srt::Private);
    c.constructor<&FormerlySerializedAsAttribute::ctor>();
    c.method<&FormerlySerializedAsAttribute::get_oldName>("get_oldName");
}

void InspectorHeaderAttribute::RegisterClass(srt::ClassBuilder<InspectorHeaderAttribute>& c)
{
    c.extends<srt::Attribute_>();
    c.field<&InspectorHeaderAttribute::m_HeaderText>("m_HeaderText", srt::Private);
    c.constructor<&InspectorHeaderAttribute::ctor>();
}

void InspectorSpaceAttribute::RegisterClass(srt::ClassBuilder<InspectorSpaceAttribute>& c)
{
    c.extends<PropertyAttribute>();
    c.field<&InspectorSpaceAttribute::m_Height>("m_Height", srt::Private);
    // The constructor is overloaded, so its bare address would be ambiguous as a template
    // argument; the cast selects one signature. The form without a parameter sets a height of 8,
    // the other takes the caller's value.
    c.constructor<static_cast<void (InspectorSpaceAttribute::*)()>(&InspectorSpaceAttribute::ctor)>();
    c.constructor<static_cast<void (InspectorSpaceAttribute::*)(float)>(&InspectorSpaceAttribute::ctor)>();
}

void TooltipAttribute::RegisterClass(srt::ClassBuilder<TooltipAttribute>& c)
{
    c.extends<PropertyAttribute>();
    c.field<&TooltipAttribute::tooltip>("tooltip");
    c.constructor<&TooltipAttribute::ctor>();
}

void MinValueAttribute::RegisterClass(srt::ClassBuilder<MinValueAttribute>& c)
{
    c.extends<PropertyAttribute>();
    c.field<&MinValueAttribute::min>("min");
    c.constructor<&MinValueAttribute::ctor>();
}

void RangeAttribute::RegisterClass(srt::ClassBuilder<RangeAttribute>& c)
{
    c.extends<PropertyAttribute>();
    c.field<&RangeAttribute::min>("min");
    c.field<&RangeAttribute::max>("max");
    c.constructor<&RangeAttribute::ctor>();
}

void IntPairPropertyAttribute::RegisterClass(srt::ClassBuilder<IntPairPropertyAttribute>& c)
{
    c.extends<PropertyAttribute>();
    c.field<&IntPairPropertyAttribute::first>("first");
    c.field<&IntPairPropertyAttribute::second>("second");
    c.constructor<&IntPairPropertyAttribute::ctor>();
}

void ColorUsageAttribute::RegisterClass(srt::ClassBuilder<ColorUsageAttribute>& c)
{
    c.extends<PropertyAttribute>();
    c.field<&ColorUsageAttribute::showAlpha>("showAlpha");
    c.field<&ColorUsageAttribute::hdr>("hdr");
    c.field<&ColorUsageAttribute::maxBrightness>("maxBrightness");
    c.field<&ColorUsageAttribute::minExposureValue>("minExposureValue");
    c.field<&ColorUsageAttribute::maxExposureValue>("maxExposureValue");
    c.constructor<&ColorUsageAttribute::ctor>();
}

void RequiredComponentAttribute::RegisterClass(srt::ClassBuilder<RequiredComponentAttribute>& c)
{
    c.extends<srt::Attribute_>();
    // GetRequiredComponents reads all three fields, but the constructor registered below sets only
    // m_Type0. The other two can be filled through the fields.
    c.field<&RequiredComponentAttribute::m_Type0>("m_Type0");
    c.field<&RequiredComponentAttribute::m_Type1>("m_Type1");
    c.field<&RequiredComponentAttribute::m_Type2>("m_Type2");
    c.constructor<&RequiredComponentAttribute::ctor>();
}

void ComponentMenuPathAttribute::RegisterClass(srt::ClassBuilder<ComponentMenuPathAttribute>& c)
{
    using Self = ComponentMenuPathAttribute;
    c.extends<srt::Attribute_>();
    c.field<&Self::m_MenuPath>("m_MenuPath", srt::Private);
    c.field<&Self::m_MenuOrder>("m_MenuOrder", srt::Private);
    // The form with only a path forwards to the one with an order and passes 0, so both leave the
    // two fields set.
    c.constructor<static_cast<void (Self::*)(srt::String*)>(&Self::ctor)>();
    c.constructor<static_cast<void (Self::*)(srt::String*, int32_t)>(&Self::ctor)>();
}

void AssetMenuEntryAttribute::RegisterClass(srt::ClassBuilder<AssetMenuEntryAttribute>& c)
{
    c.extends<srt::Attribute_>();
    c.field<&AssetMenuEntryAttribute::menuName>("menuName", srt::Private);
    // The menu text is not a constructor argument here; it arrives through this setter after the
    // object has been made.
    c.method<&AssetMenuEntryAttribute::set_menuName>("set_menuName");
}

void HelpLinkAttribute::RegisterClass(srt::ClassBuilder<HelpLinkAttribute>& c)
{
    c.extends<srt::Attribute_>();
    c.field<&HelpLinkAttribute::m_Link>("m_Link", srt::Private);
    c.constructor<&HelpLinkAttribute::ctor>();
    c.method<&HelpLinkAttribute::set_link>("set_link");
}

void GUITargetAttribute::RegisterClass(srt::ClassBuilder<GUITargetAttribute>& c)
{
    c.extends<srt::Attribute_>();
    c.field<&GUITargetAttribute::displayBits>("displayBits");
    c.method<&GUITargetAttribute::GetGUITargetAttrValue>("GetGUITargetAttrValue", srt::Private);
}

void DefaultArgumentAttribute::RegisterClass(srt::ClassBuilder<DefaultArgumentAttribute>& c)
{
    c.extends<srt::Attribute_>();
    c.field<&DefaultArgumentAttribute::m_DefaultText>("m_DefaultText", srt::Private);
    c.constructor<&DefaultArgumentAttribute::ctor>();
    c.method<&DefaultArgumentAttribute::get_value>("get_value");
    // The _impl bodies are registered under the inherited names, so that calls to Equals and
    // GetHashCode made through a base class reach them.
    c.virtual_method<&DefaultArgumentAttribute::Equals_impl>("Equals");
    c.virtual_method<&DefaultArgumentAttribute::GetHashCode_impl>("GetHashCode");
}

void TypeRuleAttribute::RegisterClass(srt::ClassBuilder<TypeRuleAttribute>& c)
{
    c.extends<srt::Attribute_>();
    c.field<&TypeRuleAttribute::m_RuleName>("m_RuleName", srt::Private);
    c.constructor<static_cast<void (TypeRuleAttribute::*)(TypeRule)>(&TypeRuleAttribute::ctor)>();
    c.constructor<static_cast<void (TypeRuleAttribute::*)(srt::String*)>(&TypeRuleAttribute::ctor)>();
    // ToString returns the stored rule name itself, so both constructors give the same text for
    // the same rule.
    c.virtual_method<&TypeRuleAttribute::ToString_impl>("ToString");
}

void NativeLayoutAttribute::RegisterClass(srt::ClassBuilder<NativeLayoutAttribute>& c)
{
    c.extends<srt::Attribute_>();
    c.field<&NativeLayoutAttribute::m_Value>("m_Value", srt::Private);
    c.constructor<&NativeLayoutAttribute::ctor>();
}

void NativeTypeNameAttribute::RegisterClass(srt::ClassBuilder<NativeTypeNameAttribute>& c)
{
    c.extends<srt::Attribute_>();
    c.field<&NativeTypeNameAttribute::name>("name", srt::Private);
    c.field<&NativeTypeNameAttribute::optional>("optional", srt::Private);
    // The constructor sets the name alone; the optional flag has its own setter.
    c.constructor<&NativeTypeNameAttribute::ctor>();
    c.method<&NativeTypeNameAttribute::set_name>("set_name");
    c.method<&NativeTypeNameAttribute::set_optional>("set_optional");
}

void LoadPhaseAttribute::RegisterClass(srt::ClassBuilder<LoadPhaseAttribute>& c)
{
    c.extends<srt::Attribute_>();
    c.field<&LoadPhaseAttribute::m_Value>("m_Value", srt::Private);
    c.method<&LoadPhaseAttribute::get_value>("get_value");
}

void AttributeHelperEngine::RegisterClass(srt::ClassBuilder<AttributeHelperEngine>& c)
{
    c.method<&AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion>(
        "GetParentTypeDisallowingMultipleInclusion", srt::Private);
    c.method<&AttributeHelperEngine::GetRequiredComponents>("GetRequiredComponents", srt::Private);
    c.method<&AttributeHelperEngine::CheckIsEditorScript>("CheckIsEditorScript", srt::Private);
}
} // namespace KavelEngine

namespace kvapi
{
// Adds each annotation class under the namespace and name by which scripts refer to it.
// PropertyAttribute goes in ahead of the classes that extend it, and TypeRule ahead of the
// attribute whose constructor takes it. A new annotation needs an entry here as well as its
// RegisterClass.
void RegisterAnnotationTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    image.add<SerializeField>("KavelEngine", "SerializeField");
    // The nested C++ namespace has to be spelled out as a dotted name, since the strings alone
    // decide where scripts find the class.
    image.add<Serialization::FormerlySerializedAsAttribute>("KavelEngine.Serialization",
                                                            "FormerlySerializedAsAttribute");
    image.add<SerializePrivateVariables>("KavelEngine", "SerializePrivateVariables");
    image.add<HideInInspector>("KavelEngine", "HideInInspector");
    image.add<PropertyAttribute>("KavelEngine", "PropertyAttribute");
    image.add<InspectorHeaderAttribute>("KavelEngine", "InspectorHeaderAttribute");
    image.add<InspectorSpaceAttribute>("KavelEngine", "InspectorSpaceAttribute");
    image.add<TooltipAttribute>("KavelEngine", "TooltipAttribute");
    image.add<RangeAttribute>("KavelEngine", "RangeAttribute");
    image.add<MinValueAttribute>("KavelEngine", "MinValueAttribute");
    image.add<IntPairPropertyAttribute>("KavelEngine", "IntPairPropertyAttribute");
    image.add<ColorUsageAttribute>("KavelEngine", "ColorUsageAttribute");
    image.add<RequiredComponentAttribute>("KavelEngine", "RequiredComponentAttribute");
    image.add<DisallowMultipleInclusionAttribute>("KavelEngine", "DisallowMultipleInclusionAttribute");
    image.add<EditorScriptAttribute>("KavelEngine", "EditorScriptAttribute");
    image.add<ComponentMenuPathAttribute>("KavelEngine", "ComponentMenuPathAttribute");
    image.add<AssetMenuEntryAttribute>("KavelEngine", "AssetMenuEntryAttribute");
    image.add<HelpLinkAttribute>("KavelEngine", "HelpLinkAttribute");
    image.add<ImageEffectOpaque>("KavelEngine", "ImageEffectOpaque");
    image.add<ImageEffectTransformsToLDR>("KavelEngine", "ImageEffectTransformsToLDR");
    image.add<SharedBetweenAnimatorsAttribute>("KavelEngine", "SharedBetweenAnimatorsAttribute");
    image.add<GUITargetAttribute>("KavelEngine", "GUITargetAttribute");
    image.add<ComponentClassMarkerAttribute>("KavelEngine", "ComponentClassMarkerAttribute");
    image.add<AssemblyIsEditorAssembly>("KavelEngine", "AssemblyIsEditorAssembly");
    image.add<RPC>("KavelEngine", "RPC");
    image.add<DefaultArgumentAttribute>("KavelEngine", "DefaultArgumentAttribute");
    image.add<ConvenienceOverloadAttribute>("KavelEngine", "ConvenienceOverloadAttribute");
    // These strings are the enumerator names that scripts see, and TypeRuleAttribute keeps such a
    // name as its text. Renaming one here without its C++ counterpart would make the two disagree.
    image.add_enum<TypeRule>("KavelEngine", "TypeRule",
                             [](srt::EnumBuilder<TypeRule>& e)
                             {
                                 e.value("TypeReferencedByFirstArgument", TypeRule::TypeReferencedByFirstArgument);
                                 e.value("TypeReferencedBySecondArgument", TypeRule::TypeReferencedBySecondArgument);
                                 e.value("ArrayOfTypeReferencedByFirstArgument",
                                         TypeRule::ArrayOfTypeReferencedByFirstArgument);
                                 e.value("TypeOfFirstArgument", TypeRule::TypeOfFirstArgument);
                             });
    image.add<TypeRuleAttribute>("KavelEngine", "TypeRuleAttribute");
    image.add<NativeLayoutAttribute>("KavelEngine", "NativeLayoutAttribute");
    image.add<NativeTypeNameAttribute>("KavelEngine", "NativeTypeNameAttribute");
    image.add<LoadPhaseAttribute>("KavelEngine", "LoadPhaseAttribute");
    image.add<EngineBoundMethodAttribute>("KavelEngine", "EngineBoundMethodAttribute");
    image.add<ScriptingMarkerAttribute>("KavelEngine", "ScriptingMarkerAttribute");
    image.add<SecondScriptingMarkerAttribute>("KavelEngine", "SecondScriptingMarkerAttribute");
    image.add<ThirdScriptingMarkerAttribute>("KavelEngine", "ThirdScriptingMarkerAttribute");
    image.add<FourthScriptingMarkerAttribute>("KavelEngine", "FourthScriptingMarkerAttribute");
    image.add<AttributeHelperEngine>("KavelEngine", "AttributeHelperEngine");
}
} // namespace kvapi

/*
 * Starts the script runtime once per process and keeps a table of classes that can be read from
 * bytes, each with its script cache and a type tree made from its own fields. The tree comes from
 * running the ordinary field transfer over a sample object with a builder in place of a reader.
 * Callers begin with StartScriptRuntime, test the started flag and then pick a subject by its
 * index. Engine records behind GUI styles are owned by a separate list, which the fuzz target
 * empties at each input. The state sits in an unnamed namespace, so each source file that includes
 * this header gets its own.
 */
#pragma once

// The script runtime the script-field fuzz target and its seed writer share:
// the test script classes, the read subjects and their own stored trees.
#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzRuntime.h"
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Platform/ScriptRuntime/List.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/Serialization/ScriptFieldSerialization.h"
#include "Runtime/Serialization/BinaryStreamReader.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/UI/IMGUI/GUIStyle.h"
#include "Runtime/UI/IMGUI/IMGUIBindings.h"
#include "Runtime/UI/IMGUI/IMGUIModule.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector3.h"
#include "UIToolkit/Controls/Dropdown.h"
#include "UIToolkit/Controls/InputField.h"
#include "UIToolkit/Controls/ScrollRect.h"
#include "UIToolkit/Controls/ValueControls.h"
#include "UIToolkit/Core/Graphic.h"
#include "UIToolkit/Core/Masks.h"
#include "UIToolkit/EventSystem/EventSystem.h"
#include "UIToolkit/EventSystem/EventTrigger.h"
#include "UIToolkit/EventSystem/PhysicsRaycasters.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/MeshEffects.h"
#include "UIToolkit/Graphics/RawImage.h"
#include "UIToolkit/Graphics/Text.h"
#include "UIToolkit/Layout/Fitters.h"
#include "UIToolkit/Layout/Layout.h"
#include "UIToolkit/Layout/LayoutGroups.h"
#include "UIToolkit/UIToolkitImage.h"

#include <cstring>
#include <memory>
#include <vector>

namespace fuzz_script_fields
{
using namespace srt;

// Not a component: it is stored inside Subject, once directly and once as the element of a list,
// and has a string and an array of its own so that the nesting goes a level deeper.
struct Part : srt::Object
{
    KV_CLASS(Part);
    int32_t id;
    String* label;
    Array<int16_t>* shorts;
};
struct Subject : KavelEngine::MonoBehaviour
{
    KV_CLASS(Subject);
    bool flag;
    int32_t number;
    float ratio;
    int64_t wide;
    String* text;
    Array<uint8_t>* bytes;
    List<int32_t>* ints;
    Array<float>* floats;
    Array<String*>* names;
    KavelEngine::Vector3 position;
    KavelEngine::Color32 tint;
    Part* part;
    List<Part*>* parts;
};
// GUI style fields: the engine's style kind.
struct Styled : KavelEngine::MonoBehaviour
{
    KV_CLASS(Styled);
    int32_t before;
    KavelEngine::GUIStyle* style;
    Array<KavelEngine::GUIStyle*>* styles;
    // A plain number after the styles makes the transfer go on past their variable-length data.
    int32_t after;
};
void Styled::RegisterClass(ClassBuilder<Styled>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&Styled::before>("before");
    c.field<&Styled::style>("style");
    c.field<&Styled::styles>("styles");
    c.field<&Styled::after>("after");
}

void Part::RegisterClass(ClassBuilder<Part>& c)
{
    // Of the three test classes only this one sets the flag, as it is stored as a value within
    // another object; the other two extend MonoBehaviour.
    c.flags(TypeSerializable);
    c.field<&Part::id>("id");
    c.field<&Part::label>("label");
    c.field<&Part::shorts>("shorts");
}
// The subject's own tree is built from the class as registered here. Adding, removing or retyping
// a field changes the layout by which inputs without a stored tree are read.
void Subject::RegisterClass(ClassBuilder<Subject>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&Subject::flag>("flag");
    c.field<&Subject::number>("number");
    c.field<&Subject::ratio>("ratio");
    c.field<&Subject::wide>("wide");
    c.field<&Subject::text>("text");
    c.field<&Subject::bytes>("bytes");
    c.field<&Subject::ints>("ints");
    c.field<&Subject::floats>("floats");
    c.field<&Subject::names>("names");
    c.field<&Subject::position>("position");
    c.field<&Subject::tint>("tint");
    c.field<&Subject::part>("part");
    c.field<&Subject::parts>("parts");
}

void RegisterGame(ImageBuilder& image)
{
    image.add<Part>("Game", "Part");
    image.add<Subject>("Game", "Subject");
    image.add<Styled>("Game", "Styled");
    // The two list types that Subject's fields use are registered as well; a field with another
    // element type needs its own line here.
    image.add_generic<List<int32_t>>();
    image.add_generic<List<Part*>>();
}
// StartScriptRuntime passes this table with a count of 1, so a second entry needs that count
// raised too.
const ImageRegistration kGame[] = {&RegisterGame};
} // namespace fuzz_script_fields

namespace
{
using fuzz_script_fields::Subject;

// The engine records of the styles an input makes. Script objects keep them
// in memory the leak check does not scan and free them only in finalizers,
// which a fuzzer never runs: the records stay here until the next input.
std::vector<std::unique_ptr<::GUIStyle>>& InputStyleRecords()
{
    static std::vector<std::unique_ptr<::GUIStyle>> records;
    return records;
}
void FuzzStyleInit(ScriptingObjectPtr self)
{
    // The list holds pointers, so when it grows the records themselves stay where they are and the
    // handles given out earlier remain valid.
    InputStyleRecords().push_back(std::make_unique<::GUIStyle>());
    // The script object gets a plain pointer and no ownership. Clearing the list ends the life of
    // the record, so a style must not be used after that.
    SetPlainHandle(self, InputStyleRecords().back().get());
}
// Does nothing because the list owns the record; deleting it here would free it a second time when
// the list is cleared.
void FuzzStyleCleanup(ScriptingObjectPtr) {}

// One mode byte and two 16-bit sizes, the node count and the string-buffer size. The stored tree
// starts at byte 5.
constexpr size_t kScriptFuzzHeaderSize = 5;

class ScriptFuzzAssemblies : public ScriptingManager
{
public:
    // Opens the images by name, so it is constructed only after they have been declared and the
    // runtime has started.
    ScriptFuzzAssemblies() : ScriptingManager(kMemBaseObject, kCreateObjectDefault)
    {
        m_AssemblyImages.push_back(ScriptingImageOpen("KavelEngine.dll"));
        m_AssemblyImages.push_back(ScriptingImageOpen("KavelEngine.UI.dll"));
        m_AssemblyImages.push_back(ScriptingImageOpen(srt::kGameImageName));
    }
};

// One read subject: its script record and the tree of its own fields.
struct ScriptFuzzSubject
{
    // Both pointers are allocated in DescribeSubject and kept for the life of the process. Copying
    // a subject copies the pointers, so the copies share one cache and one tree.
    MonoScriptCache* cache = nullptr;
    TypeTree* ownTree = nullptr;
};

// The mode byte has five bits for the subject, so it can name 0 to 31; the fuzz target reads 28 to
// 31 as subject 0. A new subject needs this count raised and an entry in StartScriptRuntime, and
// more than 32 would not fit the mode byte.
constexpr size_t kScriptFuzzSubjects = 28;

struct ScriptFuzzState
{
    ScriptFuzzSubject subjects[kScriptFuzzSubjects];
    // Set after the last subject is described, so true means that the whole table is filled, and
    // false that its pointers may be null.
    bool started = false;
};

// Needs a started runtime, since it creates a sample object of the class for the builder to walk.
ScriptFuzzSubject DescribeSubject(const srt::Class* klass)
{
    ScriptFuzzSubject s;
    s.cache = new MonoScriptCache(klass);
    s.ownTree = new TypeTree();
    ScriptingObjectPtr sample = ScriptingObjectNew(s.cache->klass);
    TypeTreeBuilder builder(0, *s.ownTree, nullptr, 0);
    // The converting read in the fuzz target opens its root with the same two names, and skips the
    // fields when they are not found, so the two places must agree.
    builder.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptFields(builder, sample, s.cache->klass, s.cache);
    builder.EndTransfer();
    return s;
}

ScriptFuzzState& StartScriptRuntime()
{
    // The initializer runs on the first call only. A failed start is remembered as well: later
    // calls return the same state with started false and do not try again.
    static ScriptFuzzState state = []
    {
        InitializeQuietFuzzRuntime();
        // The three images are declared before ScriptingStart, and the classes described below
        // come from them.
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        DeclareImage(srt::kGameImageName, fuzz_script_fields::kGame, 1);
        ScriptFuzzState s;
        if (!ScriptingStart("Kavel Root Domain"))
            return s;
        new ScriptFuzzAssemblies(); // lives until the process ends
        // Style fields are stored through the GUI module, and styles reach
        // their records through its bindings.
        RegisterGUIStyleStateBindings();
        RegisterGUIStyleBindings();
        // Bound before the subjects are described, because the samples include classes with style
        // fields. From here on a style's Init takes its record from InputStyleRecords.
        RegisterInternalCall("KavelEngine.GUIStyle::Init", &FuzzStyleInit);
        RegisterInternalCall("KavelEngine.GUIStyle::Cleanup", &FuzzStyleCleanup);
        InitializeIMGUIModule();
        // The index is part of the input format, and the seed writer names 24 to 27 by number. Add
        // new subjects at the end: moving an entry would make existing inputs read another class.
        s.subjects[0] = DescribeSubject(srt::ClassOf<Subject>());
        s.subjects[1] = DescribeSubject(srt::ClassOf<KavelEngine::EventSystems::EventSystem>());
        s.subjects[2] = DescribeSubject(srt::ClassOf<KavelEngine::EventSystems::EventTrigger>());
        s.subjects[3] = DescribeSubject(srt::ClassOf<KavelEngine::UI::LayoutElement>());
        s.subjects[4] = DescribeSubject(srt::ClassOf<KavelEngine::UI::GraphicRaycaster>());
        s.subjects[5] = DescribeSubject(srt::ClassOf<KavelEngine::UI::Image>());
        s.subjects[6] = DescribeSubject(srt::ClassOf<KavelEngine::UI::Text>());
        s.subjects[7] = DescribeSubject(srt::ClassOf<KavelEngine::UI::Mask>());
        s.subjects[8] = DescribeSubject(srt::ClassOf<KavelEngine::UI::RectMask2D>());
        s.subjects[9] = DescribeSubject(srt::ClassOf<KavelEngine::UI::HorizontalLayoutGroup>());
        s.subjects[10] = DescribeSubject(srt::ClassOf<KavelEngine::UI::GridLayoutGroup>());
        s.subjects[11] = DescribeSubject(srt::ClassOf<KavelEngine::UI::CanvasScaler>());
        s.subjects[12] = DescribeSubject(srt::ClassOf<KavelEngine::UI::ContentSizeFitter>());
        s.subjects[13] = DescribeSubject(srt::ClassOf<KavelEngine::UI::AspectRatioFitter>());
        s.subjects[14] = DescribeSubject(srt::ClassOf<KavelEngine::UI::Scrollbar>());
        s.subjects[15] = DescribeSubject(srt::ClassOf<KavelEngine::UI::Slider>());
        s.subjects[16] = DescribeSubject(srt::ClassOf<KavelEngine::UI::ScrollRect>());
        s.subjects[17] = DescribeSubject(srt::ClassOf<fuzz_script_fields::Styled>());
        s.subjects[18] = DescribeSubject(srt::ClassOf<KavelEngine::GUISkin>());
        s.subjects[19] = DescribeSubject(srt::ClassOf<KavelEngine::UI::Selectable>());
        s.subjects[20] = DescribeSubject(srt::ClassOf<KavelEngine::UI::Button>());
        s.subjects[21] = DescribeSubject(srt::ClassOf<KavelEngine::UI::Toggle>());
        s.subjects[22] = DescribeSubject(srt::ClassOf<KavelEngine::UI::ToggleGroup>());
        s.subjects[23] = DescribeSubject(srt::ClassOf<KavelEngine::UI::Dropdown>());
        s.subjects[24] = DescribeSubject(srt::ClassOf<KavelEngine::UI::InputField>());
        s.subjects[25] = DescribeSubject(srt::ClassOf<KavelEngine::UI::RawImage>());
        s.subjects[26] = DescribeSubject(srt::ClassOf<KavelEngine::UI::Shadow>());
        s.subjects[27] = DescribeSubject(srt::ClassOf<KavelEngine::EventSystems::PhysicsRaycaster>());
        s.started = true;
        return s;
    }();
    return state;
}
} // namespace

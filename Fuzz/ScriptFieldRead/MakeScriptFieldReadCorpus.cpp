// Writes the seeds of the script-field fuzz target for the input field, the
// raw image, the shadow and the physics raycaster into the folder given on
// the command line: each component with stored values of its own, written by
// the engine's script-field writer, in both byte orders.

#include "Fuzz/CorpusFiles.h"
#include "Fuzz/ScriptFieldRead/ScriptFieldReadSupport.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"

#include <cstdio>
#include <functional>
#include <string>

namespace
{
namespace UI = KavelEngine::UI;
namespace ES = KavelEngine::EventSystems;

template <class T> T* As(ScriptingObjectPtr object)
{
    return kvapi::FromBinding<T>(object);
}

void FillInputField(ScriptingObjectPtr object)
{
    UI::InputField* f = As<UI::InputField>(object);
    f->m_ContentType = UI::InputFieldContentType::Name;
    f->m_AsteriskChar = u'*';
    f->m_LineType = UI::InputFieldLineType::MultiLineSubmit;
    f->m_CharacterValidation = UI::InputFieldCharacterValidation::Name;
    f->m_CharacterLimit = 12;
    // Both event objects are made first and then constructed by an explicit ctor call, before the
    // writer goes over the fields.
    f->m_OnEndEdit = kvapi::NewObject<UI::InputFieldSubmitEvent>();
    f->m_OnEndEdit->ctor();
    f->m_OnValueChanged = kvapi::NewObject<UI::InputFieldChangeEvent>();
    f->m_OnValueChanged->ctor();
    f->m_CaretColor = KavelEngine::Color{0.2f, 0.2f, 0.2f, 1.0f};
    f->m_SelectionColor = KavelEngine::Color{0.6f, 0.8f, 1.0f, 0.75f};
    // Ten characters, within the character limit of 12 set above.
    f->m_Text = srt::StringNew("Ann O'Neil");
    f->m_CaretBlinkRate = 0.85f;
    f->m_CaretWidth = 2;
}
void FillRawImage(ScriptingObjectPtr object)
{
    UI::RawImage* r = As<UI::RawImage>(object);
    r->m_Color = KavelEngine::Color{1.0f, 0.5f, 0.25f, 1.0f};
    r->m_RaycastTarget = true;
    r->m_UVRect = KavelEngine::Rect{0.5f, 0.0f, 0.5f, 1.0f};
}
void FillShadow(ScriptingObjectPtr object)
{
    UI::Shadow* s = As<UI::Shadow>(object);
    s->m_EffectColor = KavelEngine::Color{0.0f, 0.0f, 0.0f, 0.5f};
    s->m_EffectDistance = KavelEngine::Vector2{2.0f, -3.0f};
    s->m_UseGraphicAlpha = true;
}
void FillRaycaster(ScriptingObjectPtr object)
{
    // Bits 0 to 3 and 8 to 11 are set. Stored in four bytes, the value reads differently in the
    // two byte orders, so the two seeds of this component are not the same.
    As<ES::PhysicsRaycaster>(object)->m_EventMask = KavelEngine::LayerMask{0x0F0F};
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 1;
    }
    // The subjects are described inside this call. When the start fails their pointers stay null,
    // so the started flag must be tested before the table is used.
    ScriptFuzzState& state = StartScriptRuntime();
    if (!state.started)
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    struct Seed
    {
        const char* name;
        // Index into the subjects of ScriptFuzzState, which is also the number stored in the
        // seed's mode byte. It must name the class that the fill function casts to: 24 goes with
        // FillInputField because entry 24 is the InputField.
        uint8_t subject;
        void (*fill)(ScriptingObjectPtr);
    };
    const Seed seeds[] = {
        {"input-field", 24, &FillInputField},
        {"raw-image", 25, &FillRawImage},
        {"shadow", 26, &FillShadow},
        {"physics-raycaster", 27, &FillRaycaster},
    };
    for (const Seed& seed : seeds)
    {
        ScriptFuzzSubject& subject = state.subjects[seed.subject];
        for (const bool bigEndian : {false, true})
        {
            // A new object is filled for each byte order, so the two records of a component share
            // nothing but the fill function.
            ScriptingObjectPtr object = ScriptingObjectNew(subject.cache->klass);
            seed.fill(object);
            // The record holds the script fields alone, written by the same TransferScriptFields
            // that the fuzz target reads with, so no component header comes before them.
            const Bytes record = WriteBytes(
                bigEndian ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u, [&](BinaryStreamWriter& writer)
                { TransferScriptFields(writer, object, subject.cache->klass, subject.cache); });
            // The five header bytes the fuzz target expects. The mode byte holds the subject above
            // bit 0 and the byte order in bit 0: subject 24 gives 48, or 49 for big-endian. The
            // four zeros are a node count and a string size of 0, which make the target use the
            // class's own tree and find the object right after the header.
            Bytes bytes = {static_cast<uint8_t>((seed.subject << 1) | (bigEndian ? 1 : 0)), 0, 0, 0, 0};
            bytes.insert(bytes.end(), record.begin(), record.end());
            const std::string name = std::string("seed-") + seed.name + (bigEndian ? "-big-endian" : "");
            // The first failed write ends the run with 1; seeds written before it stay in the
            // folder.
            if (!WriteCorpusFile(argv[1], name.c_str(), bytes))
                return 1;
        }
    }
    return 0;
}

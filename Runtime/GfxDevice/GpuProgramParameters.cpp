#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/ShaderPropertyResolve.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace GpuParams
{
constexpr uint32_t kSectionEnd = 0xFFFF;
constexpr uint32_t kBufferEnd = 0xFFFFFFFF;
constexpr uint32_t kCacheNaNBits = 0x7FC00000;
// Below this many elements the sort is an insertion sort, which keeps equal
// parameters in the order reflection added them.
constexpr size_t kInsertionSortLimit = 31;

bool ComesBefore(const GpuProgramValueParam& a, const GpuProgramValueParam& b)
{
    if (a.rows != b.rows)
        return a.rows < b.rows;
    if (a.columns != b.columns)
        return a.columns < b.columns;
    return (a.flags & kGpuParamMatrix) < (b.flags & kGpuParamMatrix);
}

void SortValueParams(dynamic_array<GpuProgramValueParam>& params)
{
    if (params.size() >= kInsertionSortLimit)
    {
        std::sort(params.begin(), params.end(), ComesBefore);
        return;
    }
    for (size_t i = 1; i < params.size(); ++i)
    {
        const GpuProgramValueParam value = params[i];
        size_t j = i;
        for (; j > 0 && ComesBefore(value, params[j - 1]); --j)
            params[j] = params[j - 1];
        params[j] = value;
    }
}

struct ValueCounts
{
    int32_t floats = 0;
    int32_t vectors = 0;
    int32_t matrices = 0;
};

// Sorted lists hold floats (one column), then vectors, then matrices.
ValueCounts CountValueParams(const dynamic_array<GpuProgramValueParam>& params)
{
    ValueCounts counts;
    size_t i = 0;
    while (i < params.size() && params[i].columns == 1)
        ++i, ++counts.floats;
    while (i < params.size() && (params[i].flags & kGpuParamMatrix) == 0)
        ++i, ++counts.vectors;
    counts.matrices = static_cast<int32_t>(params.size() - i);
    return counts;
}

int32_t ElementsOf(const GpuProgramValueParam& param)
{
    return param.arraySize > 1 ? param.arraySize : 1;
}

int32_t SectionSize(const dynamic_array<GpuProgramValueParam>& params, ValueCounts counts)
{
    int32_t size = 4; // end word
    for (size_t i = 0; i < params.size(); ++i)
    {
        const int32_t elementBytes = static_cast<int32_t>(i) < counts.floats                    ? 4
                                     : static_cast<int32_t>(i) < counts.floats + counts.vectors ? 16
                                                                                                : 64;
        size += 4 + elementBytes * ElementsOf(params[i]);
    }
    return size;
}

void WriteWord(uint8_t*& out, uint32_t word)
{
    std::memcpy(out, &word, 4);
    out += 4;
}

const BuiltinShaderValues& CurrentBuiltinValues()
{
    static const BuiltinShaderValues none{};
    const GfxDevice* device = GetUncheckedGfxDevice();
    return device != nullptr ? device->GetBuiltinValues() : none;
}

std::atomic<const TextureID*> g_DefaultTextureIDs{nullptr};

bool IsFromProperty(ShaderPropertySource source)
{
    return source == kPropertyFromFirstSheet || source == kPropertyFromSecondSheet || source == kPropertyFromBuiltin;
}

const ShaderPropertySheet* SourceSheet(ShaderPropertySource source, const ShaderPropertySheet* properties,
                                       const ShaderPropertySheet* fallback)
{
    return source == kPropertyFromSecondSheet ? fallback : properties;
}

// Where a display list finds the value again: the index among the sheet's
// names of the kind for floats, vectors and matrices, the value's byte offset
// for textures and buffers; -1 for built-ins, which it finds by their id.
int32_t CachedPosition(FastPropertyName name, ShaderPropertyType type, const ShaderPropertySheet* sheet)
{
    if (name.IsBuiltin() || sheet == nullptr)
        return -1;
    const int32_t index = sheet->FindPropertyIndex(name, type);
    if (index < 0)
        return -1;
    if (type == kShaderPropertyTexture || type == kShaderPropertyBuffer)
        return static_cast<int32_t>(sheet->GetDescs()[index] & kShaderPropOffsetMask);
    return index - sheet->GetTypeStarts()[type];
}

// What one section writer needs besides the parameters.
struct SectionContext
{
    const ShaderPropertySheet* properties;
    const ShaderPropertySheet* fallback;
    bool overrideOnly; // only values the first sheet defines
    uint8_t* start;    // of the destination, for patch offsets
    int64_t patchBase;
    DisplayListPatchLists* patches;
    // Fetched on first need: user properties, nearly all parameters, never
    // read the built-in store.
    mutable const BuiltinShaderValues* builtins = nullptr;

    const BuiltinShaderValues& Builtins() const
    {
        if (builtins == nullptr)
            builtins = &CurrentBuiltinValues();
        return *builtins;
    }
};

template <class T> ResolvedShaderProperty<T> ResolveValue(FastPropertyName name, const SectionContext& context);
template <> ResolvedShaderProperty<float> ResolveValue<float>(FastPropertyName name, const SectionContext& context)
{
    return ResolveFloatProperty(name, context.properties, context.fallback, context.Builtins());
}
template <>
ResolvedShaderProperty<Vector4f> ResolveValue<Vector4f>(FastPropertyName name, const SectionContext& context)
{
    return ResolveVectorProperty(name, context.properties, context.fallback, context.Builtins());
}
template <>
ResolvedShaderProperty<Matrix4x4f> ResolveValue<Matrix4x4f>(FastPropertyName name, const SectionContext& context)
{
    return ResolveMatrixProperty(name, context.properties, context.fallback, context.Builtins());
}

// The properties of one kind in a sheet, read once per run of parameters.
struct SheetRange
{
    const FastPropertyName* names = nullptr;
    const uint32_t* descs = nullptr;
    const uint8_t* values = nullptr;
    int32_t size = 0;

    SheetRange(const ShaderPropertySheet* sheet, ShaderPropertyType type)
    {
        if (sheet == nullptr)
            return;
        const int32_t first = sheet->GetTypeStarts()[type];
        names = sheet->GetNames() + first;
        descs = sheet->GetDescs() + first;
        values = sheet->GetValueBuffer();
        size = sheet->GetTypeStarts()[type + 1] - first;
    }

    // The property's values and its descriptor, or null. hint (may be null)
    // is where the name was found last: tried first, renewed on a miss.
    // Sheets of one shader's materials list their properties alike, so the
    // hint nearly always holds; it is only ever a place to look first, so
    // threads that race on it cannot get a wrong answer.
    const void* Find(FastPropertyName name, uint32_t& desc, int32_t* hint) const
    {
        int32_t at = -1;
        if (hint != nullptr)
        {
            const int32_t guess = std::atomic_ref<int32_t>(*hint).load(std::memory_order_relaxed);
            if (static_cast<uint32_t>(guess) < static_cast<uint32_t>(size) && names[guess] == name)
                at = guess;
        }
        if (at < 0)
        {
            for (int32_t i = 0; i < size; ++i)
                if (names[i] == name)
                {
                    at = i;
                    break;
                }
            if (at < 0)
                return nullptr;
            if (hint != nullptr)
                std::atomic_ref<int32_t>(*hint).store(at, std::memory_order_relaxed);
        }
        desc = descs[at];
        return values + (desc & kShaderPropOffsetMask);
    }
};

// Kept out of the value loop, which runs without patch lists nearly always.
template <ShaderPropertyType Type>
void AddValuePatch(FastPropertyName name, ShaderPropertySource source, int32_t elements, const uint8_t* values,
                   const SectionContext& context)
{
    const ShaderPropertySheet* sheet = SourceSheet(source, context.properties, context.fallback);
    context.patches->patches[Type].push_back({CachedPosition(name, Type, sheet), name.index,
                                              context.patchBase + (values - context.start),
                                              static_cast<uint16_t>(elements), 0, 0});
    context.patches->valueCounts[Type] += elements;
}

// A section's places: per parameter, the name with where it sat in the first
// sheet, and where it sat in the fallback sheet; both null or neither.
struct SectionPlaces
{
    GpuProgramValuePlace* places;
    int32_t* fallbackPlaces;

    SectionPlaces After(int32_t params) const
    {
        return places != nullptr ? SectionPlaces{places + params, fallbackPlaces + params} : SectionPlaces{};
    }
};

// Writes one parameter of a run of its kind: header, the elements the
// property has, zeros for the rest. firstPlace, fallbackPlace: where to look
// first in the two sheets, or null.
template <class T, ShaderPropertyType Type>
uint8_t* WriteValueParam(const GpuProgramValueParam& param, int32_t index, uint8_t* out, const SectionContext& context,
                         const SheetRange& properties, const SheetRange& fallback, int32_t* firstPlace,
                         int32_t* fallbackPlace)
{
    // Parameters nearly always name user properties, looked up in the two
    // sheets here; built-in and unset names take the general resolution.
    // Without a property the values are zeros and need no pointer.
    const void* value;
    int32_t count = 1;
    ShaderPropertySource source = kPropertyFromFirstSheet;
    if (param.name.IsUserProperty())
    {
        uint32_t desc = 0;
        // The per-draw copies take a value straight from the first-sheet
        // place, so only single values keep one there; an array looks up
        // both sheets from the fallback's.
        value = properties.Find(param.name, desc, param.arraySize > 1 ? fallbackPlace : firstPlace);
        if (value == nullptr)
        {
            source = kPropertyFromSecondSheet;
            value = fallback.Find(param.name, desc, fallbackPlace);
            if (value == nullptr)
                source = kPropertyDefault;
        }
        count = ShaderPropertySheet::GetDescElementCount(desc);
    }
    else
    {
        const ResolvedShaderProperty<T> resolved = ResolveValue<T>(param.name, context);
        source = resolved.source;
        value = IsFromProperty(source) ? resolved.value : nullptr;
        count = resolved.count;
    }
    if (context.overrideOnly && source != kPropertyFromFirstSheet)
        return out;
    const int32_t elements = ElementsOf(param);
    WriteWord(out, static_cast<uint32_t>(elements) << 16 | static_cast<uint32_t>(index));
    if (value != nullptr && context.patches != nullptr)
        AddValuePatch<Type>(param.name, source, elements, out, context);
    const int32_t available = value == nullptr ? 0 : count < 1 ? 1 : count < elements ? count : elements;
    const size_t copied = sizeof(T) * static_cast<size_t>(available);
    if (copied != 0)
        std::memcpy(out, value, copied);
    std::memset(out + copied, 0, sizeof(T) * static_cast<size_t>(elements) - copied);
    return out + sizeof(T) * static_cast<size_t>(elements);
}

// Writes params [first, last) of one kind, indexed like places.
template <class T, ShaderPropertyType Type>
uint8_t* WriteValueRun(const GpuProgramValueParam* params, int32_t first, int32_t last, uint8_t* out,
                       const SectionContext& context, SectionPlaces places)
{
    if (first == last)
        return out;
    const SheetRange properties(context.properties, Type);
    const SheetRange fallback(context.fallback, Type);
    for (int32_t index = first; index < last; ++index)
        out = WriteValueParam<T, Type>(params[index], index, out, context, properties, fallback,
                                       places.places != nullptr ? &places.places[index].first : nullptr,
                                       places.places != nullptr ? places.fallbackPlaces + index : nullptr);
    return out;
}

// A section's values, for any context, without its end word.
uint8_t* WriteSectionValues(const dynamic_array<GpuProgramValueParam>& params, ValueCounts counts, uint8_t* out,
                            const SectionContext& context, SectionPlaces places)
{
    const GpuProgramValueParam* data = params.data();
    const int32_t vectorsEnd = counts.floats + counts.vectors;
    const int32_t end = vectorsEnd + counts.matrices;
    out = WriteValueRun<float, kShaderPropertyFloat>(data, 0, counts.floats, out, context, places);
    out = WriteValueRun<Vector4f, kShaderPropertyVector>(data, counts.floats, vectorsEnd, out, context, places);
    return WriteValueRun<Matrix4x4f, kShaderPropertyMatrix>(data, vectorsEnd, end, out, context, places);
}

inline uint8_t* WriteSectionFor(const dynamic_array<GpuProgramValueParam>& params, ValueCounts counts, uint8_t* out,
                                const SectionContext& context, SectionPlaces places)
{
    if (counts.floats + counts.vectors + counts.matrices != 0)
        out = WriteSectionValues(params, counts, out, context, places);
    WriteWord(out, kSectionEnd);
    return out;
}

uint8_t* WriteTextures(const dynamic_array<GpuProgramTextureParam>& textures, uint8_t* out,
                       const SectionContext& context)
{
    uint8_t* countWord = out;
    WriteWord(out, 0);
    uint32_t written = 0;
    const TextureID* defaults = GetDefaultTextureIDTable();
    for (const GpuProgramTextureParam& param : textures)
    {
        const ResolvedShaderTexture texture = ResolveTextureProperty(param.name, param.dimension, context.properties,
                                                                     context.fallback, context.Builtins(), defaults);
        if (context.overrideOnly && texture.source != kPropertyFromFirstSheet)
            continue;
        if (context.patches != nullptr && IsFromProperty(texture.source))
        {
            const ShaderPropertySheet* sheet = SourceSheet(texture.source, context.properties, context.fallback);
            context.patches->patches[kPatchTexture].push_back(
                {CachedPosition(param.name, kShaderPropertyTexture, sheet), param.name.index,
                 context.patchBase + (out - context.start), 0, static_cast<int16_t>(param.textureUnit),
                 static_cast<int16_t>(param.samplerSlot)});
        }
        const GfxTextureBinding binding{param.textureUnit, param.samplerSlot, texture.textureID};
        std::memcpy(out, &binding, sizeof(binding));
        out += sizeof(binding);
        ++written;
    }
    if (written != 0)
        std::memcpy(countWord, &written, 4);
    return out;
}

uint8_t* WriteBuffers(const dynamic_array<GpuProgramBufferParam>& buffers, uint8_t* out, const SectionContext& context,
                      bool* needsPatching)
{
    for (size_t index = 0; index < buffers.size(); ++index)
    {
        const FastPropertyName name = buffers[index].name;
        const ResolvedShaderProperty<ComputeBufferID> buffer =
            ResolveBufferProperty(name, context.properties, context.fallback, context.Builtins());
        if (context.overrideOnly && buffer.source != kPropertyFromFirstSheet)
            continue;
        WriteWord(out, static_cast<uint32_t>(index));
        if (context.patches != nullptr && IsFromProperty(buffer.source))
        {
            const ShaderPropertySheet* sheet = SourceSheet(buffer.source, context.properties, context.fallback);
            context.patches->patches[kPatchBuffer].push_back({CachedPosition(name, kShaderPropertyBuffer, sheet),
                                                              name.index, context.patchBase + (out - context.start), 0,
                                                              0, 0});
            if (needsPatching != nullptr)
                *needsPatching = true;
        }
        WriteWord(out, *buffer.value);
    }
    return out;
}

// The texture and buffer sections and the buffer's end word.
uint8_t* WriteBindings(const GpuProgramParameters& layout, const SectionContext& context, uint8_t* out,
                       bool* needsPatching)
{
    if (!layout.GetTextureParams().empty())
        out = WriteTextures(layout.GetTextureParams(), out, context);
    else
        WriteWord(out, 0);
    if (!layout.GetBufferParams().empty())
        out = WriteBuffers(layout.GetBufferParams(), out, context, needsPatching);
    WriteWord(out, kBufferEnd);
    return out;
}

// Every section, for any context. places: per value parameter of every
// section, in section order, sized by Finish with the counts the sections are
// written by; or null.
__attribute__((noinline)) uint8_t* WriteLayoutValues(const GpuProgramParameters& layout, const SectionContext& context,
                                                     uint8_t* out, bool* needsPatching, SectionPlaces places)
{
    const ValueCounts global{layout.GetFloatCount(), layout.GetVectorCount(), layout.GetMatrixCount()};
    out = WriteSectionFor(layout.GetValueParams(), global, out, context, places);
    places = places.After(global.floats + global.vectors + global.matrices);
    for (const GpuProgramConstantBuffer& buffer : layout.GetConstantBuffers())
    {
        const ValueCounts counts{buffer.floatCount, buffer.vectorCount, buffer.matrixCount};
        if (buffer.skip)
            WriteWord(out, kSectionEnd);
        else
            out = WriteSectionFor(buffer.params, counts, out, context, places);
        places = places.After(counts.floats + counts.vectors + counts.matrices);
    }
    return WriteBindings(layout, context, out, needsPatching);
}

// The first sheet as the per-draw copies read it.
struct PlainSheet
{
    const int32_t* starts;
    const FastPropertyName* names;
    const uint32_t* descs;
    const uint8_t* values;

    explicit PlainSheet(const ShaderPropertySheet* sheet)
    {
        static const int32_t kNoProperties[kShaderPropTypeCount + 1] = {};
        if (sheet == nullptr)
        {
            *this = {kNoProperties, nullptr, nullptr, nullptr};
            return;
        }
        *this = {sheet->GetTypeStarts(), sheet->GetNames(), sheet->GetDescs(), sheet->GetValueBuffer()};
    }
    PlainSheet(const int32_t* starts, const FastPropertyName* names, const uint32_t* descs, const uint8_t* values)
        : starts(starts), names(names), descs(descs), values(values)
    {
    }
};

// Where the per-draw copies stopped: after the last section's end word, or
// at a parameter that needs its lookups.
struct PlainStop
{
    uint8_t* out;
    uint32_t section;
    uint32_t param;
    bool done;
};

// The layout's places and value sections, which only this file reads and
// writes.
struct LayoutAccess
{
    static SectionPlaces Places(const GpuProgramParameters& layout)
    {
        return {layout.m_ValuePlaces.data(), layout.m_FallbackPlaces.data()};
    }

    // The first sheet's properties of one kind, advanced kind by kind so that
    // the copies need no base pointers besides these.
    struct PlainKind
    {
        const FastPropertyName* names;
        const uint32_t* descs;
        uint32_t size;

        PlainKind(const PlainSheet& sheet)
        {
            const int32_t start = sheet.starts[0];
            names = sheet.names + start;
            descs = sheet.descs + start;
            size = static_cast<uint32_t>(sheet.starts[1] - start);
        }
        void Next(const PlainSheet& sheet, ShaderPropertyType type)
        {
            names += size;
            descs += size;
            // Opaque to the compiler, which would otherwise keep the sheet's
            // arrays and index them from each kind's start.
            asm("" : "+r"(names), "+r"(descs));
            size = static_cast<uint32_t>(sheet.starts[type + 1] - sheet.starts[type]);
        }
    };

    // The places [place, end) of one kind while each names a single-valued
    // user property found in the first sheet where the place points; false,
    // with place at the first that does not.
    template <class T>
    __attribute__((always_inline)) static bool CopyPlainRun(const GpuProgramValuePlace*& place,
                                                            const GpuProgramValuePlace* end, uint32_t& header,
                                                            const PlainKind& kind, const uint8_t* values,
                                                            uint8_t*& out)
    {
        if (place >= end)
            return true;
        const FastPropertyName* names = kind.names;
        const uint32_t* descs = kind.descs;
        const uint32_t size = kind.size;
        const GpuProgramValuePlace* at = place;
        uint32_t word = header;
        uint8_t* to = out;
        bool copied = true;
        do
        {
            // Only lookups of single-valued user properties renew a
            // first-sheet place, so a built-in, unset or array name keeps -1
            // and never passes.
            const uint32_t guess =
                static_cast<uint32_t>(std::atomic_ref<const int32_t>(at->first).load(std::memory_order_relaxed));
            if (guess >= size || names[guess] != at->name)
            {
                copied = false;
                break;
            }
            std::memcpy(to, &word, 4);
            std::memcpy(to + 4, values + (descs[guess] & kShaderPropOffsetMask), sizeof(T));
            ++at, ++word, to += 4 + sizeof(T);
        } while (at != end);
        place = at;
        header = word;
        out = to;
        return copied;
    }

    // From parameter param of the section on, through its end word, while
    // the parameters can be copied straight away.
    __attribute__((always_inline)) static PlainStop CopyPlainSection(const GpuProgramParameters& layout,
                                                                     const PlainSheet& sheet, uint8_t* out,
                                                                     uint32_t section, uint32_t param)
    {
        const GpuProgramValueSection& counts = layout.m_ValueSections.data()[section];
        const GpuProgramValuePlace* places = layout.m_ValuePlaces.data() + counts.placeStart;
        const GpuProgramValuePlace* place = places + param;
        const GpuProgramValuePlace* end = places + counts.floats;
        uint32_t header = 1u << 16 | param; // one element, the parameter's index
        PlainKind kind(sheet);
        if (CopyPlainRun<float>(place, end, header, kind, sheet.values, out))
        {
            end += counts.vectors;
            kind.Next(sheet, kShaderPropertyVector);
            if (CopyPlainRun<Vector4f>(place, end, header, kind, sheet.values, out))
            {
                end += counts.matrices;
                kind.Next(sheet, kShaderPropertyMatrix);
                if (CopyPlainRun<Matrix4x4f>(place, end, header, kind, sheet.values, out))
                {
                    WriteWord(out, kSectionEnd);
                    return {out, section, 0, true};
                }
            }
        }
        return {out, section, static_cast<uint32_t>(place - places), false};
    }

    // The parameter with its lookups.
    static uint8_t* WriteLookedUp(const GpuProgramParameters& layout, const SectionContext& context, uint8_t* out,
                                  uint32_t section, uint32_t param)
    {
        const GpuProgramValueSection& at = layout.m_ValueSections[section];
        const GpuProgramValueParam* params =
            (section == 0 ? layout.m_ValueParams : layout.m_ConstantBuffers[section - 1].params).data();
        const SectionPlaces places = Places(layout).After(at.placeStart);
        const int32_t index = static_cast<int32_t>(param);
        if (param < static_cast<uint32_t>(at.floats))
            return WriteValueRun<float, kShaderPropertyFloat>(params, index, index + 1, out, context, places);
        if (param < static_cast<uint32_t>(at.floats + at.vectors))
            return WriteValueRun<Vector4f, kShaderPropertyVector>(params, index, index + 1, out, context, places);
        return WriteValueRun<Matrix4x4f, kShaderPropertyMatrix>(params, index, index + 1, out, context, places);
    }

    static uint8_t* WriteNoBindings(uint8_t* out)
    {
        // No textures and the buffer's end word, in one store.
        const uint64_t noTexturesEnd = uint64_t{kBufferEnd} << 32;
        std::memcpy(out, &noTexturesEnd, 8);
        return out + 8;
    }

    // The per-draw copies from where the global section's stopped: at a
    // parameter that needs its lookups, or at the constant buffers' sections.
    __attribute__((noinline)) static uint8_t* WritePlainRest(const GpuProgramParameters& layout,
                                                             const ShaderPropertySheet* properties,
                                                             const ShaderPropertySheet* fallback, PlainStop stop)
    {
        const SectionContext context{properties, fallback, false, stop.out, 0, nullptr};
        const PlainSheet sheet(properties);
        const uint32_t sections = static_cast<uint32_t>(layout.m_ValueSections.size());
        while (stop.section < sections)
        {
            if (!stop.done)
            {
                uint8_t* out = WriteLookedUp(layout, context, stop.out, stop.section, stop.param);
                stop = CopyPlainSection(layout, sheet, out, stop.section, stop.param + 1);
            }
            else if (++stop.section < sections)
                stop = CopyPlainSection(layout, sheet, stop.out, stop.section, 0);
        }
        if (layout.m_HasBindings)
            return WriteBindings(layout, context, stop.out, nullptr);
        return WriteNoBindings(stop.out);
    }

    // A draw's values: every section, the bindings and the end word.
    __attribute__((always_inline)) static uint8_t* WritePlain(const GpuProgramParameters& layout,
                                                              const ShaderPropertySheet* properties,
                                                              const ShaderPropertySheet* fallback, uint8_t* out)
    {
        const PlainStop stop = CopyPlainSection(layout, PlainSheet(properties), out, 0, 0);
        if (!stop.done || layout.m_HasMoreSections)
            return WritePlainRest(layout, properties, fallback, stop);
        return WriteNoBindings(stop.out);
    }
};

// Kept out of the per-draw path, which nearly always has the room.
__attribute__((noinline)) void GrowPreparedValues(dynamic_array<uint8_t>& destination, size_t size)
{
    destination.resize_uninitialized(size, true);
}

// PrepareValues: a draw's values (no patch lists) are copied inline in each
// entry, so that they take one call frame; recordings are written out of line.
__attribute__((always_inline)) inline uint8_t* PrepareLayoutValues(const GpuProgramParameters& layout,
                                                                   const ShaderPropertySheet* properties,
                                                                   const ShaderPropertySheet* fallback, uint8_t* out,
                                                                   int64_t patchBase, DisplayListPatchLists* patches,
                                                                   bool* needsPatching)
{
    if (patches != nullptr)
    {
        const SectionContext context{properties, fallback, false, out, patchBase, patches};
        return WriteLayoutValues(layout, context, out, needsPatching, LayoutAccess::Places(layout));
    }
    return LayoutAccess::WritePlain(layout, properties, fallback, out);
}
} // namespace GpuParams

GpuProgramParameters::GpuProgramParameters()
{
    UpdatePreparedSize();
}

void GpuProgramParameters::AddUsedName(FastPropertyName name, NamesList* names)
{
    if (names != nullptr && (name.IsUserProperty() || !name.IsValid()))
        names->push_back(name);
}

FastPropertyName GpuProgramParameters::RegisterName(const char* name, NamesList* names)
{
    FastPropertyName id;
    id.Init(name);
    AddUsedName(id, &m_NamesUsed);
    if (names != &m_NamesUsed)
        AddUsedName(id, names);
    return id;
}

dynamic_array<GpuProgramValueParam>* GpuProgramParameters::ValueList(int32_t constantBuffer)
{
    if (constantBuffer < 0)
        return &m_ValueParams;
    if (static_cast<size_t>(constantBuffer) < m_ConstantBuffers.size())
        return &m_ConstantBuffers[constantBuffer].params;
    return nullptr;
}

void GpuProgramParameters::AddVectorParam(const char* name, int32_t location, int32_t arraySize, int32_t baseType,
                                          int32_t columns, int32_t constantBuffer, NamesList* names)
{
    AppendValueParam(name, location, arraySize, baseType, 1, columns, constantBuffer, 0, names);
}

void GpuProgramParameters::AddValueParam(const char* name, int32_t location, int32_t arraySize, int32_t baseType,
                                         int32_t rows, int32_t columns, int32_t constantBuffer, uint8_t flags,
                                         NamesList* names)
{
    if (RegisterBuiltinMatrixParam(name, location, rows, columns, constantBuffer, flags))
        return;
    AppendValueParam(name, location, arraySize, baseType, rows, columns, constantBuffer, flags, names);
}

void GpuProgramParameters::AddMatrixParam(const char* name, int32_t location, int32_t arraySize, int32_t baseType,
                                          int32_t rows, int32_t columns, int32_t constantBuffer, NamesList* names)
{
    AddValueParam(name, location, arraySize, baseType, rows, columns, constantBuffer, kGpuParamMatrix, names);
}

void GpuProgramParameters::AppendValueParam(const char* name, int32_t location, int32_t arraySize, int32_t baseType,
                                            int32_t rows, int32_t columns, int32_t constantBuffer, uint8_t flags,
                                            NamesList* names)
{
    dynamic_array<GpuProgramValueParam>* list = ValueList(constantBuffer);
    if (list == nullptr)
        return; // a constant buffer reflection never added
    list->push_back({RegisterName(name, names), location, arraySize, baseType, static_cast<uint8_t>(rows),
                     static_cast<uint8_t>(columns), flags});
    UpdatePreparedSize();
}

void GpuProgramParameters::AddTextureParam(const char* name, int32_t unit, int32_t samplerSlot, int32_t dimension,
                                           NamesList* names)
{
    m_TextureParams.push_back({RegisterName(name, names), unit, samplerSlot, dimension});
    UpdatePreparedSize();
}

void GpuProgramParameters::AddBufferParam(const char* name, int32_t binding, NamesList* names, int32_t counterBinding,
                                          int32_t counterOffset)
{
    m_BufferParams.push_back({RegisterName(name, names), binding, counterBinding, counterOffset});
    UpdatePreparedSize();
}

int32_t GpuProgramParameters::AddConstantBuffer(FastPropertyName name, int32_t size, int32_t bindIndex)
{
    GpuProgramConstantBuffer& buffer = m_ConstantBuffers.emplace_back();
    buffer.name = name;
    buffer.size = size;
    buffer.bindIndex = bindIndex;
    UpdatePreparedSize();
    return static_cast<int32_t>(m_ConstantBuffers.size() - 1);
}

void GpuProgramParameters::SetConstantBufferSkip(int32_t index, bool skip)
{
    if (index >= 0 && static_cast<size_t>(index) < m_ConstantBuffers.size())
        m_ConstantBuffers[index].skip = skip;
    UpdateValueSections();
}

bool GpuProgramParameters::RegisterBuiltinMatrixParam(const char* name, int32_t location, int32_t rows, int32_t columns,
                                                      int32_t constantBuffer, uint8_t flags)
{
    int32_t index = -1;
    if (!GetBuiltinPerObjectMatrixIndex(name, index) || index < 0 || index >= kBuiltinPerObjectMatrixCount)
        return false;
    BuiltinMatrixParamIndices& entry = m_BuiltinMatrixParams[index];
    entry.location = location;
    entry.rows = static_cast<int16_t>(rows);
    entry.columns = static_cast<int16_t>(columns);
    entry.constantBufferInfo = 0;
    if (constantBuffer >= 0 && static_cast<size_t>(constantBuffer) < m_ConstantBuffers.size())
    {
        // The block's name id and byte size, which name it to the back end.
        const GpuProgramConstantBuffer& buffer = m_ConstantBuffers[constantBuffer];
        entry.constantBufferInfo = static_cast<int32_t>(static_cast<uint32_t>(buffer.size) << 16 |
                                                        (static_cast<uint32_t>(buffer.name.index) & 0xFFFF));
    }
    entry.rowVectors = (flags & kGpuParamRowVectors) != 0 ? 1 : 0;
    return true;
}

void GpuProgramParameters::Finish()
{
    GpuParams::SortValueParams(m_ValueParams);
    const GpuParams::ValueCounts global = GpuParams::CountValueParams(m_ValueParams);
    m_FloatCount = global.floats;
    m_VectorCount = global.vectors;
    m_MatrixCount = global.matrices;
    m_ValuePlaces.clear();
    auto addPlaces = [&](const dynamic_array<GpuProgramValueParam>& params)
    {
        for (const GpuProgramValueParam& param : params)
            m_ValuePlaces.push_back({param.name, -1});
    };
    addPlaces(m_ValueParams);
    for (GpuProgramConstantBuffer& buffer : m_ConstantBuffers)
    {
        GpuParams::SortValueParams(buffer.params);
        const GpuParams::ValueCounts counts = GpuParams::CountValueParams(buffer.params);
        buffer.floatCount = counts.floats;
        buffer.vectorCount = counts.vectors;
        buffer.matrixCount = counts.matrices;
        addPlaces(buffer.params);
    }
    m_FallbackPlaces.clear();
    m_FallbackPlaces.resize_initialized(m_ValuePlaces.size(), -1);
    UpdatePreparedSize();
}

// Before Finish the counts are those of the last Finish (none at first):
// the uncounted parameters are sized as matrices and are not written, so the
// size stays an upper bound of what PrepareValues writes.
void GpuProgramParameters::UpdatePreparedSize()
{
    int32_t size = GpuParams::SectionSize(m_ValueParams, {m_FloatCount, m_VectorCount, m_MatrixCount});
    for (const GpuProgramConstantBuffer& buffer : m_ConstantBuffers)
        size += GpuParams::SectionSize(buffer.params, {buffer.floatCount, buffer.vectorCount, buffer.matrixCount});
    size += 12 * static_cast<int32_t>(m_TextureParams.size());
    size += 20 * static_cast<int32_t>(m_BufferParams.size());
    m_PreparedSize = size + 8;
    UpdateValueSections();
}

// The sections with the counts they are written by, and their places at the
// counts' sums, as the prepared size and Finish take them.
void GpuProgramParameters::UpdateValueSections()
{
    m_ValueSections.clear();
    int32_t placeStart = 0;
    auto add = [&](int32_t floats, int32_t vectors, int32_t matrices, bool skip)
    {
        const int32_t count = floats + vectors + matrices;
        m_ValueSections.push_back(skip ? GpuProgramValueSection{placeStart, 0, 0, 0}
                                       : GpuProgramValueSection{placeStart, floats, vectors, matrices});
        placeStart += count;
    };
    add(m_FloatCount, m_VectorCount, m_MatrixCount, false);
    for (const GpuProgramConstantBuffer& buffer : m_ConstantBuffers)
        add(buffer.floatCount, buffer.vectorCount, buffer.matrixCount, buffer.skip);
    m_HasBindings = !m_TextureParams.empty() || !m_BufferParams.empty();
    m_HasMoreSections = !m_ConstantBuffers.empty() || m_HasBindings;
}

uint8_t* GpuProgramParameters::PrepareValues(const ShaderPropertySheet* properties, const ShaderPropertySheet* fallback,
                                             uint8_t* destination, int64_t patchBase, DisplayListPatchLists* patches,
                                             bool* needsPatching) const
{
    return GpuParams::PrepareLayoutValues(*this, properties, fallback, destination, patchBase, patches, needsPatching);
}

void GpuProgramParameters::PrepareValues(const ShaderPropertySheet* properties, const ShaderPropertySheet* fallback,
                                         dynamic_array<uint8_t>& destination, int64_t patchBase,
                                         DisplayListPatchLists* patches, bool* needsPatching) const
{
    const size_t start = destination.size();
    const size_t bound = start + static_cast<size_t>(m_PreparedSize);
    if (bound > destination.capacity()) [[unlikely]]
        GpuParams::GrowPreparedValues(destination, bound);
    else
        destination.resize_uninitialized(bound);
    uint8_t* end = GpuParams::PrepareLayoutValues(*this, properties, fallback, destination.data() + start,
                                                  patchBase + static_cast<int64_t>(start), patches, needsPatching);
    // The values never pass the bound, so this only sets the size.
    const size_t size = static_cast<size_t>(end - destination.data());
    if (size > destination.capacity())
        __builtin_unreachable();
    destination.resize_uninitialized(size);
}

void GpuProgramParameters::PrepareOverrideValues(const ShaderPropertySheet& properties,
                                                 dynamic_array<uint8_t>& destination) const
{
    const size_t start = destination.size();
    destination.resize_uninitialized(start + static_cast<size_t>(m_PreparedSize), true);
    const GpuParams::SectionContext context{&properties, nullptr, true, destination.data() + start, 0, nullptr};
    uint8_t* end = GpuParams::WriteLayoutValues(*this, context, destination.data() + start, nullptr,
                                                GpuParams::LayoutAccess::Places(*this));
    destination.resize_uninitialized(static_cast<size_t>(end - destination.data()));
}

void CreateParameterValueCache(GpuProgramParameterValueCache& cache, const GpuProgramParameters& parameters)
{
    cache.offsets.clear();
    int32_t total = 0;
    auto addList = [&](const dynamic_array<GpuProgramValueParam>& params)
    {
        for (const GpuProgramValueParam& param : params)
        {
            cache.offsets.push_back(total);
            total += param.rows * param.columns * GpuParams::ElementsOf(param);
        }
    };
    addList(parameters.GetValueParams());
    for (const GpuProgramConstantBuffer& buffer : parameters.GetConstantBuffers())
        addList(buffer.params);
    float nan;
    std::memcpy(&nan, &GpuParams::kCacheNaNBits, sizeof(nan));
    cache.values.clear();
    cache.values.resize_initialized(static_cast<size_t>(total), nan);
}

bool IsArrayParameterName(const char* name, size_t length, int32_t arraySize, bool& hasSuffix)
{
    hasSuffix = length >= 4 && std::memcmp(name + length - 3, "[0]", 3) == 0;
    return hasSuffix || arraySize > 1;
}

const uint8_t* BindShaderTextures(const uint8_t* block, GfxDevice& device, ShaderType stage)
{
    int32_t count;
    std::memcpy(&count, block, 4);
    block += 4;
    if (count <= 0)
        return block;
    device.SetTextures(stage, count, reinterpret_cast<const GfxTextureBinding*>(block));
    return block + sizeof(GfxTextureBinding) * static_cast<size_t>(count);
}

void SetDefaultTextureIDTable(const TextureID* table)
{
    GpuParams::g_DefaultTextureIDs.store(table, std::memory_order_release);
}

const TextureID* GetDefaultTextureIDTable()
{
    return GpuParams::g_DefaultTextureIDs.load(std::memory_order_acquire);
}

void SendBuiltinObjectMatrices(const BuiltinMatrixParamIndices* table, const Matrix4x4f& projection,
                               const Matrix4x4f& world, const Matrix4x4f& worldView, bool worldDirty,
                               bool worldViewDirty, bool affineInverses, SendBuiltinMatrix send, void* context)
{
    auto uses = [&](int32_t entry) { return table[entry].location >= 0; };
    auto invert = [&](const Matrix4x4f& m, Matrix4x4f& inverse)
    {
        if (affineInverses)
            m.InvertAffine(inverse);
        else
            m.InvertGeneral(inverse);
    };
    if (uses(kPerObjectMatrixMVP))
        send(context, kPerObjectMatrixMVP, projection * worldView);
    if (worldViewDirty)
    {
        if (uses(kPerObjectMatrixMV))
            send(context, kPerObjectMatrixMV, worldView);
        if (uses(kPerObjectMatrixTransposeMV))
        {
            Matrix4x4f transposed = worldView;
            send(context, kPerObjectMatrixTransposeMV, transposed.Transpose());
        }
        if (uses(kPerObjectMatrixInvTransposeMV))
        {
            Matrix4x4f inverse;
            invert(worldView, inverse);
            send(context, kPerObjectMatrixInvTransposeMV, inverse.Transpose());
        }
    }
    if (worldDirty)
    {
        if (uses(kPerObjectMatrixObjectToWorld))
            send(context, kPerObjectMatrixObjectToWorld, world);
        if (uses(kPerObjectMatrixWorldToObject))
        {
            Matrix4x4f inverse;
            invert(world, inverse);
            send(context, kPerObjectMatrixWorldToObject, inverse);
        }
    }
}

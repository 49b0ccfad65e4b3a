#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/ShaderPropertyResolve.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace GpuParams
{
constexpr uint32_t kSectionEnd = 0xFFFF;
constexpr uint32_t kBufferEnd = 0xFFFFFFFF;
constexpr uint32_t kCacheNaNBits = 0x7FC00000;
// A first-sheet place past a run of one kind, where the per-draw copies of
// the run stop; no lookup ever writes it.
constexpr int32_t kRunEndPlace = -1;
// A parameter's first-sheet place before a lookup renews it; like the run
// end it never passes the place check, but the copies take its lookups.
constexpr int32_t kUnknownPlace = -2;
// Each section's places hold a run end after each kind's parameters.
constexpr int32_t kRunEndsPerSection = 3;
// The per-draw copies take this many floats or vectors at once when their
// properties lie in the first sheet in the same order.
constexpr uint32_t kPlainGroup = 4;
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

// A section's places: per parameter, where it sat in the first sheet and
// where it sat in the fallback sheet; both null or neither.
struct SectionPlaces
{
    int32_t* places;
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
                                       places.places != nullptr ? places.places + index : nullptr,
                                       places.places != nullptr ? places.fallbackPlaces + index : nullptr);
    return out;
}

// A section's values, for any context, without its end word.
uint8_t* WriteSectionValues(const dynamic_array<GpuProgramValueParam>& params, ValueCounts counts, uint8_t* out,
                            const SectionContext& context, SectionPlaces places)
{
    // Each kind's places follow the run end of the kind before.
    const GpuProgramValueParam* data = params.data();
    const int32_t vectorsEnd = counts.floats + counts.vectors;
    const int32_t end = vectorsEnd + counts.matrices;
    out = WriteValueRun<float, kShaderPropertyFloat>(data, 0, counts.floats, out, context, places);
    out = WriteValueRun<Vector4f, kShaderPropertyVector>(data, counts.floats, vectorsEnd, out, context,
                                                         places.After(1));
    return WriteValueRun<Matrix4x4f, kShaderPropertyMatrix>(data, vectorsEnd, end, out, context, places.After(2));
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
// section, in section order, with the counts the sections are written by,
// and the run ends; or null.
__attribute__((noinline)) uint8_t* WriteLayoutValues(const GpuProgramParameters& layout, const SectionContext& context,
                                                     uint8_t* out, bool* needsPatching, SectionPlaces places)
{
    const ValueCounts global{layout.GetFloatCount(), layout.GetVectorCount(), layout.GetMatrixCount()};
    out = WriteSectionFor(layout.GetValueParams(), global, out, context, places);
    places = places.After(global.floats + global.vectors + global.matrices + kRunEndsPerSection);
    for (const GpuProgramConstantBuffer& buffer : layout.GetConstantBuffers())
    {
        const ValueCounts counts{buffer.floatCount, buffer.vectorCount, buffer.matrixCount};
        if (buffer.skip)
            WriteWord(out, kSectionEnd);
        else
            out = WriteSectionFor(buffer.params, counts, out, context, places);
        places = places.After(counts.floats + counts.vectors + counts.matrices + kRunEndsPerSection);
    }
    return WriteBindings(layout, context, out, needsPatching);
}

// The first sheet as the per-draw copies read it.
struct PlainSheet
{
    const ShaderPropertySheet& sheet;
    const FastPropertyName* names;
    const uint32_t* descs;
    const uint8_t* values;

    explicit PlainSheet(const ShaderPropertySheet& sheet)
        : sheet(sheet), names(sheet.GetNames()), descs(sheet.GetDescs()), values(sheet.GetValueBuffer())
    {
    }
    int32_t Start(int32_t type) const { return sheet.GetTypeStarts()[type]; }
};

// Where the per-draw copies of a section stopped: at its end, before its end
// word, or at a parameter that needs its lookups.
struct PlainStop
{
    uint8_t* out;
    uint32_t param;
    uint32_t section;
    uint32_t run; // the parameter's kind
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
        uint64_t size; // compared with zero-extended places, as wide as the indexing

        // A sheet's floats start its arrays.
        PlainKind(const PlainSheet& sheet)
            : names(sheet.names), descs(sheet.descs), size(static_cast<uint32_t>(sheet.Start(1)))
        {
        }
        void Next(const PlainSheet& sheet, ShaderPropertyType type)
        {
            names += size;
            descs += size;
            // Opaque to the compiler, which would otherwise keep the sheet's
            // arrays and index them from each kind's start.
            asm("" : "+r"(names), "+r"(descs));
            size = static_cast<uint32_t>(sheet.Start(type + 1) - sheet.Start(type));
        }
    };

    static uint32_t GuessAt(const int32_t* place)
    {
        return static_cast<uint32_t>(std::atomic_ref<const int32_t>(*place).load(std::memory_order_relaxed));
    }

#if defined(__SSE2__)
    // kPlainGroup floats or vectors from place on, when their properties lie
    // in the first sheet one after another, values too, from where the
    // first one's place points: one test of all their names and offsets
    // instead of one per value. expected: their plain names; false when they
    // are not such.
    template <class T>
    __attribute__((always_inline)) static bool CopyPlainGroup(uint32_t guess, const int32_t* expected, uint32_t header,
                                                              const PlainKind& kind, const uint8_t* values,
                                                              uint8_t* out)
    {
        static_assert(sizeof(T) == 4 || sizeof(T) == 16);
        if (static_cast<uint64_t>(guess) + kPlainGroup > kind.size)
            return false;
        const __m128i wanted = _mm_loadu_si128(reinterpret_cast<const __m128i*>(expected));
        const __m128i names = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kind.names + guess));
        const __m128i offsets = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kind.descs + guess)),
                                              _mm_set1_epi32(static_cast<int32_t>(kShaderPropOffsetMask)));
        const uint32_t offset = static_cast<uint32_t>(_mm_cvtsi128_si32(offsets));
        constexpr int32_t kSize = static_cast<int32_t>(sizeof(T));
        const __m128i inOrder = _mm_cmpeq_epi32(offsets, _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(offset)),
                                                                       _mm_setr_epi32(0, kSize, 2 * kSize, 3 * kSize)));
        // A plain name of -1 (not single-valued user parameter, run end)
        // fails with its sign bit.
        const __m128i found = _mm_andnot_si128(wanted, _mm_and_si128(_mm_cmpeq_epi32(names, wanted), inOrder));
        if (_mm_movemask_ps(_mm_castsi128_ps(found)) != 0xF)
            return false;
        const uint8_t* from = values + offset;
        if constexpr (sizeof(T) == 4)
        {
            const __m128i headers =
                _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(header)), _mm_setr_epi32(0, 1, 2, 3));
            const __m128i floats = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(headers, floats));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi32(headers, floats));
        }
        else
        {
#pragma GCC unroll 4
            for (uint32_t i = 0; i < kPlainGroup; ++i)
            {
                const uint32_t word = header + i;
                std::memcpy(out + 20 * i, &word, 4);
                std::memcpy(out + 20 * i + 4, from + 16 * i, 16);
            }
        }
        return true;
    }
#endif

    // The places of one kind from place index at of the section on, to its
    // run end, while each names a single-valued user property found in the
    // first sheet where the place points; true with at on the run end, or
    // false with at on the first that does not. A place's header is its
    // index plus headerBias (one element; the parameter index is the place
    // index less the run ends before it).
    template <class T>
    __attribute__((always_inline)) static bool CopyPlainRun(const int32_t* places,
                                                            const int32_t* plainNames, uint32_t& at,
                                                            uint32_t headerBias, const PlainKind& kind,
                                                            const uint8_t* values, uint8_t*& out)
    {
        const FastPropertyName* names = kind.names;
        const uint32_t* descs = kind.descs;
        const uint64_t size = kind.size;
        uint32_t index = at;
        uint8_t* to = out;
        uint64_t guess = GuessAt(places + index);
#if defined(__SSE2__)
        // One group a run: most runs are short, and the loop below takes
        // the rest.
        if constexpr (sizeof(T) <= 16)
            if (CopyPlainGroup<T>(guess, plainNames + index, index + headerBias, kind, values, to))
            {
                index += kPlainGroup;
                to += (4 + sizeof(T)) * kPlainGroup;
                guess = GuessAt(places + index);
            }
#endif
        // The run end, an unknown place and built-in, unset or array names
        // (whose first-sheet places no lookup renews, and whose plain names
        // are -1) never pass the place check, so it ends the loop as well.
        if (guess < size)
            do
            {
                if (names[guess].index != plainNames[index])
                    break;
                const uint32_t word = index + headerBias;
                std::memcpy(to, &word, 4);
                std::memcpy(to + 4, values + (descs[guess] & kShaderPropOffsetMask), sizeof(T));
                ++index, to += 4 + sizeof(T);
                guess = GuessAt(places + index);
            } while (guess < size);
        at = index;
        out = to;
        return static_cast<int32_t>(guess) == kRunEndPlace;
    }

    // From parameter param (of kind run) of the section on, through its last
    // parameter, while the parameters can be copied straight away; then
    // returns done(out), or missed(stop) at a parameter that needs its
    // lookups. places: the section's.
    template <class Done, class Missed>
    __attribute__((always_inline)) static uint8_t*
    CopyPlainSection(const int32_t* places, const int32_t* plainNames, const PlainSheet& sheet,
                     uint8_t* out, uint32_t section, uint32_t param, uint32_t run, Done&& done, Missed&& missed)
    {
        // Each kind's places follow the run end of the kind before.
        uint32_t at = param + run;
        constexpr uint32_t kOneElement = 1u << 16;
        PlainKind kind(sheet);
        if (run != 0)
            kind.Next(sheet, kShaderPropertyVector);
        if (run == 2)
            kind.Next(sheet, kShaderPropertyMatrix);
        switch (run)
        {
        case 0:
            if (!CopyPlainRun<float>(places, plainNames, at, kOneElement, kind, sheet.values, out))
                return missed(PlainStop{out, at, section, 0, false});
            ++at;
            kind.Next(sheet, kShaderPropertyVector);
            [[fallthrough]];
        case 1:
            if (!CopyPlainRun<Vector4f>(places, plainNames, at, kOneElement - 1, kind, sheet.values, out))
                return missed(PlainStop{out, at - 1, section, 1, false});
            ++at;
            kind.Next(sheet, kShaderPropertyMatrix);
            [[fallthrough]];
        default:
            if (!CopyPlainRun<Matrix4x4f>(places, plainNames, at, kOneElement - 2, kind, sheet.values, out))
                return missed(PlainStop{out, at - 2, section, 2, false});
        }
        return done(out);
    }

    // The parameter with its lookups.
    static uint8_t* WriteLookedUp(const GpuProgramParameters& layout, const SectionContext& context,
                                  const PlainStop& stop)
    {
        const uint32_t section = stop.section;
        const GpuProgramValueParam* params =
            (section == 0 ? layout.m_ValueParams : layout.m_ConstantBuffers[section - 1].params).data();
        const SectionPlaces places =
            Places(layout).After(layout.m_ValueSections[section].placeStart + static_cast<int32_t>(stop.run));
        const int32_t index = static_cast<int32_t>(stop.param);
        if (stop.run == 0)
            return WriteValueRun<float, kShaderPropertyFloat>(params, index, index + 1, stop.out, context, places);
        if (stop.run == 1)
            return WriteValueRun<Vector4f, kShaderPropertyVector>(params, index, index + 1, stop.out, context,
                                                                  places);
        return WriteValueRun<Matrix4x4f, kShaderPropertyMatrix>(params, index, index + 1, stop.out, context, places);
    }

    // The per-draw copies from where the global section's stopped: at a
    // parameter that needs its lookups, or (done) at its end.
    __attribute__((noinline)) static uint8_t* WritePlainRest(const GpuProgramParameters& layout,
                                                             const ShaderPropertySheet* properties,
                                                             const ShaderPropertySheet* fallback,
                                                             const PlainStop& from)
    {
        const SectionContext context{properties, fallback, false, from.out, 0, nullptr};
        const PlainSheet sheet(*properties);
        const size_t sections = layout.m_ValueSections.size();
        auto places = [&](size_t section)
        { return layout.m_ValuePlaces.data() + layout.m_ValueSections[section].placeStart; };
        auto plainNames = [&](size_t section)
        { return layout.m_PlainNames.data() + layout.m_ValueSections[section].placeStart; };
        PlainStop stop = from;
        auto done = [&](uint8_t* out)
        {
            stop = {out, 0, stop.section, 0, true};
            return out;
        };
        auto missed = [&](PlainStop at)
        {
            stop = at;
            return at.out;
        };
        for (;;)
        {
            if (!stop.done)
            {
                uint8_t* out = WriteLookedUp(layout, context, stop);
                CopyPlainSection(places(stop.section), plainNames(stop.section), sheet, out, stop.section,
                                 stop.param + 1, stop.run, done, missed);
                continue;
            }
            WriteWord(stop.out, kSectionEnd);
            const uint32_t next = stop.section + 1;
            if (next >= sections)
                break;
            stop.section = next;
            CopyPlainSection(places(next), plainNames(next), sheet, stop.out, next, 0, 0, done, missed);
        }
        if (layout.m_HasBindings)
            return WriteBindings(layout, context, stop.out, nullptr);
        // No textures and the buffer's end word, in one store.
        const uint64_t noTexturesEnd = uint64_t{kBufferEnd} << 32;
        std::memcpy(stop.out, &noTexturesEnd, 8);
        return stop.out + 8;
    }

    // A draw's values without a first sheet: every parameter takes its
    // lookups.
    __attribute__((noinline)) static uint8_t* WritePlainLookedUp(const GpuProgramParameters& layout,
                                                                 const ShaderPropertySheet* fallback, uint8_t* out)
    {
        const SectionContext context{nullptr, fallback, false, out, 0, nullptr};
        return WriteLayoutValues(layout, context, out, nullptr, Places(layout));
    }

    // A draw's values from a global parameter that needs its lookups on; out
    // of line, with the arguments in registers.
    __attribute__((noinline)) static uint8_t* WritePlainMissed(const GpuProgramParameters& layout,
                                                               const ShaderPropertySheet* properties,
                                                               const ShaderPropertySheet* fallback, uint8_t* out,
                                                               uint32_t param, uint32_t run)
    {
        return WritePlainRest(layout, properties, fallback, PlainStop{out, param, 0, run, false});
    }

    // The constant buffers' sections and the bindings of a draw whose global
    // section was copied; out: after its last parameter.
    __attribute__((noinline)) static uint8_t* WritePlainMore(const GpuProgramParameters& layout,
                                                             const ShaderPropertySheet* properties,
                                                             const ShaderPropertySheet* fallback, uint8_t* out)
    {
        return WritePlainRest(layout, properties, fallback, PlainStop{out, 0, 0, 0, true});
    }

    // A draw's values: every section, the bindings and the end word.
    __attribute__((always_inline)) static uint8_t* WritePlain(const GpuProgramParameters& layoutIn,
                                                              const ShaderPropertySheet* properties,
                                                              const ShaderPropertySheet* fallbackIn, uint8_t* out)
    {
        if (properties == nullptr)
            return WritePlainLookedUp(layoutIn, fallbackIn, out);
        const int32_t* placesData = layoutIn.m_ValuePlaces.data();
        const int32_t* plainData = layoutIn.m_PlainNames.data();
        // Only the way out reads the layout and the fallback sheet again:
        // kept in memory (opaque to the compiler, which would keep them in
        // registers the copies need), they are saved once instead.
        struct
        {
            const GpuProgramParameters* layout;
            const ShaderPropertySheet* fallback;
        } call{&layoutIn, fallbackIn};
        asm("" : "+m"(call));
        auto done = [&](uint8_t* end)
        {
            if (call.layout->m_HasMoreSections)
                return WritePlainMore(*call.layout, properties, call.fallback, end);
            // The section's end word, no textures and the buffer's end word.
            const uint64_t sectionEndNoTextures = kSectionEnd;
            std::memcpy(end, &sectionEndNoTextures, 8);
            std::memcpy(end + 8, &kBufferEnd, 4);
            return end + 12;
        };
        auto missed = [&](const PlainStop& stop)
        { return WritePlainMissed(*call.layout, properties, call.fallback, stop.out, stop.param, stop.run); };
        return CopyPlainSection(placesData, plainData, PlainSheet(*properties), out, 0, 0, 0, done, missed);
    }
};

// Room for size bytes, the size kept; out of the per-draw path, which nearly
// always has the room.
__attribute__((noinline)) void GrowPreparedValues(dynamic_array<uint8_t>& destination, size_t size)
{
    destination.reserve(std::max(size, 2 * destination.capacity()));
}

// Appends what write writes, at most the layout's prepared size.
template <class Write>
__attribute__((always_inline)) inline void AppendPreparedValues(const GpuProgramParameters& layout,
                                                                dynamic_array<uint8_t>& destination, Write&& write)
{
    const size_t bound = destination.size() + static_cast<size_t>(layout.GetPreparedSize());
    // The size is set once the values are written.
    if (bound > destination.capacity()) [[unlikely]]
        GrowPreparedValues(destination, bound);
    const size_t start = destination.size();
    uint8_t* end = write(destination.data() + start, start);
    // The values never pass the bound, so this only sets the size.
    const size_t size = static_cast<size_t>(end - destination.data());
    if (size > destination.capacity())
        __builtin_unreachable();
    destination.resize_uninitialized(size);
}

// A recording's values, out of line: the entries take it before anything
// else, with their own arguments.
__attribute__((noinline)) uint8_t* WriteRecordedValues(const GpuProgramParameters& layout,
                                                       const ShaderPropertySheet* properties,
                                                       const ShaderPropertySheet* fallback, uint8_t* out,
                                                       int64_t patchBase, DisplayListPatchLists* patches,
                                                       bool* needsPatching)
{
    const SectionContext context{properties, fallback, false, out, patchBase, patches};
    return WriteLayoutValues(layout, context, out, needsPatching, LayoutAccess::Places(layout));
}

__attribute__((noinline)) void AppendRecordedValues(const GpuProgramParameters& layout,
                                                    const ShaderPropertySheet* properties,
                                                    const ShaderPropertySheet* fallback,
                                                    dynamic_array<uint8_t>& destination, int64_t patchBase,
                                                    DisplayListPatchLists* patches, bool* needsPatching)
{
    AppendPreparedValues(layout, destination,
                         [&](uint8_t* out, size_t start)
                         {
                             return WriteRecordedValues(layout, properties, fallback, out,
                                                        patchBase + static_cast<int64_t>(start), patches,
                                                        needsPatching);
                         });
}

} // namespace GpuParams

GpuProgramParameters::GpuProgramParameters()
{
    UpdatePreparedSize();
    UpdateValueSections();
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
    UpdateValueSections();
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
    for (GpuProgramConstantBuffer& buffer : m_ConstantBuffers)
    {
        GpuParams::SortValueParams(buffer.params);
        const GpuParams::ValueCounts counts = GpuParams::CountValueParams(buffer.params);
        buffer.floatCount = counts.floats;
        buffer.vectorCount = counts.vectors;
        buffer.matrixCount = counts.matrices;
    }
    UpdatePreparedSize();
    UpdateValueSections();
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
    m_HasBindings = !m_TextureParams.empty() || !m_BufferParams.empty();
    m_HasMoreSections = !m_ConstantBuffers.empty() || m_HasBindings;
}

// The sections with the counts they are written by, as the prepared size
// takes them, and every section's places: its counted parameters' in order,
// each kind's followed by a run end. Parameters added since Finish are not
// counted, so only new or skipped constant buffers and Finish change them;
// no thread prepares values while a layout is built.
void GpuProgramParameters::UpdateValueSections()
{
    m_ValueSections.clear();
    m_ValuePlaces.clear();
    m_PlainNames.clear();
    auto add = [&](const dynamic_array<GpuProgramValueParam>& params, int32_t floats, int32_t vectors,
                   int32_t matrices, bool skip)
    {
        const int32_t placeStart = static_cast<int32_t>(m_ValuePlaces.size());
        m_ValueSections.push_back(skip ? GpuProgramValueSection{placeStart, 0, 0, 0}
                                       : GpuProgramValueSection{placeStart, floats, vectors, matrices});
        const int32_t ends[GpuParams::kRunEndsPerSection] = {floats, floats + vectors, floats + vectors + matrices};
        int32_t index = 0;
        for (const int32_t end : ends)
        {
            // Every place of a skipped buffer ends a run, so its section is
            // written empty; its places keep the stride the sections have.
            for (; index < end; ++index)
            {
                const GpuProgramValueParam& param = params[index];
                m_ValuePlaces.push_back(skip ? GpuParams::kRunEndPlace : GpuParams::kUnknownPlace);
                m_PlainNames.push_back(!skip && param.name.IsUserProperty() && param.arraySize <= 1 ? param.name.index
                                                                                                    : -1);
            }
            m_ValuePlaces.push_back(GpuParams::kRunEndPlace);
            m_PlainNames.push_back(-1);
        }
    };
    add(m_ValueParams, m_FloatCount, m_VectorCount, m_MatrixCount, false);
    for (const GpuProgramConstantBuffer& buffer : m_ConstantBuffers)
        add(buffer.params, buffer.floatCount, buffer.vectorCount, buffer.matrixCount, buffer.skip);
    m_FallbackPlaces.clear();
    m_FallbackPlaces.resize_initialized(m_ValuePlaces.size(), -1);
    m_PlainNames.resize_initialized(m_ValuePlaces.size() + GpuParams::kPlainGroup - 1, -1);
}

// A draw's values (no patch lists) are copied inline in each entry, so that
// they take one call frame; recordings are written out of line.
uint8_t* GpuProgramParameters::PrepareValues(const ShaderPropertySheet* properties, const ShaderPropertySheet* fallback,
                                             uint8_t* destination, int64_t patchBase, DisplayListPatchLists* patches,
                                             bool* needsPatching) const
{
    if (patches != nullptr) [[unlikely]]
        return GpuParams::WriteRecordedValues(*this, properties, fallback, destination, patchBase, patches,
                                              needsPatching);
    return PrepareValues(properties, fallback, destination);
}

uint8_t* GpuProgramParameters::PrepareValues(const ShaderPropertySheet* properties, const ShaderPropertySheet* fallback,
                                             uint8_t* destination) const
{
    return GpuParams::LayoutAccess::WritePlain(*this, properties, fallback, destination);
}

void GpuProgramParameters::PrepareValues(const ShaderPropertySheet* properties, const ShaderPropertySheet* fallback,
                                         dynamic_array<uint8_t>& destination, int64_t patchBase,
                                         DisplayListPatchLists* patches, bool* needsPatching) const
{
    if (patches != nullptr) [[unlikely]]
        return GpuParams::AppendRecordedValues(*this, properties, fallback, destination, patchBase, patches,
                                               needsPatching);
    PrepareValues(properties, fallback, destination);
}

void GpuProgramParameters::PrepareValues(const ShaderPropertySheet* properties, const ShaderPropertySheet* fallback,
                                         dynamic_array<uint8_t>& destination) const
{
    GpuParams::AppendPreparedValues(*this, destination,
                                    [&](uint8_t* out, size_t) __attribute__((always_inline))
                                    { return GpuParams::LayoutAccess::WritePlain(*this, properties, fallback, out); });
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

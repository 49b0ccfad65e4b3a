// A quoted table of 2,000 rows in 4 languages imported into an empty
// language source, beside a reference over the same text that splits rows
// and cells into UTF-16 strings, probes and inserts one hash-map entry per
// row, allocates the row's three arrays, and makes the same culture-aware
// prefix tests of the class library (the marker per cell, the empty category
// per key); the reference's memory comes from the C heap.
#include "Game/Localization/LanguageSource.h"
#include "Game/Localization/LocalizationNames.h"
#include "Game/Localization/LocalizationRegistration.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/KavelEngineImage.h"

#include "Benchmarks/CHeapText.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Stands in for the runtime's log call and drops the message, so no log output lands inside the
// timed loops.
void ImportBenchQuietLog(int32_t, ScriptingObject*, ScriptingObject*) {}

bool StartImportBenchRuntime()
{
    // The initialiser runs on the first call alone; later calls return its stored result, failure
    // included. Both benchmarks call this function, and the library may enter each one several
    // times while it settles on an iteration count, so the registrations must not repeat.
    static const bool started = []
    {
        static const srt::ImageRegistration image[] = {&kvgame::RegisterLocalizationTypes};
        kvapi::DeclareKavelEngineImage();
        srt::DeclareImage(srt::kGameImageName, image, 1);
        srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_Log", &ImportBenchQuietLog);
        return srt::Start("Kavel Root Domain");
    }();
    return started;
}

constexpr int kRows = 2000;

std::u16string ImportBenchTable()
{
    std::u16string text = u"Key,Type,Desc,English,German,French,Spanish\n";
    for (int i = 0; i < kRows; ++i)
    {
        // Row 7 reads Menu/Item7,Text,note 7,Item 7,[auto]Ding 7,"Objet, 7",Cosa 7. The French
        // cell holds a comma, so it has to be quoted, and a reader that ignored quotes would find
        // eight cells instead of seven.
        std::string row = "Menu/Item" + std::to_string(i) + ",Text,note " + std::to_string(i) + ",Item " +
                          std::to_string(i) + ",[auto]Ding " + std::to_string(i) + ",\"Objet, " + std::to_string(i) +
                          "\",Cosa " + std::to_string(i) + "\n";
        text.append(row.begin(), row.end());
    }
    return text;
}

using RefText = CHeapU16String;
using RefTextHash = CHeapU16Hash;
// One imported row of the reference, with a slot per language in each array. touchTexts is sized
// but never filled: it is there for the cost of its allocation.
struct RefRow
{
    std::vector<RefText, sys::Allocator<RefText>> texts;
    std::vector<RefText, sys::Allocator<RefText>> touchTexts;
    std::vector<uint8_t, sys::Allocator<uint8_t>> flags;
};

void BM_ImportCsv_Engine(benchmark::State& state)
{
    if (!StartImportBenchRuntime())
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    const std::u16string table = ImportBenchTable();
    srt::String* text = srt::StringFromUTF16(table.data(), table.size());
    // The handle keeps the string alive across iterations, each of which allocates new objects on
    // the managed heap.
    const uint32_t handle = srt::GCHandleNew(text, false);
    for (auto _ : state)
    {
        // A fresh source per iteration makes every import insert all its terms; a reused one would
        // already hold the keys after the first pass.
        auto* source = kvapi::NewObject<kvgame::LanguageSource>();
        source->ctor();
        srt::String* error = source->ImportCsv(srt::StringFromUTF16(u"", 0), text, kvgame::ImportMode::Merge, u',');
        benchmark::DoNotOptimize(error);
        // An empty error string counts as success here, and the two counts confirm that all 2,000
        // rows and the four language columns arrived.
        if (error->length != 0 || source->terms->get_Count() != kRows || source->languages->get_Count() != 4)
            state.SkipWithError("the import did not bring every row");
    }
    srt::GCHandleFree(handle);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ImportCsv_Engine)->Unit(benchmark::kMillisecond);

void BM_ImportCsv_Reference(benchmark::State& state)
{
    if (!StartImportBenchRuntime())
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    const std::u16string table = ImportBenchTable();
    srt::String* marker = kvgame::LocString(kvlocalization::kMachineTranslationMarker);
    srt::String* emptyCategory = kvgame::LocString(kvlocalization::kEmptyCategory);
    const uint32_t handles[] = {srt::GCHandleNew(marker, false), srt::GCHandleNew(emptyCategory, false)};
    for (auto _ : state)
    {
        std::unordered_map<RefText, RefRow*, RefTextHash, std::equal_to<RefText>,
                           sys::Allocator<std::pair<const RefText, RefRow*>>>
            index;
        // Starts just past the header line, whose column names the reference does not read.
        size_t pos = table.find(u'\n') + 1;
        int marked = 0;
        while (pos < table.size())
        {
            std::vector<RefText, sys::Allocator<RefText>> cells;
            RefText cell;
            bool quoted = false;
            for (; pos < table.size(); ++pos)
            {
                const char16_t c = table[pos];
                // A quote flips the state and is not stored, so "Objet, 7" becomes the single cell
                // Objet, 7 with its comma kept.
                if (c == u'"')
                    quoted = !quoted;
                else if (!quoted && (c == u',' || c == u'\n'))
                {
                    // Cells are stored only at a comma or newline outside quotes, so each row, the
                    // last included, must end in a newline, as the built table's rows do.
                    cells.push_back(cell);
                    cell.clear();
                    if (c == u'\n')
                    {
                        // The break skips the loop's own increment, so the newline is stepped over
                        // here; otherwise the next row would begin with it.
                        ++pos;
                        break;
                    }
                }
                else
                    cell.push_back(c);
            }
            const RefText& key = cells[0];
            if (srt::Str(srt::StringFromUTF16(key.data(), key.size()))
                    ->StartsWith(emptyCategory, srt::StringComparison::CurrentCulture))
                ++marked;
            // One probe both finds and inserts: a new key yields a null pointer, which the block
            // below fills through the reference.
            RefRow*& row = index[key];
            if (row == nullptr)
            {
                // Plain malloc with placement new takes the row itself from the C heap, which is
                // why teardown calls the destructor and free by hand.
                void* p = std::malloc(sizeof(RefRow));
                row = new (p) RefRow();
                row->texts.resize(4);
                row->touchTexts.resize(4);
                row->flags.resize(4);
            }
            // Columns 3 to 6 hold the languages and map to slots 0 to 3, so Spanish in column 6
            // lands in slot 3.
            for (size_t i = 3; i < cells.size() && i < 7; ++i)
            {
                if (srt::Str(srt::StringFromUTF16(cells[i].data(), cells[i].size()))
                        ->StartsWith(marker, srt::StringComparison::CurrentCulture))
                    row->flags[i - 3] |= 1;
                row->texts[i - 3] = cells[i];
            }
        }
        benchmark::DoNotOptimize(marked);
        if (index.size() != static_cast<size_t>(kRows))
            state.SkipWithError("the reference did not see every row");
        // The map holds bare pointers, so the rows must be released before it goes out of scope.
        // This runs inside the timed loop.
        for (auto& [key, row] : index)
        {
            row->~RefRow();
            std::free(row);
        }
    }
    for (uint32_t h : handles)
        srt::GCHandleFree(h);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ImportCsv_Reference)->Unit(benchmark::kMillisecond);
// bench-target: BM_ImportCsv_Engine <= 3x BM_ImportCsv_Reference
} // namespace

BENCHMARK_MAIN();

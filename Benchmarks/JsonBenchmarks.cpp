// Parsing a 1 MiB JSON text into the JSON library's tree beside RapidJSON's
// parse of the same text followed by a walk that builds the same structure:
// every key and scalar copied into a UTF-16 string, every object's members in
// a hash map plus an insertion-order list, every array in a list; the
// reference's memory comes from the C heap.
#include "Game/Json/JsonNode.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/KavelEngineImage.h"

#include "Benchmarks/CHeapText.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Times the engine's JSON parser and a RapidJSON-based reference on one generated text. The engine
// benchmark starts the script runtime on first use, turns the text into a script string and parses
// it repeatedly; after each parse, with the clock stopped, CountNodes compares the tree's size
// with the count Walk gives for the same text. The reference benchmark parses, builds its own tree
// with Walk and frees it, all inside the timed loop. Only node counts are compared, not keys or
// values.
bool StartJsonBenchRuntime()
{
    // The static runs the start once and remembers the result, so a failed start is reported to
    // later callers and not retried.
    static const bool started = []
    {
        static const srt::ImageRegistration image[] = {&kvjson::RegisterJsonTypes};
        kvapi::DeclareKavelEngineImage();
        srt::DeclareImage(srt::kGameImageName, image, 1);
        return srt::Start("Kavel Root Domain");
    }();
    return started;
}

// About 1 MiB of records: nested objects and arrays, quoted and unquoted scalars.
std::string JsonBenchText()
{
    std::string text = "[";
    // The size is tested before each record, so the text passes 1 MiB by less than one record plus
    // the closing bracket.
    for (int i = 0; text.size() < (1u << 20); ++i)
    {
        if (i > 0)
            text += ",";
        // Each record makes 13 nodes: the object, four scalars, the tags array with its three
        // items, and the size object with its three members.
        text += "{\"id\": " + std::to_string(i) + ", \"name\": \"item number " + std::to_string(i) +
                "\", \"price\": " + std::to_string(i % 97) + ".25, \"ok\": " + (i % 2 ? "true" : "false") +
                ", \"tags\": [\"a\", \"b c\", " + std::to_string(i % 7) +
                "], \"size\": {\"w\": 12, \"h\": 4.5, \"unit\": \"cm\"}}";
    }
    return text + "]";
}

using RefText = CHeapU16String;
using RefTextHash = CHeapU16Hash;
struct RefNode;
// Owns its children through items and order. The map holds the same child pointers as order, only
// for lookup by key.
struct RefNode
{
    RefText text;
    std::vector<RefNode*, sys::Allocator<RefNode*>> items;
    std::unordered_map<RefText, RefNode*, RefTextHash, std::equal_to<RefText>,
                       sys::Allocator<std::pair<const RefText, RefNode*>>>
        members;
    std::vector<std::pair<RefText, RefNode*>, sys::Allocator<std::pair<RefText, RefNode*>>> order;
};
// Pairs malloc with placement new to keep the node itself on the C heap; release it with
// FreeRefNode, not with delete.
RefNode* NewRefNode()
{
    void* p = std::malloc(sizeof(RefNode));
    if (p == nullptr)
        throw std::bad_alloc();
    return new (p) RefNode();
}
void FreeRefNode(RefNode* node)
{
    for (RefNode* child : node->items)
        FreeRefNode(child);
    // Goes through order alone: freeing through members as well would release each child twice.
    for (auto& member : node->order)
        FreeRefNode(member.second);
    node->~RefNode();
    std::free(node);
}
RefText Widen(const char* s, size_t n)
{
    RefText out;
    out.resize(n);
    // The unsigned cast prevents sign extension: byte 0xC3 becomes 0x00C3, not 0xFFC3. Each byte
    // gives one unit, which suits the ASCII bench text.
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(s[i]);
    return out;
}
RefNode* Walk(const rapidjson::Value& v, size_t& count)
{
    // Counted on entry, so a child that is later dropped for a duplicate key is included too.
    ++count;
    RefNode* node = NewRefNode();
    if (v.IsObject())
    {
        for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m)
        {
            RefText key = Widen(m->name.GetString(), m->name.GetStringLength());
            RefNode* child = Walk(m->value, count);
            // The first member with a given key wins; a later one is not placed, and its subtree
            // is freed. The key is copied here, because it is still needed for order.
            auto placed = node->members.emplace(key, child);
            if (placed.second)
                node->order.emplace_back(std::move(key), child);
            else
                FreeRefNode(child);
        }
    }
    else if (v.IsArray())
    {
        for (const auto& e : v.GetArray())
            node->items.push_back(Walk(e, count));
    }
    else if (v.IsString())
        node->text = Widen(v.GetString(), v.GetStringLength());
    else if (v.IsBool())
        node->text = v.GetBool() ? u"true" : u"false";
    else
        node->text = u"null";
    return node;
}

// A node that is neither object nor array counts as one. The node must not be null.
size_t CountNodes(kvjson::JsonNode* node)
{
    size_t n = 1;
    if (kvjson::JsonObject* o = node->AsObject())
        for (int32_t i = 0; i < o->Count(); ++i)
            n += CountNodes(o->GetItem(i));
    else if (kvjson::JsonArray* a = node->AsArray())
        for (int32_t i = 0; i < a->Count(); ++i)
            n += CountNodes(a->GetItem(i));
    return n;
}

size_t ReferenceCount(const std::string& text)
{
    rapidjson::Document document;
    // With this flag numbers arrive as strings, so Walk keeps their source text and its last
    // branch sees only null.
    document.Parse<rapidjson::kParseNumbersAsStringsFlag>(text.c_str());
    size_t count = 0;
    FreeRefNode(Walk(document, count));
    return count;
}

void BM_JsonParse_Engine(benchmark::State& state)
{
    if (!StartJsonBenchRuntime())
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    const std::string text = JsonBenchText();
    srt::String* script = srt::StringNewUTF16(text.data(), text.size());
    // Held until the loop is over, so that the collector keeps the string alive between parses.
    const uint32_t handle = srt::GCHandleNew(script, false);
    const size_t expected = ReferenceCount(text);
    for (auto _ : state)
    {
        kvjson::JsonNode* tree = kvjson::Json::Parse(script);
        benchmark::DoNotOptimize(tree);
        // Counting visits the whole tree and would otherwise be charged to the parser.
        state.PauseTiming();
        if (tree == nullptr || CountNodes(tree) != expected)
            state.SkipWithError("the tree differs from the reference's");
        state.ResumeTiming();
    }
    srt::GCHandleFree(handle);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonParse_Engine)->Unit(benchmark::kMillisecond);

void BM_JsonParse_Reference(benchmark::State& state)
{
    const std::string text = JsonBenchText();
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.Parse<rapidjson::kParseNumbersAsStringsFlag>(text.c_str());
        size_t count = 0;
        RefNode* root = Walk(document, count);
        benchmark::DoNotOptimize(root);
        // Freeing is part of the reference's time, as is the destruction of the document at the
        // end of each iteration.
        FreeRefNode(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonParse_Reference)->Unit(benchmark::kMillisecond);
// bench-target: BM_JsonParse_Engine <= 5x BM_JsonParse_Reference
} // namespace

BENCHMARK_MAIN();

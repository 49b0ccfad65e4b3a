#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Strings = std::vector<std::string>;
using TestAsset = TestClass<48, NamedObject, "TestAsset">;

// The stored layout of both versions: version 2 keeps the layers in one
// list, version 1 in one field per layer. Fields can be left out.
struct StoredTags
{
    // Gives the stored root the type name of the manager that reads it, not the name of this
    // struct.
    static const char* GetTypeString() { return "TagManager"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Puts the layout version into the type tree, which lets a converting read tell the two
        // layouts apart.
        transfer.SetVersion(version);
        if (withTags)
            transfer.Transfer(tags, "tags", kMetaScriptField);
        if (withLayers && version >= 2)
            transfer.Transfer(layers, "layers", kMetaScriptField);
        // Runs for version 1 only, so the two layer layouts exclude each other. The size of the
        // list decides how many fields the layout has.
        for (size_t i = 0; withLayers && version == 1 && i < layers.size(); ++i)
        {
            // The numbering goes on across the two prefixes: index 7 gives "Builtin Layer 7" and
            // index 8 gives "User Layer 8".
            const std::string name = (i < 8 ? "Builtin Layer " : "User Layer ") + std::to_string(i);
            transfer.Transfer(layers[i], name.c_str());
        }
        transfer.Transfer(sortingLayers, "m_SortingLayers");
    }

    int32_t version = 2;
    // With a flag off, the field is missing from both the bytes and the tree, which is a different
    // case from an empty list.
    bool withTags = true;
    bool withLayers = true;
    Strings tags;
    Strings layers;
    std::vector<SortingLayerEntry> sortingLayers;
};

StoredBytes Store(StoredTags& stored, uint32_t flags = 0)
{
    return StoredBytes([&](BinaryStreamWriter& writer) { writer.Transfer(stored, "Base"); }, flags);
}

// Walks the same struct as Store does, so tree and bytes agree only if stored doesn't change
// between the two calls. For version 1 the tree depends on the number of layers as well.
std::unique_ptr<TypeTree> TreeOf(StoredTags& stored)
{
    auto tree = std::make_unique<TypeTree>();
    TypeTreeBuilder builder(0, *tree, nullptr, 0);
    builder.Transfer(stored, "Base");
    return tree;
}

std::vector<SortingLayerEntry> Sorting(std::vector<std::pair<const char*, uint32_t>> entries)
{
    std::vector<SortingLayerEntry> result;
    for (const auto& e : entries)
        result.push_back(SortingLayerEntry{e.first, e.second});
    return result;
}

class TagManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The callbacks have to be in place before RegisterAllClasses, and Produce works only on
        // registered classes.
        for (auto [id, function] : std::initializer_list<std::pair<int32_t, ClassCallbackFunction>>{
                 {EditorExtension::kClassID, &EditorExtension::RegisterClass},
                 {TagManager::kClassID, &TagManager::RegisterClass},
                 {TestAsset::kClassID, &TestAsset::RegisterClass}})
            RegisterClassCallbacks(id, function, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
        tags = static_cast<TagManager*>(Object::Produce(TagManager::kClassID));
        tags->ResetToDefaults();
        SetManagerInContext(ManagerContext::kTagManager, tags);
    }
    void TearDown() override
    {
        // Objects go before their classes are cleaned up.
        DestroySingleObject(tags);
        Object::CleanupAllClasses();
    }

    // Reads with the plain, the swapped and the converting reader in turn,
    // each into a fresh manager, and checks each with check.
    void ReadAllWays(StoredTags& stored, const std::function<void(TagManager&)>& check)
    {
        // Way 0 is the plain reader, 1 the swapped one and 2 the converting one. The first two get
        // no tree, so stored must keep the current layout, version 2 with both lists present.
        for (int way = 0; way < 3; ++way)
        {
            SCOPED_TRACE(way);
            TagManager* read = static_cast<TagManager*>(Object::Produce(TagManager::kClassID));
            if (way == 2)
                ReadObjectConverting(*read, *TreeOf(stored), Store(stored));
            else
            {
                // The same flag goes to the writer and to the reader; otherwise the counts would
                // be read with their bytes reversed.
                const uint32_t flags = way == 1 ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u;
                const StoredBytes bytes = Store(stored, flags);
                // Equal sizes show that the manager's transfer used up the stored bytes and left
                // nothing behind.
                EXPECT_EQ(ReadObject(*read, bytes, flags), bytes.Size());
            }
            check(*read);
            DestroySingleObject(read);
        }
    }

    RuntimeForTest m_Runtime;
    TagManager* tags = nullptr;
};

TEST_F(TagManagerTest, TheBuiltInNamesResolveBothWays)
{
    EXPECT_EQ(&GetTagManager(), tags);
    // Ids 4 and 20000 have no name here and give an empty string.
    const std::pair<int32_t, const char*> builtInTags[] = {
        {0, "Untagged"},   {1, "Respawn"}, {2, "Finish"},         {3, "EditorOnly"}, {4, ""},
        {5, "MainCamera"}, {6, "Player"},  {7, "GameController"}, {20000, ""}};
    for (const auto& [id, name] : builtInTags)
    {
        EXPECT_EQ(tags->TagToString(id), name) << id;
        // The way back is left out for ids without a name, because an empty name finds no tag and
        // gives -1.
        if (*name != '\0')
        {
            EXPECT_EQ(tags->StringToTag(name), id) << name;
        }
    }
    EXPECT_EQ(tags->StringToTag("Enemy"), -1);
    EXPECT_EQ(tags->StringToTag(""), -1);

    const Strings layerNames = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "", ""};
    for (uint32_t i = 0; i < layerNames.size(); ++i)
        EXPECT_EQ(tags->LayerToString(i), layerNames[i]) << i;
    EXPECT_EQ(tags->StringToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(tags->StringToLayer("UI"), 5);
    EXPECT_EQ(tags->StringToLayer("Nothing"), -1);

    LogCapture log;
    // Valid layers run from 0 to 31, so 32 is the first index out of range; it gives an empty name
    // and an error in the log.
    EXPECT_EQ(tags->LayerToString(32), "");
    EXPECT_TRUE(log.Contains("Layer index out of bounds", kConsoleError));

    ASSERT_EQ(tags->GetSortingLayers().size(), 1u);
    EXPECT_EQ(tags->GetSortingLayers()[0].name, "Default");
    EXPECT_EQ(tags->GetSortingLayers()[0].uniqueID, 0u);
    // A sorting layer's value is its position relative to the default layer, so the default layer
    // itself has the value 0.
    EXPECT_EQ(tags->GetSortingLayerValueFromUniqueID(0), 0);
    EXPECT_EQ(tags->GetSortingLayerNameFromUniqueID(9), "<unknown layer>");
    EXPECT_EQ(tags->GetSortingLayerUniqueIDFromName("Default"), 0u);
    // An unknown name gives the id of the default layer, so this result alone doesn't tell whether
    // the name exists. Ids can be checked with IsSortingLayerUniqueIDValid.
    EXPECT_EQ(tags->GetSortingLayerUniqueIDFromName("Nothing"), 0u);
    EXPECT_TRUE(tags->IsSortingLayerUniqueIDValid(0));
    EXPECT_FALSE(tags->IsSortingLayerUniqueIDValid(9));
}

TEST_F(TagManagerTest, DuplicateRegistrationsAreLoggedAndTheFirstOneStays)
{
    LogCapture log;
    // Names and ids are two separate maps, and each keeps its own first entry. "Player" still
    // leads to 6, while the unused id 20000 does get the name "Player". In the same way id 6 keeps
    // "Player", but the new name "Hero" leads to 6.
    tags->RegisterTag(20000, "Player");
    tags->RegisterTag(6, "Hero");
    tags->RegisterLayer(9, "Water");
    tags->RegisterLayer(4, "Sea");
    const std::vector<std::string> expected = {
        "Default GameObject Tag: Player already registered",
        "Default GameObject Tag for name: Hero already registered",
        "Default GameObject BitMask: Water already registered",
        "Default GameObject BitMask for name: Sea already registered",
    };
    for (const std::string& message : expected)
        EXPECT_TRUE(log.Contains(message, kConsoleLog)) << message;
    EXPECT_EQ(tags->StringToTag("Player"), 6);
    EXPECT_EQ(tags->TagToString(20000), "Player");
    EXPECT_EQ(tags->TagToString(6), "Player");
    EXPECT_EQ(tags->StringToTag("Hero"), 6);
    EXPECT_EQ(tags->StringToLayer("Water"), 4);
    EXPECT_EQ(tags->LayerToString(9), "Water");
    EXPECT_EQ(tags->LayerToString(4), "Water");
    EXPECT_EQ(tags->StringToLayer("Sea"), 4);

    // An empty name repeated is not reported.
    log.clear();
    tags->RegisterLayer(10, "");
    tags->RegisterLayer(11, "");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TagManagerTest, StoredTagsAndLayersJoinTheBuiltInOnes)
{
    StoredTags stored;
    // Empty tags are skipped without using up an id: "A" gets 20000, "B" 20001 and the second "A"
    // 20002. The name "A" still leads to its first id.
    stored.tags = {"A", "", "B", "A"};
    stored.layers = Strings(10);
    // A version 2 list can't rename a built-in layer, so layer 0 stays "Default".
    stored.layers[0] = "Renamed builtin";
    // Layer 8 takes the name too, but looking up "Water" still finds the built-in layer 4.
    stored.layers[8] = "Water";
    // An empty user layer is entered under the empty name, which is why looking up "" gives 9 here
    // and not -1.
    stored.layers[9] = "";
    // The entry with id 0 is the default layer wherever it stands, and it reads as "Default"
    // whatever its stored name. It has index 1, so the values are index minus 1: -1 for "Back" and
    // 1 for "Front".
    stored.sortingLayers = Sorting({{"Back", 5}, {"Zero", 0}, {"Front", 7}});
    ReadAllWays(stored,
                [](TagManager& read)
                {
                    EXPECT_EQ(read.StringToTag("A"), 20000);
                    EXPECT_EQ(read.StringToTag("B"), 20001);
                    EXPECT_EQ(read.TagToString(20002), "A");
                    EXPECT_EQ(read.StringToTag("Player"), 6);
                    EXPECT_EQ(read.LayerToString(0), "Default");
                    EXPECT_EQ(read.LayerToString(8), "Water");
                    EXPECT_EQ(read.StringToLayer("Water"), 4);
                    EXPECT_EQ(read.StringToLayer(""), 9);
                    EXPECT_EQ(read.LayerToString(10), "");
                    EXPECT_EQ(read.GetDefaultSortingLayerIndex(), 1);
                    EXPECT_EQ(read.GetSortingLayerValueFromUniqueID(5), -1);
                    EXPECT_EQ(read.GetSortingLayerValueFromUniqueID(7), 1);
                    EXPECT_EQ(read.GetSortingLayerNameFromUniqueID(0), "Default");
                    EXPECT_EQ(read.GetSortingLayerNameFromUniqueID(7), "Front");
                    EXPECT_EQ(read.GetSortingLayerUniqueIDFromName("Back"), 5u);
                });

    // Only the user tags are written back, in id order.
    TagManager* read = static_cast<TagManager*>(Object::Produce(TagManager::kClassID));
    ReadObject(*read, Store(stored));
    const StoredBytes written = StoreObject(*read);
    // Reading the written bytes into the plain struct shows the stored form itself, without the
    // rules the manager applies when it reads.
    StoredTags back;
    BinaryStreamReader reader;
    MemoryCacherReadBlocks blocks = written.Reader();
    reader.GetCursor().Begin(blocks, 0, written.Size());
    reader.Transfer(back, "Base");
    EXPECT_EQ(reader.GetCursor().End(), written.Size());
    EXPECT_EQ(back.tags, (Strings{"A", "B", "A"}));
    // The manager writes 32 layers although only ten were stored, and the built-in names are among
    // them.
    ASSERT_EQ(back.layers.size(), 32u);
    EXPECT_EQ(back.layers[4], "Water");
    EXPECT_EQ(back.layers[8], "Water");
    EXPECT_EQ(back.sortingLayers.size(), 3u);
    DestroySingleObject(read);
}

TEST_F(TagManagerTest, SortingLayersAlwaysHaveTheDefaultOne)
{
    StoredTags stored;
    // No entry has id 0, so the default layer is put in front and the stored ones move up: "Front"
    // goes from index 1 to 2. The unknown id 9 gives 0, the value of the default layer.
    stored.sortingLayers = Sorting({{"Back", 5}, {"Front", 7}});
    ReadAllWays(stored,
                [](TagManager& read)
                {
                    ASSERT_EQ(read.GetSortingLayers().size(), 3u);
                    EXPECT_EQ(read.GetSortingLayers()[0].name, "Default");
                    EXPECT_EQ(read.GetDefaultSortingLayerIndex(), 0);
                    EXPECT_EQ(read.GetSortingLayerValueFromUniqueID(7), 2);
                    EXPECT_EQ(read.GetSortingLayerValueFromUniqueID(9), 0);
                });
}

TEST_F(TagManagerTest, LayerListsAreCutAtThirtyTwo)
{
    StoredTags stored;
    // Eight more than there are layers: "L31" is the last one kept and "L32" is dropped. "L3"
    // doesn't arrive either, since the version 2 list doesn't name layers below 8.
    stored.layers = Strings(40);
    for (size_t i = 0; i < stored.layers.size(); ++i)
        stored.layers[i] = "L" + std::to_string(i);
    ReadAllWays(stored,
                [](TagManager& read)
                {
                    EXPECT_EQ(read.LayerToString(3), "");
                    EXPECT_EQ(read.LayerToString(31), "L31");
                    EXPECT_EQ(read.StringToLayer("L32"), -1);
                });
}

TEST_F(TagManagerTest, OldAndPartialDataConvert)
{
    // The first layout: one field per layer.
    StoredTags old;
    old.version = 1;
    old.tags = {"Enemy"};
    old.layers = Strings(32);
    // In version 1 the fields of the first eight layers do count: "Three" arrives, and layer 0,
    // stored empty, loses the name "Default". Looking up "" still gives 8, the first empty user
    // layer.
    old.layers[3] = "Three";
    old.layers[12] = "Twelve";
    TagManager* read = static_cast<TagManager*>(Object::Produce(TagManager::kClassID));
    ReadObjectConverting(*read, *TreeOf(old), Store(old));
    EXPECT_EQ(read->StringToTag("Enemy"), 20000);
    EXPECT_EQ(read->LayerToString(3), "Three");
    EXPECT_EQ(read->LayerToString(12), "Twelve");
    EXPECT_EQ(read->StringToLayer("Twelve"), 12);
    EXPECT_EQ(read->LayerToString(0), "");
    EXPECT_EQ(read->StringToLayer(""), 8);

    // Data without tags and layers keeps the built-in ones only.
    StoredTags partial;
    partial.withTags = false;
    partial.withLayers = false;
    // Reads into the same manager, so what the old data left has to disappear. "Water" is the
    // proof that the built-in names are restored, since the old data had layer 4 empty.
    ReadObjectConverting(*read, *TreeOf(partial), Store(partial));
    EXPECT_EQ(read->StringToTag("Enemy"), -1);
    EXPECT_EQ(read->LayerToString(12), "");
    EXPECT_EQ(read->StringToLayer(""), -1);
    EXPECT_EQ(read->LayerToString(4), "Water");
    EXPECT_EQ(read->GetSortingLayers().size(), 1u);
    DestroySingleObject(read);
}

TEST_F(TagManagerTest, ImpossibleStoredCountsAreRefused)
{
    const StoredBytes bytes(
        [](BinaryStreamWriter& writer)
        {
            // The first four bytes are the count of the tag list. It announces about two billion
            // entries with no data behind it, and the read must end with no user tag and only the
            // default sorting layer.
            int32_t hugeCount = 0x7FFFFFF0;
            writer.TransferBasicData(hugeCount);
        });
    TagManager* read = static_cast<TagManager*>(Object::Produce(TagManager::kClassID));
    LogCapture log;
    ReadObject(*read, bytes);
    EXPECT_EQ(read->TagToString(20000), "");
    EXPECT_EQ(read->GetSortingLayers().size(), 1u);
    DestroySingleObject(read);
}

TEST_F(TagManagerTest, NamedObjectsKeepTheirName)
{
    TestAsset* asset = static_cast<TestAsset*>(Object::Produce(TestAsset::kClassID));
    EXPECT_STREQ(asset->GetName(), "");
    asset->SetName("Rock");
    EXPECT_STREQ(asset->GetName(), "Rock");

    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*asset);
    // The root carries the name of the base class, not "TestAsset".
    EXPECT_STREQ(tree->Root().Type(), "NamedObject");
    TypeTreeIterator name = FindChild(tree->Root(), "m_Name");
    ASSERT_TRUE(name);
    EXPECT_STREQ(name.Type(), "string");
    EXPECT_EQ(name->m_MetaFlag & 0x1u, 0x1u);
    EXPECT_EQ(name.Children()->m_MetaFlag & 0x1u, 0x1u);

    const StoredBytes stored = StoreObject(*asset);
    // A little-endian length of 4, then the letters. Four letters end on a multiple of four, so
    // there is no padding to see.
    EXPECT_EQ(stored.Bytes(), (std::vector<uint8_t>{4, 0, 0, 0, 'R', 'o', 'c', 'k'}));
    TestAsset* copy = static_cast<TestAsset*>(Object::Produce(TestAsset::kClassID));
    ReadObject(*copy, stored);
    EXPECT_STREQ(copy->GetName(), "Rock");
    // Changes the name first, so that the converting read can't pass by leaving the old one in
    // place.
    copy->SetName("Other");
    ReadObjectConverting(*copy, *tree, stored);
    EXPECT_STREQ(copy->GetName(), "Rock");
    DestroySingleObject(copy);
    DestroySingleObject(asset);
}
} // namespace

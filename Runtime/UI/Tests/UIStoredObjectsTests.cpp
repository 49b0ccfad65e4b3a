// The data tools' UI components as the engine reads them: each stored tree
// is the one the engine builds for its class (so a loading file reads it
// with the plain reader), and the stored values arrive.
#include "Runtime/Objects/ObjectTypeTree.h"
#include "Runtime/Objects/Tests/StoredTreeSupport.h"
#include "Runtime/Serialization/BinaryStreamReader.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Tests/UITestSupport.h"
#include "Tools/DataFolder/UIObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace ui_test;

// Adds one static helper to UITest; the inherited fixture registers the UI classes that the cases
// produce by class ID.
class UIStoredObjectsTest : public UITest
{
protected:
    // Reads the built object with the plain reader; the bytes consumed.
    static size_t ReadBuilt(Object& object, const tools::BuiltObject& built)
    {
        // A copy, because the block table needs a writable pointer and the built object is const.
        std::vector<uint8_t> bytes = built.data;
        // The block becomes one byte longer than the stream: 40 bytes of data give a block of 41
        // and a stream that ends at 40. Even empty data then has a block of non-zero size.
        bytes.resize(bytes.size() + 1);
        // Taken after the resize, which may move the storage.
        uint8_t* block = bytes.data();
        MemoryCacherReadBlocks memory(&block, built.data.size(), bytes.size());
        BinaryStreamReader reader(0, nullptr, object.GetMemoryLabel());
        reader.GetCursor().Begin(memory, 0, built.data.size());
        object.TransferRead(reader);
        return reader.GetCursor().End();
    }
};

// "name type flags" of every node, depth first: the flags too are the
// engine's, though the readers compare only the alignment flag. A field's
// flags count for its members (the engine's trees repeat them there).
void ListNodes(TypeTreeIterator node, uint32_t inherited, std::vector<std::string>& out)
{
    // Alignment marks apply to the node that carries them, so they are printed for that node but
    // not handed to its members.
    constexpr uint32_t kNotInherited = 0x4000 | 0x8000; // alignment marks
    // A field with flags 0x4001 is listed as 16385 and hands down 0x1, so a member with no flags
    // of its own is listed with 1.
    const uint32_t flags = node.GetNode().m_MetaFlag | inherited;
    out.push_back(std::string(node.Name()) + " " + node.Type() + " " + std::to_string(flags));
    // The first node, reached with nothing inherited, is the root, and its own flags are not
    // passed on. Deeper nodes pass on their combined flags without the alignment marks.
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        ListNodes(child, inherited == 0 && node.GetNode().m_Index == 0 ? 0 : flags & ~kNotInherited, out);
}

// One component class under test. The check casts the object to the class that classID names
// without testing it, so the two have to agree.
struct StoredCase
{
    const char* what;
    int32_t classID;
    std::function<tools::BuiltObject()> build;
    std::function<void(Object&)> check;
};

TEST_F(UIStoredObjectsTest, TheToolsUIComponentsHaveTheEnginesLayoutAndTheirValuesReadBack)
{
    const StoredCase cases[] = {
        {"rect transform", UI::RectTransform::kClassID,
         []()
         {
             tools::RectTransformSource r;
             r.anchorMin = {0.1f, 0.2f};
             r.anchorMax = {0.9f, 0.8f};
             r.anchoredPosition = {12, -7};
             r.sizeDelta = {-20, 30};
             r.pivot = {0, 1};
             r.z = 3;
             r.scale = {2, 2, 1};
             return tools::RectTransformObject(r);
         },
         [](Object& o)
         {
             auto& r = static_cast<UI::RectTransform&>(o);
             EXPECT_TRUE(SameVector(r.GetAnchorMin(), Vector2f(0.1f, 0.2f)));
             EXPECT_TRUE(SameVector(r.GetAnchorMax(), Vector2f(0.9f, 0.8f)));
             EXPECT_TRUE(SameVector(r.GetAnchoredPosition(), Vector2f(12, -7)));
             EXPECT_TRUE(SameVector(r.GetSizeDelta(), Vector2f(-20, 30)));
             EXPECT_TRUE(SameVector(r.GetPivot(), Vector2f(0, 1)));
             EXPECT_TRUE(SameVector(r.GetLocalScale(), Vector3f(2, 2, 1)));
             // The anchored position holds only x and y, so the stored z is checked through the
             // local position.
             EXPECT_FLOAT_EQ(r.GetLocalPosition().z, 3);
         }},
        {"camera-mode canvas", UI::Canvas::kClassID,
         []()
         {
             tools::CanvasSource c;
             c.enabled = false;
             c.renderMode = tools::kCanvasScreenSpaceCamera;
             c.planeDistance = 7.5f;
             c.pixelPerfect = true;
             c.receivesEvents = false;
             c.overrideSorting = true;
             c.sortingBucketNormalizedSize = 0.25f;
             c.sortingLayerID = 9;
             // Negative and too large for 8 bits, so a lost sign or too narrow a field would
             // change the value read back.
             c.sortingOrder = -300;
             c.targetDisplay = 2;
             return tools::CanvasObject(c);
         },
         [](Object& o)
         {
             auto& c = static_cast<UI::Canvas&>(o);
             EXPECT_FALSE(c.GetEnabled());
             // The tools and the engine each have their own constant for this mode; this check
             // ties the two together.
             EXPECT_EQ(c.GetOwnRenderMode(), UI::kScreenSpaceCamera);
             EXPECT_FLOAT_EQ(c.GetPlaneDistance(), 7.5f);
             EXPECT_TRUE(c.GetPixelPerfect());
             EXPECT_FALSE(c.GetReceivesEvents());
             EXPECT_TRUE(c.GetOverrideSorting());
             EXPECT_FLOAT_EQ(c.GetSortingBucketNormalizedSize(), 0.25f);
             EXPECT_EQ(c.GetSortingLayerID(), 9);
             EXPECT_EQ(c.GetSortingOrder(), -300);
             EXPECT_EQ(c.GetTargetDisplay(), 2);
         }},
        {"canvas renderer", UI::CanvasRenderer::kClassID, []() { return tools::CanvasRendererObject(0); },
         [](Object&) {}},
        {"canvas group", UI::CanvasGroup::kClassID,
         []()
         {
             tools::CanvasGroupSource g;
             g.alpha = 0.5f;
             g.interactable = false;
             g.blocksRaycasts = false;
             g.ignoreParentGroups = true;
             return tools::CanvasGroupObject(g);
         },
         [](Object& o)
         {
             auto& g = static_cast<UI::CanvasGroup&>(o);
             // The build step leaves enabled unset, so this covers the value an untouched source
             // ends up with.
             EXPECT_TRUE(g.GetEnabled());
             EXPECT_FLOAT_EQ(g.GetAlpha(), 0.5f);
             EXPECT_FALSE(g.GetInteractable());
             EXPECT_FALSE(g.GetBlocksRaycasts());
             EXPECT_TRUE(g.GetIgnoreParentGroups());
         }},
    };
    // Each case first compares layouts, then reads the bytes. The canvas renderer has an empty
    // check, so for it the layout and the byte count are the whole test.
    for (const StoredCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const tools::BuiltObject built = c.build();
        EXPECT_EQ(built.classID, c.classID);
        // Serves only to generate the engine's tree. Neither this object nor the one read below is
        // destroyed here; the fixture's TearDown does that.
        Object* model = Object::Produce(c.classID);
        model->ResetToDefaults();
        TypeTree stored;
        ToTypeTree(built.tree, stored);
        TypeTree generated;
        GenerateTypeTree(*model, generated, kTransferTypeTreeForComparison);
        EXPECT_TRUE(IsSameTypeTree(stored, generated));
        // The flattened lists also compare the flags that the tree comparison above passes over,
        // and a failure prints the differing entries.
        std::vector<std::string> storedNodes, generatedNodes;
        ListNodes(stored.Root(), 0, storedNodes);
        ListNodes(generated.Root(), 0, generatedNodes);
        EXPECT_EQ(storedNodes, generatedNodes);
        // A second object, reset to defaults, so the values checked come from the stored bytes and
        // not from the model.
        Object* read = Object::Produce(c.classID);
        read->ResetToDefaults();
        // Matching trees alone do not prove that the data has the right length. Here the reader
        // has to stop exactly at the end, so leftover bytes fail the test.
        EXPECT_EQ(ReadBuilt(*read, built), built.data.size());
        c.check(*read);
    }
}
} // namespace

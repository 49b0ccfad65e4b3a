/*
 * Gives the serialization tests their field-by-field transfer functions, their sample values and
 * their readers over memory. One templated Transfer per class fixes the field order for whichever
 * reader, writer or tree builder it is called with. The read helpers cut a byte vector into
 * blocks, start a cursor over them, run the object's transfer and return what the cursor's End
 * gives. The tree helpers build a stored tree by hand and print one as text. The classes have to
 * be registered before objects of them are produced.
 */
#include "Runtime/Objects/Tests/SerializationTestSupport.h"

#include "Runtime/Core/Strings/Format.h"

#include <algorithm>

template <class TransferFunction> void TestPoint::Transfer(TransferFunction& transfer)
{
    TRANSFER(x);
    TRANSFER(label);
    TRANSFER(ref);
}

template <class TransferFunction> void TestQuad::Transfer(TransferFunction& transfer)
{
    TRANSFER(a);
    TRANSFER(b);
    TRANSFER(c);
    TRANSFER(d);
}

KAVEL_IMPLEMENT_CLASS(TestSerialized)

template <class TransferFunction> void TestSerialized::Transfer(TransferFunction& transfer)
{
    // The base class goes first and the order of the lines below is the stream order, so moving a
    // line changes the stored layout.
    Super::Transfer(transfer);
    TRANSFER(m_Int);
    TRANSFER(m_Bool);
    TRANSFER(m_Byte);
    // The bool and the byte take two bytes together, and the short after the next Align call takes
    // two more. Each Align brings the position back to a boundary before the next field, so a
    // reader and a writer that both pass here skip the same padding.
    transfer.Align();
    TRANSFER(m_Short);
    transfer.Align();
    TRANSFER(m_Long);
    TRANSFER(m_Float);
    TRANSFER(m_Double);
    TRANSFER(m_Name);
    TRANSFER(m_Ints);
    TRANSFER(m_Nested);
    TRANSFER(m_Strings);
    TRANSFER(m_Points);
    TRANSFER(m_Quads);
    TRANSFER(m_Map);
    TRANSFER(m_Position);
    TRANSFER_WITH_FLAGS(m_Strong, kMetaStrongReference);
    TRANSFER(m_Weak);
    TRANSFER_WITH_FLAGS(m_StrongList, kMetaStrongReference);
}

KAVEL_IMPLEMENT_SERIALIZE(TestSerialized)

void TestSerialized::ResetToDefaults()
{
    m_Int = -1;
    m_Name = "default";
}

void TestSerialized::Fill(InstanceID ref, InstanceID weakRef)
{
    // The four bytes all differ, so a read in the wrong byte order can't give the same number.
    m_Int = 0x12345678;
    m_Bool = true;
    m_Byte = 0xAB;
    m_Short = -2;
    // Needs more than 32 bits, so a read that drops the upper half shows up.
    m_Long = -0x123456789LL;
    m_Float = 1.5f;
    m_Double = -2.25;
    m_Name = "abcde";
    m_Ints = {1, 2, 3};
    m_Nested = {{}, {7}, {8, 9}};
    m_Strings = {"x", "", "hello world"};
    m_Points = {TestPoint{5, "five", PPtr<Object>(ref)}, TestPoint{-6, "six!", PPtr<Object>()}};
    m_Quads = {TestQuad{1, 2, 3.5f, 4.5f}, TestQuad{-1, -2, -3.5f, -4.5f}};
    // Given out of order on purpose: std::map iterates by key, so "a" comes before "b" when the
    // map is walked.
    m_Map = {{"b", 2}, {"a", 1}};
    m_Position = Vector3f(1, 2, 3);
    m_Strong = PPtr<Object>(ref);
    m_Weak = PPtr<Object>(weakRef);
    m_StrongList = {PPtr<Object>(ref), PPtr<Object>()};
}

KAVEL_IMPLEMENT_CLASS(TestBulk)

template <class TransferFunction> void TestBulk::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Ints);
    TRANSFER(m_Quads);
}

KAVEL_IMPLEMENT_SERIALIZE(TestBulk)

KAVEL_IMPLEMENT_CLASS(TestScriptBehaviour)

template <class TransferFunction> void TestScriptBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Enabled);
    // The field occupies bytes 8 to 11 of the instance, so a buffer that a test puts in m_Instance
    // must hold at least 12 bytes and stay alive during the transfer.
    transfer.Transfer(*reinterpret_cast<int32_t*>(m_Instance + 8), "m_Speed");
}

KAVEL_IMPLEMENT_SERIALIZE(TestScriptBehaviour)

void RegisterSerializationTestClasses()
{
    RegisterClassCallbacks(TestScriptBehaviour::kClassID, &TestScriptBehaviour::RegisterClass, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(TestSerialized::kClassID, &TestSerialized::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(TestBulk::kClassID, &TestBulk::RegisterClass, nullptr, nullptr, nullptr);
    // Comes last because it works on the callbacks handed over above.
    Object::RegisterAllClasses();
}

// The bytes are copied, so the source may go away afterwards. With 600 bytes and blocks of 256 the
// storage holds 256, 256 and 88 bytes; empty input gives no block. A block size of 0 would keep
// the loop from advancing.
BytesReader::BytesReader(const Bytes& bytes, size_t blockSize) : m_Reader(nullptr, bytes.size(), blockSize)
{
    // Each block allocated on its own with its valid bytes only, so that the
    // sanitizers catch a read past a block's end.
    for (size_t start = 0; start < bytes.size(); start += blockSize)
    {
        const size_t end = std::min(bytes.size(), start + blockSize);
        m_Storage.emplace_back(bytes.begin() + static_cast<ptrdiff_t>(start),
                               bytes.begin() + static_cast<ptrdiff_t>(end));
    }
    // These pointers lead into the buffers of m_Storage, which must therefore stay unchanged as
    // long as the reader is used.
    for (Bytes& block : m_Storage)
        m_Blocks.push_back(block.data());
    m_Reader = MemoryCacherReadBlocks(m_Blocks.data(), bytes.size(), blockSize);
}

size_t ReadObject(Object& object, const Bytes& bytes, uint32_t flags)
{
    // Declared before the reader, so it is destroyed after it and the blocks outlive the cursor
    // over them.
    BytesReader memory(bytes);
    if ((flags & kTransferSwapEndianness) != 0)
    {
        BinaryStreamReaderSwapped reader(flags, nullptr, object.GetMemoryLabel());
        reader.GetCursor().Begin(memory.Reader(), 0, bytes.size());
        object.TransferReadSwapped(reader);
        return reader.GetCursor().End();
    }
    BinaryStreamReader reader(flags, nullptr, object.GetMemoryLabel());
    reader.GetCursor().Begin(memory.Reader(), 0, bytes.size());
    object.TransferRead(reader);
    return reader.GetCursor().End();
}

size_t ReadObjectConverting(Object& object, const TypeTree& stored, const Bytes& bytes, uint32_t flags)
{
    BytesReader memory(bytes);
    ConvertingBinaryReader reader;
    CacheCursorReader& cursor = reader.SetupRead(stored.Root(), 0, bytes.size(), flags, object.GetMemoryLabel());
    cursor.Begin(memory.Reader(), 0, bytes.size());
    object.TransferReadConverting(reader);
    return cursor.End();
}

std::string DescribeTree(const TypeTree& tree)
{
    std::string out;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeNode& n = tree.GetNode(i);
        TypeTreeIterator it(&tree, i);
        // The empty string printed with a width of twice the depth makes the indentation: a node
        // of depth 2 starts after four spaces.
        out += FormatString("%*s%s %s size=%d index=%d flags=%x version=%d%s\n", n.m_Depth * 2, "", it.Type(),
                            it.Name(), n.m_ByteSize, n.m_Index, n.m_MetaFlag, n.m_Version, n.m_IsArray ? " array" : "");
    }
    return out;
}

TreeBuilder::TreeBuilder() {}

TreeBuilder& TreeBuilder::Node(int depth, const char* type, const char* name, int32_t byteSize, uint32_t metaFlags,
                               bool isArray)
{
    uint32_t index = 0;
    if (m_HasRoot)
    {
        // Walks back from the last node to the nearest one that is less deep. After nodes of depth
        // 0, 1 and 2, a new node of depth 1 passes the last two and lands under the root. The
        // first call fills the root whatever its depth; later calls need a depth of at least 1, or
        // the walk runs past the root.
        uint32_t parent = static_cast<uint32_t>(tree.GetNodeCount() - 1);
        while (tree.GetNode(parent).m_Depth >= depth)
            --parent;
        index = tree.AddChild(parent);
    }
    m_HasRoot = true;
    TypeTreeNode& n = tree.GetNode(index);
    n.m_ByteSize = byteSize;
    n.m_MetaFlag = metaFlags;
    n.m_IsArray = isArray ? 1 : 0;
    tree.SetTypeName(index, type);
    tree.SetFieldName(index, name);
    return *this;
}

// The transfer templates are defined in this source file, so other sources can link only to the
// instances made here.
KAVEL_INSTANTIATE_TRANSFER(TestPoint)
KAVEL_INSTANTIATE_TRANSFER(TestQuad)

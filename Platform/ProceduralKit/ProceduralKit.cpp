/*
 * Links graph packages into one binary blob and renders images from it. On the linker side,
 * packages are parsed and renamed where they repeat, then overrides, constants and a selection are
 * recorded, and linking writes what the selection needs. On the engine side, a handle is built
 * from that blob; the caller pushes input values and output UIDs, starts the computation, receives
 * pixels through callbacks and flushes the request. The two sides share only the blob, so the
 * writer in substanceLinkerHandleLink and the reader in ParseLinked must keep the same field
 * order.
 */
#include "Platform/ProceduralKit/ProceduralKit.h"

#include "Platform/ProceduralKit/KitBytes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Package UIDs stay below one rename step, so shifting a graph by k whole steps gives each of its
// pushes a UID range of its own.
const uint32_t kMaxPackageUid = kKitRenameStep - 1;
// Keeps renamed UIDs below the override range.
const uint32_t kMaxPushesPerGraph = kKitOverrideUidBase / kKitRenameStep;
// Caps a side at 1 << 11 = 2048 pixels, which makes the largest top level 2048 * 2048 * 4 bytes,
// or 16 MiB.
const int kMaxOutputSizeLog2 = 11;

// Four defaults are stored as floats whatever the type, which keeps the record layout fixed;
// Components tells how many of them count.
struct KitInput
{
    uint32_t uid = 0;
    uint32_t type = 0;
    std::string name;
    float defaults[4] = {};
};

struct KitNode
{
    uint32_t uid = 0;
    uint32_t generator = 0;
    // These hold UIDs of inputs, not values; Prepare looks the values up when the node is
    // rendered.
    uint32_t args[4] = {};
    // The graph's "$outputsize", "$randomseed" and "$time" inputs, 0 when absent.
    uint32_t sizeUid = 0, seedUid = 0, timeUid = 0;
};

struct KitGraph
{
    std::string name;
    std::vector<KitInput> inputs;
    std::vector<KitNode> nodes;
};

// An extra output whose four channels are each taken from a channel of some node. Its UID is
// kKitOverrideUidBase plus its index in the linker's list.
struct KitOverride
{
    uint32_t uid = 0;
    int32_t format = 0;
    int32_t mipSetting = 0;
    KitChannelTable table = {};
};

// Types between kKitImageInput and 8 are refused, as is everything above 10.
bool ValidType(uint32_t type)
{
    return type <= kKitImageInput || (type >= 8 && type <= 10);
}

bool IntegerType(uint32_t type)
{
    return type == 4 || (type >= 8 && type <= 10);
}

// Types 0 to 3 have 1 to 4 components, type 4 has one, and 8 to 10 have 2 to 4, so type 9 gives 3.
// An image gives 0, which makes InputColour keep its default.
int Components(uint32_t type)
{
    if (type <= 3)
        return static_cast<int>(type) + 1;
    if (type == 4)
        return 1;
    if (type >= 8 && type <= 10)
        return static_cast<int>(type) - 6;
    return 0;
}

// Copies the special inputs' UIDs onto every node, because the linked blob stores nodes without
// their graph. It must run again whenever input UIDs change. If a name occurs twice, the later
// input wins.
void SetSpecialUids(KitGraph& g)
{
    uint32_t size = 0, seed = 0, time = 0;
    for (const KitInput& in : g.inputs)
    {
        if (in.name == "$outputsize")
            size = in.uid;
        else if (in.name == "$randomseed")
            seed = in.uid;
        else if (in.name == "$time")
            time = in.uid;
    }
    for (KitNode& n : g.nodes)
    {
        n.sizeUid = size;
        n.seedUid = seed;
        n.timeUid = time;
    }
}

void ReadInput(kit::ByteReader& r, KitInput& in)
{
    in.uid = r.U32();
    in.type = r.U32();
    in.name = r.Str();
    for (float& f : in.defaults)
        f = r.F32();
}

void ReadNodeHead(kit::ByteReader& r, KitNode& n)
{
    n.uid = r.U32();
    n.generator = r.U32();
    for (uint32_t& a : n.args)
        a = r.U32();
}

void WriteInput(kit::ByteWriter& w, const KitInput& in)
{
    w.U32(in.uid);
    w.U32(in.type);
    w.Str(in.name);
    for (float f : in.defaults)
        w.F32(f);
}

// Succeeds only if the whole buffer is consumed, so both truncated and trailing bytes are refused.
// On failure `graphs` may be partly filled and has to be discarded.
bool ParsePackage(const void* data, size_t size, std::vector<KitGraph>& graphs)
{
    kit::ByteReader r(data, size);
    if (!r.Magic("KPK1"))
        return false;
    // The smallest graph takes 12 bytes: an empty name's length, an input count and an output
    // count, 4 bytes each.
    uint32_t graphCount = r.Count(12);
    for (uint32_t g = 0; g < graphCount && r.Ok(); ++g)
    {
        KitGraph graph;
        graph.name = r.Str();
        // An input takes at least 28 bytes: UID, type and name length make 12, and the four floats
        // add 16.
        uint32_t inputCount = r.Count(28);
        std::set<uint32_t> uids;
        for (uint32_t i = 0; i < inputCount && r.Ok(); ++i)
        {
            KitInput in;
            ReadInput(r, in);
            // Inputs and outputs share one set of UIDs within a graph. Zero is refused because a
            // node uses it to mean that a special input is absent.
            if (in.uid == 0 || in.uid > kMaxPackageUid || !ValidType(in.type) || !uids.insert(in.uid).second)
                return false;
            graph.inputs.push_back(in);
        }
        uint32_t outputCount = r.Count(24);
        for (uint32_t i = 0; i < outputCount && r.Ok(); ++i)
        {
            KitNode n;
            ReadNodeHead(r, n);
            if (n.uid == 0 || n.uid > kMaxPackageUid || n.generator > kKitImage || !uids.insert(n.uid).second)
                return false;
            graph.nodes.push_back(n);
        }
        SetSpecialUids(graph);
        graphs.push_back(graph);
    }
    return r.AtEnd();
}
} // namespace

// ---------------------------------------------------------------- linker

struct KitLinkerContext
{
    KitUidCollisionCallback uidCollision = nullptr;
};

struct KitLinkerHandle
{
    // Borrowed, not owned: each push reads the callback through it, so the context has to outlive
    // the pushes.
    KitLinkerContext* context = nullptr;
    std::vector<KitGraph> graphs;
    // How many times each graph name has been pushed, which gives the next push its rename offset.
    std::map<std::string, uint32_t> pushes;
    std::vector<KitOverride> overrides;
    std::map<uint32_t, std::array<int32_t, 4>> constants;
    // Tells a selection that was never made, which links everything, from one that was cleared,
    // which links nothing and is reported as an error.
    bool selectionMade = false;
    std::set<uint32_t> selected;
    // Backs the pointer that linking returns, which therefore lasts until the next successful link
    // or the handle's release.
    std::vector<uint8_t> linked;

    const KitNode* FindNode(uint32_t uid) const
    {
        for (const KitGraph& g : graphs)
            for (const KitNode& n : g.nodes)
                if (n.uid == uid)
                    return &n;
        return nullptr;
    }
    bool HasInput(uint32_t uid) const
    {
        for (const KitGraph& g : graphs)
            for (const KitInput& in : g.inputs)
                if (in.uid == uid)
                    return true;
        return false;
    }
    const KitOverride* FindOverride(uint32_t uid) const
    {
        // The first test also keeps the unsigned subtraction from wrapping for ordinary node UIDs.
        if (uid < kKitOverrideUidBase || uid - kKitOverrideUidBase >= overrides.size())
            return nullptr;
        return &overrides[uid - kKitOverrideUidBase];
    }
};

int KitLinkerContextInit(KitLinkerContext** context, uint32_t version, int)
{
    if (!context || version != kKitLinkerVersion)
        return kKitBadArgument;
    *context = new KitLinkerContext();
    return kKitOk;
}

int KitLinkerSetCallback(KitLinkerContext* context, int id, KitUidCollisionCallback callback)
{
    if (!context || id != kKitUidCollisionCallbackId)
        return kKitBadArgument;
    context->uidCollision = callback;
    return kKitOk;
}

int KitLinkerHandleInit(KitLinkerHandle** handle, KitLinkerContext* context)
{
    if (!handle || !context)
        return kKitBadArgument;
    *handle = new KitLinkerHandle();
    (*handle)->context = context;
    return kKitOk;
}

// Adds a package's graphs to the handle. Parsing and the push limit are checked before the handle
// changes, so a refused package leaves it as it was.
int substanceLinkerHandlePushAssemblyMemory(KitLinkerHandle* handle, const void* assembly, size_t size)
{
    if (!handle)
        return kKitBadArgument;
    std::vector<KitGraph> graphs;
    if (!ParsePackage(assembly, size, graphs))
        return kKitBadData;
    // Counting works on a copy, which is stored only when every graph is within the limit.
    std::map<std::string, uint32_t> pushes = handle->pushes;
    std::vector<uint32_t> pushIndex;
    for (const KitGraph& g : graphs)
    {
        // The first push of a name gets 0 and keeps its UIDs. On the second, k is 1 and UID 7
        // becomes 7 + kKitRenameStep. Two graphs of the same name inside one package count as two
        // pushes.
        uint32_t k = pushes[g.name]++;
        if (k >= kMaxPushesPerGraph)
            return kKitBadArgument;
        pushIndex.push_back(k);
    }
    handle->pushes = pushes;
    KitUidCollisionCallback report = handle->context->uidCollision;
    for (size_t gi = 0; gi < graphs.size(); ++gi)
    {
        KitGraph& g = graphs[gi];
        uint32_t offset = pushIndex[gi] * kKitRenameStep;
        if (offset != 0)
        {
            // Gathered before anything is renamed, so the arguments below can still be matched
            // against the original input UIDs.
            std::set<uint32_t> inputUids;
            for (const KitInput& in : g.inputs)
                inputUids.insert(in.uid);
            for (KitNode& n : g.nodes)
            {
                // The callback gets 0 for an output and 1 for an input, then the old and the new
                // UID, before the change is made.
                if (report)
                    report(0, n.uid, n.uid + offset);
                n.uid += offset;
                for (uint32_t& a : n.args)
                    if (inputUids.count(a))
                        a += offset;
            }
            for (KitInput& in : g.inputs)
            {
                if (report)
                    report(1, in.uid, in.uid + offset);
                in.uid += offset;
            }
            // The nodes still carry the old UIDs of the special inputs, so these are looked up
            // again.
            SetSpecialUids(g);
        }
        handle->graphs.push_back(g);
    }
    return kKitOk;
}

// Registers an override and returns its UID. Nothing is stored unless all four channels are valid.
int KitLinkerSetOutputFormat(KitLinkerHandle* handle, uint32_t* newUid, int format, int mipSetting, int,
                             const KitChannelTable& table)
{
    if (!handle || !newUid)
        return kKitBadArgument;
    if (format != kKitFormatRGBA8)
        return kKitUnsupportedFormat;
    for (const KitChannel& c : table.channels)
    {
        if (c.sourceChannel < 0 || c.sourceChannel > 3)
            return kKitBadArgument;
        // Only nodes are searched, so an override cannot take another override as its source.
        if (!handle->FindNode(static_cast<uint32_t>(c.sourceUid)))
            return kKitUnknownItem;
    }
    KitOverride o;
    // Overrides are only ever appended, so the index within the UID stays valid for FindOverride.
    o.uid = kKitOverrideUidBase + static_cast<uint32_t>(handle->overrides.size());
    o.format = format;
    o.mipSetting = mipSetting;
    o.table = table;
    handle->overrides.push_back(o);
    *newUid = o.uid;
    return kKitOk;
}

// Fixes an input at link time. The input's package must already be pushed, and `value` must point
// to four integers whatever the input's type, since all four are copied. A second call for the
// same input replaces the first.
int KitLinkerSetConstant(KitLinkerHandle* handle, uint32_t inputUid, const int32_t* value)
{
    if (!handle || !value)
        return kKitBadArgument;
    if (!handle->HasInput(inputUid))
        return kKitUnknownItem;
    handle->constants[inputUid] = {value[0], value[1], value[2], value[3]};
    return kKitOk;
}

int substanceLinkerHandleSelectOutputs(KitLinkerHandle* handle, int mode, uint32_t uid)
{
    if (!handle)
        return kKitBadArgument;
    if (mode == kKitSelectClear)
    {
        handle->selectionMade = true;
        handle->selected.clear();
        return kKitOk;
    }
    if (mode != kKitSelectOne)
        return kKitBadArgument;
    if (!handle->FindNode(uid) && !handle->FindOverride(uid))
        return kKitUnknownItem;
    handle->selectionMade = true;
    handle->selected.insert(uid);
    // Selecting a node also selects the overrides that read from it. Only those registered so far
    // are found, so one added later has to be selected by itself.
    for (const KitOverride& o : handle->overrides)
        for (const KitChannel& c : o.table.channels)
            if (static_cast<uint32_t>(c.sourceUid) == uid)
                handle->selected.insert(o.uid);
    return kKitOk;
}

// Writes the blob for the selection: inputs, constants, nodes, overrides, then the selected UIDs.
// Nodes come before the overrides that refer to them, and both before the selection, so the reader
// can check each reference as it arrives.
int substanceLinkerHandleLink(KitLinkerHandle* handle, const void** data, size_t* size)
{
    if (!handle || !data || !size)
        return kKitBadArgument;
    // Without a selection everything is linked.
    std::set<uint32_t> selected = handle->selected;
    if (!handle->selectionMade)
    {
        for (const KitGraph& g : handle->graphs)
            for (const KitNode& n : g.nodes)
                selected.insert(n.uid);
        for (const KitOverride& o : handle->overrides)
            selected.insert(o.uid);
    }
    if (selected.empty())
        return kKitNothingSelected;

    // An override needs its source nodes in the blob even if they were not selected. They are
    // written as nodes but stay out of the selected list, so the engine will not accept them as
    // outputs.
    std::set<uint32_t> nodes;
    std::vector<const KitOverride*> overrides;
    for (uint32_t uid : selected)
    {
        if (const KitOverride* o = handle->FindOverride(uid))
        {
            overrides.push_back(o);
            for (const KitChannel& c : o->table.channels)
                nodes.insert(static_cast<uint32_t>(c.sourceUid));
        }
        else
            nodes.insert(uid);
    }

    std::vector<const KitInput*> inputs;
    std::vector<std::pair<uint32_t, std::array<int32_t, 4>>> constants;
    std::vector<const KitNode*> nodeList;
    for (const KitGraph& g : handle->graphs)
    {
        // A graph brings its inputs along as soon as one of its nodes is needed; graphs without
        // such a node add nothing.
        bool used = false;
        for (const KitNode& n : g.nodes)
            if (nodes.count(n.uid))
            {
                nodeList.push_back(&n);
                used = true;
            }
        if (!used)
            continue;
        for (const KitInput& in : g.inputs)
        {
            auto c = handle->constants.find(in.uid);
            // A constant leaves the input list, so the engine neither describes it nor lets a
            // caller push it.
            if (c != handle->constants.end())
                constants.push_back(*c);
            else
                inputs.push_back(&in);
        }
    }

    kit::ByteWriter w;
    w.Raw("KSB1");
    w.U32(static_cast<uint32_t>(inputs.size()));
    for (const KitInput* in : inputs)
        WriteInput(w, *in);
    w.U32(static_cast<uint32_t>(constants.size()));
    for (const auto& c : constants)
    {
        w.U32(c.first);
        for (int32_t v : c.second)
            w.U32(static_cast<uint32_t>(v));
    }
    w.U32(static_cast<uint32_t>(nodeList.size()));
    for (const KitNode* n : nodeList)
    {
        w.U32(n->uid);
        w.U32(n->generator);
        for (uint32_t a : n->args)
            w.U32(a);
        w.U32(n->sizeUid);
        w.U32(n->seedUid);
        w.U32(n->timeUid);
    }
    w.U32(static_cast<uint32_t>(overrides.size()));
    for (const KitOverride* o : overrides)
    {
        w.U32(o->uid);
        w.U32(static_cast<uint32_t>(o->format));
        w.U32(static_cast<uint32_t>(o->mipSetting));
        for (const KitChannel& c : o->table.channels)
        {
            w.U32(static_cast<uint32_t>(c.sourceUid));
            w.U32(static_cast<uint32_t>(c.sourceChannel));
            w.F32(c.rangeLow);
            w.F32(c.rangeHigh);
        }
        w.U32(static_cast<uint32_t>(o->table.rangesUsed));
    }
    w.U32(static_cast<uint32_t>(selected.size()));
    for (uint32_t uid : selected)
        w.U32(uid);

    handle->linked = std::move(w.bytes);
    *data = handle->linked.data();
    *size = handle->linked.size();
    return kKitOk;
}

int KitLinkerHandleRelease(KitLinkerHandle* handle)
{
    // This also frees the linked bytes, so an engine handle must be built from them before this
    // call. Deleting null does nothing.
    delete handle;
    return kKitOk;
}

int KitLinkerContextRelease(KitLinkerContext* context)
{
    delete context;
    return kKitOk;
}

// ---------------------------------------------------------------- engine

struct KitContext
{
    KitCallbacks callbacks = {};
};

struct KitHandle
{
    KitContext* context = nullptr;
    std::vector<KitInput> inputs;
    // Current values by UID, for pushable inputs and constants alike. Values pushed here survive a
    // flush.
    std::map<uint32_t, std::array<float, 4>> values;
    std::map<uint32_t, uint32_t> inputTypes;
    std::map<uint32_t, KitNode> nodes;
    std::map<uint32_t, KitOverride> overrides;
    std::set<uint32_t> selected;
    // Holds pushed images and the answers of the texture callback until the next flush.
    std::map<uint32_t, KitImageDesc> images;
    // What the current request renders, always drawn from `selected`.
    std::set<uint32_t> pushedOutputs;
    uint8_t resources[kKitResourceRecordSize] = {};
    uint32_t hints = 0;
};

namespace
{
// Fills the handle from a blob, in the order linking writes it. It checks every reference between
// records, which lets rendering look nodes up without testing for absence. A failed parse leaves
// the handle half filled, and the caller deletes it.
bool ParseLinked(const void* data, size_t size, KitHandle& h)
{
    kit::ByteReader r(data, size);
    if (!r.Magic("KSB1"))
        return false;
    uint32_t inputCount = r.Count(28);
    for (uint32_t i = 0; i < inputCount && r.Ok(); ++i)
    {
        KitInput in;
        ReadInput(r, in);
        if (!ValidType(in.type) || h.inputTypes.count(in.uid))
            return false;
        h.inputs.push_back(in);
        h.inputTypes[in.uid] = in.type;
        h.values[in.uid] = {in.defaults[0], in.defaults[1], in.defaults[2], in.defaults[3]};
    }
    uint32_t constantCount = r.Count(20);
    for (uint32_t i = 0; i < constantCount && r.Ok(); ++i)
    {
        uint32_t uid = r.U32();
        std::array<float, 4> v;
        // Constants are stored as signed integers and converted by value, so a stored -1 becomes
        // -1.0f.
        for (float& f : v)
            f = static_cast<float>(static_cast<int32_t>(r.U32()));
        h.values[uid] = v;
        h.inputTypes.emplace(uid, 4);
    }
    // 36 bytes are the 24 of the node head plus three special UIDs.
    uint32_t nodeCount = r.Count(36);
    for (uint32_t i = 0; i < nodeCount && r.Ok(); ++i)
    {
        KitNode n;
        ReadNodeHead(r, n);
        n.sizeUid = r.U32();
        n.seedUid = r.U32();
        n.timeUid = r.U32();
        if (n.generator > kKitImage || !h.nodes.emplace(n.uid, n).second)
            return false;
    }
    // 76 bytes are UID, format and mip setting (12), four channels of 16 bytes (64) and the ranges
    // flag (4).
    uint32_t overrideCount = r.Count(76);
    for (uint32_t i = 0; i < overrideCount && r.Ok(); ++i)
    {
        KitOverride o;
        o.uid = r.U32();
        o.format = static_cast<int32_t>(r.U32());
        o.mipSetting = static_cast<int32_t>(r.U32());
        for (KitChannel& c : o.table.channels)
        {
            c.sourceUid = static_cast<int32_t>(r.U32());
            c.sourceChannel = static_cast<int32_t>(r.U32());
            c.rangeLow = r.F32();
            c.rangeHigh = r.F32();
            // RenderOutput relies on this: it fetches sources with at(), which throws for an
            // unknown UID, and indexes a colour with sourceChannel.
            if (c.sourceChannel < 0 || c.sourceChannel > 3 || !h.nodes.count(static_cast<uint32_t>(c.sourceUid)))
                return false;
        }
        o.table.rangesUsed = static_cast<int32_t>(r.U32());
        // An override may not reuse a node's UID, since rendering looks in the overrides first and
        // would hide the node.
        if (o.format != kKitFormatRGBA8 || h.nodes.count(o.uid) || !h.overrides.emplace(o.uid, o).second)
            return false;
    }
    uint32_t selectedCount = r.Count(4);
    for (uint32_t i = 0; i < selectedCount && r.Ok(); ++i)
    {
        uint32_t uid = r.U32();
        if (!h.nodes.count(uid) && !h.overrides.count(uid))
            return false;
        h.selected.insert(uid);
    }
    return r.AtEnd();
}

// Mixes the bits so that neighbouring pixels get unrelated values. Each step can be undone, so
// different inputs give different results, and 0 stays 0.
uint32_t Fmix32(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

struct Colour
{
    float c[4];
};

// Renders one output: nodes are pure functions of the pixel and the size, so
// an override samples its sources at its own size.
class Renderer
{
public:
    explicit Renderer(KitHandle& h) : m_H(h) {}

    // Starts from opaque black and replaces only the components the type has, so a one-component
    // input of 0.5 gives (0.5, 0, 0, 1). An unknown UID gives opaque black.
    Colour InputColour(uint32_t uid) const
    {
        Colour out = {{0, 0, 0, 1}};
        auto v = m_H.values.find(uid);
        if (v == m_H.values.end())
            return out;
        int n = Components(m_H.inputTypes[uid]);
        for (int i = 0; i < n; ++i)
            out.c[i] = v->second[i];
        return out;
    }

    float Scalar(uint32_t uid) const
    {
        auto v = m_H.values.find(uid);
        return v == m_H.values.end() ? 0.0f : v->second[0];
    }

    // The size input holds base-2 logarithms: (10, 9) gives 1024 by 512, and (20, -1) is clamped
    // to 2048 by 1. Without one the output is 256 by 256.
    void Size(const KitNode& n, int& w, int& h) const
    {
        int lw = 8, lh = 8;
        auto v = m_H.values.find(n.sizeUid);
        if (n.sizeUid != 0 && v != m_H.values.end())
        {
            lw = std::clamp(static_cast<int>(v->second[0]), 0, kMaxOutputSizeLog2);
            lh = std::clamp(static_cast<int>(v->second[1]), 0, kMaxOutputSizeLog2);
        }
        w = 1 << lw;
        h = 1 << lh;
    }

    // Prepares what a node needs once per output rather than per pixel.
    struct Prepared
    {
        const KitNode* node;
        Colour a, c;
        uint32_t cells;
        uint32_t seedTime;
        KitImageDesc image;
    };

    Prepared Prepare(const KitNode& n)
    {
        Prepared p = {};
        p.node = &n;
        p.a = InputColour(n.args[0]);
        p.c = InputColour(n.args[2]);
        // A missing, zero or negative count becomes one cell.
        p.cells = static_cast<uint32_t>(std::max(1, static_cast<int>(Scalar(n.args[1]))));
        // Going through a signed integer keeps negative seeds defined; converting a negative float
        // straight to unsigned is not.
        uint32_t seed = static_cast<uint32_t>(static_cast<int32_t>(Scalar(n.seedUid)));
        // Time advances in steps of 1/60, so 0.5 gives frame 30 and 0.51 still gives 30. The noise
        // holds still within a frame.
        uint32_t frame = static_cast<uint32_t>(static_cast<int64_t>(std::floor(Scalar(n.timeUid) * 60.0)));
        p.seedTime = seed * 0xC2B2AE3Du ^ frame;
        // Other generators must not reach Image, which may call back to the host.
        if (n.generator == kKitImage)
            p.image = Image(n.args[0]);
        return p;
    }

    static Colour Evaluate(const Prepared& p, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
    {
        switch (p.node->generator)
        {
        case kKitChecker:
            // With w = 256 and 4 cells, x = 100 falls in column 1 and y = 10, at the same height,
            // in row 0. The sum is odd, so the second colour is used.
            return ((x * p.cells / w + y * p.cells / h) & 1) ? p.c : p.a;
        case kKitGradient:
        {
            Colour out;
            // Sampled at pixel centres: with w = 4, t runs from 0.125 to 0.875, so neither end
            // colour is reached exactly.
            float t = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
            for (int i = 0; i < 4; ++i)
                out.c[i] = p.a.c[i] + (p.c.c[i] - p.a.c[i]) * t;
            return out;
        }
        case kKitNoise:
        {
            // Size plays no part, so a given pixel keeps its noise value when the output grows.
            uint32_t v = Fmix32(x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ p.seedTime);
            return {{static_cast<float>(v & 0xFF) / 255.0f, static_cast<float>((v >> 8) & 0xFF) / 255.0f,
                     static_cast<float>((v >> 16) & 0xFF) / 255.0f, 1.0f}};
        }
        case kKitImage:
        {
            if (!p.image.pixels || p.image.width == 0 || p.image.height == 0)
                return {{0, 0, 0, 0}};
            // Picks the nearest texel without filtering: for an image 4 wide drawn 8 wide, x = 5
            // reads column 2.
            uint64_t sx = static_cast<uint64_t>(x) * p.image.width / w;
            uint64_t sy = static_cast<uint64_t>(y) * p.image.height / h;
            const uint8_t* px = p.image.pixels + (sy * p.image.width + sx) * 4;
            return {{px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f}};
        }
        default:
            return p.a;
        }
    }

private:
    // Prefers a pushed or already fetched image and asks the host only when there is none. A
    // refusal is stored as an empty image, so the host is asked once per UID until the next flush.
    KitImageDesc Image(uint32_t uid)
    {
        auto it = m_H.images.find(uid);
        if (it != m_H.images.end())
            return it->second;
        KitImageDesc image = {};
        const KitCallbacks& cb = m_H.context->callbacks;
        if (!cb.textureInput || !cb.textureInput(cb.user, &m_H, uid, image))
            image = {};
        m_H.images[uid] = image;
        return image;
    }

    KitHandle& m_H;
};

// Clamps, then rounds to the nearest step: 0.5 gives 128, and anything above 1 gives 255.
uint8_t Quantise(float v)
{
    return static_cast<uint8_t>(std::floor(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f));
}

// Size of the top level, or of the whole chain down to 1 by 1. For 4 by 2 that is 32 bytes, or 32
// + 8 + 4 = 44 with the chain.
size_t ChainBytes(uint32_t w, uint32_t h, bool full)
{
    size_t total = 0;
    for (;;)
    {
        total += static_cast<size_t>(w) * h * 4;
        if (!full || (w == 1 && h == 1))
            return total;
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
}

// Writes each level directly behind the one it is made from, so the buffer must have the size
// ChainBytes gives for a full chain.
void BuildMips(uint8_t* pixels, uint32_t w, uint32_t h)
{
    uint8_t* src = pixels;
    while (w > 1 || h > 1)
    {
        uint32_t nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
        uint8_t* dst = src + static_cast<size_t>(w) * h * 4;
        for (uint32_t y = 0; y < nh; ++y)
            for (uint32_t x = 0; x < nw; ++x)
            {
                // Clamping matters once one side has shrunk to 1: the same row or column is then
                // read twice and the average stays right.
                uint32_t x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                uint32_t y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                for (int c = 0; c < 4; ++c)
                {
                    uint32_t sum = src[(y0 * w + x0) * 4 + c] + src[(y0 * w + x1) * 4 + c] +
                                   src[(y1 * w + x0) * 4 + c] + src[(y1 * w + x1) * 4 + c];
                    // Adding 2 rounds to nearest: 10, 11, 11 and 11 sum to 43, and 45 >> 2 is 11.
                    dst[(y * nw + x) * 4 + c] = static_cast<uint8_t>((sum + 2) >> 2);
                }
            }
        src = dst;
        w = nw;
        h = nh;
    }
}

int RenderOutput(KitHandle& h, uint32_t uid)
{
    Renderer r(h);
    const KitOverride* o = nullptr;
    auto oi = h.overrides.find(uid);
    if (oi != h.overrides.end())
        o = &oi->second;
    // An override takes its size from the source of its first channel, and the other sources are
    // evaluated at that size too.
    const KitNode& sizeNode = h.nodes.at(o ? static_cast<uint32_t>(o->table.channels[0].sourceUid) : uid);
    int w, hh;
    r.Size(sizeNode, w, hh);
    // Only an override with mip setting 0 gets a full chain; plain outputs have a single level.
    bool full = o && o->mipSetting == 0;

    Renderer::Prepared sources[4];
    int sourceCount = o ? 4 : 1;
    for (int i = 0; i < sourceCount; ++i)
        sources[i] = r.Prepare(h.nodes.at(o ? static_cast<uint32_t>(o->table.channels[i].sourceUid) : uid));

    const KitCallbacks& cb = h.context->callbacks;
    size_t bytes = ChainBytes(static_cast<uint32_t>(w), static_cast<uint32_t>(hh), full);
    // The host supplies the memory. Without an allocator, or when it returns null, the output
    // callback is not called.
    uint8_t* pixels = cb.malloc ? static_cast<uint8_t*>(cb.malloc(cb.user, bytes, 16)) : nullptr;
    if (!pixels)
        return kKitOutOfMemory;

    uint8_t* p = pixels;
    for (uint32_t y = 0; y < static_cast<uint32_t>(hh); ++y)
        for (uint32_t x = 0; x < static_cast<uint32_t>(w); ++x, p += 4)
        {
            if (!o)
            {
                Colour c = Renderer::Evaluate(sources[0], x, y, w, hh);
                for (int i = 0; i < 4; ++i)
                    p[i] = Quantise(c.c[i]);
                continue;
            }
            Colour c[4];
            for (int i = 0; i < 4; ++i)
            {
                // Tables usually name one source for every channel.
                if (i > 0 && sources[i].node == sources[i - 1].node)
                    c[i] = c[i - 1];
                else
                    c[i] = Renderer::Evaluate(sources[i], x, y, w, hh);
                const KitChannel& ch = o->table.channels[i];
                float v = c[i].c[ch.sourceChannel];
                // A low end above the high end inverts the channel: with 1 and 0, a value of 0.25
                // becomes 0.75.
                if (o->table.rangesUsed)
                    v = ch.rangeLow + v * (ch.rangeHigh - ch.rangeLow);
                p[i] = Quantise(v);
            }
        }
    if (full)
        BuildMips(pixels, static_cast<uint32_t>(w), static_cast<uint32_t>(hh));

    KitOutputResult result;
    result.uid = uid;
    result.pixels = pixels;
    result.width = static_cast<uint16_t>(w);
    result.height = static_cast<uint16_t>(hh);
    result.format = kKitFormatRGBA8;
    // Zero tells the receiver that the chain is complete.
    result.mipCount = full ? 0 : 1;
    // The receiver takes over the pixels here; nothing in this code frees them or keeps the
    // pointer.
    if (cb.output)
        cb.output(cb.user, &h, result);
    return kKitOk;
}
} // namespace

int KitContextInit(KitContext** context, const KitCallbacks& callbacks)
{
    if (!context)
        return kKitBadArgument;
    *context = new KitContext();
    (*context)->callbacks = callbacks;
    return kKitOk;
}

void KitContextRelease(KitContext* context)
{
    delete context;
}

// Copies all it needs out of the blob, so the caller may drop that afterwards. The context is only
// borrowed. `*handle` is written on success alone.
int substanceHandleInit(KitHandle** handle, KitContext* context, const void* linkedData, size_t size, int)
{
    if (!handle || !context)
        return kKitBadArgument;
    KitHandle* h = new KitHandle();
    h->context = context;
    if (!ParseLinked(linkedData, size, *h))
    {
        delete h;
        return kKitBadData;
    }
    *handle = h;
    return kKitOk;
}

int KitGetInputDesc(KitHandle* handle, uint32_t index, SubstanceInputDesc* desc)
{
    if (!handle || !desc)
        return kKitBadArgument;
    if (index >= handle->inputs.size())
        return kKitUnknownItem;
    const KitInput& in = handle->inputs[index];
    desc->uid = in.uid;
    desc->type = in.type;
    std::copy(in.defaults, in.defaults + 4, desc->defaults);
    return kKitOk;
}

// Sets one input by its position in the linked list, not by UID. The stated type has to match the
// input's own. A hint is merely counted and ignores both type and value.
int KitPushInput(KitHandle* handle, int option, uint32_t index, int type, const void* value, int)
{
    if (!handle)
        return kKitBadArgument;
    if (index >= handle->inputs.size())
        return kKitUnknownItem;
    const KitInput& in = handle->inputs[index];
    if (option == kKitPushHint)
    {
        ++handle->hints;
        return kKitOk;
    }
    if (option != kKitPushValue || !value || static_cast<uint32_t>(type) != in.type)
        return kKitBadArgument;
    if (in.type == kKitImageInput)
    {
        // An image without pixels counts as not pushed: it is asked for.
        const KitImageDesc& image = *static_cast<const KitImageDesc*>(value);
        if (image.pixels)
            handle->images[in.uid] = image;
        else
            handle->images.erase(in.uid);
        return kKitOk;
    }
    std::array<float, 4>& v = handle->values[in.uid];
    if (IntegerType(in.type))
    {
        // Four values are read even for types with fewer components, so the caller's array must
        // hold four.
        const int32_t* ints = static_cast<const int32_t*>(value);
        for (int i = 0; i < 4; ++i)
            v[i] = static_cast<float>(ints[i]);
    }
    else
        std::copy(static_cast<const float*>(value), static_cast<const float*>(value) + 4, v.begin());
    return kKitOk;
}

// Known outputs are recorded even when others in the list are not, in which case the call still
// reports kKitUnknownItem. Repeated UIDs are rendered once.
int KitPushOutputs(KitHandle* handle, int option, const uint32_t* uids, uint32_t count, int)
{
    if (!handle || (count > 0 && !uids))
        return kKitBadArgument;
    if (option == kKitPushOutputsHint)
    {
        handle->hints += count;
        return kKitOk;
    }
    if (option != kKitPushOutputs)
        return kKitBadArgument;
    int result = kKitOk;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (handle->selected.count(uids[i]))
            handle->pushedOutputs.insert(uids[i]);
        else
            result = kKitUnknownItem;
    }
    return result;
}

// Renders the pushed outputs in ascending UID order. A failure does not stop the rest, and the
// last one is returned. The outputs stay pushed until KitFlush, so a second start renders them
// again.
int KitStartComputation(KitHandle* handle, int)
{
    if (!handle)
        return kKitBadArgument;
    int result = kKitOk;
    for (uint32_t uid : handle->pushedOutputs)
    {
        int r = RenderOutput(*handle, uid);
        if (r != kKitOk)
            result = r;
    }
    return result;
}

int KitFlush(KitHandle* handle)
{
    if (!handle)
        return kKitBadArgument;
    handle->pushedOutputs.clear();
    // Pushed images point at the caller's memory, valid for one request.
    handle->images.clear();
    return kKitOk;
}

int KitSwitchResources(KitHandle* handle, int, const void* record, const void*, int)
{
    if (!handle || !record)
        return kKitBadArgument;
    // The record is copied at full length, so the caller's memory must hold kKitResourceRecordSize
    // bytes.
    std::memcpy(handle->resources, record, kKitResourceRecordSize);
    return kKitOk;
}

int KitReleaseHandle(KitHandle* handle)
{
    delete handle;
    return kKitOk;
}

namespace kit
{
// Points into the handle, so it lasts as long as the handle does, which must not be null.
const uint8_t* ResourceRecord(const KitHandle* handle)
{
    return handle->resources;
}

// An input hint adds one, and an output hint adds the number of outputs it was given.
uint32_t HintCount(const KitHandle* handle)
{
    return handle->hints;
}
} // namespace kit

/*
 * Turns plain data structs into serialized animation objects by feeding a FieldWriter field by
 * field. The order of the calls is the stored layout, so moving one changes the format, and each
 * Begin needs its End at the same depth. WriteMuscleClip adds its fields to a writer the caller
 * owns, while WriteAnimatorController and WriteAnimator create their own and return what Finish
 * gives. Controllers go through ControllerWriter, which shares that one writer and consults the
 * omit set by field name. Sizes, counts and indices are written as the caller set them, without
 * being computed or compared with the lists.
 */
#include "Tools/AnimationData/AnimationData.h"

namespace tools::animation
{
namespace
{

void WriteFloat3(FieldWriter& w, std::string_view name, const Float3& v)
{
    w.Begin("float3", name).Float("x", v[0]).Float("y", v[1]).Float("z", v[2]).End();
}

void WriteFloat4(FieldWriter& w, std::string_view name, const Float4& v)
{
    w.Begin("float4", name).Float("x", v[0]).Float("y", v[1]).Float("z", v[2]).Float("w", v[3]).End();
}

// Translation, rotation, scale, in that order. The rotation has w last, so the default {0, 0, 0,
// 1} is the identity.
void WriteXform(FieldWriter& w, std::string_view name, const Xform& x)
{
    w.Begin("xform", name);
    WriteFloat3(w, "t", x.t);
    WriteFloat4(w, "q", x.q);
    WriteFloat3(w, "s", x.s);
    w.End();
}

// Hands name, items and type straight to Vector. The type is just the name given to the list's
// node: "vector" unless a caller passes "staticvector". The element callback has to write one
// complete "data" node for its item.
template <class T, class F>
void WriteList(FieldWriter& w, std::string_view name, const std::vector<T>& items, F element,
               std::string_view type = "vector")
{
    w.Vector(name, items, element, type);
}

void WriteFloats(FieldWriter& w, std::string_view name, const std::vector<float>& items,
                 std::string_view type = "vector")
{
    WriteList(w, name, items, [](FieldWriter& f, float v) { f.Float("data", v); }, type);
}

void WriteUInts(FieldWriter& w, std::string_view name, const std::vector<uint32_t>& items)
{
    WriteList(w, name, items, [](FieldWriter& f, uint32_t v) { f.UInt("data", v); });
}

// The length of dof is not checked: it is 20 by default, and a caller who resizes it changes what
// is stored.
void WriteHand(FieldWriter& w, std::string_view name, const Hand& h)
{
    w.Begin("HandPose", name);
    WriteXform(w, "m_GrabX", h.grabX);
    WriteFloats(w, "m_DoFArray", h.dof, "staticvector");
    w.Float("m_Override", h.override_).Float("m_CloseOpen", h.closeOpen).Float("m_InOut", h.inOut).Float("m_Grab", h.grab);
    w.End();
}

// Shared layout of a full body pose, with both hands written by WriteHand. The defaults give 4
// goals, 52 dof values and 7 tdof vectors; as with the hands, other lengths are passed on as they
// are.
void WritePose(FieldWriter& w, std::string_view name, const Pose& p)
{
    w.Begin("HumanPose", name);
    WriteXform(w, "m_RootX", p.rootX);
    WriteFloat3(w, "m_LookAtPosition", p.lookAtPosition);
    WriteFloat4(w, "m_LookAtWeight", p.lookAtWeight);
    WriteList(
        w, "m_GoalArray", p.goals,
        [](FieldWriter& f, const Goal& g) {
            f.Begin("HumanGoal", "data");
            WriteXform(f, "m_X", g.x);
            f.Float("m_WeightT", g.weightT).Float("m_WeightR", g.weightR);
            WriteFloat3(f, "m_HintT", g.hintT);
            f.Float("m_HintWeightT", g.hintWeightT);
            f.End();
        },
        "staticvector");
    WriteHand(w, "m_LeftHandPose", p.left);
    WriteHand(w, "m_RightHandPose", p.right);
    WriteFloats(w, "m_DoFArray", p.dof, "staticvector");
    WriteList(w, "m_TDoFArray", p.tdof, [](FieldWriter& f, const Float3& v) { WriteFloat3(f, "data", v); },
              "staticvector");
    w.End();
}

// Used for a clip's m_Binding and a controller's m_Values. It names its node "data" because it is
// the content of an OffsetPtr, which the caller must open before and close after. It writes to w
// directly, so a controller's omit set has no effect on the fields inside.
void WriteValueArrayConstant(FieldWriter& w, const std::vector<Value>& values)
{
    w.Begin("ValueArrayConstant", "data");
    WriteList(w, "m_ValueArray", values, [](FieldWriter& f, const Value& v) {
        f.Begin("ValueConstant", "data")
            .UInt("m_ID", v.id)
            .UInt("m_TypeID", v.typeID)
            .UInt("m_Type", v.type)
            .UInt("m_Index", v.index)
            .End();
    });
    w.End();
}
} // namespace

// Writes two sibling fields, the size and then the clip record, into whatever node the caller has
// open. The size is the caller's number and is not measured from the data.
void WriteMuscleClip(FieldWriter& w, const ClipConstantData& c, uint32_t muscleClipSize)
{
    w.UInt("m_MuscleClipSize", muscleClipSize);
    // The version only goes onto this node. No field below depends on it, so versions 1 and 2 of
    // the same data get the same fields.
    w.Begin("ClipMuscleConstant", "m_MuscleClip", 0, c.version);
    WritePose(w, "m_DeltaPose", c.deltaPose);
    WriteXform(w, "m_StartX", c.startX);
    WriteXform(w, "m_LeftFootStartX", c.leftFootStartX);
    WriteXform(w, "m_RightFootStartX", c.rightFootStartX);
    WriteFloat3(w, "m_AverageSpeed", c.averageSpeed);
    // Opens two levels at once, the OffsetPtr and the Clip inside it. Both stay open across the
    // streamed, dense and constant parts and the binding, until the double End further down.
    w.Begin("OffsetPtr", "m_Clip").Begin("Clip", "data");
    w.Begin("StreamedClip", "m_StreamedClip");
    WriteUInts(w, "data", c.streamedData);
    // The curve count is a field of its own and is not derived from the length of streamedData.
    w.UInt("curveCount", c.streamedCurveCount).End();
    w.Begin("DenseClip", "m_DenseClip")
        .Int("m_FrameCount", c.denseFrameCount)
        .UInt("m_CurveCount", c.denseCurveCount)
        .Float("m_SampleRate", c.denseSampleRate)
        .Float("m_BeginTime", c.denseBeginTime);
    // The samples follow the four header fields as one flat list, whose length is not compared
    // with the frame and curve counts above.
    WriteFloats(w, "m_SampleArray", c.denseSamples);
    w.End();
    w.Begin("ConstantClip", "m_ConstantClip");
    WriteFloats(w, "data", c.constants);
    w.End();
    w.Begin("OffsetPtr", "m_Binding");
    WriteValueArrayConstant(w, c.binding);
    w.End();
    // Closes the Clip, then its OffsetPtr; the fields after this belong to ClipMuscleConstant
    // again.
    w.End().End();
    w.Float("m_StartTime", c.startTime)
        .Float("m_StopTime", c.stopTime)
        .Float("m_OrientationOffsetY", c.orientationOffsetY)
        .Float("m_Level", c.level)
        .Float("m_CycleOffset", c.cycleOffset)
        .Float("m_AverageAngularSpeed", c.averageAngularSpeed);
    // Signed, since the default is 155 entries of -1.
    WriteList(w, "m_IndexArray", c.indexArray, [](FieldWriter& f, int32_t v) { f.Int("data", v); }, "staticvector");
    // In each pair, first is the start value and second the stop value.
    WriteList(w, "m_ValueArrayDelta", c.valueDeltas, [](FieldWriter& f, const std::pair<float, float>& d) {
        f.Begin("ValueDelta", "data").Float("m_Start", d.first).Float("m_Stop", d.second).End();
    });
    WriteFloats(w, "m_ValueArrayReferencePose", c.referencePose);
    // The ten flags lie next to each other and share the one Align at the end. An Align between
    // them would shift the flags after it.
    w.Bool("m_Mirror", c.mirror)
        .Bool("m_LoopTime", c.loopTime)
        .Bool("m_LoopBlend", c.loopBlend)
        .Bool("m_LoopBlendOrientation", c.loopBlendOrientation)
        .Bool("m_LoopBlendPositionY", c.loopBlendPositionY)
        .Bool("m_LoopBlendPositionXZ", c.loopBlendPositionXZ)
        .Bool("m_KeepOriginalOrientation", c.keepOriginalOrientation)
        .Bool("m_KeepOriginalPositionY", c.keepOriginalPositionY)
        .Bool("m_KeepOriginalPositionXZ", c.keepOriginalPositionXZ)
        .Bool("m_HeightFromFeet", c.heightFromFeet)
        .Align();
    w.End();
}

namespace
{
// Writes one controller; fields named in omit are left out.
class ControllerWriter
{
public:
    // Keeps references to both arguments, so the writer and the data have to outlive this object.
    ControllerWriter(FieldWriter& w, const ControllerData& c) : w(w), c(c) {}

    // Looks only at the bare field name, not at the record it is in: "m_Mirror" in omit removes
    // the field from states and from blend tree nodes alike.
    bool Has(std::string_view name) const { return c.omit.count(std::string(name)) == 0; }
    // This and the three wrappers after it skip the writer call altogether, so an omitted field
    // leaves no gap and the next one follows directly. Calls made on w itself bypass omit, which
    // is why groups opened with w.Begin test Has on their own.
    void UInt(std::string_view name, uint32_t v)
    {
        if (Has(name))
            w.UInt(name, v);
    }
    void Int(std::string_view name, int32_t v)
    {
        if (Has(name))
            w.Int(name, v);
    }
    void Float(std::string_view name, float v)
    {
        if (Has(name))
            w.Float(name, v);
    }
    void Bool(std::string_view name, bool v)
    {
        if (Has(name))
            w.Bool(name, v);
    }
    // A list of records: each element an OffsetPtr holding the record.
    template <class T, class F> void RecordList(std::string_view name, const std::vector<T>& items, F record)
    {
        if (!Has(name))
            return;
        // The callback ignores the writer it is given and uses the member w, as do the records
        // nested inside. This relies on Vector passing the same writer it was called on.
        w.Vector(name, items, [&](FieldWriter&, const T& item) {
            w.Begin("OffsetPtr", "data");
            record(item);
            w.End();
        });
    }
    // Like RecordList but without the OffsetPtr around each element; the callback writes the
    // element's "data" node itself.
    template <class T, class F> void InlineList(std::string_view name, const std::vector<T>& items, F element)
    {
        if (Has(name))
            w.Vector(name, items, [&](FieldWriter&, const T& item) { element(item); });
    }
    void UIntList(std::string_view name, const std::vector<uint32_t>& items)
    {
        // Elements go through w, so only the list's name is looked up in omit, never "data".
        InlineList(name, items, [&](uint32_t v) { w.UInt("data", v); });
    }
    void FloatList(std::string_view name, const std::vector<float>& items)
    {
        InlineList(name, items, [&](float v) { w.Float("data", v); });
    }

    // Inside this class the method name hides the struct of the same name, so the parameter type
    // needs its namespace. The same holds for the other records with a method here; BlendTree or
    // LeafInfo have none and go unqualified.
    void Condition(const animation::Condition& k)
    {
        w.Begin("ConditionConstant", "data");
        UInt("m_ConditionMode", k.mode);
        UInt("m_EventID", k.eventID);
        Float("m_EventThreshold", k.threshold);
        Float("m_ExitTime", k.exitTime);
        w.End();
    }
    // Used for the transitions of a state and for the any-state transitions of a machine.
    void Transition(const animation::Transition& t)
    {
        w.Begin("TransitionConstant", "data");
        RecordList("m_ConditionConstantArray", t.conditions, [&](const animation::Condition& k) { Condition(k); });
        UInt("m_DestinationState", t.destination);
        UInt("m_FullPathID", t.fullPathID);
        UInt("m_ID", t.id);
        UInt("m_UserID", t.userID);
        Float("m_TransitionDuration", t.duration);
        Float("m_TransitionOffset", t.offset);
        Float("m_ExitTime", t.exitTime);
        Bool("m_HasExitTime", t.hasExitTime);
        Bool("m_HasFixedDuration", t.hasFixedDuration);
        // Pads after the two flags so that the integer below starts aligned. The call does not
        // depend on omit: it is made even when both flags are left out.
        w.Align();
        Int("m_InterruptionSource", t.interruptionSource);
        Bool("m_OrderedInterruption", t.orderedInterruption);
        Bool("m_CanTransitionToSelf", t.canTransitionToSelf);
        w.Align();
        w.End();
    }
    void Vector2List(std::string_view name, const std::vector<std::pair<float, float>>& items)
    {
        InlineList(name, items, [&](const std::pair<float, float>& v) {
            w.Begin("Vector2f", "data").Float("x", v.first).Float("y", v.second).End();
        });
    }
    // The version is written on the node and also picks the layout. Given thresholds 0, 0.5 and 1,
    // version 1 puts the array straight after the child indices, while version 2 puts the same
    // array inside m_Blend1dData.
    void BlendNode(const animation::BlendNode& n)
    {
        w.Begin("BlendTreeNodeConstant", "data", 0, c.blendNodeVersion);
        UInt("m_BlendType", n.blendType);
        UInt("m_BlendEventID", n.eventID);
        UInt("m_BlendEventYID", n.eventYID);
        UIntList("m_ChildIndices", n.childIndices);
        // In this branch positions, magnitudes, pair vectors, neighbors and direct ids are not
        // written, even if the caller filled them.
        if (c.blendNodeVersion <= 1)
            FloatList("m_ChildThresholdArray", n.thresholds);
        else
        {
            // Each of the three blend records can be left out by itself. The test has to enclose
            // the Begin calls, or an omitted record would still leave its wrapper nodes behind.
            if (Has("m_Blend1dData"))
            {
                w.Begin("OffsetPtr", "m_Blend1dData").Begin("Blend1dDataConstant", "data");
                FloatList("m_ChildThresholdArray", n.thresholds);
                w.End().End();
            }
            if (Has("m_Blend2dData"))
            {
                w.Begin("OffsetPtr", "m_Blend2dData").Begin("Blend2dDataConstant", "data");
                Vector2List("m_ChildPositionArray", n.positions);
                FloatList("m_ChildMagnitudeArray", n.magnitudes);
                Vector2List("m_ChildPairVectorArray", n.pairVectors);
                FloatList("m_ChildPairAvgMagInvArray", n.pairAvgMagInv);
                // A list of lists: each element is a small record around its own array, so the
                // inner lengths may differ.
                InlineList("m_ChildNeighborListArray", n.neighbors, [&](const NeighborList& l) {
                    w.Begin("MotionNeighborList", "data");
                    UIntList("m_NeighborArray", l.neighbors);
                    w.End();
                });
                w.End().End();
            }
            if (Has("m_BlendDirectData"))
            {
                w.Begin("OffsetPtr", "m_BlendDirectData").Begin("BlendDirectDataConstant", "data");
                UIntList("m_ChildBlendEventIDArray", n.directIDs);
                Bool("m_NormalizedBlendValues", n.normalizedBlendValues);
                // The single flag is padded before its record closes, so the fields after the
                // record start aligned.
                w.Align();
                w.End().End();
            }
        }
        UInt("m_ClipID", n.clipID);
        Float("m_Duration", n.duration);
        Float("m_CycleOffset", n.cycleOffset);
        Bool("m_Mirror", n.mirror);
        w.Align();
        w.End();
    }
    // Writes a state with everything below it: transitions with their conditions, then blend trees
    // with their nodes. As with blend nodes, the version is both stored on the node and used to
    // choose fields.
    void State(const animation::State& s)
    {
        w.Begin("StateConstant", "data", 0, c.stateVersion);
        RecordList("m_TransitionConstantArray", s.transitions, [&](const animation::Transition& t) { Transition(t); });
        // The indices are plain signed integers and so go inline, while the trees they accompany
        // are records behind OffsetPtrs.
        InlineList("m_BlendTreeConstantIndexArray", s.blendTreeIndices, [&](int32_t v) { w.Int("data", v); });
        RecordList("m_BlendTreeConstantArray", s.blendTrees, [&](const BlendTree& tree) {
            w.Begin("BlendTreeConstant", "data");
            RecordList("m_NodeArray", tree.nodes, [&](const animation::BlendNode& n) { BlendNode(n); });
            w.End();
        });
        UInt("m_NameID", s.nameID);
        UInt("m_PathID", s.pathID);
        UInt("m_FullPathID", s.fullPathID);
        UInt("m_TagID", s.tagID);
        UInt("m_SpeedParamID", s.speedParamID);
        UInt("m_MirrorParamID", s.mirrorParamID);
        UInt("m_CycleOffsetParamID", s.cycleOffsetParamID);
        Float("m_Speed", s.speed);
        // Written whatever stateVersion is. Only omit removes it, and the same name then also
        // disappears from the blend tree nodes.
        Float("m_CycleOffset", s.cycleOffset);
        Bool("m_IKOnFeet", s.ikOnFeet);
        Bool("m_WriteDefaultValues", s.writeDefaultValues);
        Bool("m_Loop", s.loop);
        Bool("m_Mirror", s.mirror);
        w.Align();
        // Versions up to 2 end with the leaf infos, after the padding of the flags. At version 3
        // the list is skipped even if it has entries.
        if (c.stateVersion <= 2)
            InlineList("m_LeafInfoArray", s.leafInfos, [&](const LeafInfo& l) {
                w.Begin("LeafInfoConstant", "data");
                UIntList("m_IDArray", l.ids);
                UInt("m_IndexOffset", l.indexOffset);
                w.End();
            });
        w.End();
    }
    // Top of the nesting that State and Transition continue. A machine is written whole before the
    // next one begins, as each callback returns only when its record is closed.
    void StateMachine(const animation::StateMachine& m)
    {
        w.Begin("StateMachineConstant", "data");
        RecordList("m_StateConstantArray", m.states, [&](const animation::State& s) { State(s); });
        RecordList("m_AnyStateTransitionConstantArray", m.anyStateTransitions,
                   [&](const animation::Transition& t) { Transition(t); });
        RecordList("m_SelectorStateConstantArray", m.selectors, [&](const SelectorState& s) {
            w.Begin("SelectorStateConstant", "data");
            // A selector's transition is a shorter record than Transition: a destination and its
            // conditions, with no timing fields or flags.
            RecordList("m_TransitionConstantArray", s.transitions, [&](const SelectorTransition& t) {
                w.Begin("SelectorTransitionConstant", "data");
                UInt("m_Destination", t.destination);
                RecordList("m_ConditionConstantArray", t.conditions,
                           [&](const animation::Condition& k) { Condition(k); });
                w.End();
            });
            UInt("m_FullPathID", s.fullPathID);
            Bool("m_IsEntry", s.isEntry);
            w.Align();
            w.End();
        });
        UInt("m_DefaultState", m.defaultState);
        UInt("m_MotionSetCount", m.motionSetCount);
        w.End();
    }
    // Refers to its state machine by number. The machines themselves follow in a separate list,
    // and the index is not checked against it.
    void Layer(const animation::Layer& l)
    {
        w.Begin("LayerConstant", "data");
        UInt("m_StateMachineIndex", l.stateMachineIndex);
        UInt("m_StateMachineMotionSetIndex", l.stateMachineMotionSetIndex);
        // The mask is three fixed words written through w, so it can be left out as a whole but
        // not word by word.
        if (Has("m_BodyMask"))
            w.Begin("HumanPoseMask", "m_BodyMask")
                .UInt("word0", l.bodyMask[0])
                .UInt("word1", l.bodyMask[1])
                .UInt("word2", l.bodyMask[2])
                .End();
        if (Has("m_SkeletonMask"))
        {
            w.Begin("OffsetPtr", "m_SkeletonMask").Begin("SkeletonMask", "data");
            InlineList("m_Data", l.skeletonMask, [&](const std::pair<uint32_t, float>& e) {
                // In each pair, first is the path hash and second the weight. Neither can be
                // omitted separately.
                w.Begin("SkeletonMaskElement", "data").UInt("m_PathHash", e.first).Float("m_Weight", e.second).End();
            });
            w.End().End();
        }
        UInt("m_Binding", l.binding);
        // The prefix "(int&)" is part of the stored field name, so an omit entry must contain it
        // too.
        Int("(int&)m_LayerBlendingMode", l.layerBlendingMode);
        Float("m_DefaultWeight", l.defaultWeight);
        Bool("m_IKPass", l.ikPass);
        Bool("m_SyncedLayerAffectsTiming", l.syncedLayerAffectsTiming);
        w.Align();
        w.End();
    }
    void Float3List(std::string_view name, const std::vector<Float3>& items)
    {
        InlineList(name, items, [&](const Float3& v) { WriteFloat3(w, "data", v); });
    }
    // Writes the m_Controller record: layers, state machines, values, then default values. The
    // caller has to test Has("m_Controller") first, since nothing here does.
    void Constant()
    {
        w.Begin("ControllerConstant", "m_Controller");
        RecordList("m_LayerArray", c.layers, [&](const animation::Layer& l) { Layer(l); });
        RecordList("m_StateMachineArray", c.stateMachines, [&](const animation::StateMachine& m) { StateMachine(m); });
        // WriteValueArrayConstant knows nothing of omit, so the whole field is decided here.
        if (Has("m_Values"))
        {
            w.Begin("OffsetPtr", "m_Values");
            WriteValueArrayConstant(w, c.values);
            w.End();
        }
        if (Has("m_DefaultValues"))
        {
            const DefaultValues& d = c.defaults;
            w.Begin("OffsetPtr", "m_DefaultValues").Begin("ValueArray", "data");
            // vector<bool> packs its elements into bits and hands out proxies instead of
            // references, so the flags are copied to one byte each before Vector walks them.
            std::vector<uint8_t> bools(d.bools.begin(), d.bools.end());
            // The bools' "Array" pads after its bytes, and the field after itself.
            w.Vector("m_BoolValues", bools, [](FieldWriter& f, uint8_t v) { f.Bool("data", v != 0); });
            // Pads the data once. The matching flag on the inner array node is added after Finish,
            // by MarkBoolArraysAligned.
            w.Align();
            InlineList("m_IntValues", d.ints, [&](int32_t v) { w.Int("data", v); });
            FloatList("m_FloatValues", d.floats);
            Float3List("m_PositionValues", d.positions);
            InlineList("m_QuaternionValues", d.quaternions, [&](const Float4& v) { WriteFloat4(w, "data", v); });
            Float3List("m_ScaleValues", d.scales);
            w.End().End();
        }
        w.End();
    }

    // The same writer that WriteAnimatorController uses directly; calls through either one
    // continue a single sequence of fields.
    FieldWriter& w;
    const ControllerData& c;
};
// The bools' "Array" pads after its bytes as well as the field after itself;
// both pads fall on one place in the data, the tree shows each.
void MarkBoolArraysAligned(TypeNode& node)
{
    // children[0] is the list's inner array node; the emptiness test keeps the access valid for a
    // node without children.
    if (node.name == "m_BoolValues" && !node.children.empty())
    {
        // Flags are added with OR, so those already set stay. The array node is marked as aligning
        // and its parent as having a child that aligns.
        node.children[0].metaFlags |= kNodeAlignAfter;
        node.metaFlags |= kNodeChildAligns;
    }
    // Walks the whole tree and changes flags only, never data. When the default values were
    // omitted nothing matches and the tree stays as it was.
    for (TypeNode& child : node.children)
        MarkBoolArraysAligned(child);
}
} // namespace

// Builds the object from its name down to the last flag. The name is always written, while each of
// the other top-level fields can be left out through omit.
BuiltObject WriteAnimatorController(const ControllerData& c, bool bigEndian)
{
    FieldWriter w(kAnimatorControllerClassID, "AnimatorController", 5, bigEndian);
    // cw and w are used in turn below: w for fields written unconditionally or already tested, cw
    // for those that omit may drop.
    ControllerWriter cw(w, c);
    w.String("m_Name", c.name);
    w.Align();
    cw.UInt("m_ControllerSize", c.controllerSize);
    if (cw.Has("m_Controller"))
        cw.Constant();
    // Pairs are passed on in the order of the vector. Despite the type name "map", nothing here
    // sorts them or removes duplicate keys.
    if (cw.Has("m_TOS"))
        w.Vector(
            "m_TOS", c.tos,
            [](FieldWriter& f, const std::pair<uint32_t, std::string>& e) {
                f.Begin("pair", "data").UInt("first", e.first).String("second", e.second).End();
            },
            "map");
    if (cw.Has("m_AnimationClips"))
        w.PPtrVector("m_AnimationClips", "AnimationClip", c.clips);
    // Groups the ranges and the index list under one record, so omitting this name drops both.
    if (cw.Has("m_StateMachineBehaviourVectorDescription"))
    {
        w.Begin("StateMachineBehaviourVectorDescription", "m_StateMachineBehaviourVectorDescription");
        w.Vector(
            "m_StateMachineBehaviourRanges", c.behaviourRanges,
            [&](FieldWriter& f, const BehaviourRange& r) {
                f.Begin("pair", "data");
                f.Begin("StateKey", "first");
                // The leaves go through cw while f opens and closes the nodes around them, which
                // works only because both are the same writer. An omit entry such as "m_Count"
                // therefore applies here too.
                cw.UInt("m_StateID", r.stateID);
                // Signed, because the default layer index is -1.
                cw.Int("m_LayerIndex", r.layerIndex);
                f.End();
                f.Begin("StateRange", "second");
                cw.UInt("m_StartIndex", r.startIndex);
                cw.UInt("m_Count", r.count);
                f.End();
                f.End();
            },
            "map");
        w.Vector("m_StateMachineBehaviourIndices", c.behaviourIndices,
                 [](FieldWriter& f, uint32_t v) { f.UInt("data", v); });
        w.End();
    }
    if (cw.Has("m_StateMachineBehaviours"))
        w.PPtrVector("m_StateMachineBehaviours", "MonoBehaviour", c.behaviours);
    if (cw.Has("m_MultiThreadedStateMachine"))
        w.Bool("m_MultiThreadedStateMachine", c.multiThreadedStateMachine, 0x1);
    // Outside the condition above, so the object ends aligned with or without the flag.
    w.Align();
    BuiltObject object = w.Finish();
    // Has to come after Finish, which delivers the tree to be marked.
    MarkBoolArraysAligned(object.tree);
    return object;
}

// A fixed layout without versions or omitted fields. References are pairs of a 32-bit and a 64-bit
// number, and both are 0 by default.
BuiltObject WriteAnimator(const AnimatorData& a, bool bigEndian)
{
    // The four switches are not animatable.
    constexpr uint32_t kNotAnimatable = 0x800000;
    FieldWriter w(kAnimatorClassID, "Animator", 3, bigEndian);
    w.PPtr("m_GameObject", "GameObject", a.gameObject.first, a.gameObject.second);
    // Stored as an 8-bit integer, not as a bool, and padded so that the reference after it starts
    // aligned.
    w.UInt8("m_Enabled", a.enabled ? 1 : 0).Align();
    w.PPtr("m_Avatar", "Avatar", a.avatar.first, a.avatar.second);
    w.PPtr("m_Controller", "RuntimeAnimatorController", a.controller.first, a.controller.second);
    w.Int("m_CullingMode", a.cullingMode).Int("m_UpdateMode", a.updateMode);
    w.Bool("m_ApplyRootMotion", a.applyRootMotion, kNotAnimatable);
    // The switches form two pairs, each with its own padding. Joining the four under one Align
    // would move the second pair.
    w.Bool("m_LinearVelocityBlending", a.linearVelocityBlending, kNotAnimatable).Align();
    w.Bool("m_HasTransformHierarchy", a.hasTransformHierarchy, kNotAnimatable);
    w.Bool("m_AllowConstantClipSamplingOptimization", a.allowConstantClipSamplingOptimization, kNotAnimatable);
    w.Align();
    return w.Finish();
}

} // namespace tools::animation

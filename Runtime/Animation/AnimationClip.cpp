/*
 * Holds an animation clip's editable curves and events next to its compiled form, the muscle clip,
 * and moves both through serialization. Transfer is the centre: it handles loading, saving, type
 * trees and reference remapping, upgrades older stored versions, and drops a compiled clip that
 * fails validation. Length, speed and looping are answered from the compiled clip, while the time
 * range is gathered from curves and events and cached until invalidated. The compiled clip's
 * memory belongs to clipAllocator, so pointer and allocator must be replaced together. Registered
 * users are told when the clip changes or is about to be destroyed.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animation/Kinetra/ClipConstant.h"
#include "Runtime/Animation/Kinetra/Memory/ChainedAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Meshes/CompressedAnimationCurve.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/StoredAsVector.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cmath>
#include <limits>

namespace
{
// Shown but not editable.
constexpr uint32_t kMetaNotEditable = 0x10;
// The version written with new data, and the upper end of the search for an older stored version
// in Transfer. A change to the stored layout needs a higher number and a matching upgrade step
// there.
constexpr int32_t kClipVersion = 6;
constexpr int32_t kAnimatorClassID = 95;
constexpr int32_t kTransformClassID = 4;
// Indices 0 to 13 of the humanoid values are the root and motion components.
constexpr int32_t kLastRootValueIndex = 13;

// Stays null until SetHumanValueIndexFunction is called. It is read and written without a lock.
HumanValueIndexFunction s_HumanValueIndex = nullptr;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Starting from the empty range (+infinity, -infinity), the first call yields exactly start and
// end, so no special first case is needed.
void Widen(std::pair<float, float>& range, float start, float end)
{
    range.first = std::min(range.first, start);
    range.second = std::max(range.second, end);
}

// A template because the curve lists hold different record types; each needs only a curve member
// with GetRange.
template <class Curves> void WidenByCurves(std::pair<float, float>& range, const Curves& curves)
{
    for (const auto& c : curves)
    {
        const std::pair<float, float> r = c.curve.GetRange();
        Widen(range, r.first, r.second);
    }
}

// A bool field held in a byte member.
template <class TransferFunction>
void TransferByteAsBool(TransferFunction& transfer, uint8_t& member, const char* name, uint32_t flags = kNoMetaFlags)
{
    // The stream sees a real bool while the member stays a byte. Reading stores exactly 0 or 1,
    // and other directions leave the member as it is.
    bool value = member != 0;
    transfer.Transfer(value, name, flags);
    if constexpr (TransferFunction::IsReading())
        member = value ? 1 : 0;
}
} // namespace

void SetHumanValueIndexFunction(HumanValueIndexFunction function)
{
    s_HumanValueIndex = function;
}

int32_t HumanValueIndexFromHash(uint32_t hash)
{
    // Without an installed function each name yields -1, which lies below every humanoid index, so
    // IsHumanMotion finds nothing among the float curves.
    return s_HumanValueIndex != nullptr ? s_HumanValueIndex(hash) : -1;
}

// CRC-32 over the characters without the terminator. The same hash looks up humanoid values and
// identifies value types in RebuildBindingsFromConstant, so changing it would break the match with
// stored hashes.
uint32_t AnimationNameHash(const std::string& name)
{
    return CRC32Finish(CRC32Update(CRC32Begin(), name.data(), name.size()));
}

// Records

QuaternionCurve::QuaternionCurve()
{
    // A new rotation curve holds its end values outside its keys, and DecompressRotationCurves
    // falls back to this state for a curve it cannot read.
    curve.SetPreInfinity(kCurveWrapClamp);
    curve.SetPostInfinity(kCurveWrapClamp);
    curve.SetRotationOrder(OrderZXY);
}

template <class TransferFunction> void QuaternionCurve::Transfer(TransferFunction& transfer)
{
    TRANSFER(curve);
    TRANSFER(path);
}

template <class TransferFunction> void Vector3Curve::Transfer(TransferFunction& transfer)
{
    TRANSFER(curve);
    TRANSFER(path);
}

// The float and object-reference curves share their fields after the keys.
template <class Curve, class TransferFunction> void TransferPropertyCurve(Curve& c, TransferFunction& transfer)
{
    // The order of these calls is the stored field order, so moving one changes the data layout of
    // both curve types.
    transfer.Transfer(c.curve, "curve");
    transfer.Transfer(c.attribute, "attribute");
    transfer.Transfer(c.path, "path");
    transfer.Transfer(c.classID, "classID");
    transfer.Transfer(c.script, "script");
}

template <class TransferFunction> void FloatCurve::Transfer(TransferFunction& transfer)
{
    TransferPropertyCurve(*this, transfer);
}

template <class TransferFunction> void PPtrKeyframe::Transfer(TransferFunction& transfer)
{
    TRANSFER(time);
    TRANSFER(value);
}

template <class TransferFunction> void PPtrCurve::Transfer(TransferFunction& transfer)
{
    TransferPropertyCurve(*this, transfer);
}

template <class TransferFunction> void AnimationEvent::Transfer(TransferFunction& transfer)
{
    TRANSFER(time);
    TRANSFER(functionName);
    TRANSFER(data);
    TRANSFER(objectReferenceParameter);
    TRANSFER(floatParameter);
    TRANSFER(intParameter);
    TRANSFER(messageOptions);
}

template <class TransferFunction> void GenericBinding::Transfer(TransferFunction& transfer)
{
    TRANSFER(path);
    TRANSFER(attribute);
    // The script is kept as a bare instance ID but stored as an object reference. The temporary
    // reference does the transfer, and the ID is taken back from it afterwards so that a loaded
    // value reaches the member.
    PPtr<Object> scriptReference(script);
    transfer.Transfer(scriptReference, "script");
    script = scriptReference.GetInstanceID();
    TRANSFER(classID);
    TRANSFER(customType);
    TRANSFER(isPPtrCurve);
}

AnimationClipBindingConstant::AnimationClipBindingConstant()
    : genericBindings(kMemDynamicArray), pptrCurveMapping(kMemDynamicArray)
{
}

template <class TransferFunction> void AnimationClipBindingConstant::Transfer(TransferFunction& transfer)
{
    StoredAsVector<dynamic_array<GenericBinding>> bindings{genericBindings};
    transfer.Transfer(bindings, "genericBindings");
    StoredAsVector<dynamic_array<PPtr<Object>>> mapping{pptrCurveMapping};
    transfer.Transfer(mapping, "pptrCurveMapping");
}

// The Transfer templates are defined in this source file, so a new record type needs its own line
// here before other sources can use its Transfer.
KAVEL_INSTANTIATE_TRANSFER(QuaternionCurve)
KAVEL_INSTANTIATE_TRANSFER(Vector3Curve)
KAVEL_INSTANTIATE_TRANSFER(FloatCurve)
KAVEL_INSTANTIATE_TRANSFER(PPtrKeyframe)
KAVEL_INSTANTIATE_TRANSFER(PPtrCurve)
KAVEL_INSTANTIATE_TRANSFER(AnimationEvent)
KAVEL_INSTANTIATE_TRANSFER(GenericBinding)
KAVEL_INSTANTIATE_TRANSFER(AnimationClipBindingConstant)

// Motion

KAVEL_IMPLEMENT_ABSTRACT_CLASS(Motion)

Motion::Motion(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_UserList(*this, kMemDynamicArray)
{
}

void Motion::AddUser(UserList& user)
{
    // Whoever is added here receives the modify and delete messages sent by AnimationClip.
    m_UserList.AddUser(user);
}

// AnimationClip

KAVEL_IMPLEMENT_CLASS(AnimationClip)

void AnimationClip::InitializeClass()
{
    // Each call pairs an older field name with the one that replaced it, so data stored as
    // m_UseCompression still reaches m_Compressed.
    RegisterFieldRename("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterFieldRename("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

// The allocator exists from the start because Transfer dereferences it without a null test. The
// bounds begin as an empty box at the origin.
AnimationClip::AnimationClip(MemLabelId label, ObjectCreationMode mode)
    : Motion(label, mode), clipAllocator(std::make_unique<kinetra::memory::ChainedAllocator>(
                               kinetra::memory::ChainedAllocator::kClipBlockSize)),
      m_Bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
{
}

AnimationClip::~AnimationClip()
{
    ReleaseMuscleClip();
}

void AnimationClip::ReleaseMuscleClip()
{
    // Assigning a new allocator destroys the old one and with it the memory behind m_MuscleClip,
    // so the pointer and size are reset right after. The clip is left with a usable empty
    // allocator, ready for another load.
    clipAllocator =
        std::make_unique<kinetra::memory::ChainedAllocator>(kinetra::memory::ChainedAllocator::kClipBlockSize);
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
}

void AnimationClip::NotifyUsers()
{
    MessageData data;
    m_UserList.SendMessage(kOnDidModifyMotion, data);
}

void AnimationClip::CleanupBeforeDestroy()
{
    MessageData data;
    // The users must hear of the deletion before the list is cleared, or nobody would be left to
    // tell. The base class cleans up last.
    m_UserList.SendMessage(kOnDidDeleteMotion, data);
    m_UserList.Clear();
    Motion::CleanupBeforeDestroy();
}

void AnimationClip::AwakeAfterLoad(int32_t awakeMode)
{
    Motion::AwakeAfterLoad(awakeMode);
    NotifyUsers();
    // Loading may have replaced curves and events, so a range computed earlier no longer counts.
    InvalidateRange();
}

void AnimationClip::SetName(const char* name)
{
    // The old name is copied before the base class changes it. Setting the same name again sends
    // no message.
    const std::string previous = GetName();
    Motion::SetName(name);
    if (previous != GetName())
        NotifyUsers();
}

void AnimationClip::InvalidateRange()
{
    // The inverted infinite range doubles as the mark for "not computed", which GetRange tests
    // for. Code that changes curves, events or the sample rate must call this, or GetRange keeps
    // returning the old result.
    cachedRange = {kInfinity, -kInfinity};
}

float AnimationClip::GetLength()
{
    // Taken from the compiled clip alone; a clip with nothing but editable curves reports 0 here,
    // and GetDuration covers that case.
    const kinetra::ClipMuscleConstant* constant = GetMuscleClip();
    return constant != nullptr ? constant->m_StopTime - constant->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed()
{
    const kinetra::ClipMuscleConstant* constant = GetMuscleClip();
    return constant != nullptr ? constant->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed()
{
    const kinetra::ClipMuscleConstant* constant = GetMuscleClip();
    if (constant == nullptr)
        return Vector3f(0, 0, 0);
    return Vector3f(constant->m_AverageSpeed.x, constant->m_AverageSpeed.y, constant->m_AverageSpeed.z);
}

// Scales the linear speed by 1 + (angular / 2)². An average speed of (3, 0, 4) has length 5, and
// with an angular speed of 2 the result is 5 * (1 + 1) = 10. The sum is done in double and
// narrowed once at the end.
float AnimationClip::GetApparentSpeed()
{
    const Vector3f speed = GetAverageSpeed();
    const double x = speed.x, y = speed.y, z = speed.z;
    const double half = static_cast<double>(GetAverageAngularSpeed()) * 0.5;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z) * (1.0 + half * half));
}

// One Animator value beyond the root and motion components is enough: index 13 does not count, 14
// does. Editable curves are looked up through the hash of their attribute name, whereas compiled
// bindings are compared by their attribute number directly.
bool AnimationClip::IsHumanMotion()
{
    for (const FloatCurve& c : m_FloatCurves)
        if (c.classID == kAnimatorClassID &&
            HumanValueIndexFromHash(AnimationNameHash(c.attribute)) > kLastRootValueIndex)
            return true;
    // The bindings describe the compiled clip, so they are consulted only when there is one.
    if (GetMuscleClip() != nullptr)
        for (const GenericBinding& b : m_ClipBindingConstant.genericBindings)
            if (b.classID == kAnimatorClassID && b.attribute > static_cast<uint32_t>(kLastRootValueIndex))
                return true;
    return false;
}

bool AnimationClip::IsLooping()
{
    const kinetra::ClipMuscleConstant* constant = GetMuscleClip();
    return constant != nullptr && constant->m_LoopTime;
}

dynamic_array<int32_t> AnimationClip::GetAnimationClips()
{
    dynamic_array<int32_t> clips(kMemDynamicArray);
    // A clip is a motion made of itself alone, so the list holds just its own ID.
    clips.push_back(GetInstanceID());
    return clips;
}

std::pair<float, float> AnimationClip::GetRange()
{
    // Either end differing from the empty mark means that a range was stored.
    if (cachedRange.first != kInfinity || cachedRange.second != -kInfinity)
        return cachedRange;
    std::pair<float, float> range{kInfinity, -kInfinity};
    WidenByCurves(range, m_RotationCurves);
    WidenByCurves(range, m_EulerCurves);
    WidenByCurves(range, m_PositionCurves);
    WidenByCurves(range, m_ScaleCurves);
    WidenByCurves(range, m_FloatCurves);
    // An object reference holds its value after its last key, so the range runs one sample
    // further: at a rate of 10, a last key at 2.0 ends at 2.1. Using front and back relies on the
    // keys being in time order.
    for (const PPtrCurve& c : m_PPtrCurves)
        if (!c.curve.empty())
            Widen(range, c.curve.front().time, c.curve.back().time + 1.0f / m_SampleRate);
    if (!m_Events.empty())
    {
        const float first = m_Events.front().time, last = m_Events.back().time;
        // An infinite or NaN event time is left out, as it would spoil the range. Only the first
        // and last events are looked at, so the events must be sorted by time.
        if (std::isfinite(first))
            Widen(range, first, first);
        if (std::isfinite(last))
            Widen(range, last, last);
    }
    // Nothing widened the range, so a clip without content gets 0 to 1. That also differs from the
    // empty mark, so the result is cached like any other.
    if (range.first == kInfinity && range.second == -kInfinity)
        range = {0.0f, 1.0f};
    cachedRange = range;
    return range;
}

float AnimationClip::GetDuration()
{
    // A non-legacy compiled clip uses its own start and stop times. Otherwise the result is the
    // end of the range and not its width: keys from 1 to 3 give 3.
    if (!IsLegacy() && GetMuscleClip() != nullptr)
        return GetLength();
    return GetRange().second;
}

void AnimationClip::CompressRotationCurves(std::vector<CompressedAnimationCurve>& compressed)
{
    // Compressed curve i always belongs to rotation curve i, and each carries its path along.
    compressed.resize(m_RotationCurves.size());
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const AnimationCurveQuat& curve = m_RotationCurves[i].curve;
        // Only the first key is checked, which is the earliest when keys are sorted, and the small
        // tolerance lets rounding noise around zero pass. The flag limits the warning to one per
        // call, however many curves are affected.
        if (!warned && curve.GetKeyCount() > 0 && curve.GetKey(0).time < -0.00001f)
        {
            const std::string message = std::string("Animation Clip ") + GetName() +
                                        " contains negative time keys. This may cause your animation to look wrong, "
                                        "as negative time keys are not supported in compressed animation clips!";
            LogMessage(message.c_str(), 0, __FILE__, __LINE__, 4, GetInstanceID());
            warned = true;
        }
        compressed[i].CompressQuatCurve(curve, m_RotationCurves[i].path);
    }
}

void AnimationClip::DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& compressed)
{
    // Replaces the whole list, so passing an empty vector removes all rotation curves. The caller
    // must therefore know that the compressed field was really read.
    m_RotationCurves.resize(compressed.size());
    for (size_t i = 0; i < compressed.size(); ++i)
    {
        QuaternionCurve& target = m_RotationCurves[i];
        // A malformed stored curve leaves an empty curve at its place.
        if (!compressed[i].DecompressQuatCurve(target.curve, target.path))
        {
            // A failed decode may leave some keys behind, so the record is reset as a whole.
            // Keeping the path and the place preserves the order of the other curves.
            target = QuaternionCurve();
            target.path = compressed[i].m_Path;
        }
        // The keys were replaced underneath the curve, so anything it cached from earlier keys
        // must go.
        target.curve.InvalidateCache();
    }
}

// Derives the binding list from the compiled clip's value array for data that was stored without
// one. It appends to the list, so the list must be empty beforehand, as Transfer checks.
void AnimationClip::RebuildBindingsFromConstant()
{
    const kinetra::ClipMuscleConstant* constant = GetMuscleClip();
    // Each level may be absent, and the order of the tests keeps a null one from being followed.
    if (constant == nullptr || constant->m_Clip.IsNull() || constant->m_Clip->m_Binding.IsNull())
        return;
    const kinetra::BlobArray<kinetra::ValueConstant>& values = constant->m_Clip->m_Binding->m_ValueArray;
    // Comparing with the X component is enough, because the step below jumps over the other
    // components of the group. The hashes are computed once and kept.
    static const uint32_t positionType = AnimationNameHash("PositionX");
    static const uint32_t rotationType = AnimationNameHash("QuaternionX");
    static const uint32_t scaleType = AnimationNameHash("ScaleX");
    for (size_t i = 0; i < values.size();)
    {
        const kinetra::ValueConstant& value = values[i];
        GenericBinding binding;
        size_t step = 1;
        if (value.m_TypeID == positionType || value.m_TypeID == rotationType || value.m_TypeID == scaleType)
        {
            binding.path = value.m_ID;
            binding.classID = kTransformClassID;
            // Transform bindings use attribute 1 for position, 2 for rotation and 3 for scale.
            binding.attribute = value.m_TypeID == positionType ? 1 : value.m_TypeID == rotationType ? 2 : 3;
            // A quaternion takes four consecutive values, a position or scale three. Eight values
            // holding a position, a rotation and one float are read at indices 0, 3 and 7 and give
            // three bindings.
            step = value.m_TypeID == rotationType ? 4 : 3;
        }
        else
        {
            // Any other value is taken as an Animator value with its ID as the attribute, the
            // number IsHumanMotion compares with the last root index.
            binding.attribute = value.m_ID;
            binding.classID = kAnimatorClassID;
        }
        m_ClipBindingConstant.genericBindings.push_back(binding);
        i += step;
    }
}

void AnimationClip::DropInvalidConstant()
{
    // Nothing to do without a compiled clip or when the loaded one passes validation against the
    // allocator that holds it.
    if (m_MuscleClip == nullptr || kinetra::ValidateClipMuscleConstant(*m_MuscleClip, *clipAllocator))
        return;
    const std::string message =
        std::string("The animation clip '") + GetName() + "' holds a damaged compiled clip; it is dropped.";
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, 1, GetInstanceID());
    // Only the compiled form is lost; curves, events and bindings stay, and GetLength returns 0
    // from here on.
    ReleaseMuscleClip();
}

// Rotation curves are stored either plain or compressed, and the form not in use is transferred as
// an empty list so that both fields keep their place. m_Compressed selects the form and must
// already hold its final value.
template <class TransferFunction> void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    const bool skipCompressed = (transfer.GetFlags() & kTransferSkipCompressedRotationCurves) != 0;
    if (m_Compressed != 0)
    {
        std::vector<QuaternionCurve> none;
        transfer.Transfer(none, "m_RotationCurves", kMetaHideInEditor);
        // With this flag the compressed field is left out entirely, and the plain one has been
        // transferred empty.
        if (skipCompressed)
            return;
        std::vector<CompressedAnimationCurve> compressed;
        // Compression is worth its cost only when real data goes out; a type tree needs the
        // field's shape alone, and reading fills the vector from the data.
        if constexpr (!TransferFunction::IsReading() && !TransferFunction::IsBuildingTypeTree())
            CompressRotationCurves(compressed);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kMetaHideInEditor);
        if constexpr (TransferFunction::IsReading())
        {
            // Converting data may lack this field. Decompressing the empty vector would then wipe
            // m_RotationCurves, so the list is replaced only if the field was read.
            bool present = true;
            if constexpr (TransferFunction::IsConverting())
                present = transfer.DidReadLastField();
            if (present)
                DecompressRotationCurves(compressed);
        }
    }
    else
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kMetaHideInEditor);
        std::vector<CompressedAnimationCurve> none;
        transfer.Transfer(none, "m_CompressedRotationCurves", kMetaHideInEditor);
    }
}

template <class TransferFunction> void AnimationClip::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(kClipVersion);
    // Remapping visits nothing but object references, then returns. A new field holding a
    // reference must be added here as well as in the normal path below, or its ID would not be
    // remapped.
    if constexpr (TransferFunction::IsRemapping())
    {
        for (FloatCurve& c : m_FloatCurves)
            transfer.Transfer(c.script, "script");
        for (PPtrCurve& c : m_PPtrCurves)
        {
            for (PPtrKeyframe& key : c.curve)
                transfer.Transfer(key.value, "value");
            transfer.Transfer(c.script, "script");
        }
        for (GenericBinding& b : m_ClipBindingConstant.genericBindings)
        {
            // The binding holds a bare ID, so it passes through a temporary reference and the
            // remapped ID is written back.
            PPtr<Object> script(b.script);
            transfer.Transfer(script, "script");
            b.script = script.GetInstanceID();
        }
        for (PPtr<Object>& object : m_ClipBindingConstant.pptrCurveMapping)
            transfer.Transfer(object, "data");
        for (AnimationEvent& e : m_Events)
            transfer.Transfer(e.objectReferenceParameter, "objectReferenceParameter");
        return;
    }
    else
    {
        int32_t storedVersion = kClipVersion;
        if constexpr (TransferFunction::IsConverting())
        {
            // Looks for an older stored version from 5 down to 1. When none matches, the data
            // counts as current and the upgrade steps below are skipped.
            for (int32_t v = kClipVersion - 1; v >= 1; --v)
                if (transfer.IsStoredVersion(v))
                    storedVersion = v;
        }
        TransferByteAsBool(transfer, m_Legacy, "m_Legacy");
        TransferByteAsBool(transfer, m_Compressed, "m_Compressed", kMetaNotEditable);
        TransferByteAsBool(transfer, m_UseHighQualityCurve, "m_UseHighQualityCurve", kMetaNotEditable);
        // The three flags take a byte each, so the stream is aligned again before the curve lists.
        transfer.Align();
        // Has to follow the flags, because it branches on the m_Compressed value just transferred.
        TransferRotationCurves(transfer);
        transfer.Transfer(m_EulerCurves, "m_EulerCurves", kMetaHideInEditor);
        transfer.Transfer(m_PositionCurves, "m_PositionCurves", kMetaHideInEditor);
        transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kMetaHideInEditor);
        transfer.Transfer(m_FloatCurves, "m_FloatCurves", kMetaHideInEditor);
        transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kMetaHideInEditor);
        TRANSFER(m_SampleRate);
        TRANSFER(m_WrapMode);
        TRANSFER(m_Bounds);
        if constexpr (TransferFunction::IsConverting())
        {
            // Needs the float curves, which are loaded by now. The compiled clip and bindings come
            // later in the stream, so for a freshly created clip the decision rests on the curves
            // alone.
            if (storedVersion <= 4 && !IsHumanMotion())
                RenameOldRootCurves();
            if (storedVersion <= 5)
            {
                // Versions up to 5 stored an animation type instead of the legacy flag. Type 1
                // means legacy and is also the starting value here; any other type clears the
                // flag.
                int32_t animationType = 1;
                transfer.Transfer(animationType, "m_AnimationType");
                m_Legacy = animationType == 1 ? 1 : 0;
            }
            // The compiled clip has three routes: converting from a different layout, describing
            // its fields for a type tree, and the direct transfer. The type tree route needs
            // neither the clip pointer nor the allocator.
            kinetra::ReadMuscleClip(transfer, m_MuscleClipSize, m_MuscleClip, *clipAllocator);
        }
        else if constexpr (TransferFunction::IsBuildingTypeTree())
        {
            kinetra::BuildMuscleClipTypeTree(transfer, m_MuscleClipSize);
        }
        else
        {
            kinetra::TransferMuscleClip(transfer, m_MuscleClipSize, m_MuscleClip, *clipAllocator);
        }
        TRANSFER(m_ClipBindingConstant);
        if constexpr (TransferFunction::IsConverting())
        {
            // Has to run after the compiled clip was read, since the bindings are derived from it.
            // Stored bindings take precedence and are never mixed with derived ones.
            if (m_ClipBindingConstant.genericBindings.empty())
                RebuildBindingsFromConstant();
        }
        transfer.Transfer(m_Events, "m_Events", kMetaHideInEditor);
        // Runs last, once all fields have been consumed, so dropping a damaged clip cannot disturb
        // the position in the stream.
        if constexpr (TransferFunction::IsReading())
            DropInvalidConstant();
    }
}

// Renames the motion curves of old non-humanoid clips to the root names, matching whole attribute
// names: "MotionT.x" becomes "RootT.x", while a curve with any other name is untouched.
void AnimationClip::RenameOldRootCurves()
{
    static const char* const kRenames[][2] = {
        {"MotionT.x", "RootT.x"}, {"MotionT.y", "RootT.y"}, {"MotionT.z", "RootT.z"}, {"MotionQ.x", "RootQ.x"},
        {"MotionQ.y", "RootQ.y"}, {"MotionQ.z", "RootQ.z"}, {"MotionQ.w", "RootQ.w"},
    };
    for (FloatCurve& c : m_FloatCurves)
    {
        // Another component may have an attribute of the same name, so only Animator curves are
        // renamed.
        if (c.classID != kAnimatorClassID)
            continue;
        for (const auto& rename : kRenames)
            if (c.attribute == rename[0])
            {
                c.attribute = rename[1];
                // An attribute matches one entry at most, so the search ends here.
                break;
            }
    }
}

KAVEL_IMPLEMENT_SERIALIZE(AnimationClip)

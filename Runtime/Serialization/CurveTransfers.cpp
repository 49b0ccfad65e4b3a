#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Serialization/StoredAsVector.h"
#include "Runtime/Serialization/TransferFunctions.h"

// The transfers of the curve and gradient value types live with the transfer
// code, which sits above the math types.

const char* Gradient::GetTypeString()
{
    return CommonString::GradientNEW;
}

template <class TransferFunction> void Gradient::Transfer(TransferFunction& transfer)
{
    static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3",
                                                    "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                          "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                          "atime4", "atime5", "atime6", "atime7"};
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_Keys[i], kKeyNames[i], kMetaHideInEditor);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i], kMetaHideInEditor);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i], kMetaHideInEditor);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", kMetaHideInEditor);
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", kMetaHideInEditor);
    transfer.Align();
    // Stored counts are not trusted: above 8 they would index past the slots.
    if constexpr (TransferFunction::IsReading())
        RepairKeyCounts();
}

KAVEL_INSTANTIATE_TRANSFER(Gradient)

template <class T> template <class TransferFunction> void KeyframeTpl<T>::Transfer(TransferFunction& transfer)
{
    // Vector and quaternion values are marked as value-type vectors.
    constexpr uint32_t valueFlags = std::is_same_v<T, float> ? kNoMetaFlags : kMetaValueTypeVector;
    transfer.Transfer(time, "time");
    transfer.Transfer(value, "value", valueFlags);
    transfer.Transfer(inSlope, "inSlope", valueFlags);
    transfer.Transfer(outSlope, "outSlope", valueFlags);
}

template <class T> const char* AnimationCurveTpl<T>::GetTypeString()
{
    return CommonString::AnimationCurve;
}

template <class T> template <class TransferFunction> void AnimationCurveTpl<T>::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsReading())
    {
        // Keys read into an array without storage belong to the object being read.
        if (m_Curve.data() == nullptr && m_Curve.owns_data())
            m_Curve.set_memory_label(transfer.GetMemLabel());
    }
    StoredAsVector<KeyframeArray> keys{m_Curve};
    transfer.Transfer(keys, "m_Curve", kMetaHideInEditor);
    transfer.Transfer(m_PreInfinity, "m_PreInfinity", kMetaHideInEditor);
    transfer.Transfer(m_PostInfinity, "m_PostInfinity", kMetaHideInEditor);
    transfer.Transfer(m_RotationOrder, "m_RotationOrder", kMetaHideInEditor);
    if constexpr (TransferFunction::IsReading())
        InvalidateCache();
}

template const char* AnimationCurveTpl<float>::GetTypeString();
template const char* AnimationCurveTpl<Vector3f>::GetTypeString();
template const char* AnimationCurveTpl<Quaternionf>::GetTypeString();

// Keys are transferred on their own too (element type trees, script fields),
// so their instances must not depend on what the curve transfer inlines.
KAVEL_INSTANTIATE_TRANSFER(KeyframeTpl<float>)
KAVEL_INSTANTIATE_TRANSFER(KeyframeTpl<Vector3f>)
KAVEL_INSTANTIATE_TRANSFER(KeyframeTpl<Quaternionf>)
KAVEL_INSTANTIATE_TRANSFER(AnimationCurveTpl<float>)
KAVEL_INSTANTIATE_TRANSFER(AnimationCurveTpl<Vector3f>)
KAVEL_INSTANTIATE_TRANSFER(AnimationCurveTpl<Quaternionf>)

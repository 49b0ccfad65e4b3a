/*
 * Supplies the defaults, limits and stored field order of a system's main settings. The
 * constructor fills in the defaults, Transfer moves the fields in one fixed order, and
 * CheckConsistency then brings loaded values into range. Wherever this code writes the start
 * delay's scalar, it rebuilds the curve's optimized form afterwards.
 */
#include "Runtime/Particles/ParticleSystemMainSettings.h"

#include "Runtime/Serialization/TransferFunctions.h"

ParticleSystemMainSettings::ParticleSystemMainSettings()
    : lengthInSec(5.0f), speed(1.0f), randomSeed(0), autoRandomSeed(true), looping(true), prewarm(false),
      playOnAwake(true), moveWithTransform(true), scalingMode(kParticleScalingOwnLocal)
{
    startDelay.minMaxState = kMinMaxCurveConstant;
    startDelay.scalar = 0.0f;
    startDelay.BuildOptimized();
}

void ParticleSystemMainSettings::CheckConsistency()
{
    if (lengthInSec < 0.1f)
        lengthInSec = 0.1f;
    if (lengthInSec > 100000.0f)
        lengthInSec = 100000.0f;
    // The negated test also catches NaN, which is not greater than 0, so a delay of -2 or NaN
    // becomes 0.
    if (!(startDelay.scalar > 0.0f))
        startDelay.scalar = 0.0f;
    startDelay.BuildOptimized();
    if (speed < 0.0f)
        speed = 0.0f;
    // A prewarmed looping system never waits.
    if (looping && prewarm)
    {
        // The mode is forced as well, because zeroing the scalar alone would leave a non-constant
        // mode in place.
        startDelay.minMaxState = kMinMaxCurveConstant;
        startDelay.scalar = 0.0f;
        startDelay.BuildOptimized();
    }
}

template <class TransferFunction> void ParticleSystemMainSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(lengthInSec, "lengthInSec");
    // Up to version 1 the start delay was a plain number; up to version 3 a
    // seed of 0 meant an automatic seed.
    bool delayIsFloat = false;
    bool seedZeroIsAutomatic = false;
    if constexpr (TransferFunction::IsConverting())
    {
        // No version is set here, so both tests ask about the enclosing node: version 1 data takes
        // both old paths, version 2 or 3 data only the seed one.
        delayIsFloat = transfer.IsStoredVersionAtMost(1);
        seedZeroIsAutomatic = transfer.IsStoredVersionAtMost(3);
    }
    if (delayIsFloat)
    {
        float delay = startDelay.scalar;
        transfer.Transfer(delay, "startDelay");
        if constexpr (TransferFunction::IsConverting())
        {
            // Without the old field, the start delay keeps the value it had.
            if (transfer.DidReadLastField())
            {
                startDelay.scalar = delay;
                startDelay.BuildOptimized();
            }
        }
    }
    else
    {
        transfer.Transfer(startDelay, "startDelay");
    }
    transfer.Transfer(speed, "speed");
    transfer.Transfer(looping, "looping");
    transfer.Transfer(prewarm, "prewarm");
    transfer.Transfer(playOnAwake, "playOnAwake");
    transfer.Transfer(moveWithTransform, "moveWithTransform");
    transfer.Transfer(autoRandomSeed, "autoRandomSeed");
    transfer.Align();
    if (delayIsFloat)
        scalingMode = kParticleScalingShapeOnly;
    else
        transfer.Transfer(scalingMode, "scalingMode");
    if (seedZeroIsAutomatic)
    {
        int32_t stored = randomSeed;
        transfer.Transfer(stored, "randomSeed");
        if constexpr (TransferFunction::IsConverting())
        {
            if (transfer.DidReadLastField())
            {
                // Replaces the flag transferred above: a stored 0 turns the automatic seed on, a
                // stored 42 turns it off and keeps 42.
                autoRandomSeed = stored == 0;
                randomSeed = stored;
            }
        }
    }
    else
    {
        transfer.Transfer(randomSeed, "randomSeed");
    }
}

KAVEL_INSTANTIATE_TRANSFER(ParticleSystemMainSettings)

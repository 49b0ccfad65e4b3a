// Reads a min-max curve, a min-max gradient, a particle system's main
// settings or its collision module from arbitrary bytes through the plain, byte-swapped and converting
// readers (the converting one against the stored tree of the input, so any
// stored version), then evaluates, validates and writes them back as the
// modules do, including at NaN and infinite times. Damaged data must give
// usable values, never a crash, undefined behaviour or an allocation beyond
// what the input can hold.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzRuntime.h"
#include "Fuzz/FuzzStoredTree.h"
#include "Fuzz/ParticleValuesRead/ParticleValuesReadInput.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystemMainSettings.h"
#include "Runtime/Particles/ParticleSystemModules.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTree.h"

#include <limits>

namespace
{
// The settings sit in the system's own node, version 4.
struct FuzzParticleSystem
{
    // The same name as the root node of the settings seeds, against which the converting reader
    // matches this type.
    static const char* GetTypeString() { return "ParticleSystem"; }
    static constexpr bool kMightContainReferences = false;
    ParticleSystemMainSettings main;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version is set before the fields are transferred. Calling main.Transfer directly
        // adds no node of its own, so the settings' fields become direct children of the system.
        transfer.SetVersion(4);
        main.Transfer(transfer);
    }
};

// Returns a value so that a function-local static can be initialised from it, which runs the setup
// once per process.
bool StartParticleFuzzRuntime()
{
    InitializeQuietFuzzRuntime();
    return true;
}

// Besides the non-finite times, the list has both ends of the range 0 to 1, a time before and one
// after it, and 0.3, which falls exactly on a key of some seed curves.
constexpr float kTimes[] = {0.0f,
                            0.3f,
                            0.5f,
                            1.0f,
                            1.5f,
                            -0.25f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};

void Use(MinMaxCurve& curve)
{
    float sum = 0.0f;
    for (float t : kTimes)
        for (float r : {0.0f, 0.5f, 1.0f})
            sum += curve.Evaluate(t, r);
    MinMaxRange ranges[3] = {curve.FindMinMax(), curve.FindMinMaxIntegrated(), curve.FindMinMaxDoubleIntegrated()};
    // The multi-segment form is built only for curves that report they can take it.
    // DoubleIntegratePolynomials must run before EvaluateDoubleIntegral, which expects the
    // integrated coefficients.
    if (curve.CanBuildPolynomials())
    {
        MultiSegmentCubic maxForm;
        MultiSegmentCubic minForm;
        curve.BuildPolynomials(maxForm, minForm);
        MinMaxCurve::DoubleIntegratePolynomials(maxForm, minForm);
        for (float t : kTimes)
            sum += maxForm.EvaluateDoubleIntegral(t) + minForm.EvaluateDoubleIntegral(t);
    }
    // Copies, because the integration changes the polynomials it is given, and the curve itself is
    // still to be written back with its own.
    TwoSegmentCubic maxForm = curve.maxPolynomial;
    TwoSegmentCubic minForm = curve.minPolynomial;
    MinMaxCurve::IntegratePolynomials(maxForm, minForm);
    for (float t : kTimes)
        sum += maxForm.EvaluateIntegral(t) + minForm.EvaluateIntegral(t);
    // The volatile store keeps the compiler from dropping the evaluations as unused. The sum may
    // well be NaN and is not checked.
    volatile float keep = sum + ranges[0].low + ranges[1].high + ranges[2].low;
    (void)keep;
}

void Use(MinMaxGradient& gradient)
{
    BakedGradient tables[2];
    const int count = gradient.BuildKeyTables(tables);
    // Only the first count tables are looked at. The limit of 16 is the sum of eight colour times
    // and eight alpha times, reached when no two coincide.
    for (int i = 0; i < count; ++i)
        if (tables[i].count > 16)
            __builtin_trap();
}

void Use(FuzzParticleSystem& system)
{
    system.main.CheckConsistency();
    Use(system.main.startDelay);
}

void Use(CollisionModule& collision)
{
    collision.CheckConsistency();
    // The comparisons are negated so that NaN traps as well: with a NaN minKillSpeed, min <= max
    // is false and the trap fires, whereas min > max would be false too and let it through.
    if (!(collision.minKillSpeed <= collision.maxKillSpeed) || !(collision.radiusScale >= 0.01f) ||
        collision.maxCollisionShapes < 0)
        __builtin_trap();
    Use(collision.m_Dampen);
    Use(collision.m_Bounce);
    Use(collision.m_EnergyLossOnCollision);
}

// Writes the value into a temporary memory cache that is dropped on return; the point is to run
// the writer over whatever the read left. The cursor has to begin on the cache before the transfer
// and end after it.
template <class T> void WriteParticleValueBack(T& value)
{
    BlockMemoryCacheWriter cache(kMemTempAlloc);
    BinaryStreamWriter writer;
    CacheCursorWriter& cursor = writer.SetupWrite(0, -2);
    cursor.Begin(cache);
    writer.Transfer(value, "Base");
    cursor.End();
}

// Reads the same bytes up to three times, each time with a new reader and a new value, so nothing
// a damaged read leaves behind reaches the next one. The runtime must have been started before.
template <class T> void ReadEveryWay(const TypeTree* tree, FuzzBlocks& blocks, size_t size, bool bigEndian)
{
    {
        BinaryStreamReader reader(0);
        reader.GetCursor().Begin(blocks.Reader(), 0, size);
        T value;
        reader.Transfer(value, "Base");
        reader.GetCursor().End();
        Use(value);
        WriteParticleValueBack(value);
    }
    {
        BinaryStreamReaderSwapped reader(kTransferSwapEndianness);
        reader.GetCursor().Begin(blocks.Reader(), 0, size);
        T value;
        reader.Transfer(value, "Base");
        reader.GetCursor().End();
        Use(value);
    }
    // Without a stored tree there is no layout to convert from, so this pass is left out.
    if (tree != nullptr)
    {
        ConvertingBinaryReader reader;
        const uint32_t flags = bigEndian ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u;
        CacheCursorReader& cursor = reader.SetupRead(tree->Root(), 0, size, flags, kMemDefault);
        cursor.Begin(blocks.Reader(), 0, size);
        T value;
        ConversionFunction converter = nullptr;
        // A result of 0 means the root does not fit T. The value then stays as constructed but is
        // still used and written back, and EndTransfer is skipped because no transfer was begun.
        if (reader.BeginTransfer("Base", SerializeTraits<T>::GetTypeString(), &converter, true) != 0)
        {
            SerializeTraits<T>::Transfer(value, reader);
            reader.EndTransfer();
        }
        cursor.End();
        Use(value);
        WriteParticleValueBack(value);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartParticleFuzzRuntime();
    (void)started;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t* cursor = data + 1;
    const uint8_t* end = data + size;
    TypeTree tree;
    // Moves cursor past the tree, so the object size must be worked out after this call.
    const TypeTree* stored = ReadFuzzStoredTree(tree, cursor, end, kParticleFuzzTreeVersion);
    const size_t objectSize = static_cast<size_t>(end - cursor);
    FuzzBlocks blocks(cursor, objectSize);
    const bool bigEndian = (mode & kParticleFuzzBigEndian) != 0;
    const uint8_t which = mode & kParticleFuzzValueMask;
    // Kind 3 runs all three value types over the same bytes, one after another.
    if (which == kParticleFuzzCurve || which == 3)
        ReadEveryWay<MinMaxCurve>(stored, blocks, objectSize, bigEndian);
    if (which == kParticleFuzzGradient || which == 3)
        ReadEveryWay<MinMaxGradient>(stored, blocks, objectSize, bigEndian);
    if (which == kParticleFuzzMainSettings || which == 3)
        ReadEveryWay<FuzzParticleSystem>(stored, blocks, objectSize, bigEndian);
    // A bit of its own, so the collision module is read in addition to whatever the value kind
    // selected.
    if ((mode & kParticleFuzzCollisionModule) != 0)
        ReadEveryWay<CollisionModule>(stored, blocks, objectSize, bigEndian);
    return 0;
}

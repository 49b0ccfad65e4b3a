// The four-wide matrix and vertex kernels beside plain scalar loops doing the
// same arithmetic, and the SSE2-only kernel table (exact emulated fused steps)
// beside the FMA one.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/MatrixKernels.h"
#include "Runtime/Core/Math/Simd/KernelTable.h"
#include "Runtime/Core/Math/VertexKernels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// The generator restarts from the same seed on each call, so equal counts and ranges give equal
// values. That lets a kernel and its scalar counterpart work on identical input, run after run.
std::vector<float> RandomFloats(size_t count, float range)
{
    std::mt19937 engine(42);
    std::uniform_real_distribution<float> distribution(-range, range);
    std::vector<float> values(count);
    for (float& v : values)
        v = distribution(engine);
    return values;
}

std::vector<Matrix4x4f> RandomMatrices(size_t count)
{
    const std::vector<float> values = RandomFloats(count * 16, 2.0f);
    std::vector<Matrix4x4f> matrices(count);
    // Fills the matrices as raw memory, 16 consecutive floats each, which relies on Matrix4x4f
    // being nothing but its 16 packed elements.
    std::memcpy(matrices.data(), values.data(), values.size() * sizeof(float));
    return matrices;
}

// The textbook triple loop.
void NaiveMultiply(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // Element (r, c) sits at index c * 4 + r, so columns are contiguous. For r = 1 and c = 2,
    // out[9] = a[1]*b[8] + a[5]*b[9] + a[9]*b[10] + a[13]*b[11]. The output is written while the
    // inputs are still being read, so out must not be a or b.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m_Data[k * 4 + r] * b.m_Data[c * 4 + k];
            out.m_Data[c * 4 + r] = sum;
        }
}

// A kernel's product agrees with the triple loop's to rounding.
bool SameProduct(const Matrix4x4f& a, const Matrix4x4f& b, const Matrix4x4f& product)
{
    Matrix4x4f expected;
    NaiveMultiply(a, b, expected);
    // The tolerance is close to absolute for small values and relative for large ones: an expected
    // 0 allows 0.0001 of difference, an expected 3 allows 0.0004. Exact equality would reject
    // kernels that round in a different order or fuse steps.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(product.m_Data[i] - expected.m_Data[i]) > 1e-4f * (1.0f + std::fabs(expected.m_Data[i])))
            return false;
    return true;
}

// Turns the benchmark's argument into a kernel table: 0 gives SSE2, anything else FMA. Null means
// that the CPU cannot run the FMA kernels, and callers must test for it before using the table.
const kavel_simd::MathKernelTable* TableFor(const benchmark::State& state)
{
    if (state.range(0) == 0)
        return &kavel_simd::kMathKernelsSse2;
    return kavel_simd::CpuHasFma() ? &kavel_simd::kMathKernelsFma : nullptr;
}

const char* TableName(int index)
{
    return index == 0 ? "sse2" : "fma";
}

// --- one product -----------------------------------------------------------

void BM_MultiplyMatrices4x4(benchmark::State& state)
{
    const std::vector<Matrix4x4f> m = RandomMatrices(2);
    Matrix4x4f out;
    for (auto _ : state)
    {
        MultiplyMatrices4x4(&m[0], &m[1], &out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    // Checked once after the loop, so the comparison adds nothing to the measured time.
    if (!SameProduct(m[0], m[1], out))
        state.SkipWithError("the product differs from the triple loop's");
}
BENCHMARK(BM_MultiplyMatrices4x4);

void BM_MultiplyMatrices4x4_NaiveScalar(benchmark::State& state)
{
    const std::vector<Matrix4x4f> m = RandomMatrices(2);
    Matrix4x4f out;
    for (auto _ : state)
    {
        NaiveMultiply(m[0], m[1], out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MultiplyMatrices4x4_NaiveScalar);

// --- arrays of products ----------------------------------------------------

const int kMatrixCount = 1024;

void BM_MultiplyMatrixArray4x4(benchmark::State& state)
{
    const kavel_simd::MathKernelTable* table = TableFor(state);
    // On a CPU without FMA the run is reported as skipped with a message, and no FMA kernel is
    // entered.
    if (!table)
    {
        state.SkipWithError("no FMA on this CPU");
        return;
    }
    state.SetLabel(TableName(int(state.range(0))));
    const std::vector<Matrix4x4f> a = RandomMatrices(kMatrixCount), b = RandomMatrices(kMatrixCount);
    std::vector<Matrix4x4f> out(kMatrixCount);
    for (auto _ : state)
    {
        table->multiplyMatrixArray4x4(a.data(), b.data(), out.data(), kMatrixCount);
        benchmark::ClobberMemory();
    }
    // Only the final pair is compared, which also shows that the kernel went through to the end of
    // the array.
    if (!SameProduct(a.back(), b.back(), out.back()))
        state.SkipWithError("the last product differs from the triple loop's");
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}
// The arguments 0 and 1 run the same body once per kernel table, and the label set inside tells
// the two results apart.
BENCHMARK(BM_MultiplyMatrixArray4x4)->Arg(0)->Arg(1);

void BM_MultiplyMatrixArray4x4_NaiveScalar(benchmark::State& state)
{
    const std::vector<Matrix4x4f> a = RandomMatrices(kMatrixCount), b = RandomMatrices(kMatrixCount);
    std::vector<Matrix4x4f> out(kMatrixCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kMatrixCount; ++i)
            NaiveMultiply(a[i], b[i], out[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}
BENCHMARK(BM_MultiplyMatrixArray4x4_NaiveScalar);

// --- stream transform: position and normal, no extra bytes, 1M vertices ----

const int kVertexCount = 1 << 20;

void BM_TransformVerticesStrided_PN(benchmark::State& state)
{
    const kavel_simd::MathKernelTable* table = TableFor(state);
    if (!table)
    {
        state.SkipWithError("no FMA on this CPU");
        return;
    }
    state.SetLabel(TableName(int(state.range(0))));
    // Each vertex is six floats, a position and then a normal, or 24 bytes. With 1,048,576
    // vertices, source and destination take 24 MiB each.
    const std::vector<float> source = RandomFloats(size_t(kVertexCount) * 6, 100.0f);
    std::vector<float> destination(source.size());
    const Matrix4x4f m = RandomMatrices(1)[0];
    const TransformVerticesStridedFunc transform = table->transformVerticesStrided[kTransformVerticesPositionNormal][0];
    for (auto _ : state)
    {
        // The source end is one past the last float, and 24 is the byte size of one packed output
        // vertex.
        transform(source.data(), source.data() + source.size(), nullptr, m, destination.data(), 24, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_TransformVerticesStrided_PN)->Arg(0)->Arg(1);

void BM_TransformVerticesStrided_PN_Scalar(benchmark::State& state)
{
    const std::vector<float> source = RandomFloats(size_t(kVertexCount) * 6, 100.0f);
    std::vector<float> destination(source.size());
    const Matrix4x4f m = RandomMatrices(1)[0];
    for (auto _ : state)
    {
        const float* in = source.data();
        float* out = destination.data();
        for (int v = 0; v < kVertexCount; ++v, in += 6, out += 6)
        {
            const Vector3f p = m.MultiplyPoint3(Vector3f(in[0], in[1], in[2]));
            const Vector3f n = m.MultiplyVector3(Vector3f(in[3], in[4], in[5]));
            // Writes 12 bytes, three floats, per vector: the position at float 0 and the normal at
            // float 3, the same layout as the input.
            std::memcpy(out, &p, 12);
            std::memcpy(out + 3, &n, 12);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_TransformVerticesStrided_PN_Scalar);

// --- four-bone skinning with normals and tangents --------------------------

const int kSkinVertexCount = 1 << 16;
const int kBoneCount = 64;

// Input and output for both skinning benchmarks. A vertex is ten floats: position at 0, normal at
// 3, tangent at 6 and the tangent's fourth component at 9. The fixed seeds give the kernel and the
// scalar loop the same bones, vertices and influences.
struct SkinData
{
    std::vector<Matrix4x4f> bones = RandomMatrices(kBoneCount);
    std::vector<float> source = RandomFloats(size_t(kSkinVertexCount) * 10, 10.0f);
    std::vector<BoneInfluence4> influences;
    // The parentheses ask for a count of zeroed floats; with braces the number would be taken as a
    // list of elements.
    std::vector<float> destination = std::vector<float>(size_t(kSkinVertexCount) * 10);

    SkinData()
    {
        std::mt19937 engine(3);
        influences.resize(kSkinVertexCount);
        for (BoneInfluence4& influence : influences)
            for (int k = 0; k < 4; ++k)
            {
                // Four weights of 0.25 add up to 1, and since none is zero all four bones matter
                // for each vertex.
                influence.weight[k] = 0.25f;
                // The remainder keeps the index within 0 to 63, the valid range of bones. The same
                // bone may be drawn more than once for a vertex.
                influence.boneIndex[k] = int32_t(engine() % kBoneCount);
            }
    }
};

void BM_SkinVertices4BonesPNT(benchmark::State& state)
{
    const kavel_simd::MathKernelTable* table = TableFor(state);
    if (!table)
    {
        state.SkipWithError("no FMA on this CPU");
        return;
    }
    state.SetLabel(TableName(int(state.range(0))));
    // Built before the timed loop, so generating the data is not measured.
    SkinData data;
    for (auto _ : state)
    {
        table->skinVertices[2][2](data.bones.data(), data.source.data(), data.source.data() + data.source.size(),
                                  data.influences.data(), data.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSkinVertexCount);
}
BENCHMARK(BM_SkinVertices4BonesPNT)->Arg(0)->Arg(1);

void BM_SkinVertices4BonesPNT_Scalar(benchmark::State& state)
{
    SkinData data;
    for (auto _ : state)
    {
        const float* in = data.source.data();
        float* out = data.destination.data();
        for (int v = 0; v < kSkinVertexCount; ++v, in += 10, out += 10)
        {
            const BoneInfluence4& influence = data.influences[v];
            Matrix4x4f skin;
            // Blends the four bone matrices element by element into one, so each vector of the
            // vertex is then transformed once instead of once per bone. If element e of the four
            // bones is 1, 2, -1 and 0, the blended element is 0.25 * 2 = 0.5.
            for (int e = 0; e < 16; ++e)
            {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k)
                    sum += data.bones[influence.boneIndex[k]].m_Data[e] * influence.weight[k];
                skin.m_Data[e] = sum;
            }
            const Vector3f p = skin.MultiplyPoint3(Vector3f(in[0], in[1], in[2]));
            const Vector3f n = skin.MultiplyVector3(Vector3f(in[3], in[4], in[5]));
            const Vector3f t = skin.MultiplyVector3(Vector3f(in[6], in[7], in[8]));
            std::memcpy(out, &p, 12);
            std::memcpy(out + 3, &n, 12);
            std::memcpy(out + 6, &t, 12);
            // The tangent's fourth component is carried over unchanged; only its first three
            // floats go through the matrix.
            out[9] = in[9];
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSkinVertexCount);
}
BENCHMARK(BM_SkinVertices4BonesPNT_Scalar);
} // namespace

BENCHMARK_MAIN();

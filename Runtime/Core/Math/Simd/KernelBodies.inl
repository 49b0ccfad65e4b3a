// Kernel bodies, compiled once per instruction set: the including file opens
// the namespace and defines FusedMulAdd(a, b, c) = a·b + c with one rounding.
// The operation orders are part of the contract: the stream, sprite and
// scalar paths must agree bit for bit.

static inline float LoadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof(f));
    return f;
}

static inline int32_t LoadInt(const uint8_t* p)
{
    int32_t i;
    std::memcpy(&i, p, sizeof(i));
    return i;
}

static inline __m128 Splat(const uint8_t* p)
{
    return _mm_set1_ps(LoadFloat(p));
}

// Exactly 12 bytes.
static inline void Store3(uint8_t* p, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    const float z = _mm_cvtss_f32(_mm_movehl_ps(v, v));
    std::memcpy(p + 8, &z, sizeof(z));
}

// 16 bytes; used for a 12-byte field only where a later field of the same
// vertex overwrites the excess.
static inline void Store4(uint8_t* p, __m128 v)
{
    _mm_storeu_ps(reinterpret_cast<float*>(p), v);
}

// (v.x, v.y, v.z, w).
static inline __m128 WithW(__m128 v, float w)
{
    const __m128 zw = _mm_unpackhi_ps(v, _mm_set1_ps(w));
    return _mm_shuffle_ps(v, zw, _MM_SHUFFLE(1, 0, 1, 0));
}

struct Columns
{
    __m128 c0, c1, c2, c3;
};

static inline Columns LoadColumns(const float* m)
{
    return Columns{_mm_loadu_ps(m), _mm_loadu_ps(m + 4), _mm_loadu_ps(m + 8), _mm_loadu_ps(m + 12)};
}

static inline void StoreColumns(float* m, const Columns& c)
{
    _mm_storeu_ps(m, c.c0);
    _mm_storeu_ps(m + 4, c.c1);
    _mm_storeu_ps(m + 8, c.c2);
    _mm_storeu_ps(m + 12, c.c3);
}

// a.col0·b0, then fused a.col1·b1, a.col2·b2, a.col3·b3.
static inline __m128 CombineColumns(const Columns& a, const float* bColumn)
{
    __m128 r = _mm_mul_ps(a.c0, _mm_set1_ps(bColumn[0]));
    r = FusedMulAdd(a.c1, _mm_set1_ps(bColumn[1]), r);
    r = FusedMulAdd(a.c2, _mm_set1_ps(bColumn[2]), r);
    return FusedMulAdd(a.c3, _mm_set1_ps(bColumn[3]), r);
}

// Reads all of b before the caller stores anything.
static inline Columns MultiplyColumns(const Columns& a, const float* b)
{
    return Columns{CombineColumns(a, b), CombineColumns(a, b + 4), CombineColumns(a, b + 8), CombineColumns(a, b + 12)};
}

static void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    const Columns r = MultiplyColumns(LoadColumns(a->m_Data), b->m_Data);
    StoreColumns(out->m_Data, r);
}

static void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    int i = 0;
    do
    {
        const Columns r = MultiplyColumns(LoadColumns(a[i].m_Data), b[i].m_Data);
        StoreColumns(out[i].m_Data, r);
    } while (++i < count);
}

static void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                           Matrix4x4f* out, int count)
{
    const Columns baseColumns = LoadColumns(base->m_Data);
    int i = 0;
    do
    {
        alignas(16) float baseTimesA[16];
        StoreColumns(baseTimesA, MultiplyColumns(baseColumns, a[i].m_Data));
        const Columns r = MultiplyColumns(LoadColumns(baseTimesA), b[i].m_Data);
        StoreColumns(out[i].m_Data, r);
    } while (++i < count);
}

// Stream transforms: Row 0 position, 1 position + normal, 2 position + normal
// + tangent; Extra bytes copied between the normal and the tangent.
template <int Row, int Extra>
static void TransformVerticesStrided(const void* source, const void* sourceEnd, const void* extra,
                                     const Matrix4x4f& matrix, void* destination, int stride, const void* tangent)
{
    const Columns m = LoadColumns(matrix.m_Data);
    const uint8_t* src = static_cast<const uint8_t*>(source);
    const uint8_t* const end = static_cast<const uint8_t*>(sourceEnd);
    const uint8_t* ext = static_cast<const uint8_t*>(extra);
    const uint8_t* tan = static_cast<const uint8_t*>(tangent);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    do
    {
        const __m128 px = Splat(src), py = Splat(src + 4), pz = Splat(src + 8);
        __m128 p = FusedMulAdd(m.c0, px, m.c3);
        if constexpr (Row == 0)
        {
            // Position-only: the two later products are rounded before the adds.
            p = _mm_add_ps(p, _mm_mul_ps(m.c1, py));
            p = _mm_add_ps(p, _mm_mul_ps(m.c2, pz));
            Store3(dst, p);
            dst += 12;
        }
        else
        {
            p = FusedMulAdd(m.c1, py, p);
            p = FusedMulAdd(m.c2, pz, p);
            __m128 n = _mm_mul_ps(m.c0, Splat(src + 12));
            n = FusedMulAdd(m.c1, Splat(src + 16), n);
            n = FusedMulAdd(m.c2, Splat(src + 20), n);
            Store4(dst, p);
            if constexpr (Row == 2 || Extra > 0)
                Store4(dst + 12, n);
            else
                Store3(dst + 12, n);
            dst += 24;
        }
        if constexpr (Extra > 0)
        {
            std::memcpy(dst, ext, Extra);
            dst += Extra;
            ext += stride;
        }
        if constexpr (Row == 2)
        {
            __m128 t = _mm_mul_ps(m.c0, Splat(tan));
            t = FusedMulAdd(m.c1, Splat(tan + 4), t);
            t = FusedMulAdd(m.c2, Splat(tan + 8), t);
            Store4(dst, WithW(t, LoadFloat(tan + 12)));
            dst += 16;
            tan += stride;
        }
        src += stride;
    } while (src < end);
}

// Sprite transforms: Kind 0 plain, 1 with normal, 2 with normal and tangent.
template <int Kind>
static void TransformSpriteVertices(const void* source, const void* sourceEnd, const Matrix4x4f& matrix,
                                    void* destination, uint32_t color)
{
    const Columns m = LoadColumns(matrix.m_Data);
    const __m128 normal = _mm_xor_ps(m.c2, _mm_set1_ps(-0.0f));
    const __m128 tangent = WithW(m.c0, -1.0f);
    const uint8_t* src = static_cast<const uint8_t*>(source);
    const uint8_t* const end = static_cast<const uint8_t*>(sourceEnd);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    do
    {
        __m128 p = FusedMulAdd(m.c0, Splat(src), m.c3);
        p = _mm_add_ps(p, _mm_mul_ps(m.c1, Splat(src + 4)));
        p = _mm_add_ps(p, _mm_mul_ps(m.c2, Splat(src + 8)));
        Store4(dst, p); // the normal or the colour follows
        dst += 12;
        if constexpr (Kind >= 1)
        {
            Store4(dst, normal); // the colour follows
            dst += 12;
        }
        std::memcpy(dst, &color, 4);
        std::memcpy(dst + 4, src + 12, 8);
        dst += 12;
        if constexpr (Kind == 2)
        {
            Store4(dst, tangent);
            dst += 16;
        }
        src += 20;
    } while (src < end);
}

// Skinning: Bones 1, 2 or 4 influences; Channels 1 P, 2 PN, 3 PNT.
template <int Bones, int Channels>
static void SkinVertices(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                         void* destination)
{
    constexpr int kVertexSize = Channels == 1 ? 12 : (Channels == 2 ? 24 : 40);
    constexpr int kInfluenceSize = Bones == 1 ? 4 : Bones * 8;
    const uint8_t* src = static_cast<const uint8_t*>(source);
    const uint8_t* const end = static_cast<const uint8_t*>(sourceEnd);
    const uint8_t* inf = static_cast<const uint8_t*>(influences);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    do
    {
        Columns m;
        if constexpr (Bones == 1)
        {
            m = LoadColumns(bones[LoadInt(inf)].m_Data);
        }
        else
        {
            const Columns b0 = LoadColumns(bones[LoadInt(inf + Bones * 4)].m_Data);
            const __m128 w0 = Splat(inf);
            m = Columns{_mm_mul_ps(b0.c0, w0), _mm_mul_ps(b0.c1, w0), _mm_mul_ps(b0.c2, w0), _mm_mul_ps(b0.c3, w0)};
            for (int k = 1; k < Bones; ++k)
            {
                const Columns b = LoadColumns(bones[LoadInt(inf + Bones * 4 + k * 4)].m_Data);
                const __m128 w = Splat(inf + k * 4);
                m = Columns{FusedMulAdd(b.c0, w, m.c0), FusedMulAdd(b.c1, w, m.c1), FusedMulAdd(b.c2, w, m.c2),
                            FusedMulAdd(b.c3, w, m.c3)};
            }
        }

        // Everything of this vertex is read before anything is written, so
        // skinning in place works too.
        const __m128 px = Splat(src), py = Splat(src + 4), pz = Splat(src + 8);
        __m128 nx, ny, nz, tx, ty, tz;
        float tw = 0.0f;
        if constexpr (Channels >= 2)
        {
            nx = Splat(src + 12);
            ny = Splat(src + 16);
            nz = Splat(src + 20);
        }
        if constexpr (Channels == 3)
        {
            tx = Splat(src + 24);
            ty = Splat(src + 28);
            tz = Splat(src + 32);
            tw = LoadFloat(src + 36);
        }

        __m128 p = _mm_mul_ps(m.c0, px);
        p = FusedMulAdd(m.c1, py, p);
        p = FusedMulAdd(m.c2, pz, p);
        p = _mm_add_ps(p, m.c3);
        if constexpr (Channels == 1)
        {
            Store3(dst, p);
        }
        else
        {
            Store4(dst, p);
            __m128 n = _mm_mul_ps(m.c0, nx);
            n = FusedMulAdd(m.c1, ny, n);
            n = FusedMulAdd(m.c2, nz, n);
            if constexpr (Channels == 2)
            {
                Store3(dst + 12, n);
            }
            else
            {
                Store4(dst + 12, n);
                __m128 t = _mm_mul_ps(m.c0, tx);
                t = FusedMulAdd(m.c1, ty, t);
                t = FusedMulAdd(m.c2, tz, t);
                Store4(dst + 24, WithW(t, tw));
            }
        }
        src += kVertexSize;
        dst += kVertexSize;
        inf += kInfluenceSize;
    } while (src < end);
}

static constexpr MathKernelTable MakeKernelTable(const char* name)
{
    return MathKernelTable{
        name,
        &MultiplyMatrices4x4,
        &MultiplyMatrixArray4x4,
        &MultiplyMatrixArrayWithBase4x4,
        {
            {&TransformVerticesStrided<0, 0>, &TransformVerticesStrided<0, 4>, &TransformVerticesStrided<0, 8>,
             &TransformVerticesStrided<0, 12>, &TransformVerticesStrided<0, 16>, &TransformVerticesStrided<0, 20>},
            {&TransformVerticesStrided<1, 0>, &TransformVerticesStrided<1, 4>, &TransformVerticesStrided<1, 8>,
             &TransformVerticesStrided<1, 12>, &TransformVerticesStrided<1, 16>, &TransformVerticesStrided<1, 20>},
            {&TransformVerticesStrided<2, 0>, &TransformVerticesStrided<2, 4>, &TransformVerticesStrided<2, 8>,
             &TransformVerticesStrided<2, 12>, &TransformVerticesStrided<2, 16>, &TransformVerticesStrided<2, 20>},
        },
        {&TransformSpriteVertices<0>, &TransformSpriteVertices<1>, &TransformSpriteVertices<2>},
        {
            {&SkinVertices<1, 1>, &SkinVertices<1, 2>, &SkinVertices<1, 3>},
            {&SkinVertices<2, 1>, &SkinVertices<2, 2>, &SkinVertices<2, 3>},
            {&SkinVertices<4, 1>, &SkinVertices<4, 2>, &SkinVertices<4, 3>},
        },
    };
}

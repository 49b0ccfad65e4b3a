/*
 * Skins meshes on the GPU by drawing their vertices as points and capturing the vertex shader's
 * output in the destination vertex buffer. Update packs a pose into a TFMethod, which holds the
 * bones as plain uniforms, a uniform buffer or a texture. Queueing finds or builds a program for
 * that method and capacity, and RunSkinningJobs draws the queued jobs and empties the queue. A
 * pose therefore needs an Update before it is queued. The program cache and the queue are global,
 * and queued jobs point into the cache.
 */
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLCaps.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslation.h"
#include "Runtime/GfxDevice/opengles/GLIncludes.h"
#include "Runtime/GfxDevice/opengles/VertexInputGLES.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <climits>
#include <cstring>
#include <map>

namespace
{
constexpr int32_t kFloatsPerBone = 12;
constexpr int32_t kUniformBlockUsage = 8;
constexpr GLFormat kBoneTextureFormat = 25; // RGBA32F
// Capacities whose float count would not fit an int are refused.
constexpr int32_t kMaxBoneCapacity = INT32_MAX / kFloatsPerBone / 8 * 8;
} // namespace

float* UniformTFMethod::Reserve(int32_t floatCount)
{
    m_Floats.resize_initialized(size_t(floatCount), 0.0f, true);
    return m_Floats.data();
}

void UniformTFMethod::Bind(int32_t location)
{
    // The count is in vec4s, not floats: 8 bones hold 96 floats and upload as 24 vectors, three
    // per bone.
    GetCurrentGLApi()->glUniform4fv(location, GLsizei(m_Floats.size() / 4), m_Floats.data());
}

bool UniformTFMethod::Fits(int32_t boneCapacity) const
{
    return Serves(boneCapacity);
}

bool UniformTFMethod::Serves(int32_t boneCapacity)
{
    // Four components make a vector; 10 vectors are held back and each bone takes three. With 1024
    // components that is (256 - 10) / 3 = 82, and as the test is strict, a capacity of 80 passes
    // and 88 does not.
    return boneCapacity < (GetGraphicsCaps().maxVertexUniformComponents / 4 - 10) / 3;
}

UniformBufferTFMethod::~UniformBufferTFMethod()
{
    if (m_Buffer != nullptr)
    {
        if (m_Mapped)
            m_Buffer->Unmap();
        DataBufferPoolGLES::Get().ReleaseBuffer(m_Buffer);
    }
}

float* UniformBufferTFMethod::Reserve(int32_t floatCount)
{
    DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
    if (m_Buffer != nullptr)
    {
        if (m_Mapped)
            m_Buffer->Unmap();
        // The pool keeps it from being written while the GPU may still read it.
        pool.ReleaseBuffer(m_Buffer);
    }
    const int32_t bytes = floatCount * int32_t(sizeof(float));
    m_Buffer = pool.GetBuffer(bytes, kUniformBlockUsage, false);
    void* mapped = m_Buffer->Map(0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    // If mapping fails, the caller gets null and Update stops before Commit; the flag keeps later
    // calls from unmapping a buffer that was not mapped.
    m_Mapped = mapped != nullptr;
    return static_cast<float*>(mapped);
}

void UniformBufferTFMethod::Commit()
{
    if (m_Buffer != nullptr && m_Mapped)
        m_Buffer->Unmap(); // stamps the update frame
    m_Mapped = false;
}

// No location is needed: GetSkinningProgram ties the block MtxBlock to binding point 0, which is
// where the buffer goes.
void UniformBufferTFMethod::Bind(int32_t)
{
    if (m_Buffer != nullptr)
        GetCurrentGLApi()->BindUniformBuffer(0, m_Buffer->GetName());
}

void UniformBufferTFMethod::AfterDraw()
{
    if (m_Buffer != nullptr)
        m_Buffer->RecordUse();
}

bool UniformBufferTFMethod::Fits(int32_t boneCapacity) const
{
    return Serves(boneCapacity);
}

// A bone takes 12 floats, or 48 bytes. A block limit of 16384 bytes gives 341 bones, so a capacity
// of 336 passes and 344 does not.
bool UniformBufferTFMethod::Serves(int32_t boneCapacity)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasUniformBuffers && caps.maxUniformBlockSize / 48 >= boneCapacity;
}

TextureTFMethod::TextureTFMethod() : TFMethod(kTexture)
{
    GLApi& api = *GetCurrentGLApi();
    for (uint32_t& texture : m_Textures)
        texture = api.GenTexture();
}

TextureTFMethod::~TextureTFMethod()
{
    GLApi* api = GetCurrentGLApi();
    for (uint32_t& texture : m_Textures)
        if (api != nullptr && texture != 0)
            api->DeleteTexture(texture);
}

float* TextureTFMethod::Reserve(int32_t floatCount)
{
    // Commit uploads this many rows. The float array grows here but does not shrink, so its size
    // can't tell the bone count.
    m_BoneCount = floatCount / kFloatsPerBone;
    if (m_Floats.size() < size_t(floatCount))
        m_Floats.resize_initialized(size_t(floatCount), 0.0f, true);
    return m_Floats.data();
}

void TextureTFMethod::Commit()
{
    if (m_BoneCount <= 0)
        return;
    GLApi& api = *GetCurrentGLApi();
    uint32_t& texture = m_Textures[m_Current];
    // The shader finds bone i at row i of a texture exactly bone-count rows high,
    // so a taller texture left from a larger capacity is made again too.
    if (m_Heights[m_Current] != m_BoneCount)
    {
        api.DeleteTexture(texture);
        texture = api.CreateTexture(kTexDim2D, kBoneTextureFormat, 1, 3, m_BoneCount, 1);
        m_Heights[m_Current] = m_BoneCount;
        // Each texel is one matrix row: filtering would blend rows of neighbouring texels.
        api.BindTextureOnUnit(0, texture, kTexDim2D);
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    api.UploadTextureSubImage(texture, kTexDim2D, kBoneTextureFormat, 0, 0, 0, 0, 3, m_BoneCount, 1,
                              m_BoneCount * kFloatsPerBone * int32_t(sizeof(float)), m_Floats.data());
}

void TextureTFMethod::Bind(int32_t)
{
    GetCurrentGLApi()->BindTextureOnUnit(0, m_Textures[m_Current], kTexDim2D);
}

void TextureTFMethod::AfterDraw()
{
    GLApi& api = *GetCurrentGLApi();
    api.BindTextureOnUnit(0, 0, kTexDim2D);
    m_Current = (m_Current + 1) % kTextureCount;
}

bool TextureTFMethod::Fits(int32_t boneCapacity) const
{
    return GetGraphicsCaps().maxTextureSize >= boneCapacity;
}

void TransformFeedbackSkinPoseBuffer::Update(const Matrix4x4f* bones, int32_t boneCount)
{
    if (boneCount < 0 || boneCount > kMaxBoneCapacity || (bones == nullptr && boneCount != 0))
        return;
    // Rounding up to a multiple of 8 lets poses of nearly the same size share one program, since
    // the capacity is compiled into the shader: 9 bones give 16, 8 stay 8. kMaxBoneCapacity is
    // itself a multiple of 8, so the result can't pass it.
    const int32_t capacity = (boneCount + 7) / 8 * 8;
    // A method that still fits the new capacity is kept, even where the choice below would now
    // pick another kind; a pose that shrinks stays on its texture, for example.
    if (m_Method != nullptr && capacity != m_BoneCapacity && !m_Method->Fits(capacity))
        m_Method.reset();
    m_BoneCapacity = capacity;
    if (m_Method == nullptr)
    {
        if (UniformTFMethod::Serves(capacity))
            m_Method = std::make_unique<UniformTFMethod>();
        else if (UniformBufferTFMethod::Serves(capacity))
            m_Method = std::make_unique<UniformBufferTFMethod>();
        else
            m_Method = std::make_unique<TextureTFMethod>();
    }
    float* out = m_Method->Reserve(capacity * kFloatsPerBone);
    if (out == nullptr)
        return;
    // The first three rows of each matrix; the bones past the count are left as they are.
    for (int32_t bone = 0; bone < boneCount; ++bone)
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                *out++ = bones[bone].Get(row, column);
    m_Method->Commit();
}

namespace
{
// Adds one weighted bone to the blend, skipping the matrix fetch where the weight is zero. For
// ('y', 1) the text tests in_boneWeights[1] and reads in_boneIndices.y, so letter and number must
// name the same slot.
std::string SkinBlendLine(char component, int weight)
{
    const std::string w = std::to_string(weight);
    return "\tif(in_boneWeights[" + w + "] > 0.0)\n\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices." + component +
           ") * in_boneWeights[" + w + "] ;\n ";
}

struct SkinningProgramCache
{
    // A std::map does not move its values on insert, so the pointers that GetSkinningProgram hands
    // out and queued jobs keep stay valid while programs are added.
    std::map<uint64_t, SkinningProgramGLES> programs;
    uint32_t fragmentShader = 0;
};

// Process-wide like the device's GL objects; made on first use.
SkinningProgramCache* g_SkinningPrograms = nullptr;

SkinningProgramCache& SkinningPrograms()
{
    if (g_SkinningPrograms == nullptr)
        g_SkinningPrograms = new SkinningProgramCache();
    return *g_SkinningPrograms;
}
} // namespace

// The locations and names written here must match DescribeSkinningInput, which feeds the
// attributes, and GetSkinningProgram, which looks up bones, MtxBlock and the out_ names. A new
// argument that changes the text belongs in the cache key too.
std::string BuildSkinningVertexShader(int32_t bonesPerVertex, uint32_t channelMask, TFMethod::Kind kind,
                                      int32_t boneCapacity, bool gles)
{
    const bool normals = (channelMask & kSkinChannelNormal) != 0;
    const bool tangents = (channelMask & kSkinChannelTangent) != 0;
    const char* precision = gles ? " highp " : " ";
    std::string text = std::string("#version ") + (gles ? "300 es\n" : "150\n") + "\n";
    if (!gles)
        text += "#extension GL_ARB_explicit_attrib_location : enable\n";
    text += "const int max_bone_count = " + std::to_string(boneCapacity) + ";\nconst" + precision +
            "float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst" + precision +
            "float half_texel = 0.5 * max_bone_count_inv; \nlayout(location=0) in vec3 in_vertex;\n";
    if (normals)
        text += "layout(location=2) in vec3 in_normal;\n";
    if (tangents)
        text += "layout(location=3) in vec4 in_tangent;\n";
    if (bonesPerVertex == 2)
        text += "layout(location=4) in ivec2 in_boneIndices;\nlayout(location=5) in vec2  in_boneWeights;\n";
    else if (bonesPerVertex == 4)
        text += "layout(location=4) in ivec4 in_boneIndices;\nlayout(location=5) in vec4  in_boneWeights;\n";
    else
        text += "layout(location=4) in int in_boneIndices;\n";
    text += "out vec3 out_pos;\n";
    if (normals)
        text += "out vec3 out_normal;\n";
    if (tangents)
        text += "out vec4 out_tangent;\n";
    text += "\n";
    if (kind == TFMethod::kUniformBuffer)
        text += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
    else if (kind == TFMethod::kTexture)
        // GLES samplers default to low precision in vertex shaders: the bones would lose digits.
        text += gles ? "uniform highp sampler2D bones;\n" : "uniform sampler2D bones;\n";
    else
        text += "uniform vec4 bones[max_bone_count*3];\n";
    // Bone i is three vectors from i * 3 in the arrays, or row i of the texture. Sampling aims at
    // texel centres: 0.166, 0.5 and 0.833 across the width of 3, and for bone 2 of 8 down the
    // height 2 / 8 + 0.0625 = 0.3125, which is 2.5 rows of 8.
    text += "#define GET_MATRIX(idx) ";
    if (kind == TFMethod::kUniformBuffer)
        text += "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else if (kind == TFMethod::kTexture)
        text += "mat4(textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
                "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
                "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    else
        text += "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    text += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bonesPerVertex == 2 || bonesPerVertex == 4)
    {
        text += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        text += SkinBlendLine('y', 1);
        if (bonesPerVertex == 4)
            text += SkinBlendLine('z', 2) + SkinBlendLine('w', 3);
    }
    else
        text += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    // GET_MATRIX passes matrix rows to a constructor that takes columns, so the mat4 is
    // transposed. Having the vector on the left undoes that: each output component is the dot
    // product of the input and one bone row. Swapping the operands would break the result.
    text += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    // The input's w is 0, so the translation in the fourth column of the bone matrix drops out.
    // The result's w is then 0 too, and normalizing all four components equals normalizing xyz.
    if (normals)
        text += "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
    if (tangents)
        text += "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, "
                "in_tangent.w);\n";
    text += "}\n";
    return text;
}

// Its output is not seen, as jobs draw with rasterizer discard on, but ES programs need a fragment
// shader to link.
std::string BuildSkinningFragmentShader(bool gles)
{
    std::string text = std::string("#version ") + (gles ? "300 es" : "150") + "\n\n";
    if (gles)
        text += "precision lowp float;\n";
    text += "out vec4 outcol;\nvoid main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
    return text;
}

uint64_t GetSkinningProgramKey(int32_t bonesPerVertex, uint32_t channelMask, TFMethod::Kind kind,
                               int32_t boneCapacity)
{
    // Each argument has its own bits: the mask below 16, bones per vertex from 16, the kind from
    // 19 and the capacity from 25. Four bones take bit 18, just short of the kind. If the mask or
    // the kind outgrew its bits, two variants could share a key and get the wrong program.
    return (uint64_t(uint32_t(bonesPerVertex)) << 16) + channelMask + (uint64_t(uint32_t(kind)) << 19) +
           (uint64_t(uint32_t(boneCapacity)) << 25);
}

const SkinningProgramGLES* GetSkinningProgram(GLApi& api, uint32_t& matrixDirtyBits, int32_t bonesPerVertex,
                                              uint32_t channelMask, TFMethod::Kind kind, int32_t boneCapacity)
{
    SkinningProgramCache& cache = SkinningPrograms();
    const uint64_t key = GetSkinningProgramKey(bonesPerVertex, channelMask, kind, boneCapacity);
    const auto found = cache.programs.find(key);
    if (found != cache.programs.end())
        return &found->second;

    const bool gles = IsGLESLevel(GetGLCaps().level);
    // One fragment shader serves all the programs and is compiled on the first miss. After a
    // failure nothing is stored, so the next call tries again.
    if (cache.fragmentShader == 0)
    {
        uint32_t fragment = api.CreateShader(4, BuildSkinningFragmentShader(gles).c_str());
        if (!api.CheckShader(fragment))
        {
            ConsolePrintf("ERROR: Unable to compile Transform Feedback fragment shader!\n");
            return nullptr;
        }
        cache.fragmentShader = fragment;
    }
    SkinningProgramGLES entry;
    entry.vertexShader =
        api.CreateShader(0, BuildSkinningVertexShader(bonesPerVertex, channelMask, kind, boneCapacity, gles).c_str());
    if (!api.CheckShader(entry.vertexShader))
    {
        ConsolePrintf("ERROR: Unable to compile Transform Feedback vertex shader!\n");
        return nullptr;
    }
    entry.program = api.CreateGraphicsProgram(entry.vertexShader, 0, 0, 0, cache.fragmentShader);
    const char* varyings[3];
    GLsizei varyingCount = 0;
    if (channelMask & kSkinChannelPosition)
        varyings[varyingCount++] = "out_pos";
    if (channelMask & kSkinChannelNormal)
        varyings[varyingCount++] = "out_normal";
    if (channelMask & kSkinChannelTangent)
        varyings[varyingCount++] = "out_tangent";
    // Varyings take effect at link time, so they must be named before LinkProgram. Interleaving
    // writes them in this order without gaps: with all three, the normal is at byte 12, the
    // tangent at 24, and a captured vertex is 40 bytes.
    api.glTransformFeedbackVaryings(entry.program, varyingCount, varyings, GL_INTERLEAVED_ATTRIBS);
    api.LinkProgram(entry.program);
    if (!api.CheckProgram(entry.program))
    {
        ConsolePrintf("ERROR: Unable to link Transform Feedback shader!\n");
        api.DeleteProgram(entry.program);
        api.DeleteShader(entry.vertexShader);
        return nullptr;
    }
    if (kind == TFMethod::kUniformBuffer)
    {
        entry.location = int32_t(api.glGetUniformBlockIndex(entry.program, "MtxBlock"));
        api.glUniformBlockBinding(entry.program, GLuint(entry.location), 0);
    }
    else if (kind == TFMethod::kTexture)
    {
        // glUniform1i writes to the program in use, so this one is made current first. Unit 0 is
        // where TextureTFMethod::Bind puts the bones.
        SetDeviceProgram(api, matrixDirtyBits, entry.program, false, 0);
        entry.location = api.glGetUniformLocation(entry.program, "bones");
        api.glUniform1i(entry.location, 0);
    }
    else
        entry.location = api.glGetUniformLocation(entry.program, "bones");
    return &cache.programs.emplace(key, entry).first->second;
}

// Queued jobs hold pointers to the entries freed here, so this must not run between
// QueueSkinningJob and RunSkinningJobs. The cache is made afresh if a program is asked for later.
void ReleaseSkinningPrograms(GLApi& api)
{
    if (g_SkinningPrograms == nullptr)
        return;
    for (auto& [key, entry] : g_SkinningPrograms->programs)
    {
        api.DeleteProgram(entry.program);
        api.DeleteShader(entry.vertexShader);
    }
    if (g_SkinningPrograms->fragmentShader != 0)
        api.DeleteShader(g_SkinningPrograms->fragmentShader);
    delete g_SkinningPrograms;
    g_SkinningPrograms = nullptr;
}

size_t GetSkinningProgramCount()
{
    return g_SkinningPrograms != nullptr ? g_SkinningPrograms->programs.size() : 0;
}

namespace
{
struct QueuedSkinningJob
{
    // This copy still points to the caller's pose and buffers, which must outlive the queue; the
    // pose's destructor drops its own jobs.
    GpuSkinningInfo job;
    const SkinningProgramGLES* program;
};
// Keyed by GL program: equal keys keep their insertion order.
std::multimap<uint32_t, QueuedSkinningJob> g_SkinningJobs;

constexpr uint8_t kSkinFormatFloat = 0, kSkinFormatInteger = 4;

// Follows the layouts in DescribeSkinningInput: one int is 4 bytes, two weights and two indices
// are 16, four of each are 32.
uint32_t SkinStreamStride(int32_t bonesPerVertex)
{
    switch (bonesPerVertex)
    {
    case 1: return 4;
    case 2: return 16;
    case 4: return 32;
    default: return 1;
    }
}

void DescribeSkinningInput(const GpuSkinningInfo& job, ShaderChannelBindings& bindings, VertexChannelsDesc& layout)
{
    const bool normals = (job.channelMask & kSkinChannelNormal) != 0;
    // Bind takes the channel, then the shader input. Inputs and attribute locations differ: input
    // 5 becomes attribute 4, which is in_boneIndices in the shader.
    bindings.Bind(0, 0);
    layout.channels[0] = {0, 0, kSkinFormatFloat, 3};
    if (normals)
    {
        bindings.Bind(1, 2);
        layout.channels[1] = {0, 12, kSkinFormatFloat, 3};
    }
    if (job.channelMask & kSkinChannelTangent)
    {
        bindings.Bind(7, 4);
        layout.channels[7] = {0, uint8_t(normals ? 24 : 12), kSkinFormatFloat, 4};
    }
    bindings.Bind(4, 5);
    if (job.bonesPerVertex > 1)
        bindings.Bind(5, 6);
    if (job.bonesPerVertex == 2)
    {
        // Weights come first in the skin stream, so the indices begin after two floats, at byte 8;
        // with four bones they begin at 16.
        layout.channels[4] = {1, 8, kSkinFormatInteger, 2};
        layout.channels[5] = {1, 0, kSkinFormatFloat, 2};
    }
    else if (job.bonesPerVertex == 4)
    {
        layout.channels[4] = {1, 16, kSkinFormatInteger, 4};
        layout.channels[5] = {1, 0, kSkinFormatFloat, 4};
    }
    else
        layout.channels[4] = {1, 0, kSkinFormatInteger, 1};
}
} // namespace

bool QueueSkinningJob(GLApi& api, uint32_t& matrixDirtyBits, const GpuSkinningInfo& job)
{
    const TransformFeedbackSkinPoseBuffer* pose = ToGLES(job.poseBuffer);
    if (pose == nullptr || pose->GetMethod() == nullptr || job.destination == nullptr ||
        job.destination->GetKind() != kGfxBufferVertex || job.vertexCount <= 0)
        return false;
    // The program is chosen from the pose's kind and capacity at this moment, while
    // RunSkinningJobs takes the method at draw time, so the two must still agree by then.
    const SkinningProgramGLES* program = GetSkinningProgram(api, matrixDirtyBits, job.bonesPerVertex, job.channelMask,
                                                            pose->GetMethod()->GetKind(), pose->GetBoneCapacity());
    if (program == nullptr)
        return false;
    g_SkinningJobs.emplace(program->program, QueuedSkinningJob{job, program});
    return true;
}

void RunSkinningJobs(GLApi& api, uint32_t& matrixDirtyBits, DefaultVertexStreamsGLES& defaults)
{
    api.Enable(kGLCapRasterizerDiscard);
    for (auto& [name, queued] : g_SkinningJobs)
    {
        const GpuSkinningInfo& job = queued.job;
        TFMethod* method = ToGLES(job.poseBuffer)->GetMethod();
        auto* destination = static_cast<VertexBufferGLES*>(job.destination);
        destination->EnsureGLBuffer(destination->size);
        DataBufferGLES* captured = destination->GetDataBuffer();
        if (captured == nullptr)
            continue;
        api.BindTransformFeedbackBuffer(0, captured->GetName());
        // The program has to be current before the method's Bind, because UniformTFMethod writes
        // its uniforms to the program in use.
        SetDeviceProgram(api, matrixDirtyBits, name, false, 0);
        method->Bind(queued.program->location);

        ShaderChannelBindings bindings;
        VertexChannelsDesc layout;
        DescribeSkinningInput(job, bindings, layout);
        const VertexStreamGLES streams[2] = {{GetGLBufferName(job.source.buffer), job.source.stride},
                                             {GetGLBufferName(job.skinStream), SkinStreamStride(job.bonesPerVertex)}};
        SetupVertexInputs(api, bindings, layout, streams, 0, 2, job.vertexCount, defaults);
        // Points give one captured vertex per input vertex, in the same order, so vertex i of the
        // mesh lands at place i of the destination.
        api.DrawCapture(kPrimitivePoints, job.vertexCount);
        method->AfterDraw();
        captured->RecordUpdate();
    }
    g_SkinningJobs.clear();
    api.Disable(kGLCapRasterizerDiscard);
    if (GetGLCaps().maxUniformBufferBindings > 0)
        api.BindUniformBuffer(0, 0);
    api.BindTransformFeedbackBuffer(0, 0);
}

size_t GetQueuedSkinningJobCount()
{
    return g_SkinningJobs.size();
}

TransformFeedbackSkinPoseBuffer::~TransformFeedbackSkinPoseBuffer()
{
    // RunSkinningJobs dereferences the pose of each job, so the jobs of a dying pose have to leave
    // the queue with it.
    std::erase_if(g_SkinningJobs, [this](const auto& entry) { return ToGLES(entry.second.job.poseBuffer) == this; });
}

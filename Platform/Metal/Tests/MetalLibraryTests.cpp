// Libraries from source (entry points by declaration), pipeline states,
// depth-stencil and sampler states.

#include "Platform/Metal/Tests/MetalTestSupport.h"

using metaltest::MetalTest;

// Checks how source text and descriptors turn into libraries, functions and state objects.
// Libraries are made from source first, functions are then looked up by name, and a pipeline
// descriptor refers to those functions. Failures must come back through the error pointer with a
// reason, while successes must carry the descriptor's settings over into the state. A compile
// diagnostic can be planted on the device to exercise the error path.
TEST_F(MetalTest, ALibraryFindsTheVertexAndFragmentFunctionsItDeclares)
{
    // The word vertex also appears as a struct member and a parameter name, and neither may count
    // as an entry point. The space before a parenthesis and the qualified return type metal::half4
    // check that the scan copes with other spellings.
    const char* source = "#include <metal_stdlib>\n"
                         "struct In { float4 vertex [[attribute(0)]]; uint id [[vertex_id]]; };\n"
                         "vertex Out xlatMtlMain (In input [[stage_in]]) { return Out(); }\n"
                         "fragment metal::half4 shade(VOut v [[stage_in]], texture2d<half> t [[texture(0)]]) {}\n"
                         "float4 helper(float4 vertex) { return vertex; }\n";
    MTLError* error = nullptr;
    MTLLibrary* library = Own(MTLDevice::newLibraryWithSource_options_error(device, source, nullptr, &error));
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(error, nullptr);
    // Comparing whole lists checks the order of declaration too, and that helper is left out.
    EXPECT_EQ(MTLLibrary::functionNames(library), (std::vector<std::string>{"xlatMtlMain", "shade"}));
    MTLFunction* vertex = Own(MTLLibrary::newFunctionWithName(library, "xlatMtlMain"));
    MTLFunction* fragment = Own(MTLLibrary::newFunctionWithName(library, "shade"));
    EXPECT_EQ(MTLFunction::functionType(vertex), MTLFunctionTypeVertex);
    EXPECT_EQ(MTLFunction::functionType(fragment), MTLFunctionTypeFragment);
    // A plain function in the source is not an entry point, so asking for it gives null.
    EXPECT_EQ(MTLLibrary::newFunctionWithName(library, "helper"), nullptr);
}

TEST_F(MetalTest, InjectedDiagnosticsComeBackAsErrorObjects)
{
    // An error prevents the library, while a warning still yields one. Both set the error object,
    // so a caller must judge success by the library and not by the error.
    struct Case
    {
        bool isError;
        bool libraryMade;
    };
    for (const Case c : {Case{true, false}, Case{false, true}})
    {
        MTLDevice::InjectCompileDiagnostic(device, c.isError, "Compilation failed", "line 3: unknown type");
        // Starts from null in each round, so the check below cannot be met by the previous round's
        // pointer.
        MTLError* error = nullptr;
        MTLLibrary* library =
            MTLDevice::newLibraryWithSource_options_error(device, "vertex float4 v() {}", nullptr, &error);
        EXPECT_EQ(library != nullptr, c.libraryMade);
        // In the error round library is null, which release accepts.
        MTLObject::release(library);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(MTLError::localizedDescription(error), "Compilation failed");
        EXPECT_EQ(MTLError::localizedFailureReason(error), "line 3: unknown type");
    }
    MTLError* error = nullptr;
    // Nothing was injected since the last round, so this compile must leave error null.
    MTLObject::release(MTLDevice::newLibraryWithSource_options_error(device, "", nullptr, &error));
    EXPECT_EQ(error, nullptr) << "a diagnostic is used once";
}

TEST_F(MetalTest, PipelineStatesNeedAVertexFunctionAndKeepTheirSettings)
{
    // Passes null for the error pointer, which shows that a caller may decline the details.
    MTLLibrary* library = Own(MTLDevice::newLibraryWithSource_options_error(
        device, "vertex float4 v() {}\nfragment half4 f() {}", nullptr, nullptr));
    MTLFunction* v = Own(MTLLibrary::newFunctionWithName(library, "v"));
    MTLFunction* f = Own(MTLLibrary::newFunctionWithName(library, "f"));
    MTLRenderPipelineDescriptor* d = Own(new MTLRenderPipelineDescriptor());

    MTLError* error = nullptr;
    // The descriptor is still blank, so creation fails and the reason names what is lacking.
    EXPECT_EQ(MTLDevice::newRenderPipelineStateWithDescriptor_error(device, d, &error), nullptr);
    EXPECT_EQ(MTLError::localizedFailureReason(error), "No vertex function was set.");
    // A function of the wrong kind is refused as well: filling the vertex slot is not enough, its
    // type must match.
    MTLRenderPipelineDescriptor::setVertexFunction(d, f);
    EXPECT_EQ(MTLDevice::newRenderPipelineStateWithDescriptor_error(device, d, &error), nullptr);
    EXPECT_NE(error, nullptr);

    MTLRenderPipelineDescriptor::setVertexFunction(d, v);
    MTLRenderPipelineDescriptor::setFragmentFunction(d, f);
    MTLObject::setLabel(d, "Final Blit");
    // The attachment returned belongs to the descriptor, so the edits below show up in the state
    // made from it without being set back.
    auto* attachment = MTLRenderPipelineDescriptor::colorAttachments_objectAtIndex(d, 0);
    MTLRenderPipelineColorAttachmentDescriptor::setPixelFormat(attachment, MTLPixelFormatBGRA8Unorm);
    MTLRenderPipelineColorAttachmentDescriptor::setWriteMask(attachment, 7);
    // Comes from a factory method and not from new, so it is not passed to Own.
    MTLVertexDescriptor* vertexDescriptor = MTLVertexDescriptor::vertexDescriptor();
    MTLVertexAttributeDescriptor::setFormat(MTLVertexDescriptor::attributes_objectAtIndex(vertexDescriptor, 0), 31);
    MTLVertexBufferLayoutDescriptor::setStride(MTLVertexDescriptor::layouts_objectAtIndex(vertexDescriptor, 0), 16);
    MTLRenderPipelineDescriptor::setVertexDescriptor(d, vertexDescriptor);
    MTLRenderPipelineState* state = Own(MTLDevice::newRenderPipelineStateWithDescriptor_error(device, d, &error));
    ASSERT_NE(state, nullptr);
    // The pointer still held the earlier failure, so a successful call has to clear it.
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(MTLObject::label(state), "Final Blit");
    EXPECT_EQ(state->vertexFunctionName, "v");
    EXPECT_EQ(state->fragmentFunctionName, "f");
    EXPECT_EQ(state->colorAttachments[0].pixelFormat, MTLPixelFormatBGRA8Unorm);
    EXPECT_EQ(state->colorAttachments[0].writeMask, 7u);
    EXPECT_TRUE(state->attributes[0].present);
    // Only slot 0 was touched, and slot 1 must stay marked as absent.
    EXPECT_FALSE(state->attributes[1].present);
    EXPECT_EQ(state->layouts[0].stride, 16u);

    auto* stencil = Own(new MTLStencilDescriptor());
    MTLStencilDescriptor::setDepthStencilPassOperation(stencil, 1);
    auto* ds = Own(new MTLDepthStencilDescriptor());
    // Setting one face alone shows that the faces do not share their settings: the front stays
    // absent while the back carries pass operation 1.
    MTLDepthStencilDescriptor::setBackFaceStencil(ds, stencil);
    MTLDepthStencilDescriptor::setDepthWriteEnabled(ds, true);
    MTLDepthStencilState* depthStencil = Own(MTLDevice::newDepthStencilStateWithDescriptor(device, ds));
    EXPECT_TRUE(depthStencil->depthWriteEnabled);
    EXPECT_FALSE(depthStencil->front.present);
    EXPECT_EQ(depthStencil->back.pass, 1u);
}

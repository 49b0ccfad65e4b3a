// Reads a Camera from arbitrary bytes through the plain, byte-swapped or
// converting reader (the converting one against the class's own tree),
// repairs it as loading does and uses its matrices, pixel rectangle and
// point conversions. Input: the reader (byte 0), the object. Any stored
// values must be repaired or give a result, never a crash.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <memory>

namespace
{
bool InitializeCameraRuntime()
{
    InitializeQuietFuzzRuntime();
    RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(RenderTexture::kClassID, &RenderTexture::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    return true;
}

const TypeTree& CameraTree()
{
    static std::unique_ptr<TypeTree> tree;
    if (!tree)
    {
        Object* object = Object::Produce(Camera::kClassID);
        tree = std::make_unique<TypeTree>();
        TypeTreeBuilder builder(0, *tree, nullptr, 0);
        object->TransferBuildTypeTree(builder);
        DestroySingleObject(object);
    }
    return *tree;
}

void ReadCamera(Camera& camera, int reader, CacheReaderBase& cache, size_t size)
{
    if (reader == 2)
    {
        ConvertingBinaryReader converting;
        CacheCursorReader& cursor = converting.SetupRead(CameraTree().Root(), 0, size, 0, camera.GetMemoryLabel());
        cursor.Begin(cache, 0, size);
        camera.TransferReadConverting(converting);
        cursor.End();
        return;
    }
    if (reader == 1)
    {
        BinaryStreamReaderSwapped swapped(kTransferSwapEndianness, nullptr, camera.GetMemoryLabel());
        swapped.GetCursor().Begin(cache, 0, size);
        camera.TransferReadSwapped(swapped);
        swapped.GetCursor().End();
        return;
    }
    BinaryStreamReader plain(0, nullptr, camera.GetMemoryLabel());
    plain.GetCursor().Begin(cache, 0, size);
    camera.TransferRead(plain);
    plain.GetCursor().End();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeCameraRuntime();
    (void)initialized;
    if (size < 1)
        return 0;
    FuzzBlocks blocks(data + 1, size - 1);
    auto* camera = static_cast<Camera*>(Object::Produce(Camera::kClassID));
    camera->ResetToDefaults();
    ReadCamera(*camera, data[0] % 3, blocks.Reader(), size - 1);
    camera->CheckConsistency();
    camera->ResetAspect();
    camera->GetWorldToClipMatrix();
    Matrix4x4f skybox;
    camera->GetNonObliqueProjectionWithNear(skybox, camera->GetNear() * 0.01f);
    if (camera->IsValidToRender())
    {
        camera->GetPixelRectInt();
        camera->WorldToScreenPoint(Vector3f(1, 2, 3));
        camera->ScreenPointToRay(10, 20);
        camera->ViewportToCameraPoint(Vector3f(0.5f, 0.5f, 1));
    }
    DestroySingleObject(camera);
    return 0;
}

// Camera point conversion and mesh filling through their bindings beside the
// engine's own work: WorldToScreenPoint against the camera's conversion, and
// SetVertices from a script list of 10,000 vertices against a memcpy into the
// mesh's position channel.
#include "GameObjectBenchmarkSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/Mesh.h"

#include <cstdio>
#include <cstring>

namespace
{
// Pairs each script-wrapper call with the engine work behind it, so the ratio shows what the
// binding costs. All four benchmarks share one lazily built fixture, which holds a camera, a mesh,
// their wrappers and a script list. The fixture allocates script objects, so main registers the
// classes, starts the script runtime and registers the bindings before any benchmark runs, and
// drops the fixture before the object model stops.
constexpr int kVertexCount = 10000;

// The wrapper is allocated without running a constructor; binding it to the native object is what
// lets calls on it reach that object.
template <class T> T* BoundWrapper(Object* object)
{
    auto* wrapper = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    BindScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper), object);
    return wrapper;
}

// Members initialise in declaration order and use the ones above them: the camera needs its game
// object, each wrapper its native object, the handle its list. Keep that order when adding fields.
struct CameraMeshBenchObjects
{
    GameObject* gameObject = MakeActiveGameObject();
    Camera* camera = AddCamera(*gameObject);
    KavelEngine::Camera* cameraWrapper = BoundWrapper<KavelEngine::Camera>(camera);
    Mesh* mesh = MakeMesh();
    KavelEngine::Mesh* meshWrapper = BoundWrapper<KavelEngine::Mesh>(mesh);
    srt::List<KavelEngine::Vector3>* vertices = MakeVertices();
    ScriptingGCHandle verticesHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(vertices));

    // The camera goes with its game object, so the destructor has no separate call for it.
    static Camera* AddCamera(GameObject& gameObject)
    {
        auto* camera = static_cast<Camera*>(Object::Produce(Camera::kClassID));
        camera->ResetToDefaults();
        gameObject.AddComponentInternal(camera);
        return camera;
    }
    static Mesh* MakeMesh()
    {
        auto* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
        mesh->ResetToDefaults();
        mesh->AwakeAfterLoad(4);
        return mesh;
    }
    static srt::List<KavelEngine::Vector3>* MakeVertices()
    {
        auto* list = static_cast<srt::List<KavelEngine::Vector3>*>(
            srt::ObjectNew(srt::ClassOf<srt::List<KavelEngine::Vector3>>()));
        // ObjectNew is followed by an explicit constructor call, which must come before the first
        // Add.
        list->ctor();
        // Vertex 20, for example, is (20, 6, 7).
        for (int i = 0; i < kVertexCount; ++i)
            list->Add(KavelEngine::Vector3{float(i), float(i % 7), float(i % 13)});
        return list;
    }
    ~CameraMeshBenchObjects()
    {
        ScriptingGCHandleFree(verticesHandle);
        DestroySingleObject(mesh);
        DestroyGameObject(gameObject);
    }
};
LazyFixture<CameraMeshBenchObjects> g_Objects;

// Finds the engine's script classes in "KavelEngine.dll", as the player does.
class CameraMeshBenchAssemblies : public ScriptingManager
{
public:
    CameraMeshBenchAssemblies() : ScriptingManager(kMemBaseObject, kCreateObjectDefault)
    {
        m_AssemblyImages.push_back(ScriptingImageOpen("KavelEngine.dll"));
    }
};

void BM_WorldToScreenPointThroughBinding(benchmark::State& state)
{
    CameraMeshBenchObjects& objects = g_Objects.Get();
    KavelEngine::Vector3 point{1.0f, 2.0f, 10.0f};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(objects.cameraWrapper->WorldToScreenPoint(point));
        // Moving the point gives each iteration a new input; the direct row takes the same steps,
        // so both convert the same points.
        point.x += 0.001f;
    }
}
BENCHMARK(BM_WorldToScreenPointThroughBinding);

void BM_WorldToScreenPointDirect(benchmark::State& state)
{
    CameraMeshBenchObjects& objects = g_Objects.Get();
    Vector3f point(1.0f, 2.0f, 10.0f);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(objects.camera->WorldToScreenPoint(point));
        point.x += 0.001f;
    }
}
BENCHMARK(BM_WorldToScreenPointDirect);
// bench-target: BM_WorldToScreenPointThroughBinding <= 1.5x BM_WorldToScreenPointDirect

void BM_MeshSetVerticesFromListThroughBinding(benchmark::State& state)
{
    CameraMeshBenchObjects& objects = g_Objects.Get();
    for (auto _ : state)
        objects.meshWrapper->SetVertices(objects.vertices);
    if (objects.mesh->GetVertexCount() != uint32_t(kVertexCount))
        state.SkipWithError("the mesh holds another number of vertices");
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_MeshSetVerticesFromListThroughBinding);

// The copy alone, into the position channel the binding filled.
void BM_MeshPositionsMemcpy(benchmark::State& state)
{
    CameraMeshBenchObjects& objects = g_Objects.Get();
    // Fills the mesh here too, so the position channel exists even when a filter runs this row
    // alone.
    objects.meshWrapper->SetVertices(objects.vertices);
    // Taken once outside the loop: the copies below never resize the mesh, so the pointer stays
    // valid.
    const StridedPointer positions = objects.mesh->GetSharedMeshData().m_VertexData.GetChannelPointer(0);
    const auto* source = objects.vertices->_items->data();
    for (auto _ : state)
    {
        // Tightly packed positions go in one copy of 10,000 x 12 = 120,000 bytes; interleaved ones
        // are copied vertex by vertex, stepping by the stride.
        if (positions.stride == sizeof(Vector3f))
            std::memcpy(positions.data, source, sizeof(Vector3f) * kVertexCount);
        else
            for (int i = 0; i < kVertexCount; ++i)
                std::memcpy(positions.data + size_t(i) * positions.stride, source + i, sizeof(Vector3f));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_MeshPositionsMemcpy);
// bench-target: BM_MeshSetVerticesFromListThroughBinding <= 1.5x BM_MeshPositionsMemcpy
} // namespace

int main(int argc, char** argv)
{
    StartObjectModel({{Camera::kClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr},
                      {Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr}});
    kvapi::DeclareKavelEngineImage();
    if (!ScriptingStart("Kavel Root Domain"))
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    // Lives until the process ends.
    new CameraMeshBenchAssemblies();
    RegisterBindingList();
    const bool ran = RunBenchmarks(argc, argv);
    // The fixture's destructor frees a script handle and destroys engine objects, so it has to run
    // while both systems are still up.
    g_Objects.Reset();
    StopObjectModel();
    return ran ? 0 : 1;
}

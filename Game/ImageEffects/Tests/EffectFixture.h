#pragma once

// The colour effects on the engine: the real script runtime with the engine's
// scripting API, its bindings and the family's classes; effects as script
// behaviours on a camera's game object; frames on the recording device with
// the temporary pool. A blit trace records what each frame asked of the
// engine through the script side. Test code only.

#include "Game/ImageEffects/ColorEffectBase.h"
#include "Runtime/Camera/Tests/RecordingBlitFixture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

class Camera;
class DelayedCallManager;
class GameObject;
class MonoBehaviour;
class MonoManager;
class PlayerSettings;
class TimeManager;

namespace effects_test
{
using Trace = std::vector<std::string>;

// What the script side asked of the engine, in order:
//   "float _Name 0.25", "vector _Name (1, 0, 0, 0)", "texture _Name T1" (or "null"),
//   "temp T1 213x160 f7", "release T1", "blit source>T1 pass 0 213x160 f7",
//   "copy T2>destination", "multitap source>T1 160x120 f7 (-1, -1) ...",
//   "setpass 2" (Material.SetPass), "matrix _Name m0 m1 ... m15" (column-major),
//   compute buffers by their size: "buffer 1x16 type 256", "buffer data 1x16 0 1 0 0",
//   "buffer release 1x16", "setbuffer _Name 90000x28", "randomwrite 1 90000x28" (" keep"
//   when the counter is kept), "clear randomwrites", "copycount 90000x28>1x16 offset 0",
//   "indirect 5 1x16 offset 0" (topology), "drawmesh identity" (or "drawmesh"). Textures are named "source", "destination",
//   their own name, or T1, T2, ... in the order the pool handed them out.
class BlitTrace
{
public:
    // One material blit: its shader and pass, and the values the engine's
    // material holds at the draw for every property the frame has set.
    struct Blit
    {
        std::string shader;
        int32_t pass = 0;
        std::map<std::string, std::string> values;
    };
    enum class Kind
    {
        Float,
        Vector,
        Texture
    };
    void Wrote(int32_t id, Kind kind) { m_Written[id] = kind; }
    const std::map<int32_t, Kind>& Written() const { return m_Written; }
    void AddBlit(Blit blit) { m_Blits.push_back(std::move(blit)); }
    const std::vector<Blit>& Blits() const { return m_Blits; }

    void Start();
    Trace Take();
    void Name(Object* texture, const std::string& name) { m_Names[texture] = name; }
    // Names go with their test: a later texture may take a freed one's address.
    void ForgetNames() { m_Names.clear(); }
    std::string NameOf(Object* texture);
    void Add(const std::string& line) { m_Lines.push_back(line); }
    int32_t NextTemporary() { return ++m_Temporaries; }
    bool recording = false;

private:
    Trace m_Lines;
    std::vector<Blit> m_Blits;
    std::map<int32_t, Kind> m_Written;
    std::map<Object*, std::string> m_Names;
    int32_t m_Temporaries = 0;
};
BlitTrace& TheTrace();

// What the random, screen and time bindings hand the script side while a
// test sets it: scripted random values in order (Range maps r into its
// bounds), a display size and a frame time and number. Unset values come
// from the engine.
struct ScriptedInputs
{
    std::deque<float> randoms;
    int32_t randomDraws = 0;
    int32_t screenWidth = -1;
    int32_t screenHeight = -1;
    float deltaTime = -1.0f;
    int32_t frameCount = -1;
};
ScriptedInputs& TheInputs();

// Floats as the trace writes them.
std::string TraceNumber(float value);
std::string TraceVector(float x, float y, float z, float w);

// The recording device that also frees the program variants handed back to
// it, as a real device does.
class EffectRecordingDevice : public RecordingGfxDevice
{
public:
    void DestroySubProgram(Shadeform::SubProgram* subProgram) override;
};

class EffectTest : public RecordingBlitTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A shader of `passCount` passes named "Hidden/Test/<name>".
    Shader* MakeEffectShader(const char* name, int32_t passCount);
    // The camera game object with a new effect of class T on it, its shader
    // set (unless null) before it wakes; Start has not run yet.
    template <class T> T* AddEffect(Shader* shader, bool enabled = true)
    {
        return static_cast<T*>(AddEffectOfClass(srt::ClassOf<T>(), shader, enabled));
    }
    kvfx::ColorEffectBase* AddEffectOfClass(const srt::Class* klass, Shader* shader, bool enabled);
    // Any script behaviour of class T on the camera game object; `beforeWake`
    // sets its fields before it wakes. Start has not run yet.
    template <class T> T* AddBehaviour(bool enabled = true, const std::function<void(T&)>& beforeWake = {})
    {
        return static_cast<T*>(AddBehaviourOfClass(srt::ClassOf<T>(), enabled,
                                                   [&](KavelEngine::Object* made)
                                                   {
                                                       if (beforeWake)
                                                           beforeWake(*static_cast<T*>(made));
                                                   }));
    }
    KavelEngine::Object* AddBehaviourOfClass(const srt::Class* klass, bool enabled,
                                             const std::function<void(KavelEngine::Object*)>& beforeWake);
    void SetLinearColorSpace(bool linear);
    // Runs Start and Update of every behaviour due for them.
    void RunBehaviours();
    // The engine behaviour and camera of an effect.
    MonoBehaviour* EngineBehaviourOf(const KavelEngine::Object* effect);
    Camera* CameraOf(const KavelEngine::Object* effect);

    // A render texture of that size and format, and its script wrapper.
    RenderTexture* MakeTexture(int32_t width, int32_t height, int32_t format = 0);
    KavelEngine::RenderTexture* WrapperOf(RenderTexture* texture);
    template <class T> T* ScriptWrapperOf(Object* object)
    {
        return reinterpret_cast<T*>(GetOrCreateScriptingWrapper(object));
    }

    // One OnRenderImage of the effect from a w x h source of the format into
    // a destination of the same size; the pool holds as many textures after
    // the frame as before it. Returns the trace.
    Trace RenderFrame(kvfx::ColorEffectBase* effect, int32_t width = 640, int32_t height = 480, int32_t format = 0);
    // The same for any frame call (source, destination).
    using FrameCall = std::function<void(KavelEngine::RenderTexture*, KavelEngine::RenderTexture*)>;
    Trace RenderFrameWith(const FrameCall& frame, int32_t width = 640, int32_t height = 480, int32_t format = 0);
    // One frame of any effect with an OnRenderImage message.
    template <class T> Trace RenderFrameOf(T* effect, int32_t width = 640, int32_t height = 480, int32_t format = 0)
    {
        return RenderFrameWith([effect](KavelEngine::RenderTexture* source, KavelEngine::RenderTexture* destination)
                               { effect->OnRenderImage(source, destination); },
                               width, height, format);
    }
    // The same through any call, e.g. Apply.
    Trace Traced(const std::function<void()>& call);
    uint64_t PoolInUse() const;

    // One frame of a freshly added, configured effect and the trace it should leave.
    struct FrameCase
    {
        const char* name;
        std::function<kvfx::ColorEffectBase*()> make;
        Trace expected;
        int32_t width = 640;
        int32_t height = 480;
        int32_t format = 0;
    };
    void ExpectFrames(const std::vector<FrameCase>& cases);
    // A new effect of class T on a two-pass shader, set up by `configure`.
    template <class T> std::function<kvfx::ColorEffectBase*()> Effect(std::function<void(T&)> configure = {})
    {
        return [this, configure]() -> kvfx::ColorEffectBase*
        {
            T* effect = AddEffect<T>(MakeEffectShader("Effect", 2));
            if (configure)
                configure(*effect);
            return effect;
        };
    }

    EffectRecordingDevice m_Recorder;
    int32_t m_SavedMaxRenderTextureSize = 0;
    MonoManager* m_Manager = nullptr;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    PlayerSettings* m_Settings = nullptr;
    GameObject* m_CameraObject = nullptr;
    RenderTexture* m_Source = nullptr;
    RenderTexture* m_Destination = nullptr;
};

// The script exception text raised by a call, empty when none.
std::string RaisedBy(const std::function<void()>& call);
} // namespace effects_test

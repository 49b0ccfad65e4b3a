// The whole sprite frame beside a peer library a sprite game could use
// instead: SDL2's 2D renderer on its OpenGL ES 2 back end, on the same Mesa
// rasteriser, in the same process and run. 1,000 and 10,000 sprites of one
// 8 x 8 point-sampled texture fill a 128 x 128 frame in a square grid, each
// covering its cell, and move along x every frame (the same shift for the
// same frame number on both sides); every frame is cleared, drawn, read back
// (which waits for the rasteriser) into memory the row keeps.
// - the engine: the sprite renderers' transforms are moved, then the player's
//   frame (culling, node jobs, the forward loop's batched draws on the GLES
//   device, the frame's end) into the camera's target, then the target's
//   pixels read back through the device;
// - SDL2, the fastest way it offers: every sprite's four vertices written on
//   the CPU and drawn in one SDL_RenderGeometry call;
// - SDL2, the plain way: one SDL_RenderCopyF per sprite (batched by SDL).
// SDL runs on its offscreen video driver (EGL pbuffers); where SDL offers no
// such driver, run the program under xvfb-run with SDL_VIDEODRIVER=x11 and
// the window stays hidden. Each side has its own GL context on this thread
// and makes it current before its repetitions. The repetitions take turns
// in random order unless the command line sets
// --benchmark_enable_random_interleaving itself.

#include "Benchmarks/InterleavedRepetitions.h"
#include "Benchmarks/SpriteGLESWorld.h"
#include "Runtime/Core/Jobs/JobSystem.h"

#include <EGL/egl.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr size_t kFrameBytes = size_t(kFrameSide) * kFrameSide * 4;

// The engine device's context, as it was left current when the device was made.
struct EGLCurrent
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface draw = EGL_NO_SURFACE;
    EGLSurface read = EGL_NO_SURFACE;

    static EGLCurrent Save()
    {
        return {eglGetCurrentDisplay(), eglGetCurrentContext(), eglGetCurrentSurface(EGL_DRAW),
                eglGetCurrentSurface(EGL_READ)};
    }
    bool MakeCurrent() const
    {
        return context != EGL_NO_CONTEXT && eglMakeCurrent(display, draw, read, context) == EGL_TRUE;
    }
};

// Pixels of a frame that are not the clear colour (black): a row that drew
// nothing, or drew elsewhere, has none.
size_t LitPixels(const uint8_t* rgba)
{
    size_t lit = 0;
    for (size_t i = 0; i < kFrameBytes; i += 4)
        lit += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0;
    return lit;
}

// A frame drew its sprites when most of the view is covered (the grid fills
// it; the shift leaves at most a quarter cell bare at one side).
bool CoversView(const uint8_t* rgba)
{
    return LitPixels(rgba) * 10 >= size_t(kFrameSide) * kFrameSide * 9;
}

// SDL2's renderer on GLES 2 with the world's texture, in a hidden window of
// the frame's size.
class SDLPeer
{
public:
    SDLPeer()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
        // Naming a driver turns SDL's batching off unless it is asked for.
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            error = std::string("SDL video: ") + SDL_GetError();
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        window = SDL_CreateWindow("sprites", 0, 0, kFrameSide, kFrameSide, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window != nullptr)
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        SDL_RendererInfo info{};
        if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0 ||
            std::strcmp(info.name, "opengles2") != 0)
        {
            error = std::string("SDL's GLES 2 renderer: ") + SDL_GetError();
            return;
        }
        context = SDL_GL_GetCurrentContext();
        // The world's texels; SDL's rows run from the top, the engine's from the bottom.
        std::vector<ColorRGBA32> texels;
        for (int32_t y = kTextureSide - 1; y >= 0; --y)
            for (int32_t x = 0; x < kTextureSide; ++x)
                texels.push_back(SpriteGLESWorld::Texel(x, y));
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kTextureSide,
                                    kTextureSide);
        if (texture == nullptr || SDL_UpdateTexture(texture, nullptr, texels.data(), kTextureSide * 4) != 0 ||
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND) != 0 ||
            SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest) != 0)
        {
            error = std::string("SDL texture: ") + SDL_GetError();
            return;
        }
        frame.resize(kFrameBytes);
    }
    ~SDLPeer()
    {
        if (texture != nullptr)
            SDL_DestroyTexture(texture);
        if (renderer != nullptr)
            SDL_DestroyRenderer(renderer);
        if (window != nullptr)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool Ready() const { return error.empty(); }

    // SDL keeps its own note of the current context, which the engine's
    // device does not update: dropping it first makes SDL bind its own again.
    bool MakeCurrent()
    {
        SDL_GL_MakeCurrent(window, nullptr);
        return SDL_GL_MakeCurrent(window, context) == 0;
    }

    // The grid of count sprites in the frame's pixels (y down), unmoved: each
    // sprite's top-left corner and its side.
    void Layout(uint32_t count)
    {
        if (count == corners.size())
            return;
        corners.clear();
        const uint32_t side = uint32_t(std::ceil(std::sqrt(double(count))));
        cell = float(kFrameSide) / float(side);
        for (uint32_t i = 0; i < count; ++i)
            corners.push_back(SDL_FPoint{cell * float(i % side), float(kFrameSide) - cell * float(i / side + 1)});
        vertices.resize(size_t(count) * 4);
        indices.clear();
        for (uint32_t i = 0; i < count; ++i)
            for (int index : {0, 1, 2, 2, 1, 3})
                indices.push_back(int(i * 4) + index);
    }

    // The shift of a frame in pixels: the world's, which is in view units
    // (two across the frame).
    float PixelShift(uint32_t frameNumber) const
    {
        return SpriteGLESWorld::FrameShift(frameNumber, uint32_t(corners.size())) * float(kFrameSide) / 2.0f;
    }

    void Clear()
    {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    bool ReadBack()
    {
        return SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, frame.data(), kFrameSide * 4) == 0;
    }

    // Every sprite's quad written on the CPU, drawn in one call.
    bool DrawGeometryFrame(uint32_t frameNumber)
    {
        const float shift = PixelShift(frameNumber);
        const SDL_Color white{255, 255, 255, 255};
        SDL_Vertex* out = vertices.data();
        for (const SDL_FPoint& corner : corners)
        {
            const float left = corner.x + shift, top = corner.y;
            *out++ = {{left, top}, white, {0, 0}};
            *out++ = {{left + cell, top}, white, {1, 0}};
            *out++ = {{left, top + cell}, white, {0, 1}};
            *out++ = {{left + cell, top + cell}, white, {1, 1}};
        }
        Clear();
        const bool drawn = SDL_RenderGeometry(renderer, texture, vertices.data(), int(vertices.size()), indices.data(),
                                              int(indices.size())) == 0;
        return ReadBack() && drawn;
    }

    // One copy of the whole texture per sprite.
    bool DrawCopyFrame(uint32_t frameNumber)
    {
        const float shift = PixelShift(frameNumber);
        Clear();
        bool drawn = true;
        for (const SDL_FPoint& corner : corners)
        {
            const SDL_FRect to{corner.x + shift, corner.y, cell, cell};
            drawn &= SDL_RenderCopyF(renderer, texture, nullptr, &to) == 0;
        }
        return ReadBack() && drawn;
    }

    std::string error;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_GLContext context = nullptr;
    SDL_Texture* texture = nullptr;
    std::vector<SDL_FPoint> corners;
    float cell = 0;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    // The last frame read back, RGBA rows from the top.
    std::vector<uint8_t> frame;
};

// Both sides, made once: the engine's world first, its context noted, then SDL's.
struct Sides
{
    Sides()
        : engineContext(EGLCurrent::Save()), peer(std::make_unique<SDLPeer>()),
          engineFrame(kFrameSide, kFrameSide, kTexFormatRGBA32)
    {
    }
    // The world goes later, with the engine's context current.
    ~Sides()
    {
        peer.reset();
        engineContext.MakeCurrent();
    }
    SpriteGLESWorld& world = GetGLESWorld().Get();
    EGLCurrent engineContext;
    std::unique_ptr<SDLPeer> peer;
    Image engineFrame;
};

LazyFixture<Sides>& GetSides()
{
    static LazyFixture<Sides> sides;
    return sides;
}

// The engine's frame. The frame number goes on across repetitions, as the
// player's does.
void BM_PeerSpriteFrameEngine(benchmark::State& state)
{
    Sides& sides = GetSides().Get();
    if (!sides.engineContext.MakeCurrent())
    {
        state.SkipWithError("the engine's GL context cannot be made current");
        return;
    }
    SpriteGLESWorld* world = PrepareGLESWorld(state);
    if (world == nullptr)
        return;
    GfxDevice& device = *world->bench.gles;
    static uint32_t frameNumber = 0;
    bool read = true;
    for (auto _ : state)
    {
        device.GetFrameStats().ClearFrame();
        world->MoveRenderers(frameNumber++);
        world->RenderEngineFrame();
        read &= world->ReadFrameInto(sides.engineFrame);
    }
    const int drawCalls = device.GetFrameStats().draw.drawCalls;
    if (!read || drawCalls <= 0 || !CoversView(sides.engineFrame.GetImageData()))
        state.SkipWithError("the engine's frame drew nothing, or was not read back");
    state.counters["drawCalls"] = drawCalls;
    state.counters["workers"] = GetJobWorkerCount();
    SetFrameCounters(state, uint32_t(state.range(0)));
}
BENCHMARK(BM_PeerSpriteFrameEngine)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Pixels of SDL's last frame (rows from the top) that differ from the
// engine's frame of the same number (rows from the bottom) by more than 2 in
// a channel; every pixel when either side cannot draw it.
template <class Draw> size_t PixelsDifferingFromEngine(benchmark::State& state, Draw draw, uint32_t frameNumber)
{
    Sides& sides = GetSides().Get();
    SpriteGLESWorld* world = sides.engineContext.MakeCurrent() ? PrepareGLESWorld(state) : nullptr;
    bool drawn = world != nullptr;
    if (drawn)
    {
        world->MoveRenderers(frameNumber);
        world->RenderEngineFrame();
        drawn = world->ReadFrameInto(sides.engineFrame);
    }
    drawn = sides.peer->MakeCurrent() && (sides.peer.get()->*draw)(frameNumber) && drawn;
    size_t different = 0;
    const uint8_t* engine = sides.engineFrame.GetImageData();
    const uint8_t* peer = sides.peer->frame.data();
    for (int32_t y = 0; y < kFrameSide; ++y)
        for (int32_t x = 0; x < kFrameSide; ++x)
        {
            const uint8_t* a = engine + (size_t(kFrameSide - 1 - y) * kFrameSide + x) * 4;
            const uint8_t* b = peer + (size_t(y) * kFrameSide + x) * 4;
            different += std::abs(a[0] - b[0]) > 2 || std::abs(a[1] - b[1]) > 2 || std::abs(a[2] - b[2]) > 2;
        }
    return drawn ? different : size_t(kFrameSide) * kFrameSide;
}

template <class Draw> void SDLFrames(benchmark::State& state, Draw draw)
{
    SDLPeer& peer = *GetSides().Get().peer;
    if (!peer.Ready() || !peer.MakeCurrent())
    {
        state.SkipWithError((peer.error.empty() ? std::string("SDL's context cannot be made current") : peer.error)
                                .c_str());
        return;
    }
    peer.Layout(uint32_t(state.range(0)));
    // Both sides draw the same picture; the count is reported, not checked:
    // at 1,000 sprites every pixel centre falls on a texel edge (8 texels
    // over 4 pixels), where the two rasterisers may round either way.
    const size_t different = PixelsDifferingFromEngine(state, draw, 3);
    if (!peer.MakeCurrent())
    {
        state.SkipWithError("SDL's context cannot be made current");
        return;
    }
    static uint32_t frameNumber = 0;
    bool drawn = true;
    for (auto _ : state)
        drawn &= (peer.*draw)(frameNumber++);
    if (!drawn || !CoversView(peer.frame.data()))
        state.SkipWithError(("SDL's frame drew nothing, or failed: " + std::string(SDL_GetError())).c_str());
    state.counters["pixelsDifferingFromEngine"] = double(different);
    SetFrameCounters(state, uint32_t(state.range(0)));
}

void BM_PeerSpriteFrameSDLGeometry(benchmark::State& state)
{
    SDLFrames(state, &SDLPeer::DrawGeometryFrame);
}
BENCHMARK(BM_PeerSpriteFrameSDLGeometry)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
// bench-target: BM_PeerSpriteFrameEngine/10000 >= 1x BM_PeerSpriteFrameSDLGeometry/10000

void BM_PeerSpriteFrameSDLCopy(benchmark::State& state)
{
    SDLFrames(state, &SDLPeer::DrawCopyFrame);
}
BENCHMARK(BM_PeerSpriteFrameSDLCopy)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    // Both rasterisers on the calling thread, as the engine's benchmarks run Mesa.
    setenv("LP_NUM_THREADS", "0", 0);
    StartSpriteObjectModel();
    CreateJobSystem();
    std::vector<char*> arguments = WithInterleavedRepetitions(argc, argv);
    const bool ran = RunBenchmarks(int(arguments.size()) - 1, arguments.data());
    GetSides().Reset();
    DestroyJobSystem();
    GetGLESWorld().Reset();
    StopObjectModel();
    return ran ? 0 : 1;
}

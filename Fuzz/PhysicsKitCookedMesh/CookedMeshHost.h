// The kit host of the cooked-mesh target and its corpus maker: a foundation
// whose allocator refuses, loudly, any block the input could not justify.
#pragma once

#include "Platform/PhysicsKit/PhysicsKit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Runs the physics kit on an allocator that caps the size of each single block by the input size
// and counts the blocks still out. The constructor sets the cap before it creates the foundation,
// because that call may already allocate. The destructor releases what was created and then aborts
// if a block is still live, so a caller must release its own kit objects first.
struct CookedMeshHost
{
    struct Allocator : physx::PxAllocatorCallback
    {
        void* allocate(size_t size, const char*, const char*, int) override
        {
            if (size > limit)
            {
                std::fprintf(stderr, "an allocation of %zu bytes from %zu input bytes\n", size, inputBytes);
                std::abort();
            }
            ++live;
            // aligned_alloc wants a size that is a multiple of the alignment, so 20 bytes become
            // 32.
            return std::aligned_alloc(16, (size + 15) & ~size_t(15));
        }
        void deallocate(void* p) override
        {
            if (p)
                --live;
            std::free(p);
        }
        size_t inputBytes = 0, limit = 0;
        long live = 0;
    };
    struct Errors : physx::PxErrorCallback
    {
        void reportError(physx::PxErrorCode::Enum, const char*, const char*, int) override { ++reports; }
        int reports = 0;
    };
    struct Source : physx::PxInputStream
    {
        Source(const uint8_t* d, size_t n) : data(d), size(n) {}
        physx::PxU32 read(void* dest, physx::PxU32 count) override
        {
            // at never passes size, so the subtraction cannot wrap; with 12 bytes and at 8, a
            // request for 10 copies 4, and a read at the end returns 0.
            const size_t n = count < size - at ? count : size - at;
            if (n)
                std::memcpy(dest, data + at, n);
            at += n;
            return physx::PxU32(n);
        }
        const uint8_t* data;
        size_t size, at = 0;
    };

    // A block may hold the input several times over (Bullet's tree over a
    // mesh) and a read chunk, never more.
    explicit CookedMeshHost(size_t inputBytes)
    {
        allocator.inputBytes = inputBytes;
        allocator.limit = 16 * inputBytes + (1u << 20);
        foundation = PxCreateFoundation(physx::PX_PHYSICS_VERSION, allocator, errors);
        physx::PxTolerancesScale scale;
        physics = foundation ? PxCreatePhysics(physx::PX_PHYSICS_VERSION, *foundation, scale) : nullptr;
    }
    ~CookedMeshHost()
    {
        // The physics object goes before the foundation it was created on.
        if (physics)
            physics->release();
        if (foundation)
            foundation->release();
        if (allocator.live != 0)
        {
            std::fprintf(stderr, "%ld blocks not given back\n", allocator.live);
            std::abort();
        }
    }

    Allocator allocator;
    Errors errors;
    physx::PxFoundation* foundation = nullptr;
    physx::PxPhysics* physics = nullptr;
};

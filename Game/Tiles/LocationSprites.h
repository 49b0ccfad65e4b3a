/*
 * Declares the component that holds a location's sprite sets, its chosen variant and its unlocked
 * state, and that redraws the owner tile when the state changes or a save is loaded.
 */
#pragma once

#include "Platform/ScriptRuntime/IO.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <cstdint>

namespace kvgame
{
struct MapTile;
struct TileHandler;

// A location's locked or unlocked picture, by variant, with the holiday sets.
struct LocationSprites : KavelEngine::MonoBehaviour
{
    KV_CLASS(LocationSprites);
    // Set in Awake; its renderer is the one ApplySprites draws on.
    MapTile* owner;
    srt::Array<KavelEngine::Sprite*>* lockedSprites;
    srt::Array<KavelEngine::Sprite*>* unlockedSprites;
    srt::Array<KavelEngine::Sprite*>* halloweenLockedSprites;
    srt::Array<KavelEngine::Sprite*>* halloweenUnlockedSprites;
    srt::Array<KavelEngine::Sprite*>* christmasLockedSprites;
    srt::Array<KavelEngine::Sprite*>* christmasUnlockedSprites;
    // An index shared by the six sets, saved as one byte.
    int32_t variant;
    // Stays false until a roll or a load, and blocks drawing till then.
    bool variantChosen;
    bool unlocked;
    TileHandler* unlockedEvent;

    void Awake();
    void RandomizeVariant();
    bool IsUnlocked() { return unlocked; }
    void SetUnlocked(bool value);
    void ApplySprites();
    void AddUnlockedHandler(TileHandler* handler);
    void RemoveUnlockedHandler(TileHandler* handler);
    void Save(srt::BinaryWriter* writer);
    void Load(srt::BinaryReader* reader);
};
} // namespace kvgame

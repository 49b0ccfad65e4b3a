#pragma once

// A fixture for the font tests: the texture and font classes registered,
// fonts made, read from the font builder's data and awoken. Test code only.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/StoredTreeSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture/Tests/Texture2DTestSupport.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Tools/Font/FontBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline const char* const kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

inline std::vector<char> ReadFontFile(const std::string& name)
{
    std::ifstream in(std::string(kDejaVuFolder) + name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::Font;

// DejaVu Sans as a dynamic font with an atlas texture of its own, awoken as
// loaded; the font and texture classes must be registered.
inline Font* MakeDejaVuFont(int32_t size = 16)
{
    auto* texture = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
    auto* font = static_cast<Font*>(Object::Produce(Font::kClassID));
    font->m_ConvertCase = Font::kDynamicConvertCase;
    font->m_FontData = ReadFontFile("DejaVuSans.ttf");
    font->m_FontNames = {"DejaVu Sans"};
    font->m_FontSize = size;
    font->m_Texture = PPtr<Texture>(texture);
    font->AwakeAfterLoad(Font::kAwakeLoadedFromDisk);
    return font;
}

class FontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartClasses();
        refreshCount = 0;
        TextRenderingPrivate::SetRefreshAllTextMeshesFunction([] { ++refreshCount; });
    }
    // Registers and initialises the texture and font classes.
    void StartClasses()
    {
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(PlayerSettings::kClassID, &PlayerSettings::RegisterClass,
                               &PlayerSettings::InitializeClass, &PlayerSettings::PostInitializeClass, nullptr);
        RegisterClassCallbacks(TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Font::kClassID, &Font::RegisterClass, &Font::InitializeClass, nullptr,
                               &Font::CleanupClass);
        Object::RegisterAllClasses();
        Object::InitializeAllClasses();
    }
    // Ends the classes as the engine's shutdown does.
    void StopClasses()
    {
        DestroyLiveObjects();
        Object::CleanupAllClasses();
    }
    void TearDown() override
    {
        TextRenderingPrivate::SetRefreshAllTextMeshesFunction(nullptr);
        DestroyLiveObjects();
        Object::CleanupAllClasses();
    }
    template <class T> T& Make() { return *static_cast<T*>(Object::Produce(T::kClassID)); }
    // A font read from the builder's data through the converting reader.
    Font& ReadConverting(const tools::BuiltObject& stored)
    {
        Font& font = Make<Font>();
        ReadAgainstStoredTree(
            stored, 0, [&](ConvertingBinaryReader& reader) { font.TransferReadConverting(reader); });
        return font;
    }

    // A dynamic font over the bytes of a font file, awoken as loaded.
    Font& MakeDynamic(const std::vector<char>& data, std::vector<std::string> names = {"Sans"}, int32_t size = 16)
    {
        Font& font = Make<Font>();
        font.m_ConvertCase = Font::kDynamicConvertCase;
        font.m_FontData = data;
        font.m_FontNames = std::move(names);
        font.m_FontSize = size;
        font.AwakeAfterLoad(Font::kAwakeLoadedFromDisk);
        return font;
    }

    static inline int refreshCount = 0;
    RuntimeForTest runtime;
};

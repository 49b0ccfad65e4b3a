#pragma once

// A fixture for the font tests: the texture and font classes registered,
// fonts made, read from the font builder's data and awoken. Test code only.

#include "Runtime/Animation/Kinetra/Tests/KinetraTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture/Tests/Texture2DTestSupport.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Tools/Font/FontBuilder.h"

#include <gtest/gtest.h>

#include <vector>

using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::Font;

class FontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Font::kClassID, &Font::RegisterClass, &Font::InitializeClass, nullptr,
                               &Font::CleanupClass);
        Object::RegisterAllClasses();
        Object::InitializeAllClasses();
        refreshCount = 0;
        TextRenderingPrivate::SetRefreshAllTextMeshesFunction([] { ++refreshCount; });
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
        kinetra_test::ReadAgainstStoredTree(
            stored, 0, [&](ConvertingBinaryReader& reader) { font.TransferReadConverting(reader); });
        return font;
    }

    static inline int refreshCount = 0;
    RuntimeForTest runtime;
};

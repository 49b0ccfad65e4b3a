// Writes the seed corpus of ProceduralObjectReadFuzzer into the folder given
// on the command line: procedural materials (byte 0 even) and textures
// (byte 0 odd) written by their own plain writer.

#include "Fuzz/CorpusFiles.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Fuzz/FuzzProceduralObjects.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Makes live engine objects, fills in their fields and saves each as a class byte followed by its
// written bytes. MaterialSeed and TextureSeed take a fresh object from MakeProceduralSeedObject,
// set its data and pass it to WrittenProceduralObject, which also destroys it, so the reference is
// dead afterwards. The runtime has to be started before the first object is produced. The seeds
// mix consistent data with data that does not fit its stated size.
template <class ObjectType> Bytes WrittenProceduralObject(uint8_t classByte, ObjectType& object)
{
    Bytes bytes{classByte};
    const Bytes written = WriteObjectBytes(object);
    bytes.insert(bytes.end(), written.begin(), written.end());
    DestroySingleObject(&object);
    return bytes;
}

// The object comes back by reference but still has to be destroyed; here WrittenProceduralObject
// does that.
template <class ObjectType> ObjectType& MakeProceduralSeedObject(const char* name)
{
    auto* object =
        static_cast<ObjectType*>(Object::Produce(ObjectType::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    object->ResetToDefaults();
    object->SetName(name);
    return *object;
}

// Gives the label the same text as the name and puts the one value in every scalar slot; enum
// entries are left for the caller to add.
SubstanceInput ProceduralInput(const char* name, int32_t type, int32_t internalType, float value, float minimum,
                               float maximum, uint32_t flags)
{
    SubstanceInput input;
    input.name = name;
    input.label = name;
    input.type = type;
    input.internalType = internalType;
    std::fill(std::begin(input.value.scalar), std::end(input.value.scalar), value);
    input.minimum = minimum;
    input.maximum = maximum;
    input.step = 1;
    input.flags = flags;
    return input;
}

Bytes MaterialSeed(const char* name, uint32_t flags, int32_t behaviour, const std::vector<SubstanceInput>& inputs,
                   int textures)
{
    ProceduralMaterial& material = MakeProceduralSeedObject<ProceduralMaterial>(name);
    material.GetData().flags = flags;
    material.GetData().loadingBehavior = behaviour;
    material.GetData().inputs = inputs;
    // Only references are stored, no textures are made: a count of three gives the ids 2, 4 and 6.
    for (int i = 0; i < textures; ++i)
        material.GetTextures().push_back(PPtr<ProceduralTexture>(2 + 2 * i));
    return WrittenProceduralObject(0, material);
}

// The baked byte count is separate from the baked parameters, so a seed can hold fewer bytes than
// its size calls for.
Bytes TextureSeed(const char* name, int32_t format, ProceduralBakedParameters baked, size_t bakedBytes)
{
    ProceduralTexture& texture = MakeProceduralSeedObject<ProceduralTexture>(name);
    texture.GetParameters().format = format;
    texture.GetParameters().substanceTextureUID = uint64_t{7} << 32;
    texture.GetBakedParameters() = baked;
    texture.GetBakedData().resize(bakedBytes);
    // The bytes run 1, 6, 11 and so on, wrapping to 0 at index 51.
    for (size_t i = 0; i < bakedBytes; ++i)
        texture.GetBakedData()[i] = static_cast<uint8_t>(i * 5 + 1);
    return WrittenProceduralObject(1, texture);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeProceduralObjectReadCorpus <folder>\n");
        return 2;
    }
    StartProceduralObjectsFuzzRuntime();
    const std::string folder = argv[1];

    // Seeds below pick from this list by index, so its order matters: 0 is roughness, 1 is
    // $outputsize, 3 is $time.
    const std::vector<SubstanceInput> inputs = {
        ProceduralInput("roughness", 1, 0, 0.5f, 0, 1, kSubstanceInputClamp),
        ProceduralInput("$outputsize", 4, 9, 9, 4, 11, kSubstanceInputClamp),
        ProceduralInput("$randomseed", 4, 4, 3, 0, 1000, 0),
        ProceduralInput("$time", 1, 0, 0, 0, 1000, 0),
        ProceduralInput("tint", 1, 3, 0.25f, 0, 1, kSubstanceInputClamp),
    };
    SubstanceInput pattern = ProceduralInput("pattern", kSubstanceInputTypeEnum, 4, 2, 0, 3, 0);
    pattern.enumValues = {{1, "Stripes"}, {2, "Dots"}};
    SubstanceInput image = ProceduralInput("mask", kSubstanceInputTypeTexture, kSubstanceInternalTypeImage, 0, 0, 0, 0);

    bool ok = true;
    ok &= WriteCorpusFile(folder, "material-inputs", MaterialSeed("Stone", 0, 0, inputs, 2));
    ok &= WriteCorpusFile(folder, "material-enum-and-image",
                          MaterialSeed("Tiles", 0x1000, 1, {pattern, image, inputs[0]}, 1));
    ok &= WriteCorpusFile(folder, "material-animated-cached", MaterialSeed("Lava", 0x4, 4, {inputs[3], inputs[1]}, 3));
    ok &= WriteCorpusFile(folder, "material-no-textures", MaterialSeed("Empty", 0, 3, {}, 0));
    ok &= WriteCorpusFile(folder, "texture-baked-rgba", TextureSeed("Stone_Diffuse", 1, {4, 4, 1, 4}, 64));
    // Three levels at 4 bytes a pixel: 4x2 takes 32, 2x1 takes 8 and 1x1 takes 4, so 44 in all.
    ok &= WriteCorpusFile(folder, "texture-baked-chain", TextureSeed("Stone_Normal", 1, {4, 2, 3, 4}, 32 + 8 + 4));
    ok &= WriteCorpusFile(folder, "texture-placeholder", TextureSeed("Stone_Height", 0, {0, 0, 0, 62}, 0));
    // 8x8 at 4 bytes a pixel needs 256 bytes, but only 16 are stored.
    ok &= WriteCorpusFile(folder, "texture-short-baked-data", TextureSeed("Stone_Spec", 1, {8, 8, 1, 4}, 16));
    return ok ? 0 : 1;
}

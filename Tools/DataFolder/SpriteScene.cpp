// The first scene's picture: a texture, a sprite on it and a camera.
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/DataFolder/TextureObjects.h"

#include <utility>

namespace tools
{

namespace
{
constexpr int32_t kSpriteClassID = 213;
constexpr int32_t kCameraClassID = 20;
constexpr int32_t kSpriteRendererClassID = 212;
constexpr uint32_t kValueTypeVector = 0x200000;

// The field writer has no signed 16-bit value; a zero is the same bytes
// either way, and the node takes the stored type's name.
void RetypeField(TypeNode& root, const std::string& name, const std::string& type)
{
    // Looks at the root's direct children only and renames the type of each match. The stored
    // bytes are left as they are, so the new type must have the same size and meaning for the
    // value written.
    for (TypeNode& node : root.children)
        if (node.name == name)
            node.type = type;
}

// Takes position and then size, not two corners. Returning the writer lets calls be chained.
FieldWriter& Rect(FieldWriter& w, const char* name, const std::array<float, 4>& r)
{
    return w.Begin("Rectf", name, 0, 2)
        .Float("x", r[0])
        .Float("y", r[1])
        .Float("width", r[2])
        .Float("height", r[3])
        .End();
}

FieldWriter& Vector2(FieldWriter& w, const char* name, float x, float y)
{
    return w.Begin("Vector2f", name, kValueTypeVector).Float("x", x).Float("y", y).End();
}

// The extra flags are added to the value type flag instead of replacing it, and they go on the
// vector node alone.
FieldWriter& Vector4(FieldWriter& w, const char* name, const std::array<float, 4>& v, uint32_t flags = 0)
{
    return w.Begin("Vector4f", name, kValueTypeVector | flags)
        .Float("x", v[0])
        .Float("y", v[1])
        .Float("z", v[2])
        .Float("w", v[3])
        .End();
}

// Removes the level between a named node and its array contents: a node whose one child holds size
// and data becomes an array that holds size and data itself. A node with that name but another
// number of children is not folded and is searched like any other. A folded node is not searched
// further.
void FoldTypelessNodes(TypeNode& parent, const std::string& name)
{
    for (TypeNode& node : parent.children)
    {
        if (node.name == name && node.children.size() == 1)
        {
            // The child is moved out first, because it lives inside the very list that the next
            // line replaces.
            TypeNode array = std::move(node.children[0]);
            node.children = std::move(array.children);
            node.isArray = true;
            node.metaFlags |= kNodeAlignAfter;
        }
        else
            FoldTypelessNodes(node, name);
    }
}
} // namespace

// FinishTree comes after the folding so that it works on the tree's final shape.
void FoldTypelessData(TypeNode& root, const std::string& name)
{
    FoldTypelessNodes(root, name);
    FinishTree(root);
}

// Fills a square with four plain quadrants, row by row from y = 0, at four bytes a pixel. The
// colour index is 0 or 1 by the half of x, plus 2 in the upper half of the y range. With a size of
// 4, pixel (3, 0) takes colour 1 and pixel (0, 2) takes colour 2.
std::vector<uint8_t> SpriteSceneTexturePixels()
{
    constexpr int n = kSpriteSceneTextureSize;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const uint8_t* colour = kSpriteSceneQuadrantColors[(y >= n / 2 ? 2 : 0) + (x >= n / 2 ? 1 : 0)];
            pixels.insert(pixels.end(), colour, colour + 4);
        }
    return pixels;
}

// Copies the source into the form Texture2DFileObject takes. The image size is derived from the
// pixel bytes and not from width and height, so the caller has to pass pixels that match both.
BuiltObject Texture2DObject(const TextureSource& t)
{
    Texture2DSource texture;
    texture.name = t.name;
    texture.width = t.width;
    texture.height = t.height;
    texture.imageSize = static_cast<int32_t>(t.rgba.size());
    texture.readable = t.readable;
    texture.sampler.filterMode = t.filterMode;
    texture.sampler.wrapMode = t.wrapMode;
    texture.bytes = t.rgba;
    return Texture2DFileObject(texture);
}

// Builds a sprite as a flat quad of two triangles. The rect is in pixels, the pivot is a fraction
// of the rect, and vertices are in world units with the pivot at the origin. Pixels per unit is a
// divisor and must not be 0. A rect 64 wide at 32 pixels per unit spans x from -1 to 1 with a
// pivot of 0.5, and from 0 to 2 with a pivot of 0.
BuiltObject SpriteObject(const SpriteSource& s)
{
    const float width = s.rect[2];
    const float height = s.rect[3];
    const float p = s.pixelsPerUnit;
    // The pivot relative to the rect's centre, and the quad around it.
    const float offsetX = width * (s.pivot[0] - 0.5f);
    const float offsetY = height * (s.pivot[1] - 0.5f);
    const float hw = width * 0.5f;
    const float hh = height * 0.5f;
    const std::vector<std::array<float, 3>> vertices = {
        {(-hw - offsetX) / p, (hh - offsetY) / p, 0},
        {(hw - offsetX) / p, (hh - offsetY) / p, 0},
        {(-hw - offsetX) / p, (-hh - offsetY) / p, 0},
        {(hw - offsetX) / p, (-hh - offsetY) / p, 0},
    };
    // The vertices are top left, top right, bottom left and bottom right. The triangles share the
    // edge from 1 to 2 and both run clockwise, so reordering the vertices means changing these
    // too.
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};

    FieldWriter w(kSpriteClassID, "Sprite", 1);
    w.String("m_Name", s.name);
    Rect(w, "m_Rect", s.rect);
    Vector2(w, "m_Offset", offsetX, offsetY);
    Vector4(w, "m_Border", {0, 0, 0, 0});
    w.Float("m_PixelsToUnits", p);
    w.UInt("m_Extrude", 0);
    w.Bool("m_IsPolygon", false);
    w.Align();
    w.Begin("SpriteRenderData", "m_RD");
    w.PPtr("texture", "Texture2D", s.textureFileID, s.textureID);
    w.PPtr("alphaTexture", "Texture2D", 0, 0);
    w.Vector("vertices", vertices,
             [](FieldWriter& f, const std::array<float, 3>& v)
             {
                 f.Begin("SpriteVertex", "data", 0, 2)
                     .Begin("Vector3f", "pos", kValueTypeVector)
                     .Float("x", v[0])
                     .Float("y", v[1])
                     .Float("z", v[2])
                     .End()
                     .End();
             });
    w.Vector("indices", indices, [](FieldWriter& f, uint16_t i) { f.UInt16("data", i); });
    w.Align();
    Rect(w, "textureRect", s.rect);
    Vector2(w, "textureRectOffset", 0, 0);
    // Not packed, full-rect mesh.
    w.UInt("settingsRaw", 0);
    // Scale and offset for x, then for y, taking a vertex back to its pixel in the texture. For
    // the left edge, p times (-hw - offsetX) / p plus the offset leaves rect[0]; for the right
    // edge it leaves rect[0] + width. The offsets must therefore use the same half sizes and pivot
    // as the vertices.
    Vector4(w, "uvTransform", {p, s.rect[0] + hw + offsetX, p, s.rect[1] + hh + offsetY});
    w.End();
    w.Align();
    return w.Finish();
}

// The source sets the clear colour, clip planes and projection; everything else is fixed. Both the
// field of view and the orthographic size are stored whichever projection is chosen, as the layout
// has room for both.
BuiltObject CameraObject(const CameraSource& c)
{
    FieldWriter w(kCameraClassID, "Camera", 2);
    w.PPtr("m_GameObject", "GameObject", 0, c.gameObjectID, kSceneReferenceFlags);
    w.UInt8("m_Enabled", 1, 0x101).Align();
    // 2: a solid colour.
    w.UInt("m_ClearFlags", 2);
    w.Begin("ColorRGBA", "m_BackGroundColor", kValueTypeVector)
        .Float("r", c.clearColor[0])
        .Float("g", c.clearColor[1])
        .Float("b", c.clearColor[2])
        .Float("a", c.clearColor[3])
        .End();
    // The viewport is in fractions of the target, so this covers all of it.
    Rect(w, "m_NormalizedViewPortRect", {0, 0, 1, 1});
    w.Float("near clip plane", c.nearClip);
    w.Float("far clip plane", c.farClip);
    w.Float("field of view", 60, 0x800);
    w.Bool("orthographic", c.orthographic);
    w.Align();
    w.Float("orthographic size", c.orthographicSize);
    w.Float("m_Depth", 0);
    // All 32 bits are set, so objects on every layer are drawn.
    w.Begin("BitField", "m_CullingMask", 0, 2).UInt("m_Bits", 0xFFFFFFFFu, 0x400001).End();
    // -1: the player's rendering path.
    w.Int("m_RenderingPath", -1);
    w.PPtr("m_TargetTexture", "RenderTexture", 0, 0);
    w.Int("m_TargetDisplay", 0);
    w.Int("m_TargetEye", 3);
    w.Bool("m_HDR", false);
    w.Bool("m_OcclusionCulling", true);
    w.Align();
    w.Float("m_StereoConvergence", 10);
    w.Float("m_StereoSeparation", 0.022f);
    w.Bool("m_StereoMirrorMode", false);
    return w.Finish();
}

namespace
{
// The fields every renderer stores before its own: enabled, no shadows or
// probes, no lightmap, the one material (none when both ids are 0), no
// sorting layer or order.
void WriteRendererFields(FieldWriter& w, int64_t gameObjectID, int32_t materialFileID, int64_t materialID)
{
    constexpr uint32_t kLightmapFlags = 0x800001;
    w.PPtr("m_GameObject", "GameObject", 0, gameObjectID, kSceneReferenceFlags);
    w.Bool("m_Enabled", true, 0x1);
    // No shadows or probes; motion vectors as every renderer has them.
    w.UInt8("m_CastShadows", 0);
    w.UInt8("m_ReceiveShadows", 0, 0x100);
    w.UInt8("m_MotionVectors", 1, 0x100);
    w.UInt8("m_LightProbeUsage", 0);
    w.UInt8("m_ReflectionProbeUsage", 0);
    w.Align();
    w.UInt16("m_LightmapIndex", 0xFFFF, kLightmapFlags);
    w.UInt16("m_LightmapIndexDynamic", 0xFFFF, kLightmapFlags);
    // A tiling of 1 and an offset of 0 leave lightmap coordinates unchanged.
    for (const char* name : {"m_LightmapTilingOffset", "m_LightmapTilingOffsetDynamic"})
        Vector4(w, name, {1, 1, 0, 0}, kLightmapFlags);
    // A renderer without a material gets an empty list, not a list with one null entry. Either id
    // being nonzero is enough to add the entry.
    std::vector<std::pair<int32_t, int64_t>> materials;
    if (materialFileID != 0 || materialID != 0)
        materials.emplace_back(materialFileID, materialID);
    w.PPtrVector("m_Materials", "Material", materials);
    w.Vector("m_SubsetIndices", std::vector<uint32_t>{}, [](FieldWriter& f, uint32_t i) { f.UInt("data", i); },
             "vector", 0x1);
    w.PPtr("m_StaticBatchRoot", "Transform", 0, 0, 0x1);
    w.PPtr("m_ProbeAnchor", "Transform", 0, 0);
    w.PPtr("m_LightProbeVolumeOverride", "GameObject", 0, 0);
    w.Align();
    w.Int("m_SortingLayerID", 0, 0x1);
    w.UInt16("m_SortingOrder", 0, 0x1);
    w.Align();
}
} // namespace

// The shared renderer fields have to come first, followed by the sprite, a white tint that leaves
// its colours unchanged, and no flipping.
BuiltObject SpriteRendererObject(const SpriteRendererSource& r)
{
    FieldWriter w(kSpriteRendererClassID, "SpriteRenderer", 1);
    WriteRendererFields(w, r.gameObjectID, r.materialFileID, r.materialID);
    w.PPtr("m_Sprite", "Sprite", r.spriteFileID, r.spriteID);
    w.Begin("ColorRGBA", "m_Color").Float("r", 1).Float("g", 1).Float("b", 1).Float("a", 1).End();
    w.Align();
    w.Bool("m_FlipX", false);
    w.Bool("m_FlipY", false);
    w.Align();
    BuiltObject object = w.Finish();
    // The type tree is taken from the finished object, so the change of type has to wait until
    // after Finish.
    RetypeField(object.tree, "m_SortingOrder", "SInt16");
    return object;
}

BuiltObject ParticleSystemObject(int64_t gameObjectID)
{
    FieldWriter w(kParticleSystemClassID, "ParticleSystem", 4);
    w.PPtr("m_GameObject", "GameObject", 0, gameObjectID, kSceneReferenceFlags);
    return w.Finish();
}

// Follows the same shared fields with the particle renderer's own. The material rule is that of
// WriteRendererFields: none is listed when both ids are 0.
BuiltObject ParticleSystemRendererObject(const ParticleSystemRendererSource& r)
{
    FieldWriter w(kParticleSystemRendererClassID, "ParticleSystemRenderer", 1);
    WriteRendererFields(w, r.gameObjectID, r.materialFileID, r.materialID);
    w.UInt16("m_RenderMode", r.renderMode);
    w.UInt16("m_SortMode", r.sortMode);
    w.Float("m_MinParticleSize", r.minParticleSize);
    w.Float("m_MaxParticleSize", r.maxParticleSize);
    w.Float("m_CameraVelocityScale", r.cameraVelocityScale);
    w.Float("m_VelocityScale", r.velocityScale);
    w.Float("m_LengthScale", r.lengthScale);
    w.Float("m_SortingFudge", r.sortingFudge);
    w.Float("m_NormalDirection", r.normalDirection);
    w.Int("m_RenderAlignment", r.renderAlignment);
    w.Begin("Vector3f", "m_Pivot", kValueTypeVector)
        .Float("x", r.pivot[0])
        .Float("y", r.pivot[1])
        .Float("z", r.pivot[2])
        .End();
    // The four mesh slots are stored even when empty, as null references, because the fields are
    // part of the layout.
    for (const char* mesh : {"m_Mesh", "m_Mesh1", "m_Mesh2", "m_Mesh3"})
        w.PPtr(mesh, "Mesh", 0, 0);
    return w.Finish();
}

// Builds two game objects without a father, a camera and a sprite, each with its transform and one
// further component. Six consecutive ids are used, so starting at 10 takes 10 to 15 and the caller
// must keep them free. The sprite is looked up in the assets file under a fixed local id, so it
// has to be stored there with that id.
std::vector<SceneObject> SpriteSceneObjects(int64_t firstLocalID, int32_t assetsFileID, int32_t materialFileID)
{
    constexpr int32_t kTransformClassID = 4;
    const int64_t cameraObject = firstLocalID;
    const int64_t cameraTransform = firstLocalID + 1;
    const int64_t camera = firstLocalID + 2;
    const int64_t spriteObject = firstLocalID + 3;
    const int64_t spriteTransform = firstLocalID + 4;
    const int64_t spriteRenderer = firstLocalID + 5;

    CameraSource source;
    source.gameObjectID = cameraObject;
    source.clearColor = {kSpriteSceneClearColor[0], kSpriteSceneClearColor[1], kSpriteSceneClearColor[2],
                         kSpriteSceneClearColor[3]};
    // Half the height of the view in world units, so the camera shows y from -1 to 1 around its
    // own position.
    source.orthographicSize = 1;
    SpriteRendererSource renderer;
    renderer.gameObjectID = spriteObject;
    renderer.spriteFileID = assetsFileID;
    renderer.spriteID = kSpriteSceneSpriteID;
    // File id 0 here means no material file was given, and the renderer keeps the material ids its
    // source starts with. Otherwise both ids are set together, since neither identifies the
    // material alone.
    if (materialFileID != 0)
    {
        renderer.materialFileID = materialFileID;
        renderer.materialID = kSpriteMaterialLocalID;
    }
    // The camera stands at z = -10 with no rotation and so looks along positive z at the sprite in
    // the plane z = 0. That distance of 10 has to lie between its clip planes for the sprite to be
    // seen.
    return {
        {cameraObject,
         GameObjectObject("Camera", {{kTransformClassID, cameraTransform}, {kCameraClassID, camera}})},
        {cameraTransform, TransformObject(cameraObject, {0, 0, -10})},
        {camera, CameraObject(source)},
        {spriteObject, GameObjectObject("Sprite", {{kTransformClassID, spriteTransform},
                                                   {kSpriteRendererClassID, spriteRenderer}})},
        {spriteTransform, TransformObject(spriteObject, {0, 0, 0})},
        {spriteRenderer, SpriteRendererObject(renderer)},
    };
}

} // namespace tools

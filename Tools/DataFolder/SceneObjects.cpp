// The objects of a first scene, its scripts and the preload lists of asset files.
#include "Tools/DataFolder/DataFolderBuilder.h"

namespace tools
{

namespace
{
constexpr uint32_t kSceneNotEditable = 0x800;

// Game objects take the odd local ids and transforms the even ones: object 0 has 1 and 2, object 1
// has 3 and 4. No id is 0, because 0 stands for a null reference.
int64_t SceneGameObjectID(int index)
{
    return 2 * static_cast<int64_t>(index) + 1;
}

int64_t SceneTransformID(int index)
{
    return 2 * static_cast<int64_t>(index) + 2;
}

constexpr int32_t kSceneTransformClassID = 4;
constexpr int32_t kSceneMonoBehaviourClassID = 114;

// The transform is listed first, then each behaviour attached to this object in the order of the
// list. The position k in the whole list, not the position among this object's own behaviours,
// goes into the id, so that it agrees with the id SceneObjects gives the same behaviour.
BuiltObject SceneGameObject(int index, int count, const std::vector<ScriptBehaviourOption>& behaviours)
{
    std::vector<SceneComponent> components = {{kSceneTransformClassID, SceneTransformID(index)}};
    for (size_t k = 0; k < behaviours.size(); ++k)
        if (behaviours[k].gameObject == index)
            components.push_back({kSceneMonoBehaviourClassID, SceneBehaviourID(count, k)});
    return GameObjectObject(SceneObjectName(index), components);
}

// Arranges the objects as a binary tree laid out by index: the children of i are 2i+1 and 2i+2,
// and its father is (i-1)/2. With four objects, 0 has children 1 and 2, 1 has only child 3, and 2
// has none. Both directions are stored, so the two formulas must stay inverse to each other.
// Object 0 is the root and has father 0. Each object sits at its own index along x, relative to
// its father.
BuiltObject SceneTransform(int index, int count)
{
    std::vector<int64_t> children;
    for (int child = 2 * index + 1; child <= 2 * index + 2 && child < count; ++child)
        children.push_back(SceneTransformID(child));
    return TransformObject(SceneGameObjectID(index), {static_cast<float>(index), 0, 0}, children,
                           index == 0 ? 0 : SceneTransformID((index - 1) / 2));
}
} // namespace

// Each component is stored as a pair of its class id and a reference within the same file. The
// class id has to be that of the object at the local id, since nothing here compares them.
BuiltObject GameObjectObject(const std::string& name, const std::vector<SceneComponent>& components, uint16_t tag,
                             bool active, uint32_t layer)
{
    FieldWriter w(1, "GameObject", 4);
    w.Vector(
        "m_Component", components,
        [](FieldWriter& f, const SceneComponent& c)
        { f.Begin("pair", "data").Int("first", c.classID).PPtr("second", "Component", 0, c.localID).End(); },
        "vector", kSceneReferenceFlags);
    w.UInt("m_Layer", layer);
    w.String("m_Name", name);
    w.UInt16("m_Tag", tag);
    w.Bool("m_IsActive", active);
    return w.Finish();
}

// Writes the fields into a writer the caller has already opened and does not finish it, so a
// caller can add fields of its own after them. The rotation is the identity quaternion whatever
// the position and scale.
void TransformFields(FieldWriter& w, int64_t gameObjectID, const std::array<float, 3>& position,
                     const std::vector<int64_t>& children, int64_t father, const std::array<float, 3>& scale)
{
    w.PPtr("m_GameObject", "GameObject", 0, gameObjectID, kSceneReferenceFlags);
    w.Begin("Quaternionf", "m_LocalRotation", kSceneNotEditable)
        .Float("x", 0)
        .Float("y", 0)
        .Float("z", 0)
        .Float("w", 1)
        .End();
    w.Begin("Vector3f", "m_LocalPosition", kSceneNotEditable)
        .Float("x", position[0])
        .Float("y", position[1])
        .Float("z", position[2])
        .End();
    w.Begin("Vector3f", "m_LocalScale", kSceneNotEditable)
        .Float("x", scale[0])
        .Float("y", scale[1])
        .Float("z", scale[2])
        .End();
    // File id 0 in each pair means the child lives in the same file as this transform.
    std::vector<std::pair<int32_t, int64_t>> references;
    for (int64_t child : children)
        references.emplace_back(0, child);
    w.PPtrVector("m_Children", "Transform", references, kSceneReferenceFlags);
    w.PPtr("m_Father", "Transform", 0, father, 0x10001);
}

BuiltObject TransformObject(int64_t gameObjectID, const std::array<float, 3>& position,
                            const std::vector<int64_t>& children, int64_t father)
{
    FieldWriter w(kSceneTransformClassID, "Transform", 1);
    TransformFields(w, gameObjectID, position, children, father);
    return w.Finish();
}

std::string SceneObjectName(int index)
{
    return index == 0 ? "Main" : "Object " + std::to_string(index);
}

// The game objects and transforms use ids 1 to 2 * count, so behaviours begin right after them:
// with three objects the first behaviour has id 7 and the next 8. The count must be the same one
// the scene is built with, or the ids collide or the references miss.
int64_t SceneBehaviourID(int count, size_t behaviour)
{
    return 2 * static_cast<int64_t>(count) + 1 + static_cast<int64_t>(behaviour);
}

// Emits the objects in ascending id order: game object and transform in turn, then all behaviours.
// A behaviour's gameObject should be an index from 0 to count - 1, since its game object id is
// computed from it and only those objects are written. With a count of 0 and no behaviours the
// result is empty.
std::vector<SceneObject> SceneObjects(int count, const std::vector<ScriptBehaviourOption>& behaviours)
{
    std::vector<SceneObject> objects;
    for (int i = 0; i < count; ++i)
    {
        objects.push_back({SceneGameObjectID(i), SceneGameObject(i, count, behaviours)});
        objects.push_back({SceneTransformID(i), SceneTransform(i, count)});
    }
    // The behaviours refer to scripts by their place in this list, so whoever writes the script
    // objects has to use the same list in the same order. The lookup below finds every behaviour,
    // because the list was made from them.
    const std::vector<ScriptBehaviourOption> scripts = DistinctScripts(behaviours);
    for (size_t k = 0; k < behaviours.size(); ++k)
        objects.push_back(
            {SceneBehaviourID(count, k), MonoBehaviourObject(SceneGameObjectID(behaviours[k].gameObject),
                                                             ScriptLocalID(ScriptIndexOf(scripts, behaviours[k])))});
    return objects;
}

// Keeps the first behaviour of each script and the order in which they appear. Behaviours A, B, A
// give A, B. The kept entry still holds the gameObject of that first use, which says nothing about
// the others.
std::vector<ScriptBehaviourOption> DistinctScripts(const std::vector<ScriptBehaviourOption>& behaviours)
{
    std::vector<ScriptBehaviourOption> scripts;
    for (const ScriptBehaviourOption& b : behaviours)
        if (ScriptIndexOf(scripts, b) == scripts.size())
            scripts.push_back(b);
    return scripts;
}

// A script is identified by class name, namespace and assembly together; the game object is not
// compared. Returns the list's size when there is no match, which DistinctScripts takes as the
// sign to add it, so callers must not use the result as an index unchecked.
size_t ScriptIndexOf(const std::vector<ScriptBehaviourOption>& scripts, const ScriptBehaviourOption& behaviour)
{
    for (size_t i = 0; i < scripts.size(); ++i)
        if (scripts[i].className == behaviour.className && scripts[i].nameSpace == behaviour.nameSpace &&
            scripts[i].assembly == behaviour.assembly)
            return i;
    return scripts.size();
}

// The class name is stored twice, as the object's name and as the class to look up with the
// namespace and assembly.
BuiltObject MonoScriptObject(const ScriptBehaviourOption& script)
{
    constexpr uint32_t kScriptFieldFlags = 0x10;
    FieldWriter w(115, "MonoScript", 4);
    w.String("m_Name", script.className, 0x1, 0x1);
    w.Int("m_ExecutionOrder", 0, kScriptFieldFlags);
    ZeroHash128(w, "m_PropertiesHash", kScriptFieldFlags);
    w.String("m_ClassName", script.className, kScriptFieldFlags);
    w.String("m_Namespace", script.nameSpace, kScriptFieldFlags);
    w.String("m_AssemblyName", script.assembly, kScriptFieldFlags);
    w.Bool("m_IsEditorScript", false, 0x1);
    return w.Finish();
}

// Writes the header every behaviour shares, then lets the callback add the script's own fields.
// These must come in the order the script's layout expects, since they follow straight after the
// name.
BuiltObject MonoBehaviourObject(int64_t gameObjectID, int64_t scriptLocalID,
                                const std::function<void(FieldWriter&)>& fields, std::string_view name,
                                int32_t scriptFileID, bool enabled)
{
    FieldWriter w(kSceneMonoBehaviourClassID, "MonoBehaviour", 1);
    w.PPtr("m_GameObject", "GameObject", 0, gameObjectID, kSceneReferenceFlags);
    w.UInt8("m_Enabled", enabled ? 1 : 0, 0x101).Align();
    w.PPtr("m_Script", "MonoScript", scriptFileID, scriptLocalID);
    // The behaviour's own name, used only without a game object.
    w.String("m_Name", name, 0x1, 0x1);
    // Calling an empty std::function throws, so a behaviour without fields of its own skips this.
    if (fields)
        fields(w);
    // The script reference is also recorded beside the finished bytes, with the same file and
    // local ids as in m_Script. A local id of 0 is a null script and leaves that record unset.
    BuiltObject object = w.Finish();
    if (scriptLocalID != 0)
        object.script = std::pair<int32_t, int64_t>{scriptFileID, scriptLocalID};
    return object;
}

// Each asset is a pair of file id and local id, while dependencies are plain strings. The object
// itself has no name, and both lists keep the caller's order.
BuiltObject PreloadDataObject(const std::vector<std::pair<int32_t, int64_t>>& assets,
                              const std::vector<std::string>& dependencies)
{
    FieldWriter w(150, "PreloadData", 1);
    w.String("m_Name", "", 0x1, 0x1);
    w.PPtrVector("m_Assets", "Object", assets);
    w.StringVector("m_Dependencies", dependencies);
    return w.Finish();
}

} // namespace tools

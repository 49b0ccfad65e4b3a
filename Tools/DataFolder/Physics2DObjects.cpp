/*
 * Builds the serialized forms of a 2D box collider and a 2D rigid body, each with its own
 * FieldWriter and each tied to its game object by a local id. The source supplies only the few
 * values that vary, and the rest are written as constants. Fields must keep this order, since a
 * reader takes the values one after another.
 */
#include "Tools/DataFolder/DataFolderBuilder.h"

namespace tools
{
BuiltObject BoxCollider2DObject(const BoxCollider2DSource& box)
{
    FieldWriter w(kBoxCollider2DClassID, "BoxCollider2D", 2);
    w.PPtr("m_GameObject", "GameObject", 0, box.gameObjectID, kSceneReferenceFlags);
    w.UInt8("m_Enabled", box.enabled ? 1 : 0).Align();
    w.Float("m_Density", 1.0f);
    w.PPtr("m_Material", "PhysicsMaterial2D", 0, 0);
    w.Bool("m_IsTrigger", box.isTrigger).Bool("m_UsedByEffector", false).Align();
    w.Begin("Vector2f", "m_Offset", 0x200000).Float("x", box.offset[0]).Float("y", box.offset[1]).End();
    w.Begin("Vector2f", "m_Size", 0x200000).Float("x", box.size[0]).Float("y", box.size[1]).End();
    return w.Finish();
}

BuiltObject Rigidbody2DObject(const Rigidbody2DSource& body)
{
    FieldWriter w(kRigidbody2DClassID, "Rigidbody2D", 2);
    w.PPtr("m_GameObject", "GameObject", 0, body.gameObjectID, kSceneReferenceFlags);
    w.Bool("m_UseAutoMass", false).Align();
    w.Float("m_Mass", 1.0f).Float("m_LinearDrag", 0.0f).Float("m_AngularDrag", 0.05f);
    w.Float("m_GravityScale", body.gravityScale);
    // This flag and the three byte fields after it are packed together, with one alignment after
    // the last of them.
    w.Bool("m_IsKinematic", body.isKinematic);
    // No interpolation, starting awake, discrete collision detection.
    w.UInt8("m_Interpolate", 0).UInt8("m_SleepingMode", 1).UInt8("m_CollisionDetection", 0).Align();
    w.Int("m_Constraints", 0);
    return w.Finish();
}
} // namespace tools

#pragma once

// The components that give a game object a shape in the 2D world. A collider
// owns Box2D fixtures on the body of the rigid body it belongs to (its own
// game object's or the nearest ancestor's), or on the ground body when there
// is none, and rebuilds them when its placement relative to that body, its
// size or its attachment changes. Every fixture carries its collider as user
// data. Main thread only.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Physics/Physics2DSettings.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <vector>

struct AABB;
class b2Body;
class b2Fixture;
struct b2FixtureDef;
class b2Shape;
class Rigidbody2D;

class Collider2D : public Behaviour
{
    KAVEL_DECLARE_OBJECT_CLASS(Collider2D, Behaviour, 53)
    KAVEL_DECLARE_SERIALIZE(Collider2D)

public:
    Collider2D(MemLabelId label, ObjectCreationMode mode);
    ~Collider2D() override;

    // Registers "OnTransformChanged", "OnLayersChanged" and "OnSetPolygon2D".
    static void InitializeClass();

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Deactivate(int32_t operation) override;
    void CleanupBeforeDestroy() override;

    // Destroys the fixtures and, while the collider is enabled and its game
    // object active, builds them again; ignore names a rigid body that must
    // not carry them (one being destroyed).
    void RecreateShapes(bool notify, const Rigidbody2D* ignore = nullptr);
    // Removes every fixture; notify keeps the contacts for a rebuild.
    void DestroyShapes(bool notify);
    virtual void CreateShapes(const Rigidbody2D* ignore) = 0;
    // The paths of "OnSetPolygon2D"; the base ignores them.
    virtual void SetFromPolygon(const std::vector<dynamic_array<Vector2f>>& paths) { (void)paths; }

    // The rigid body of the fixtures' non-static body; with search and none,
    // the first rigid body on the game object or up its ancestors.
    Rigidbody2D* GetAttachedRigidbody(bool search) const;
    // The body of the first fixture, or null.
    b2Body* GetBody() const;
    bool OverlapPoint(const Vector2f& point) const;
    // Rebuilds only when the offset moved more than 1e-5.
    void SetOffset(const Vector2f& offset);
    const Vector2f& GetOffset() const { return m_Offset; }
    // Every fixture re-runs collision filtering, then the body wakes.
    void RefilterShapes();
    void OnTransformChanged(int32_t mask);
    // Wakes both bodies of every contact on the collider's body.
    void WakeTouchingBodies();

    const dynamic_array<b2Fixture*>& GetShapes() const { return m_Shapes; }
    const Matrix4x4f& GetShapeMatrix() const { return m_ShapeMatrix; }
    const Vector3f& GetShapeScale() const { return m_ShapeScale; }

    // The body the fixtures belong on and the collider-to-body matrix.
    b2Body* FindBodyAndMatrix(const Rigidbody2D* ignore, Matrix4x4f& matrix) const;
    // Finishes the definition (material, density, user data, sensor) and
    // creates one fixture per shape (one from the definition's own shape
    // when shapes is null) with one mass reset.
    void CreateFixtures(const Matrix4x4f& matrix, b2FixtureDef& definition, b2Body& body,
                        const dynamic_array<b2Shape*>* shapes);
    // Friction and bounciness of the material; 0.4 and 0 without one.
    void GetMaterialValues(float& friction, float& restitution) const;

    PhysicsMaterial2DReference m_Material;
    Vector2f m_Offset;
    float m_Density;
    bool m_IsTrigger;
    bool m_UsedByEffector;

protected:
    void RegisterWithManager() override;
    void UnregisterFromManager() override;

    dynamic_array<b2Fixture*> m_Shapes{kMemDynamicArray};
    Matrix4x4f m_ShapeMatrix;
    Vector3f m_ShapeScale;

private:
    void SetDefaults();
};

class BoxCollider2D : public Collider2D
{
    KAVEL_DECLARE_OBJECT_CLASS(BoxCollider2D, Collider2D, 61)
    KAVEL_DECLARE_SERIALIZE(BoxCollider2D)

public:
    BoxCollider2D(MemLabelId label, ObjectCreationMode mode);

    void CheckConsistency() override;
    void ResetToDefaults() override;
    // Fits the box to the renderer's local bounds.
    void ResetFromContext() override;

    void CreateShapes(const Rigidbody2D* ignore) override;
    void SetFromPolygon(const std::vector<dynamic_array<Vector2f>>& paths) override;
    // Components are raised to at least 1e-4; rebuilds only on a real change.
    void SetSize(const Vector2f& size);
    const Vector2f& GetSize() const { return m_Size; }

    Vector2f m_Size;
};

// Whether Box2D would accept the polygon: 3 to 8 points that still number 3
// after welding, with a convex hull of edges and area above the limits.
bool ValidatePolygon2D(const Vector2f* points, int32_t count);

// The first renderer's local bounds in the game object's local space; false
// and a zero box without a renderer or with zero extents.
bool GetRendererLocalBounds(GameObject& gameObject, AABB& bounds);

#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>

class Object;
class UserList;
class UserListNode;
struct MessageIdentifier;
struct MessageData;

// One side of a use relation. The index is the position of the matching
// back-link in the other list, or -1 when the other side is a node (which has
// no array).
struct UserListLink
{
    void* other;
    int32_t indexInOther;
};

// Records which objects use which others, both ways, so that a change or a
// destruction can reach the users and a destroyed user drops out of the lists
// of what it used. Main thread only.
class UserList
{
public:
    UserList(Object& owner, MemLabelId label);
    ~UserList() { Clear(); }
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    // Links this list and other both ways.
    void AddUser(UserList& other);
    void Reserve(size_t count) { m_Links.reserve(count); }
    // Unlinks every other side, then frees the array.
    void Clear();
    // Swap-removes the link at position, fixing the moved link's back-reference.
    void RemoveLink(int32_t position);
    // To the owner of every other side, last first; handlers may remove links.
    void SendMessage(const MessageIdentifier& message, MessageData& data);

    Object& GetOwner() const { return m_Owner; }
    int32_t GetCount() const { return static_cast<int32_t>(m_Links.size()); }
    const UserListLink& GetLink(int32_t position) const { return m_Links[static_cast<size_t>(position)]; }

private:
    friend class UserListNode;
    void Append(void* other, int32_t indexInOther);
    void SetBackIndex(const UserListLink& link, int32_t position);
    Object& OwnerOf(const UserListLink& link) const;

    Object& m_Owner;
    dynamic_array<UserListLink> m_Links;
};

// A one-way attachment to a list: the list knows the node, the node keeps
// only its list and position.
class UserListNode
{
public:
    explicit UserListNode(Object& owner) : m_Owner(owner) {}
    ~UserListNode() { Clear(); }
    UserListNode(const UserListNode&) = delete;
    UserListNode& operator=(const UserListNode&) = delete;

    // Leaves the current list first.
    void SetTarget(UserList& list);
    void Clear();

    Object& GetOwner() const { return m_Owner; }
    UserList* GetTarget() const { return m_List; }
    int32_t GetPosition() const { return m_Position; }

private:
    friend class UserList;
    Object& m_Owner;
    UserList* m_List = nullptr;
    int32_t m_Position = -1;
};

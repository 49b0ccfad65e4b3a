/*
 * Keeps two-way links between objects, so that either end can be dropped without a search. Each
 * link stores the position of its counterpart in the other list, or -1 when the other end is a
 * UserListNode, which remembers its own position. Whenever a link changes place its counterpart
 * has to be told, or later removals hit the wrong entry.
 */
#include "Runtime/Objects/UserList.h"

#include "Runtime/Objects/MessageHandler.h"

#include <algorithm>

UserList::UserList(Object& owner, MemLabelId label) : m_Owner(owner), m_Links(label) {}

void UserList::Append(void* other, int32_t indexInOther)
{
    m_Links.push_back(UserListLink{other, indexInOther});
}

void UserList::AddUser(UserList& other)
{
    // Taken before Append grows the list: with 2 links here and 5 there, ours lands at 2 and
    // stores 5, theirs lands at 5 and stores 2.
    const int32_t ownCount = GetCount();
    Append(&other, other.GetCount());
    other.Append(this, ownCount);
}

void UserList::SetBackIndex(const UserListLink& link, int32_t position)
{
    if (link.indexInOther == -1)
        static_cast<UserListNode*>(link.other)->m_Position = position;
    else
        static_cast<UserList*>(link.other)->m_Links[static_cast<size_t>(link.indexInOther)].indexInOther = position;
}

Object& UserList::OwnerOf(const UserListLink& link) const
{
    if (link.indexInOther == -1)
        return static_cast<UserListNode*>(link.other)->m_Owner;
    return static_cast<UserList*>(link.other)->m_Owner;
}

// Drops this side only; the caller deals with the counterpart. Removing position 1 of 5 moves link
// 4 to 1.
void UserList::RemoveLink(int32_t position)
{
    const int32_t last = GetCount() - 1;
    if (position < 0 || position > last)
        return;
    if (position != last)
    {
        m_Links[static_cast<size_t>(position)] = m_Links[static_cast<size_t>(last)];
        SetBackIndex(m_Links[static_cast<size_t>(position)], position);
    }
    m_Links.pop_back();
}

void UserList::Clear()
{
    // Taken from the end so that each removal on the other side moves nothing of ours.
    while (!m_Links.empty())
    {
        const UserListLink link = m_Links.back();
        m_Links.pop_back();
        if (link.indexInOther == -1)
        {
            UserListNode* node = static_cast<UserListNode*>(link.other);
            node->m_List = nullptr;
            node->m_Position = -1;
        }
        else
        {
            static_cast<UserList*>(link.other)->RemoveLink(link.indexInOther);
        }
    }
    m_Links = dynamic_array<UserListLink>(m_Links.get_memory_label());
}

void UserList::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    // Runs from the end. If a handler called at 4 cuts the list to 2 links, the next index is 1.
    for (int32_t i = GetCount() - 1; i >= 0;)
    {
        SendMessageDirect(OwnerOf(m_Links[static_cast<size_t>(i)]), message, data);
        // A handler may have removed links, ours or others'.
        i = std::min(i - 1, GetCount() - 1);
    }
}

void UserListNode::SetTarget(UserList& list)
{
    // A node holds one link at a time, so the old one goes first.
    Clear();
    m_List = &list;
    m_Position = list.GetCount();
    list.Append(this, -1);
}

void UserListNode::Clear()
{
    if (m_List != nullptr)
        m_List->RemoveLink(m_Position);
    m_List = nullptr;
    m_Position = -1;
}

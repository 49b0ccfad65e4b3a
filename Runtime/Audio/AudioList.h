#pragma once

// A doubly linked intrusive list: each member embeds a node that knows its
// owner, so linking and unlinking allocate nothing. A node leaves its list
// when it is destroyed.
template <class T> class AudioListNode
{
public:
    explicit AudioListNode(T* owner = nullptr) : m_Owner(owner) {}
    ~AudioListNode() { RemoveFromList(); }
    AudioListNode(const AudioListNode&) = delete;
    AudioListNode& operator=(const AudioListNode&) = delete;

    bool IsInList() const { return m_Next != nullptr; }
    void RemoveFromList()
    {
        if (m_Next == nullptr)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = nullptr;
    }
    T* GetData() const { return m_Owner; }
    void SetData(T* owner) { m_Owner = owner; }
    AudioListNode* GetNext() const { return m_Next; }
    AudioListNode* GetPrev() const { return m_Prev; }

private:
    template <class> friend class AudioList;
    T* m_Owner;
    AudioListNode* m_Prev = nullptr;
    AudioListNode* m_Next = nullptr;
};

template <class T> class AudioList
{
public:
    using Node = AudioListNode<T>;

    AudioList() { m_Root.m_Prev = m_Root.m_Next = &m_Root; }
    ~AudioList() { clear(); }
    AudioList(const AudioList&) = delete;
    AudioList& operator=(const AudioList&) = delete;

    bool empty() const { return m_Root.m_Next == &m_Root; }
    size_t size_slow() const
    {
        size_t n = 0;
        for (const Node* i = m_Root.m_Next; i != &m_Root; i = i->m_Next)
            ++n;
        return n;
    }
    // Null for an empty list.
    Node* front() const { return empty() ? nullptr : m_Root.m_Next; }
    Node* back() const { return empty() ? nullptr : m_Root.m_Prev; }
    // The node after `node`, null at the end.
    Node* next(const Node* node) const { return node->m_Next == &m_Root ? nullptr : node->m_Next; }

    // Both unlink the node from wherever it is first.
    void push_front(Node& node) { InsertAfter(m_Root, node); }
    void push_back(Node& node) { InsertAfter(*m_Root.m_Prev, node); }

    // Unlinks every node.
    void clear()
    {
        while (!empty())
            m_Root.m_Next->RemoveFromList();
    }

    // Calls f(owner) for each member in order; f may unlink the member it is given.
    template <class F> void ForEach(F&& f)
    {
        for (Node* i = front(); i != nullptr;)
        {
            Node* following = next(i);
            f(*i->GetData());
            i = following;
        }
    }

    // The same, from the last member to the first.
    template <class F> void ForEachReverse(F&& f)
    {
        for (Node* i = back(); i != nullptr;)
        {
            Node* preceding = i->m_Prev == &m_Root ? nullptr : i->m_Prev;
            f(*i->GetData());
            i = preceding;
        }
    }

private:
    void InsertAfter(Node& where, Node& node)
    {
        if (&where == &node)
            return;
        node.RemoveFromList();
        node.m_Prev = &where;
        node.m_Next = where.m_Next;
        where.m_Next->m_Prev = &node;
        where.m_Next = &node;
    }

    Node m_Root;
};

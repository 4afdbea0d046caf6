#pragma once

#include <corvane_core/memory/ScopedPointer.h>

#include <utility>

namespace Corvane
{

/** A doubly linked list addressed by index: index 0 is the element added first, count - 1 the element
    added last (the head). Adding and removing the newest element are constant-time; reaching index i
    walks count - 1 - i steps from the head. */
template <typename ElementType>
class LinkedList
{
public:
    struct Entry
    {
        ElementType value;
        Entry* previous; // one index higher (added later); null for the head
        Entry* next;     // one index lower (added earlier); null for index 0
    };

    LinkedList() = default;

    LinkedList (LinkedList const& other) { appendCopiesOf (other); }

    LinkedList& operator= (LinkedList const& other)
    {
        if (&other != this)
        {
            clear();
            appendCopiesOf (other);
        }
        return *this;
    }

    virtual ~LinkedList() { clear(); }

    /** Appends a copy of value as the new head (index count - 1). */
    void add (ElementType const& value)
    {
        Entry* e = new Entry { value, nullptr, head };
        if (head != nullptr)
            head->previous = e;
        head = e;
        ++count;
    }

    /** Puts a copy of value at index 0; the other indices go up by one. */
    void insertFirst (ElementType const& value)
    {
        if (count == 0)
        {
            add (value);
            return;
        }
        Entry* first = entryAt (0);
        first->next = new Entry { value, first, nullptr };
        ++count;
    }

    ElementType& get (int index) const { return entryAt (index)->value; }
    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }

    /** Unlinks the element at index and hands its value back. */
    ElementType remove (int index)
    {
        Entry* e = entryAt (index);
        unlink (e, index);
        ScopedPointer<Entry> unlinked (e);
        return e->value;
    }

    /** Takes the element at from out and puts it back so that it has index to; the others keep their order. */
    void move (int from, int to)
    {
        if (from == to)
            return;

        Entry* e = entryAt (from);
        unlink (e, from);
        if (to == count)
        {
            e->previous = nullptr;
            e->next = head;
            if (head != nullptr)
                head->previous = e;
            head = e;
        }
        else
        {
            Entry* x = entryAt (to);
            e->previous = x;
            e->next = x->next;
            if (x->next != nullptr)
                x->next->previous = e;
            x->next = e;
        }
        ++count;
    }

    /** Exchanges the entries of two lists. */
    void swapWith (LinkedList& other) noexcept
    {
        std::swap (count, other.count);
        std::swap (head, other.head);
    }

    /** Destroys every entry, from the head down to index 0. */
    void clear()
    {
        while (head != nullptr)
        {
            Entry* e = head;
            head = e->next;
            delete e;
        }
        count = 0;
    }

    /** The index of the first element, searching from index 0, that == value; -1 when there is none. */
    int indexOf (ElementType const& value) const
    {
        int found = -1;
        int index = count - 1;
        for (Entry* e = head; e != nullptr; e = e->next, --index)
            if (e->value == value)
                found = index;
        return found;
    }

    /** Calls f with each element from index 0 up to count - 1. */
    template <typename Function>
    void forEach (Function&& f) const
    {
        if (head == nullptr)
            return;
        Entry* e = head;
        while (e->next != nullptr)
            e = e->next;
        for (; e != nullptr; e = e->previous)
            f (e->value);
    }

private:
    Entry* entryAt (int index) const
    {
        Entry* e = head;
        for (int steps = count - 1 - index; steps > 0; --steps)
            e = e->next;
        return e;
    }

    void unlink (Entry* e, int index)
    {
        if (e->next != nullptr)
        {
            if (e->previous != nullptr)
            {
                e->next->previous = e->previous;
                e->previous->next = e->next;
            }
            else
            {
                e->next->previous = nullptr;
            }
        }
        else if (e->previous != nullptr)
        {
            e->previous->next = nullptr;
        }
        else
        {
            head = nullptr;
        }

        if (index == count - 1)
            head = e->next;
        --count;
    }

    void appendCopiesOf (LinkedList const& other)
    {
        other.forEach ([this] (ElementType const& v) { add (v); });
    }

    int count = 0;
    Entry* head = nullptr;
};

} // namespace Corvane

#pragma once

#include <corvane_core/memory/Uncopyable.h>

#include <type_traits>

namespace Corvane
{

/** Base of classes with exactly one instance per process. getInstance() builds the instance on first use
    (thread-safe, a function-local static) and it lives until the process exits.

    A class with a private constructor names Singleton<itself> a friend. The template argument may be
    const-qualified (Singleton<Properties const>), which hands out a read-only instance. */
template <typename ObjectType>
class Singleton : private Uncopyable
{
public:
    static ObjectType& getInstance()
    {
        static std::remove_const_t<ObjectType> instance;
        return instance;
    }

protected:
    Singleton() = default;
    ~Singleton() = default;
};

} // namespace Corvane

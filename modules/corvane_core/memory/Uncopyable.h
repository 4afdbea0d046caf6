#pragma once

namespace Corvane
{

/** An empty base that forbids copying and assignment of every class deriving from it.
    Classes that must have a single owner (heap blocks, owning containers, singletons) derive from it. */
class Uncopyable
{
protected:
    Uncopyable() = default;
    ~Uncopyable() = default;

public:
    Uncopyable(Uncopyable const&) = delete;
    Uncopyable& operator=(Uncopyable const&) = delete;
};

} // namespace Corvane

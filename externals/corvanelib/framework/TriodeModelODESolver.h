#pragma once

namespace CorvaneLib
{

/** Marks the stages that integrate a capacitor of the triode's circuit per sample. */
class TriodeModelODESolver
{
public:
    virtual ~TriodeModelODESolver() = default;
};

} // namespace CorvaneLib

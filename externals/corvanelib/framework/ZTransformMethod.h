#pragma once

namespace CorvaneLib
{

/** How a circuit filter turns its analog transfer function into a digital one.
    Only the bilinear transform exists. */
enum ZTransformMethod
{
    Bilinear = 0
};

} // namespace CorvaneLib

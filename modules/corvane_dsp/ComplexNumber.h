/*
 * Complex arithmetic by value on a plain pair of parts, where the compound operators reuse the
 * binary ones.
 */
#pragma once

namespace Corvane
{

/** A complex number: real part then imaginary part. */
template <typename T>
struct ComplexNumber
{
    T real = T (0);
    T imag = T (0);

    constexpr ComplexNumber() = default;
    // Not explicit, so a plain T converts to (re, 0) and can stand as the right-hand operand.
    constexpr ComplexNumber (T re, T im = T (0))
        : real (re)
        , imag (im)
    {
    }

    /** The imaginary unit (0, 1). */
    static const ComplexNumber& j()
    {
        static const ComplexNumber unit (T (0), T (1));
        return unit;
    }

    ComplexNumber operator+ (const ComplexNumber& o) const { return {real + o.real, imag + o.imag}; }
    ComplexNumber operator- (const ComplexNumber& o) const { return {real - o.real, imag - o.imag}; }
    ComplexNumber operator* (const ComplexNumber& o) const
    {
        return {real * o.real - imag * o.imag, real * o.imag + imag * o.real};
    }
    // Multiplies by the conjugate of o over its squared magnitude d, so o must be non-zero: (1, 0)
    // / (0, 1) has d = 1 and gives (0, -1).
    ComplexNumber operator/ (const ComplexNumber& o) const
    {
        const T d = o.real * o.real + o.imag * o.imag;
        return {(real * o.real + imag * o.imag) / d, (imag * o.real - real * o.imag) / d};
    }
    ComplexNumber& operator+= (const ComplexNumber& o) { return *this = *this + o; }
    // The product is complete before the assignment, so z *= z reads unmodified parts.
    ComplexNumber& operator*= (const ComplexNumber& o) { return *this = *this * o; }
};

} // namespace Corvane

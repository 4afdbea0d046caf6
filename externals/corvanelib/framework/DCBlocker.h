#pragma once

namespace CorvaneLib
{

/** The one-pole DC blocker at every stage output: y[n] = c (y[n-1] + x[n] - x[n-1]),
    c = R / (1 + R), R = fs / (2 pi fc). Its memory has reset values the owner can move. */
class DCBlocker
{
public:
    DCBlocker() { update(); }

    void setCutoff (double hz)
    {
        cutoff = hz;
        update();
    }

    void setSampleRate (double fs)
    {
        sampleRate = fs;
        update();
    }

    double process (double x)
    {
        const double y = coefficient * (lastOutput + x - lastInput);
        lastInput = x;
        lastOutput = y;
        return y;
    }

    /** A block: out[i] = process (shape (in[i])) * scale, with the memory in registers for the whole block
        (the same samples as one by one; in and out may be the same array). */
    template <typename Shape>
    void processBlock (const Shape& shape, const double* in, double* out, int count, double scale)
    {
        const double c = coefficient;
        double x1 = lastInput, y1 = lastOutput;
        for (int i = 0; i < count; ++i)
        {
            const double x = shape (in[i]);
            const double y = c * (y1 + x - x1);
            x1 = x;
            y1 = y;
            out[i] = y * scale;
        }
        lastInput = x1;
        lastOutput = y1;
    }

    /** Memory := reset values. */
    void reset()
    {
        lastInput = resetInput;
        lastOutput = resetOutput;
    }

    /** Sets both the memory and its reset values. */
    void setState (double input, double output)
    {
        lastInput = resetInput = input;
        lastOutput = resetOutput = output;
    }

    /** Reset values := present memory. */
    void keepCurrentStateAsDefault()
    {
        resetInput = lastInput;
        resetOutput = lastOutput;
    }

    double getCoefficient() const { return coefficient; }
    double getCutoff() const { return cutoff; }
    double getSampleRate() const { return sampleRate; }
    double getLastInput() const { return lastInput; }
    double getLastOutput() const { return lastOutput; }
    double getResetInput() const { return resetInput; }
    double getResetOutput() const { return resetOutput; }

private:
    void update()
    {
        // 1 / (2 pi 10) = 0.015915494309189534: R = fs x 0.015915494309189534 at 10 Hz
        const double R = sampleRate * (1.0 / (2.0 * 3.14159265358979323846 * cutoff));
        coefficient = R / (1.0 + R);
    }

    double coefficient = 0;
    double cutoff = 1.0;
    double sampleRate = 44100.0;
    double lastInput = 0, lastOutput = 0;
    double resetInput = 0, resetOutput = 0;
};

} // namespace CorvaneLib

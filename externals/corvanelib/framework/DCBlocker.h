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

    /** The blocker's step with its coefficient and memory in locals, for loops that run several stages
        sample by sample; finish() hands the memory back. */
    class Runner
    {
    public:
        explicit Runner (DCBlocker& owner)
            : blocker (owner), c (owner.coefficient), x1 (owner.lastInput), y1 (owner.lastOutput)
        {
        }

        double operator() (double x)
        {
            const double y = c * (y1 + x - x1);
            x1 = x;
            y1 = y;
            return y;
        }

        void finish()
        {
            blocker.lastInput = x1;
            blocker.lastOutput = y1;
        }

    private:
        DCBlocker& blocker;
        double c, x1, y1;
    };

    /** A block: out[i] = process (shape (in[i])) * scale, with the memory in registers for the whole block
        (the same samples as one by one; in and out may be the same array). */
    template <typename Shape>
    void processBlock (const Shape& shape, const double* in, double* out, int count, double scale)
    {
        Runner run (*this);
        for (int i = 0; i < count; ++i)
            out[i] = run (shape (in[i])) * scale;
        run.finish();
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

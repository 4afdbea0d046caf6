#pragma once

#include <framework/DCBlocker.h>
#include <framework/PentodeStageComponents.h>

namespace CorvaneLib
{

/** Frame of two pentode stages whose outputs are combined: both component sets and the output blocker. */
class BasePentodeCoupledStages
{
public:
    BasePentodeCoupledStages (const PushPullPentodeCoupledStagesComponents& components, double sampleRate)
        : sampleRate (sampleRate)
        , samplePeriod (1.0 / sampleRate)
        , components (components)
    {
        blocker.setCutoff (10.0);
        blocker.setSampleRate (sampleRate);
    }

    virtual ~BasePentodeCoupledStages() = default;

    BasePentodeCoupledStages (const BasePentodeCoupledStages&) = delete;
    BasePentodeCoupledStages& operator= (const BasePentodeCoupledStages&) = delete;

    virtual void setSampleRate (double fs)
    {
        sampleRate = fs;
        samplePeriod = 1.0 / fs;
        blocker.setSampleRate (fs);
    }

    /** Blocker memory := its reset values, then onMemoryReset(). */
    virtual void resetMemory()
    {
        blocker.reset();
        onMemoryReset();
    }

    /** The blocker's reset values := its present memory. */
    virtual void setCurrentStateAsDefault() { blocker.keepCurrentStateAsDefault(); }

    const DCBlocker& getDCBlocker() const { return blocker; }

protected:
    virtual void onMemoryReset() {}

    double sampleRate, samplePeriod;
    PushPullPentodeCoupledStagesComponents components;
    DCBlocker blocker;
};

} // namespace CorvaneLib

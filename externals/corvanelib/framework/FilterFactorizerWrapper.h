#pragma once

#include <framework/ComplexNumber.h>
#include <framework/FixedOrderPolynomial.h>
#include <framework/PolynomialRootFinder.h>
#include <framework/TBilinearFilterExtended.h>
#include <framework/TBiquadraticFilter.h>
#include <framework/TZeroOrderFilter.h>
#include <framework/ZTransform.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace CorvaneLib
{

/** Runs a high-order circuit filter (order 3 to 7) as a cascade of zero-, first- and second-order
    sections that follows the knobs without clicks.

    The analog numerator and denominator of the circuit are split into their roots; the roots are
    sorted by magnitude, zeros are paired with poles, each pole group with its zeros becomes one
    section with real analog polynomials, the constant factor is spread over the sections and each
    section is turned digital by the bilinear transform. Running low-order sections keeps the
    filter stable and accurate at high oversampled rates where a direct form of order 7 is not.

    Knob changes (setParameter, on the knob thread) recompute the circuit and publish its analog
    coefficients through a triple buffer of records; process() (audio thread) takes the newest set,
    builds the new cascade in the standby half of a fixed section pool, hands the running states
    over, and switches, crossfading over about 10 ms when a root moved far or the pairing changed.

    Nothing on the audio thread allocates, locks or waits: the pool, the lists and the records are
    fixed at construction and a refactorisation works in fixed-size stack arrays.

    SampleType is double; FilterType a ParametricIIRFilter of order N (with getLaplaceNumerator(),
    getLaplaceDenominator(), setParameter(int, float, bool), setSampleRate(), getSampleRate()).
*/
template <typename SampleType, typename FilterType, int N>
class FilterFactorizerWrapper
{
    static_assert (N >= 1 && N <= 16, "unsupported order");

public:
    enum class RootsAssociationPolicy : std::int32_t
    {
        EC = 0,
        FF = 1
    };

    enum class RootsSortingPolicy : std::int32_t
    {
        Ascending = 0,
        Descending = 1
    };

    enum class FilterMemoryResetPolicy : std::int32_t
    {
        TransferMemory = 0,
        NoMemoryTransfer = 1,
        TransferAndResetAtCrossfade = 2
    };

    /** The weight of the new cascade along a crossfade. Smooth (3w^2 - 2w^3) leaves and reaches each
        cascade with zero slope: a linear weight turns a corner at both ends, and the difference of two
        networks far apart (a switch, a knob at the steep end of its taper) then ticks at each corner. */
    enum class CrossfadePolicy : std::int32_t
    {
        NoCrossfade = 0,
        Linear = 1,
        Curved = 2,
        Smooth = 3
    };

    using Complex = ComplexNumber<SampleType>;
    using SectionPolynomial = FixedOrderPolynomial<SampleType, 2>;
    using Section = TBaseFilter<SampleType>;

    static constexpr int order = N;
    static constexpr int numFirstOrderSections = 2 * N;
    static constexpr int numSecondOrderSections = 2 * (N / 2);

    /** One published coefficient set: the analog numerator b0..bN, then the denominator a0..aN. */
    struct CoefficientsRecord
    {
        SampleType numerator[N + 1];
        SampleType denominator[N + 1];
    };

    /** Takes the circuit filter over from `owner` (anything with release(), e.g. an auto pointer),
        leaving it empty, and builds the first cascade from the circuit's present coefficients. */
    template <typename OwningPointer>
    FilterFactorizerWrapper (OwningPointer&& owner, RootsAssociationPolicy association_ = RootsAssociationPolicy::FF,
                             RootsSortingPolicy sorting_ = RootsSortingPolicy::Ascending,
                             FilterMemoryResetPolicy memory_ = FilterMemoryResetPolicy::TransferMemory,
                             CrossfadePolicy crossfade_ = CrossfadePolicy::Smooth, double threshold = 1000.0)
        : circuitFilter (owner.release())
        , rootsAssociationPolicy (association_)
        , rootsSortingPolicy (sorting_)
        , filterMemoryResetPolicy (memory_)
        , crossfadePolicy (crossfade_)
        , crossfadeThreshold (threshold)
    {
        sampleRate = circuitFilter->getSampleRate();
        crossfadeLength = static_cast<int> (std::ceil (double (sampleRate) * 10.0 / 1000.0));

        zeroOrderSection.zetaNumerator[0] = SampleType (1);
        std::fill (std::begin (activeSections), std::end (activeSections), nullptr);
        std::fill (std::begin (inactiveSections), std::end (inactiveSections), nullptr);
        std::fill (std::begin (association), std::end (association), -1);
        std::fill (std::begin (previousAssociation), std::end (previousAssociation), -1);
        std::fill (std::begin (zeroMagnitudes), std::end (zeroMagnitudes), SampleType (0));
        std::fill (std::begin (poleMagnitudes), std::end (poleMagnitudes), SampleType (0));

        for (auto& record : coefficientSlots)
            readCircuit (record);
        loadWorkingCopies (coefficientSlots[usedSlot]);

        factorise (false);
    }

    virtual ~FilterFactorizerWrapper() { delete circuitFilter; }

    FilterFactorizerWrapper (const FilterFactorizerWrapper&) = delete;
    FilterFactorizerWrapper& operator= (const FilterFactorizerWrapper&) = delete;

    //==============================================================================
    // Knob thread

    /** Sets a knob of the circuit; publishes the new coefficients when any of them changed. */
    void setParameter (int index, float value)
    {
        CoefficientsRecord before;
        readCircuit (before);
        circuitFilter->setParameter (index, value, true);
        publishIfChanged (before);
    }

    /** Stores a knob of the circuit without recomputing it: the circuit recomputes once for all the knobs
        stored so, at the next applyDeferredParameters(). Several knobs moved together (a preset) then
        cost one recomputation, with the same coefficients as setting them one by one. */
    void setParameterDeferred (int index, float value)
    {
        circuitFilter->setParameter (index, value, false);
        parametersPending = true;
    }

    /** Recomputes the circuit once for the knobs stored by setParameterDeferred() and publishes the new
        coefficients when any of them changed; nothing when no knob waits. True when it recomputed. */
    bool applyDeferredParameters()
    {
        if (! parametersPending)
            return false;
        parametersPending = false;
        CoefficientsRecord before;
        readCircuit (before);
        circuitFilter->setParameter (0, circuitFilter->getParameter (0), true);
        publishIfChanged (before);
        return true;
    }

    bool hasDeferredParameters() const { return parametersPending; }

    /** New rate: the circuit recomputes, the crossfade keeps its duration, the set is published so
        the next sample rebuilds every section at the new rate. Never while process() runs. */
    void setSampleRate (float rate)
    {
        circuitFilter->setSampleRate (rate);
        crossfadeLength = static_cast<int> (
            std::ceil (double (crossfadeLength) * 1000.0 / double (sampleRate) * double (rate) / 1000.0));
        sampleRate = rate;
        setStepCrossfade (stepCrossfadeMillis);
        rateChanged = true;
        publish();
    }

    /** Every new set whose roots moved too little for the full crossfade is faded in over `millis` from
        the running cascade instead of replacing it at once (0, the default: replaced at once). A knob that
        glides in small steps then changes the output smoothly at each step: coefficients switched under
        a steady tone step the output, and a run of such steps buzzes. Never while process() runs. */
    void setStepCrossfade (double millis)
    {
        stepCrossfadeMillis = std::max (0.0, millis);
        stepCrossfadeLength = static_cast<int> (std::ceil (double (sampleRate) * stepCrossfadeMillis / 1000.0));
    }

    //==============================================================================
    // Audio thread

    /** One sample: takes a waiting coefficient set (never during a crossfade), then runs the
        cascade or the crossfade. */
    SampleType process (SampleType x)
    {
        if (! crossfading && (latestSlot.load (std::memory_order_acquire) & freshFlag) != 0)
            takeNewestSet();

        if (crossfading)
            return crossfadeSample (x);

        for (int i = 0; i < activeCount; ++i)
            x = runSection (activeSections[i], x);
        return x;
    }

    /** A block (in and out may be the same array): sample for sample the same as process(), except that a
        set published by another thread while the block runs waits for the next block. Each section runs
        over the whole stretch before the next one, so the processor can overlap the sections' recursions
        instead of waiting on the whole cascade at every sample; during a crossfade both cascades run so
        over the stretch and are mixed after. */
    void process (const SampleType* in, SampleType* out, int count)
    {
        int i = 0;
        while (i < count)
        {
            if (! crossfading && (latestSlot.load (std::memory_order_acquire) & freshFlag) != 0)
                takeNewestSet();
            if (crossfading)
            {
                i += crossfadeStretch (in + i, out + i, std::min (count - i, crossfadeStretchLength));
                continue;
            }
            runCascade (activeSections, activeCount, in + i, out + i, count - i);
            i = count;
        }
    }

    /** Starts the filter from rest. Nothing heard before is left to fade from: a crossfade under way ends,
        and a set waiting is taken now and replaces the cascade at once, so the samples after a reset run
        one cascade and refactorise nothing (a circuit reset before it is heard does that work then). */
    void resetMemory()
    {
        crossfading = false;
        crossfadePosition = 0.0;
        setWaitedForFullCrossfade = false;
        if ((latestSlot.load (std::memory_order_acquire) & freshFlag) != 0)
            takeNewestSet (false);
        for (int i = 0; i < activeCount; ++i)
            activeSections[i]->resetMemory();
    }

    //==============================================================================
    // Building blocks of a factorisation (public so that each can be driven on its own)

    /** Pairs zeros with poles (sorted lists, conjugates adjacent): EC policy. */
    void associatePolesAndZerosEC (const Complex* zeros, const Complex* poles, int zeroCount, int poleCount)
    {
        bool zeroTaken[N] = {}, poleTaken[N] = {};
        if (! beginAssociation (zeroCount))
            return;

        auto place = [&] (int zero, int pole) {
            association[zero] = pole;
            zeroTaken[zero] = true;
            poleTaken[pole] = true;
        };

        int i = 0;
        while (i < zeroCount)
        {
            if (poleCount <= 0)
            {
                ++i;
                continue;
            }
            if (zeros[i].isReal())
            {
                if (i == zeroCount - 1)
                {
                    for (int j = 0; j < poleCount; ++j)
                        if (poles[j].isReal() && ! poleTaken[j])
                        {
                            place (i, j);
                            break;
                        }
                    ++i;
                    continue;
                }
                int advance = 1;
                for (int j = 0; j < poleCount; ++j)
                {
                    if (poleTaken[j])
                        continue;
                    if (poles[j].isReal())
                    {
                        place (i, j);
                        break;
                    }
                    if (j + 1 < poleCount && ! poleTaken[j + 1] && zeros[i + 1].isReal() && ! zeroTaken[i + 1])
                    {
                        place (i, j);
                        place (i + 1, j + 1);
                        advance = 2;
                        break;
                    }
                }
                i += advance;
            }
            else
            {
                int advance = 1;
                if (i + 1 < zeroCount)
                {
                    for (int j = 0; j < poleCount; ++j)
                    {
                        const bool realPair = j < poleCount - 1 && poles[j].isReal() && poles[j + 1].isReal()
                                              && ! poleTaken[j] && ! poleTaken[j + 1];
                        const bool complexPair = j + 1 < poleCount && ! poles[j].isReal() && ! poleTaken[j]
                                                 && ! poles[j + 1].isReal() && ! poleTaken[j + 1];
                        if (realPair || complexPair)
                        {
                            place (i, j);
                            place (i + 1, j + 1);
                            advance = 2;
                            break;
                        }
                    }
                }
                i += advance;
            }
        }

        placeLeftovers (zeroTaken, poleTaken, zeroCount, poleCount);
    }

    /** Pairs zeros with poles (sorted lists, conjugates adjacent): FF policy, the first free pole decides. */
    void associatePolesAndZerosFF (const Complex* zeros, const Complex* poles, int zeroCount, int poleCount)
    {
        bool zeroTaken[N] = {}, poleTaken[N] = {};
        if (! beginAssociation (zeroCount))
            return;

        auto place = [&] (int zero, int pole) {
            association[zero] = pole;
            zeroTaken[zero] = true;
            poleTaken[pole] = true;
        };

        for (int i = 0; i < zeroCount; ++i)
        {
            if (zeroTaken[i])
                continue;
            int k = -1;
            for (int j = 0; j < poleCount; ++j)
                if (! poleTaken[j])
                {
                    k = j;
                    break;
                }
            if (k < 0)
                continue;

            const bool zeroReal = zeros[i].isReal();
            const bool poleReal = poles[k].isReal();
            if (zeroReal && poleReal)
            {
                place (i, k);
            }
            else if (zeroReal)
            {
                int s = -1;
                for (int z = 0; z < zeroCount; ++z)
                    if (z != i && ! zeroTaken[z] && zeros[z].isReal())
                    {
                        s = z;
                        break;
                    }
                if (s >= 0 && k + 1 < poleCount)
                {
                    place (i, k);
                    place (s, k + 1);
                }
            }
            else if (! poleReal)
            {
                if (i + 1 < zeroCount && k + 1 < poleCount)
                {
                    place (i, k);
                    place (i + 1, k + 1);
                }
            }
            else
            {
                if (i + 1 >= zeroCount)
                    continue;
                int j = -1;
                for (int p = 0; p < poleCount; ++p)
                    if (p != k && ! poleTaken[p] && poles[p].isReal())
                    {
                        j = p;
                        break;
                    }
                if (j >= 0)
                {
                    place (i, k);
                    place (i + 1, j);
                    continue;
                }
                for (int m = 0; m + 1 < poleCount; ++m)
                    if (! poleTaken[m] && ! poles[m].isReal())
                    {
                        place (i, m);
                        place (i + 1, m + 1);
                        break;
                    }
            }
        }

        placeLeftovers (zeroTaken, poleTaken, zeroCount, poleCount);
    }

    /** How many sections createPoleAndZeroPolynomials builds from the same arguments. */
    int countRequiredFilters (const Complex* zeros, const Complex* poles, int zeroCount, int poleCount) const
    {
        return walkSections (zeros, poles, zeroCount, poleCount, nullptr, nullptr);
    }

    /** One zero polynomial and one pole polynomial (ascending, order 2) per section, from index 0,
        following the sorted pole order and `association`. Other entries are left as they were. */
    void createPoleAndZeroPolynomials (SectionPolynomial* zeroPolynomials, SectionPolynomial* polePolynomials,
                                       const Complex* zeros, const Complex* poles, int zeroCount, int poleCount) const
    {
        walkSections (zeros, poles, zeroCount, poleCount, zeroPolynomials, polePolynomials);
    }

    /** Loads section polynomials into sections of the standby cascade taken from the pool. */
    void updateInactiveFilters (const SectionPolynomial* zeroFactors, const SectionPolynomial* poleFactors, int count)
    {
        std::fill (std::begin (inactiveSections), std::end (inactiveSections), nullptr);
        for (int h = 0; h < count && h < N; ++h)
        {
            const SectionPolynomial& pole = poleFactors[h];
            const bool second = ! (pole[2] == SampleType (0));
            Section* chosen = nullptr;
            if (second)
            {
                for (auto& s : secondOrderSections)
                    if (isFree (&s, h))
                    {
                        chosen = &s;
                        break;
                    }
            }
            else
            {
                for (auto& s : firstOrderSections)
                    if (isFree (&s, h))
                    {
                        chosen = &s;
                        break;
                    }
            }
            inactiveSections[h] = chosen;
            chosen->resetCoefficients();
            chosen->resetMemory();
            copyFactor (zeroFactors[h], chosen->laplaceNumerator, chosen->order);
            copyFactor (pole, chosen->laplaceDenominator, chosen->order);
        }
        inactiveCount = std::min (count, N);
    }

    /** Gives every section unit gain figure, restores the target's constant factor spread over the
        sections by order (its sign on the first), and computes the sections' digital coefficients.

        Degenerate figures never produce NaN: a section whose gain figure is 0 or not finite keeps
        its numerator unscaled, and a correction ratio that is not finite is not applied. */
    void normalizeFiltersGain (Section* const* sections, int count)
    {
        for (int k = 0; k < count; ++k)
        {
            const SampleType g = sections[k]->getGain();
            if (g == SampleType (0) || ! std::isfinite (g))
                continue;
            const SampleType inverse = SampleType (1) / g;
            for (int i = 0; i <= sections[k]->order; ++i)
                sections[k]->laplaceNumerator[i] *= inverse;
        }

        SampleType numProduct = 1, denProduct = 1;
        for (int k = 0; k < count; ++k)
        {
            const Section& s = *sections[k];
            SampleType lead = 0;
            for (int i = s.order; i >= 0; --i)
                if (! (s.laplaceNumerator[i] == SampleType (0)))
                {
                    lead = s.laplaceNumerator[i];
                    break;
                }
            numProduct *= lead;
            denProduct *= s.laplaceDenominator[s.order];
        }

        int d = 0;
        const SampleType aLead = leadingCoefficient (numerator, nullptr);
        const SampleType bLead = leadingCoefficient (denominator, &d);
        const SampleType r = (aLead / numProduct) / (bLead / denProduct);
        const bool applyRatio = std::isfinite (r);
        const SampleType base = std::pow (std::abs (r), SampleType (1) / SampleType (d));

        for (int k = 0; k < count; ++k)
        {
            Section& s = *sections[k];
            if (applyRatio)
            {
                SampleType f = std::pow (base, SampleType (s.order));
                if (k == 0 && r < SampleType (0))
                    f = -f;
                for (int i = 0; i <= s.order; ++i)
                    s.laplaceNumerator[i] *= f;
            }
            ZTransform<Bilinear>::transform (circuitFilter->getSampleRate(), s.laplaceDenominator, s.laplaceNumerator,
                                             s.zetaDenominator, s.zetaNumerator, s.order);
        }
    }

    /** Hands the running cascade's states over to the standby cascade of `count` sections: copies
        between sections of one order, merges two first-order states into a second-order section,
        splits a second-order state over two first-order sections. May reorder the standby list. */
    void transferFiltersMemory (int count)
    {
        count = std::min (count, inactiveCount);
        bool used[N] = {}, filled[N] = {};
        auto clearMarks = [&] {
            std::fill (std::begin (used), std::end (used), false);
            std::fill (std::begin (filled), std::end (filled), false);
        };

        // The loop ends by construction (a restart leaves a split partner right after its section,
        // an exchange only moves a second-order section later); the cap is a safety net.
        int restarts = 0;
        constexpr int maxRestarts = 4 * N * N;

        int i = 0;
        while (i < count)
        {
            int j = 0;
            while (j < activeCount && used[j])
                ++j;
            if (j >= activeCount)
            {
                ++i;
                continue;
            }

            Section* newSection = inactiveSections[i];
            const Section* old = activeSections[j];

            if (filled[i] || old->order == 0) // a pure gain has no state to hand over
            {
                ++i;
                continue;
            }

            if (newSection->order == old->order)
            {
                newSection->copyMemoryFrom (*old);
                used[j] = filled[i] = true;
                ++i;
                continue;
            }

            if (newSection->order > old->order)
            {
                if (j == activeCount - 1)
                {
                    ++i;
                    continue;
                }
                int k = j + 1;
                while (k < activeCount && (used[k] || activeSections[k]->order != old->order))
                    ++k;
                if (k < activeCount)
                {
                    newSection->inputState[1] = old->inputState[1];
                    newSection->inputState[2] = old->inputState[2];
                    newSection->outputState[1] = activeSections[k]->outputState[1];
                    newSection->outputState[2] = activeSections[k]->outputState[2];
                    used[j] = used[k] = filled[i] = true;
                    ++i;
                    continue;
                }
                int c = j + 1;
                while (c < activeCount && (used[c] || activeSections[c]->order != 2))
                    ++c;
                if (c < activeCount)
                {
                    newSection->copyMemoryFrom (*activeSections[c]);
                    used[c] = filled[i] = true;
                    if (i < count - 1 && inactiveSections[i + 1]->order != newSection->order && restarts < maxRestarts)
                    {
                        std::swap (inactiveSections[i], inactiveSections[i + 1]);
                        clearMarks();
                        ++restarts;
                        i = 0;
                        continue;
                    }
                }
                ++i;
                continue;
            }

            // Split: a new first-order section facing an old second-order one.
            int k = i + 1;
            while (k < count && (filled[k] || inactiveSections[k]->order != newSection->order))
                ++k;
            if (k >= count)
            {
                ++i;
                continue;
            }
            splitState (*old, *newSection, *inactiveSections[k]);
            filled[i] = filled[k] = used[j] = true;
            if (k > i + 1 && restarts < maxRestarts)
            {
                Section* moved = inactiveSections[k];
                for (int m = k; m > i + 1; --m)
                    inactiveSections[m] = inactiveSections[m - 1];
                inactiveSections[i + 1] = moved;
                clearMarks();
                ++restarts;
                i = 0;
                continue;
            }
            ++i;
        }
    }

    //==============================================================================
    // Inspection

    int getActiveCount() const { return activeCount; }
    const Section& getActiveSection (int i) const { return *activeSections[i]; }
    int getInactiveCount() const { return inactiveCount; }
    const Section& getInactiveSection (int i) const { return *inactiveSections[i]; }
    bool isCrossfading() const { return crossfading; }
    int getCrossfadeLength() const { return crossfadeLength; }
    double getCrossfadePosition() const { return crossfadePosition; }
    float getSampleRate() const { return sampleRate; }
    const std::int32_t* getAssociation() const { return association; }
    const std::int32_t* getPreviousAssociation() const { return previousAssociation; }
    const SampleType* getZeroMagnitudes() const { return zeroMagnitudes; }
    const SampleType* getPoleMagnitudes() const { return poleMagnitudes; }
    /** How many coefficient sets were taken but kept out because a root search ran out of budget. */
    int getRejectedSetCount() const { return rejectedSets; }
    /** How many factorisations ran (construction included). */
    int getFactorisationCount() const { return factorisations; }

    /** The wrapped circuit; only the knob thread may change it. */
    const FilterType& getCircuitFilter() const { return *circuitFilter; }

protected:
    static constexpr std::uint32_t freshFlag = 4;
    static constexpr std::uint32_t slotMask = 3;

    /** Copies the circuit's present analog coefficients into a record. */
    void readCircuit (CoefficientsRecord& record) const
    {
        const SampleType* b = circuitFilter->getLaplaceNumerator();
        const SampleType* a = circuitFilter->getLaplaceDenominator();
        for (int k = 0; k <= N; ++k)
        {
            record.numerator[k] = b[k];
            record.denominator[k] = a[k];
        }
    }

    void loadWorkingCopies (const CoefficientsRecord& record)
    {
        for (int k = 0; k <= N; ++k)
        {
            numerator[k] = record.numerator[k];
            denominator[k] = record.denominator[k];
        }
    }

    /** Writer side of the triple buffer: fill the spare record, make it the latest, keep the old latest as spare. */
    void publish()
    {
        readCircuit (coefficientSlots[spareSlot]);
        const std::uint32_t previous = latestSlot.exchange (std::uint32_t (spareSlot) | freshFlag,
                                                            std::memory_order_acq_rel);
        spareSlot = int (previous & slotMask);
    }

    /** Reader side: swap the used record with the latest and refactorise from it. */
    void publishIfChanged (const CoefficientsRecord& before)
    {
        const SampleType* b = circuitFilter->getLaplaceNumerator();
        const SampleType* a = circuitFilter->getLaplaceDenominator();
        for (int k = 0; k <= N; ++k)
        {
            if (! (b[k] == before.numerator[k]) || ! (a[k] == before.denominator[k]))
            {
                publish();
                return;
            }
        }
    }

    /** Takes the newest set; with fade false it replaces the running cascade without a crossfade. */
    void takeNewestSet (bool fade = true)
    {
        const std::uint32_t previous = latestSlot.exchange (std::uint32_t (usedSlot), std::memory_order_acq_rel);
        usedSlot = int (previous & slotMask);
        loadWorkingCopies (coefficientSlots[usedSlot]);
        factorise (true, fade);
    }

    /** The highest index from N down to 1 whose coefficient is not exactly 0 (a NaN counts), else 0. */
    static int degreeOf (const FixedOrderPolynomial<SampleType, N>& p)
    {
        for (int k = N; k >= 1; --k)
            if (! (p[k] == SampleType (0)))
                return k;
        return 0;
    }

    /** Leading coefficient (index N down to 1, else index 0); its index goes to *index when asked. */
    static SampleType leadingCoefficient (const FixedOrderPolynomial<SampleType, N>& p, int* index)
    {
        const int d = degreeOf (p);
        if (index != nullptr)
            *index = d;
        return p[d];
    }

    void sortRoots (Complex* roots, int count) const
    {
        if (rootsSortingPolicy != RootsSortingPolicy::Ascending && rootsSortingPolicy != RootsSortingPolicy::Descending)
            return;
        const bool ascending = rootsSortingPolicy == RootsSortingPolicy::Ascending;
        for (bool swapped = true; swapped;)
        {
            swapped = false;
            for (int k = 0; k + 1 < count; ++k)
            {
                const SampleType first = roots[k].abs(), second = roots[k + 1].abs();
                if (ascending ? first > second : first < second)
                {
                    std::swap (roots[k], roots[k + 1]);
                    swapped = true;
                }
            }
        }
    }

    /** Largest change of a stored root magnitude (NaN changes ignored); stores the new magnitudes. */
    static SampleType magnitudeJump (SampleType* stored, const Complex* roots, int degree)
    {
        SampleType jump = 0;
        for (int i = 0; i < degree; ++i)
        {
            const SampleType magnitude = roots[i].abs();
            const SampleType change = std::abs (stored[i] - magnitude);
            if (change > jump)
                jump = change;
            stored[i] = magnitude;
        }
        return jump;
    }

    /** The factorisation shared by construction (no transfer, no crossfade) and run time (a crossfade
        where the roots call for one, unless fade is false). When a root search runs out of budget the
        roots are unknown: the running cascade is kept. */
    void factorise (bool atRunTime, bool fade = true)
    {
        ++factorisations;
        const int zeroDegree = degreeOf (numerator);
        const int poleDegree = degreeOf (denominator);

        SampleType zeroScratch[2 * N], poleScratch[2 * N];
        bool complete = true;
        if (zeroDegree >= 1)
            complete = PolynomialRootFinder<SampleType>::findroot (numerator.coefficients, zeroScratch, zeroDegree)
                       == zeroDegree;
        if (complete && poleDegree >= 1)
            complete = PolynomialRootFinder<SampleType>::findroot (denominator.coefficients, poleScratch, poleDegree)
                       == poleDegree;
        if (! complete)
        {
            ++rejectedSets;
            if (! atRunTime)
                useGainOnly();
            return;
        }

        Complex zeros[N] = {}, poles[N] = {};
        for (int i = 0; i < zeroDegree; ++i)
            zeros[i] = { zeroScratch[2 * i], zeroScratch[2 * i + 1] };
        for (int i = 0; i < poleDegree; ++i)
            poles[i] = { poleScratch[2 * i], poleScratch[2 * i + 1] };
        sortRoots (zeros, zeroDegree);
        sortRoots (poles, poleDegree);

        const bool mayCrossfade = atRunTime && fade && crossfadePolicy != CrossfadePolicy::NoCrossfade;
        const SampleType zeroJump = magnitudeJump (zeroMagnitudes, zeros, zeroDegree);
        const SampleType poleJump = magnitudeJump (poleMagnitudes, poles, poleDegree);
        if (mayCrossfade && (zeroJump >= crossfadeThreshold || poleJump >= crossfadeThreshold))
            crossfading = true;
        runningCrossfadeLength = crossfadeLength;

        if (rootsAssociationPolicy == RootsAssociationPolicy::EC)
            associatePolesAndZerosEC (zeros, poles, zeroDegree, poleDegree);
        else if (rootsAssociationPolicy == RootsAssociationPolicy::FF)
            associatePolesAndZerosFF (zeros, poles, zeroDegree, poleDegree);
        if (mayCrossfade && ! std::equal (std::begin (association), std::end (association), previousAssociation))
            crossfading = true;
        if (atRunTime && rateChanged)
            rateChanged = false;
        else if (mayCrossfade && ! crossfading && stepCrossfadeLength > 1)
        {
            // A gliding knob's steps pile up while a full crossfade runs: the set that waited for one
            // carries them all, and faded in over a step's time it would tick. It takes the full length
            // too, so a glide that moves the roots far goes on in full crossfades to its end.
            crossfading = true;
            runningCrossfadeLength = setWaitedForFullCrossfade ? crossfadeLength : stepCrossfadeLength;
        }
        setWaitedForFullCrossfade = false;

        const int count = countRequiredFilters (zeros, poles, zeroDegree, poleDegree);
        SectionPolynomial zeroFactors[N], poleFactors[N];
        createPoleAndZeroPolynomials (zeroFactors, poleFactors, zeros, poles, zeroDegree, poleDegree);
        updateInactiveFilters (zeroFactors, poleFactors, count);
        normalizeFiltersGain (inactiveSections, inactiveCount);

        if (atRunTime && filterMemoryResetPolicy != FilterMemoryResetPolicy::NoMemoryTransfer)
            transferFiltersMemory (inactiveCount);

        std::swap (activeSections, inactiveSections);
        std::swap (activeCount, inactiveCount);
        if (activeCount == 0)
            useGainOnly();
    }

    /** The cascade of a circuit without poles: the gain b0 / a0 of the set in use. A broken set
        (a0 = 0, or a non-finite figure) mutes instead of sending infinities down the chain. */
    void useGainOnly()
    {
        const CoefficientsRecord& record = coefficientSlots[usedSlot];
        const SampleType gain = record.numerator[0] / record.denominator[0];
        zeroOrderSection.zetaNumerator[0] = std::isfinite (gain) ? gain : SampleType (0);
        activeSections[0] = &zeroOrderSection;
        activeCount = 1;
    }

    /** One sample through a section of the pool, called without virtual dispatch so the compiler can
        inline it: the pool holds only these three section types, told apart by their order. The
        arithmetic is the sections' own, so the result is the same to the bit. */
    static SampleType runSection (Section* section, SampleType x)
    {
        switch (section->order)
        {
            case 1:
                return static_cast<TBilinearFilterExtended<SampleType>*> (section)
                    ->TBilinearFilterExtended<SampleType>::process (x);
            case 2:
                return static_cast<TBiquadraticFilter<SampleType>*> (section)->TBiquadraticFilter<SampleType>::process (x);
            case 0:
                return static_cast<TZeroOrderFilter<SampleType>*> (section)->TZeroOrderFilter<SampleType>::process (x);
            default:
                return section->process (x);
        }
    }

    /** Sections fused into one loop over the stretch: enough independent recursions per sample for the
        processor to overlap them, few enough that their states stay in registers. */
    static constexpr int maxFusedSections = 3;

    /** A run of G first- and second-order sections (bit k of FirstOrderMask set: section k is first order)
        over a stretch, sample by sample through all G; each section computes exactly its own step (same
        expression, same order of operations) with its coefficients and state in locals. */
    template <int G, int FirstOrderMask>
    static void runFusedSections (Section* const* sections, const SampleType* in, SampleType* out, int count)
    {
        SampleType b0[G], b1[G], b2[G], a1[G], a2[G], x1[G], x2[G], y1[G], y2[G];
        for (int k = 0; k < G; ++k)
        {
            const Section& s = *sections[k];
            const bool first = ((FirstOrderMask >> k) & 1) != 0;
            b0[k] = s.zetaNumerator[0];
            b1[k] = s.zetaNumerator[1];
            b2[k] = first ? SampleType (0) : s.zetaNumerator[2];
            a1[k] = s.zetaDenominator[1];
            a2[k] = first ? SampleType (0) : s.zetaDenominator[2];
            x1[k] = s.inputState[1];
            x2[k] = s.inputState[2];
            y1[k] = s.outputState[1];
            y2[k] = s.outputState[2];
        }
        for (int j = 0; j < count; ++j)
        {
            SampleType x = in[j];
            for (int k = 0; k < G; ++k)
            {
                SampleType y;
                if (((FirstOrderMask >> k) & 1) != 0)
                    y = b0[k] * x + b1[k] * x1[k] - a1[k] * y1[k];
                else
                    y = ((b0[k] * x + b1[k] * x1[k]) + b2[k] * x2[k]) - a1[k] * y1[k] - a2[k] * y2[k];
                x2[k] = x1[k];
                x1[k] = x;
                y2[k] = y1[k];
                y1[k] = y;
                x = y;
            }
            out[j] = x;
        }
        for (int k = 0; k < G; ++k)
        {
            Section& s = *sections[k];
            s.inputState[1] = x1[k];
            s.inputState[2] = x2[k];
            s.outputState[1] = y1[k];
            s.outputState[2] = y2[k];
        }
    }

    template <int G, int... Masks>
    static void runFusedGroup (int mask, Section* const* sections, const SampleType* in, SampleType* out, int count,
                               std::integer_sequence<int, Masks...>)
    {
        using Runner = void (*) (Section* const*, const SampleType*, SampleType*, int);
        static constexpr Runner runners[] = {&runFusedSections<G, Masks>...};
        runners[mask] (sections, in, out, count);
    }

    /** A cascade (the active or the fading list) over a stretch: runs of up to maxFusedSections first- and
        second-order sections fused into one loop each; any other section on its own. */
    static void runCascade (Section* const* list, int listCount, const SampleType* in, SampleType* out, int count)
    {
        if (listCount == 0)
        {
            if (in != out)
                std::copy (in, in + count, out);
            return;
        }
        const SampleType* source = in;
        int k = 0;
        while (k < listCount)
        {
            int group = 0, mask = 0;
            while (group < maxFusedSections && k + group < listCount)
            {
                const int sectionOrder = list[k + group]->order;
                if (sectionOrder != 1 && sectionOrder != 2)
                    break;
                if (sectionOrder == 1)
                    mask |= 1 << group;
                ++group;
            }
            Section* const* sections = list + k;
            switch (group)
            {
                case 1:
                    runFusedGroup<1> (mask, sections, source, out, count, std::make_integer_sequence<int, 2>());
                    break;
                case 2:
                    runFusedGroup<2> (mask, sections, source, out, count, std::make_integer_sequence<int, 4>());
                    break;
                case 3:
                    runFusedGroup<3> (mask, sections, source, out, count, std::make_integer_sequence<int, 8>());
                    break;
                default:
                {
                    Section* section = list[k];
                    for (int j = 0; j < count; ++j)
                        out[j] = runSection (section, source[j]);
                    group = 1;
                    break;
                }
            }
            k += group;
            source = out;
        }
    }

    /** Longest stretch of a crossfade run at once (the stack buffers' length). */
    static constexpr int crossfadeStretchLength = 64;

    /** Up to `count` samples of the running crossfade, sample for sample the same as crossfadeSample():
        the weights are stepped first (the crossfade may end inside the stretch), then both cascades run
        over the crossfading samples and are mixed. Returns the number of samples done. */
    int crossfadeStretch (const SampleType* in, SampleType* out, int count)
    {
        if (crossfadePosition == 0.0 && filterMemoryResetPolicy == FilterMemoryResetPolicy::TransferAndResetAtCrossfade)
            for (int i = 0; i < activeCount; ++i)
                activeSections[i]->resetMemory();

        double weights[crossfadeStretchLength];
        int m = 0;
        while (m < count && crossfading)
        {
            const double w = crossfadePosition;
            weights[m++] = crossfadeWeight (w);
            crossfadePosition = std::min (1.0, crossfadePosition + 1.0 / double (runningCrossfadeLength));
            if (crossfadePosition >= 1.0)
                endCrossfade();
        }

        SampleType newOut[crossfadeStretchLength], oldOut[crossfadeStretchLength];
        runCascade (activeSections, activeCount, in, newOut, m);
        runCascade (inactiveSections, inactiveCount, in, oldOut, m);
        for (int j = 0; j < m; ++j)
            out[j] = oldOut[j] * SampleType (1.0 - weights[j]) + newOut[j] * SampleType (weights[j]);
        return m;
    }

    void endCrossfade()
    {
        crossfading = false;
        crossfadePosition = 0.0;
        setWaitedForFullCrossfade = runningCrossfadeLength == crossfadeLength
                                    && (latestSlot.load (std::memory_order_acquire) & freshFlag) != 0;
    }

    /** The new cascade's weight at position w (0..1) of a crossfade. */
    double crossfadeWeight (double w) const
    {
        if (crossfadePolicy == CrossfadePolicy::Curved)
            return w / (9.0 - 8.0 * w);
        if (crossfadePolicy == CrossfadePolicy::Smooth)
            return w * w * (3.0 - 2.0 * w);
        return w;
    }

    SampleType crossfadeSample (SampleType x)
    {
        if (crossfadePosition == 0.0 && filterMemoryResetPolicy == FilterMemoryResetPolicy::TransferAndResetAtCrossfade)
            for (int i = 0; i < activeCount; ++i)
                activeSections[i]->resetMemory();

        SampleType newOut = x, oldOut = x;
        for (int i = 0; i < activeCount; ++i)
            newOut = runSection (activeSections[i], newOut);
        for (int i = 0; i < inactiveCount; ++i)
            oldOut = runSection (inactiveSections[i], oldOut);

        const double w = crossfadePosition;
        const double g = crossfadeWeight (w);
        const SampleType out = oldOut * SampleType (1.0 - g) + newOut * SampleType (g);

        crossfadePosition = std::min (1.0, crossfadePosition + 1.0 / double (runningCrossfadeLength));
        if (crossfadePosition >= 1.0)
            endCrossfade();
        return out;
    }

    //==============================================================================
    // Association helpers

    /** Common start of both policies; false when there is no zero to place. */
    bool beginAssociation (int zeroCount)
    {
        if (! std::equal (std::begin (association), std::end (association), previousAssociation))
            std::copy (std::begin (association), std::end (association), previousAssociation);
        for (int i = std::max (zeroCount, 0); i < N; ++i)
            association[i] = -1;
        return zeroCount > 0;
    }

    /** Leftover pass: every zero still unplaced takes the free pole of lowest index, whatever its
        kind; a zero for which no pole is free (more zeros than poles) is marked -1, not represented. */
    void placeLeftovers (bool* zeroTaken, bool* poleTaken, int zeroCount, int poleCount)
    {
        for (int i = 0; i < zeroCount; ++i)
        {
            if (zeroTaken[i])
                continue;
            association[i] = -1;
            for (int j = 0; j < poleCount; ++j)
                if (! poleTaken[j])
                {
                    association[i] = j;
                    zeroTaken[i] = poleTaken[j] = true;
                    break;
                }
        }
    }

    //==============================================================================
    // Section layout helpers

    static void setConstant (SectionPolynomial& p) { p[0] = 1, p[1] = 0, p[2] = 0; }
    static void setLinear (SectionPolynomial& p, const Complex& r) { p[0] = -r.re, p[1] = 1, p[2] = 0; }
    static void setQuadratic (SectionPolynomial& p, const Complex& r1, const Complex& r2)
    {
        p[0] = r1.re * r2.re - r1.im * r2.im;
        p[1] = -(r1.re + r2.re);
        p[2] = 1;
    }

    int firstZeroPairedWith (int pole, int zeroCount) const
    {
        for (int i = 0; i < zeroCount; ++i)
            if (association[i] == pole)
                return i;
        return -1;
    }

    /** Walks the sorted poles building one section per section-starting pole; writes the
        polynomials when asked. Returns the number of sections. */
    int walkSections (const Complex* zeros, const Complex* poles, int zeroCount, int poleCount,
                      SectionPolynomial* zeroPolynomials, SectionPolynomial* polePolynomials) const
    {
        if (poleCount <= 0)
            return 0;
        bool consumed[N] = {};
        int sections = 0;
        for (int j = 0; j < poleCount; ++j)
        {
            if (consumed[j])
                continue;
            SectionPolynomial zp, pp;
            const int k = firstZeroPairedWith (j, zeroCount);
            const bool pairedPole = ! poles[j].isReal() && j + 1 < poleCount;

            if (! pairedPole)
            {
                consumed[j] = true;
                setLinear (pp, poles[j]);
                setConstant (zp);
                if (k >= 0 && zeros[k].isReal())
                {
                    setLinear (zp, zeros[k]);
                }
                else if (k >= 0)
                {
                    // One member of a complex zero pair on a real pole: the section also takes the
                    // pole that holds the conjugate zero.
                    int c = -1;
                    for (int z = 0; z < zeroCount; ++z)
                        if (! zeros[z].isReal() && zeros[z].re == zeros[k].re && zeros[z].im == -zeros[k].im)
                            c = z;
                    const int q = c >= 0 ? association[c] : -1;
                    if (q >= 0 && q < poleCount && q != j && ! consumed[q] && poles[q].isReal())
                    {
                        setQuadratic (zp, zeros[k], zeros[c]);
                        setQuadratic (pp, poles[j], poles[q]);
                        consumed[q] = true;
                    }
                    // Otherwise the zero pair cannot share real sections; it is left out.
                }
            }
            else
            {
                consumed[j] = consumed[j + 1] = true;
                setQuadratic (pp, poles[j], poles[j + 1]);
                setConstant (zp);
                if (k >= 0)
                {
                    const int l = firstZeroPairedWith (j + 1, zeroCount);
                    if (l >= 0)
                        setQuadratic (zp, zeros[k], zeros[l]);
                    else if (zeros[k].isReal())
                        setLinear (zp, zeros[k]);
                    else
                        setQuadratic (zp, zeros[k], Complex { zeros[k].re, -zeros[k].im });
                }
            }

            if (zeroPolynomials != nullptr)
            {
                zeroPolynomials[sections] = zp;
                polePolynomials[sections] = pp;
            }
            ++sections;
        }
        return sections;
    }

    //==============================================================================
    // Pool and transfer helpers

    /** True when a pool section is neither running nor already chosen for standby slots 0..h-1. */
    bool isFree (const Section* s, int h) const
    {
        for (int i = 0; i < activeCount; ++i)
            if (activeSections[i] == s)
                return false;
        for (int i = 0; i < h; ++i)
            if (inactiveSections[i] == s)
                return false;
        return true;
    }

    /** Copies a factor's significant coefficients (3, 2 or 1 by its degree) into a section array. */
    static void copyFactor (const SectionPolynomial& factor, SampleType* target, int sectionOrder)
    {
        int n = ! (factor[2] == SampleType (0)) ? 3 : (! (factor[1] == SampleType (0)) ? 2 : 1);
        n = std::min (n, sectionOrder + 1);
        for (int i = 0; i < n; ++i)
            target[i] = factor[i];
    }

    /** Splits an old second-order state over two new first-order sections in a row: the signal
        between them is solved from both recurrences. When they have no unique solution (the second
        section's zero cancels the first one's pole) or it is not finite, both keep cleared states. */
    static void splitState (const Section& old, Section& first, Section& second)
    {
        const SampleType x1 = old.inputState[1], x2 = old.inputState[2];
        const SampleType y1 = old.outputState[1], y2 = old.outputState[2];
        const SampleType p0 = first.zetaNumerator[0], p1 = first.zetaNumerator[1], q1 = first.zetaDenominator[1];
        const SampleType r0 = second.zetaNumerator[0], r1 = second.zetaNumerator[1], s1 = second.zetaDenominator[1];
        const SampleType D = q1 * r0 - r1;
        const SampleType u1 = -(p0 * r1 * x1 + p1 * r1 * x2 - q1 * (s1 * y2 + y1)) / D;
        const SampleType u2 = (p0 * r0 * x1 + p1 * r0 * x2 - s1 * y2 - y1) / D;
        if (D == SampleType (0) || ! std::isfinite (u1) || ! std::isfinite (u2))
            return;
        first.inputState[1] = x1;
        first.inputState[2] = x2;
        first.outputState[1] = u1;
        first.outputState[2] = u2;
        second.inputState[1] = u1;
        second.inputState[2] = u2;
        second.outputState[1] = y1;
        second.outputState[2] = y2;
    }

    //==============================================================================
    FilterType* circuitFilter;
    TZeroOrderFilter<SampleType> zeroOrderSection;
    TBilinearFilterExtended<SampleType> firstOrderSections[numFirstOrderSections];
    TBiquadraticFilter<SampleType> secondOrderSections[numSecondOrderSections > 0 ? numSecondOrderSections : 1];
    int activeCount = 0;
    int inactiveCount = 0;
    Section* activeSections[N];
    Section* inactiveSections[N];
    FixedOrderPolynomial<SampleType, N> numerator;
    FixedOrderPolynomial<SampleType, N> denominator;
    std::int32_t association[N];
    std::int32_t previousAssociation[N];
    SampleType zeroMagnitudes[N];
    SampleType poleMagnitudes[N];
    bool crossfading = false;
    RootsAssociationPolicy rootsAssociationPolicy;
    RootsSortingPolicy rootsSortingPolicy;
    FilterMemoryResetPolicy filterMemoryResetPolicy;
    CrossfadePolicy crossfadePolicy;
    int crossfadeLength = 0;
    int stepCrossfadeLength = 0;       ///< 0: small moves are not faded
    int runningCrossfadeLength = 1;    ///< the length of the crossfade under way
    bool setWaitedForFullCrossfade = false; ///< the next set was published while a full-length crossfade ran
    double stepCrossfadeMillis = 0.0;
    bool rateChanged = false;          ///< the next set is for a new rate: the running cascade means nothing
    float sampleRate = 0;
    double crossfadeThreshold;
    double crossfadePosition = 0;
    CoefficientsRecord coefficientSlots[3];
    int usedSlot = 0;                                 ///< audio thread only
    std::atomic<std::uint32_t> latestSlot { 1 };      ///< record index | freshFlag
    int spareSlot = 2;                                ///< knob thread only
    int rejectedSets = 0;
    int factorisations = 0;
    bool parametersPending = false;                   ///< knob thread only
};

} // namespace CorvaneLib

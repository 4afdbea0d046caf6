#pragma once

namespace CorvaneLib
{

/** Small-signal values of a triode: plate resistance (ohms, used only in gain and impedance estimates)
    and the three inter-electrode capacitances (F). */
struct TriodeComponents
{
    double rp = 62500;
    double cgk = 1.6e-12;
    double cgp = 1.7e-12;
    double cpk = 0.46e-12;
};

} // namespace CorvaneLib

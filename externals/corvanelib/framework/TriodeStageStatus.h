#pragma once

namespace CorvaneLib
{

/** Node voltages and currents of one triode stage. */
struct TriodeStageStatus
{
    double vg = 0, vk = 0, vp = 0;
    double ip = 0, ig = 0;
    double unused = 0;
};

} // namespace CorvaneLib

"""Bassman networks: the two channel-volume networks (into the gain triode, which loads them through
its grid-plate capacitance) and the passive three-knob tone stack. Writes straight-line C++ that
computes their s-domain coefficients (ascending powers of s) from the knob positions and the
source impedance of the driving stage.

Usage: bassman_networks.py <output header>
"""
import os
import sys

import sympy as sp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nodal import Network, coefficients, emit_function, header_prologue  # noqa: E402

R = sp.Rational


def transfer(net, source, output):
    """V(output)/V(source) as (b, a) in ascending powers of s, by nodal analysis with one conductance
    symbol per resistor. A resistor's stamp has rank one, so both determinants are linear in every
    conductance; multiplying them by the product of all resistances turns each term into a product of
    resistances and capacitances with no division and no polynomial gcd, which keeps the tone stack's
    derivation to seconds."""
    conductances = []
    symbolic = Network()
    for e in net.elements:
        if e[0] == "R":
            g = sp.Symbol("g%d" % len(conductances))
            conductances.append((g, e[3]))
            symbolic.G(e[1], e[2], g)
        else:
            symbolic.elements.append(e)
    Y, names = symbolic.admittance_matrix(sp.Integer(1))
    keep = [i for i in range(len(names)) if i != names.index(source)]
    Yr = Y.extract(keep, keep)
    Yn = Yr.copy()
    Yn[:, keep.index(names.index(output))] = -Y.extract(keep, [names.index(source)])
    symbols = [g for g, _ in conductances]
    resistances = [r for _, r in conductances]

    def clear(det):
        total = sp.Integer(0)
        for exponents, coefficient in sp.Poly(sp.expand(det), *symbols).terms():
            if any(k > 1 for k in exponents):
                raise ValueError("determinant not multilinear in the conductances")
            factor = sp.Integer(1)
            for k, r in zip(exponents, resistances):
                if k == 0:
                    factor *= r
            total += coefficient * factor
        return sp.expand(total)

    D = clear(Yr.det(method="berkowitz"))
    N = clear(Yn.det(method="berkowitz"))
    return coefficients(N), coefficients(D)


def volume_network(bright):
    """Channel volume pot (1 MΩ, wiper fraction x) behind a 22 nF coupling capacitor, the 270 kΩ grid
    stopper and 1.27 MΩ grid leak, and the gain triode as a linear small-signal stage (rp = 62.5 kΩ,
    mu = 100, Cgp = 2.4 pF, plate load 100 kΩ || 10 MΩ, unbypassed 820 Ω cathode). Output: the grid.
    The bright channel adds 100 pF across the pot's upper leg."""
    net = Network()
    Rs, x = net.symbols("Rs x")
    pot = 1000000
    rp = 62500
    gm = R(100, rp)
    net.R("in", "a", Rs)
    net.C("a", "top", R(22, 10 ** 9))
    net.R("top", "w", pot * (1 - x))
    net.R("w", "0", pot * x)
    if bright:
        net.C("top", "w", R(100, 10 ** 12))
    net.R("w", "g", 270000)
    net.R("g", "0", 1270000)
    net.C("g", "p", R(24, 10 ** 13))
    net.R("p", "k", rp)
    net.VCCS("p", "k", "g", "k", gm)
    net.R("p", "0", 100000)
    net.R("p", "0", 10000000)
    net.R("k", "0", 820)
    return transfer(net, "in", "g")


def tone_stack():
    """Three-knob passive tone stack driven from a source of impedance Rs and loaded by 1 MΩ: 250 pF to
    the treble pot (250 kΩ, linear t), 56 kΩ to the node feeding two 22 nF capacitors (treble pot's
    bottom, mid pot's wiper), bass pot (1 MΩ, audio l) as a variable resistance from the treble pot's
    bottom to the mid pot's top, mid pot (25 kΩ, linear m) to ground. Output: the treble wiper."""
    net = Network()
    Rs, l, m, t = net.symbols("Rs l m t")
    net.R("in", "i", Rs)
    net.C("i", "ttop", R(250, 10 ** 12))
    net.R("i", "n", 56000)
    net.C("n", "tbot", R(22, 10 ** 9))
    net.C("n", "mw", R(22, 10 ** 9))
    net.R("ttop", "out", 250000 * (1 - t))
    net.R("out", "tbot", 250000 * t)
    net.R("tbot", "mtop", 1000000 * l)
    net.R("mtop", "mw", 25000 * (1 - m))
    net.R("mw", "0", 25000 * m)
    net.R("out", "0", 1000000)
    return transfer(net, "in", "out")


def main():
    out_path = sys.argv[1]
    with open(out_path, "w") as out:
        header_prologue(out, os.path.basename(__file__))
        out.write("#include <cmath>\n\n")
        out.write("namespace CorvaneLib::BassmanNetworks\n{\n\n")
        b, a = volume_network(False)
        emit_function(out, "normalVolume", ["Rs", "x"], b, a, order=2,
                      comment="Normal channel volume network; x = wiper fraction of the 1 MΩ pot.")
        b, a = volume_network(True)
        emit_function(out, "brightVolume", ["Rs", "x"], b, a, order=3,
                      comment="Bright channel volume network (100 pF across the pot's upper leg).")
        b, a = tone_stack()
        emit_function(out, "toneStack", ["Rs", "l", "m", "t"], b, a, order=3,
                      comment="Tone stack; l = bass (audio), m = mids, t = treble wiper fractions.")
        out.write("} // namespace CorvaneLib::BassmanNetworks\n")


if __name__ == "__main__":
    main()

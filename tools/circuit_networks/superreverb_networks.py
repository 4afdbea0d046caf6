"""Super Reverb networks: the normal channel's tone stack, loaded by the channel volume pot, the bright
capacitor and the second triode stage taken as a linear small-signal load.

Writes superreverb_networks.h (path in argv[1]) with

    tonestackCoefficients (Rs, Gbass, Gmid, Gtrebleup, Gtreblelo, Gvolup, Gvollo, Cbright, b, a)

in namespace CorvaneLib::SuperReverbNetworks (Rs the source resistance in ohms, every G the reciprocal of
the resistance it stands for)

giving the numerator b[0..6] and denominator a[0..6] of v(VW) / v(source), ascending powers of s.
"""
import os
import sys

import sympy as sp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nodal import Network, coefficients, emit_function, header_prologue, polynomial_determinant, port_admittance  # noqa: E402

R = sp.Rational


def tonestack():
    net = Network()
    # The variable elements enter as conductances (G = 1/R), so that every matrix entry is already a
    # polynomial and no row needs scaling.
    Gs, Gbass, Gmid, Gtu, Gtl, Gvu, Gvl, Cbr = net.symbols("Gs Gbass Gmid Gtrebleup Gtreblelo Gvolup Gvollo Cbright")

    # The stack proper.
    net.G("SRC", "IN", Gs)                      # output impedance of the first stage
    net.C("IN", "TT", R(250, 10**12))           # treble capacitor 250 pF
    net.G("TT", "W", Gtu)                       # treble pot, upper leg
    net.G("W", "B", Gtl)                        # treble pot, lower leg
    net.R("IN", "S", R(100000))                 # slope resistor 100 k
    net.C("S", "B", R(100, 10**9))              # bass capacitor 100 nF
    net.C("S", "M", R(22, 10**9))               # middle capacitor 22 nF
    net.G("B", "M", Gbass)                      # bass pot (variable resistor)
    net.G("M", "0", Gmid)                       # middle pot (variable resistor)
    # Channel volume pot with its bright capacitor across the upper leg; VW is the next grid.
    net.G("W", "VW", Gvu)
    net.G("VW", "0", Gvl)
    net.C("W", "VW", Cbr)

    # Second triode as a linear load on its grid: mu = 100 (gm 1.6 mA/V over rp 62.5 k), Cgp 2.4 pF,
    # plate load 100 k || 440 k, cathode 820 ohms bypassed by 25 uF. It has no variable element, so it
    # is reduced to its admittance Yl(s) = nl(s) / dl(s) at the grid first.
    load = Network()
    load.C("VW", "P", R(24, 10**13))
    load.R("P", "K", R(62500))
    load.VCCS("P", "K", "VW", "K", R(16, 10**4))
    load.R("P", "0", R(100000 * 440000, 540000))
    load.R("K", "0", R(820))
    load.C("K", "0", R(25, 10**6))
    nl, dl = port_admittance(load, "VW")

    # Nodal equations; the grid row is multiplied through by dl(s) so that it stays polynomial. The
    # source row is dropped (its voltage is known), so both determinants carry the same factor dl.
    Y, names = net.admittance_matrix(sp.Integer(1))
    grid = names.index("VW")
    Y[grid, :] = Y[grid, :] * dl
    Y[grid, grid] += nl
    source = names.index("SRC")
    keep = [k for k in range(len(names)) if k != source]
    Yr = Y.extract(keep, keep)
    Yn = Yr.copy()
    Yn[:, keep.index(grid)] = -Y.extract(keep, [source])
    D = polynomial_determinant(Yr)
    N = polynomial_determinant(Yn)
    # The source conductance enters both determinants at most linearly (one element, one stamp).
    # Multiplying both by Rs = 1/Gs turns them into polynomials in Rs, which stay valid down to an
    # ideal source (Rs = 0) instead of forming 1/Rs.
    Rs = sp.Symbol("Rs", positive=True)
    assert sp.degree(D, Gs) <= 1 and sp.degree(N, Gs) <= 1
    D = sp.expand(sp.cancel(D.subs(Gs, 1 / Rs) * Rs))
    N = sp.expand(sp.cancel(N.subs(Gs, 1 / Rs) * Rs))
    # Exact rationals become doubles here: C++ integer literals would overflow.
    as_floats = lambda e: e.xreplace({n: sp.Float(n, 17) for n in e.atoms(sp.Rational)})
    b = [as_floats(c) for c in coefficients(N)]
    a = [as_floats(c) for c in coefficients(D)]
    return (["Rs", "Gbass", "Gmid", "Gtrebleup", "Gtreblelo", "Gvolup", "Gvollo", "Cbright"], b, a)


def main():
    out = sys.argv[1]
    args, b, a = tonestack()
    with open(out, "w") as stream:
        header_prologue(stream, os.path.basename(__file__))
        stream.write("namespace CorvaneLib::SuperReverbNetworks\n{\n\n")
        emit_function(stream, "tonestackCoefficients", args, b, a, order=6,
                      comment="Normal channel tone stack with volume pot, bright capacitor and the next triode "
                              "as a\nlinear load: v(volume wiper) / v(source), ascending powers of s.")
        stream.write("} // namespace CorvaneLib::SuperReverbNetworks\n")


if __name__ == "__main__":
    main()

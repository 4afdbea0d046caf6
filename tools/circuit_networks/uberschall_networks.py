#!/usr/bin/env python3
"""Coefficient code of the amplifier model's generated tone networks (writes argv[1]).

The transfer functions come from the all-minors matrix-tree theorem, which gives the same polynomials as
nodal analysis with Cramer's rule and is fast for these small passive ladders: for a network driven by
an ideal source at node "vin" against ground "0",

    V(out) / V(vin) = sum over spanning 2-forests {T1 with vin and out, T2 with 0} of prod(Y)
                    / sum over spanning 2-forests {T1 with vin, T2 with 0} of prod(Y),

Y being the element admittances (1/R, sC). Both sums are multiplied by the product of every resistance,
so each forest contributes the product of the resistances outside it times the capacitances inside it
times s^(number of capacitors): polynomials in the element values, collected by ascending powers of s.
"""
import itertools
import os
import sys

import sympy as sp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nodal import S, emit_function, header_prologue  # noqa: E402

Q = sp.Rational


class Ladder:
    """Two-terminal resistors and capacitors between named nodes; "0" is ground, "vin" the source."""

    def __init__(self):
        self.elements = []  # (kind, a, b, value)

    def R(self, a, b, value):
        self.elements.append(("R", a, b, sp.sympify(value)))

    def C(self, a, b, value):
        self.elements.append(("C", a, b, sp.sympify(value)))

    def nodes(self):
        names = []
        for _, a, b, _v in self.elements:
            for n in (a, b):
                if n not in names:
                    names.append(n)
        return names

    def _forest_sum(self, groups):
        """Sum over spanning 2-forests whose first tree holds every node of groups[0] and whose second
        tree holds every node of groups[1], each forest weighted as described in the module doc."""
        nodes = self.nodes()
        edges = self.elements
        size = len(nodes) - 2
        total = []
        for chosen in itertools.combinations(range(len(edges)), size):
            parent = {n: n for n in nodes}

            def find(x):
                while parent[x] != x:
                    parent[x] = parent[parent[x]]
                    x = parent[x]
                return x

            acyclic = True
            for i in chosen:
                _, a, b, _v = edges[i]
                ra, rb = find(a), find(b)
                if ra == rb:
                    acyclic = False
                    break
                parent[ra] = rb
            if not acyclic:
                continue
            first = {find(n) for n in groups[0]}
            second = {find(n) for n in groups[1]}
            if len(first) != 1 or len(second) != 1 or first == second:
                continue
            term = sp.Integer(1)
            inside = set(chosen)
            for i, (kind, _a, _b, value) in enumerate(edges):
                if kind == "R" and i not in inside:
                    term *= value
                elif kind == "C" and i in inside:
                    term *= S * value
            total.append(term)
        return sp.expand(sp.Add(*total))

    def transfer(self, output):
        """(b, a): numerator and denominator of V(output)/V(vin), ascending powers of s."""
        numerator = self._forest_sum(({"vin", output}, {"0"}))
        denominator = self._forest_sum(({"vin"}, {"0"}))
        b = sp.Poly(numerator, S).all_coeffs()[::-1]
        a = sp.Poly(denominator, S).all_coeffs()[::-1]
        return [sp.expand(x) for x in b], [sp.expand(x) for x in a]


def lead_tonestack():
    """Slope resistor, treble cap (shape knob), treble pot (wiper out), bass pot as a variable
    resistor, mid pot, bass and mid caps, volume pot with 1 M across its lower leg, next stage's
    input (10.5039 M in parallel with 18.7906 k + 12.2366 pF)."""
    net = Ladder()
    Rs, Rbass, m, t, u, Cs = sp.symbols("Rs Rbass m t u Cs", positive=True)
    net.R("vin", "IN", Rs)
    net.R("IN", "S", 33000)
    net.C("IN", "TT", Cs)
    net.R("TT", "OUT", 500000 * (1 - t))
    net.R("OUT", "BT", 500000 * t)
    net.R("OUT", "BT", 270000)
    net.R("BT", "MT", Rbass)
    net.R("MT", "MW", 25000 * (1 - m))
    net.R("MW", "0", 25000 * m)
    net.C("S", "BT", Q(44, 10**9))
    net.C("S", "MW", Q(22, 10**9))
    net.R("OUT", "VW", 500000 * (1 - u))
    net.R("VW", "0", 500000 * u)
    net.R("VW", "0", 1000000)
    net.R("VW", "0", 10503900)
    net.R("VW", "LD", Q(187906, 10))
    net.C("LD", "0", Q(122366, 10**16))
    b, a = net.transfer("VW")
    return ["Rs", "Rbass", "m", "t", "u", "Cs"], b, a


# The clean stack's junctions chosen by uberschall_clean_tonestack_search.py (see its report): where the
# input capacitor's far side P joins, where the treble branch's capacitor end goes, the two ends of the
# mid and presence branches (pot resistance first, capacitor second), the sixth capacitor's ends and
# value, and the split of the 690k path (upper part from the treble pot's bottom B to X).
CLEAN_TOPOLOGY = {
    "input": "X",
    "treble_end": "B",
    "mid": ("VW", "0"),
    "presence": ("VW", "0"),
    "c6": ("B", "X", Q(1, 10**10)),
    "upper": 470000,
}


def clean_tonestack(topology=CLEAN_TOPOLOGY):
    """Input capacitor 33.946 nF, treble branch 220k(1-t) + 219.714 pF, treble lower leg 220k t,
    690k from B to ground (upper part B-X, lower part X-ground), mid branch R_mid + 19.1398 nF,
    presence branch R_pres + 2.2 nF, the sixth capacitor, volume pot 1M with 1M across its lower leg,
    next stage's input (1.47693 M in parallel with 3.4965 k + 53.887 pF)."""
    net = Ladder()
    Rs, Rmid, t, Rpres, u = sp.symbols("Rs Rmid t Rpres u", positive=True)
    P = topology["input"]
    net.R("vin", "IN", Rs)
    net.C("IN", P, Q(33946, 10**12))
    net.R("OUT", "TT", 220000 * (1 - t))
    net.C("TT", topology["treble_end"], Q(219714, 10**15))
    net.R("OUT", "B", 220000 * t)
    net.R("B", "X", topology["upper"])
    net.R("X", "0", 690000 - topology["upper"])
    net.R(topology["mid"][0], "MM", Rmid)
    net.C("MM", topology["mid"][1], Q(191398, 10**13))
    net.R(topology["presence"][0], "PM", Rpres)
    net.C("PM", topology["presence"][1], Q(22, 10**10))
    a, b, c6 = topology["c6"]
    net.C(a, b, c6)
    net.R("OUT", "VW", 1000000 * (1 - u))
    net.R("VW", "0", 1000000 * u)
    net.R("VW", "0", 1000000)
    net.R("VW", "0", 1476930)
    net.R("VW", "LD", Q(34965, 10))
    net.C("LD", "0", Q(53887, 10**15))
    b, a = net.transfer("VW")
    return ["Rs", "Rmid", "t", "Rpres", "u"], b, a


def as_floating(coefficients):
    """Exact rational numbers become 17-digit floating constants (C++ has no integer type wide enough
    for the scaled products)."""
    result = []
    for c in coefficients:
        numbers = {n: sp.Float(n, 17) for n in c.atoms(sp.Number) if not isinstance(n, sp.Float)}
        result.append(c.xreplace(numbers))
    return result


def main():
    out = sys.argv[1]
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "w") as stream:
        header_prologue(stream, os.path.basename(__file__))
        stream.write("#include <cmath>\n\n")
        stream.write("namespace CorvaneLib::UberschallNetworks\n{\n\n")
        args, b, a = lead_tonestack()
        emit_function(stream, "leadTonestack", args, as_floating(b), as_floating(a), order=5,
                      comment="Lead tone stack: v(volume wiper) / v(source), ascending powers of s.")
        args, b, a = clean_tonestack()
        emit_function(stream, "cleanTonestack", args, as_floating(b), as_floating(a), order=6,
                      comment="Clean tone stack: v(volume wiper) / v(source), ascending powers of s.")
        stream.write("} // namespace CorvaneLib::UberschallNetworks\n")


if __name__ == "__main__":
    main()

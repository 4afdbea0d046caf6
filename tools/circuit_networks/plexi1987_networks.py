"""Closed-form coefficients of the two-channel amplifier's tone stack with its volume pot.

Usage: plexi1987_networks.py <output header>

The tone stack is driven through the cathode follower's output impedance Rs and feeds the volume pot
through a coupling capacitor; the output is the volume pot's wiper, unloaded. The generated function
takes the resistances of the pot legs (the caller maps knob positions to legs), so the expressions
stay multilinear in the resistances and the derivation takes seconds.
"""
import os
import sys

import sympy as sp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nodal import Network, emit_function, header_prologue  # noqa: E402


def tonestack():
    net = Network()
    Rs, Rtu, Rtl, Rbm, Rml, Rvu, Rvl = net.symbols("Rs Rtu Rtl Rbm Rml Rvu Rvl")
    net.R("src", "in", Rs)                      # driving stage's output impedance
    net.C("in", "a", sp.Rational(500, 10**12))  # treble capacitor 500 pF
    net.R("a", "tw", Rtu)                       # treble pot, upper leg
    net.R("tw", "bb", Rtl)                      # treble pot, lower leg
    net.R("in", "c", sp.Integer(33000))         # slope resistor
    net.C("c", "bb", sp.Rational(22, 10**9))    # bass capacitor
    net.C("c", "d", sp.Rational(22, 10**9))     # middle capacitor
    net.R("bb", "d", Rbm)                       # bass pot in series with the middle pot's upper leg
    net.R("d", "0", Rml)                        # middle pot, lower leg
    net.C("tw", "e", sp.Rational(22, 10**9))    # coupling capacitor
    net.R("e", "w", Rvu)                        # volume pot, upper leg
    net.R("w", "0", Rvl)                        # volume pot, lower leg (output at the wiper)
    b, a = net.row_scaled_transfer("src", "w")
    return ["Rs", "Rtu", "Rtl", "Rbm", "Rml", "Rvu", "Rvl"], b, a


def main():
    out = sys.argv[1]
    arguments, b, a = tonestack()
    with open(out + ".tmp", "w") as stream:
        header_prologue(stream, os.path.basename(__file__))
        stream.write("namespace CorvaneLib::Plexi1987Networks\n{\n\n")
        emit_function(stream, "tonestack", arguments, b, a, order=4,
                      comment="Tone stack with the volume pot: V(wiper)/V(source), not normalised.\n"
                              "Arguments: source impedance and the pot legs in ohms.")
        stream.write("} // namespace CorvaneLib::Plexi1987Networks\n")
    os.replace(out + ".tmp", out)


if __name__ == "__main__":
    main()

"""JCM800 network coefficients: the three-knob tone stack (treble, bass, middle pots with the 33 kΩ
slope resistor), driven through the cathode follower's output impedance Rs and loaded by 1 MΩ.

Writes the header given as argv[1] with
    CorvaneLib::Jcm800Networks::tonestack (Rs, l, m, t, b, a)
l, m, t being the wiper fractions of the bass, middle and treble pots. The coefficients are scaled so
that a0 = 1022000 + 1000000 l + 220000 t (the DC term of the loaded stack).

The determinants are taken over a polynomial domain (sympy DomainMatrix), which keeps this network of
four symbols to a couple of seconds where plain symbolic expansion takes minutes."""
import os
import sys

import sympy as sp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nodal import Network, emit_function, header_prologue  # noqa: E402


def tonestack():
    net = Network()
    Rs, l, m, t = net.symbols("Rs l m t")
    pF, nF = sp.Rational(1, 10**12), sp.Rational(1, 10**9)
    net.R("src", "in", Rs)
    net.C("in", "trebleTop", 470 * pF)
    net.R("trebleTop", "out", (1 - t) * 220000)
    net.R("out", "trebleBottom", t * 220000)
    net.R("in", "slope", 33000)
    net.C("slope", "trebleBottom", 22 * nF)
    net.R("trebleBottom", "midTop", l * 1000000)
    net.R("midTop", "midWiper", (1 - m) * 22000)
    net.R("midWiper", "0", m * 22000)
    net.C("slope", "midWiper", 22 * nF)
    net.R("out", "0", 1000000)
    b, a = net.transfer("src", "out")

    scale = sp.cancel((1022000 + 1000000 * l + 220000 * t) / a[0])
    if scale.free_symbols:
        raise RuntimeError("unexpected tone stack DC term: %s" % a[0])
    b = [sp.expand(c * scale) for c in b]
    a = [sp.expand(c * scale) for c in a]
    return ["Rs", "l", "m", "t"], b, a


def main():
    path = sys.argv[1]
    with open(path + ".tmp", "w") as out:
        header_prologue(out, os.path.basename(__file__))
        out.write("#include <cmath>\n\n")
        out.write("namespace CorvaneLib::Jcm800Networks\n{\n\n")
        arguments, b, a = tonestack()
        emit_function(out, "tonestack", arguments, b, a, order=3,
                      comment="Tone stack: Rs source impedance, l bass, m middle, t treble wiper fractions.")
        out.write("} // namespace CorvaneLib::Jcm800Networks\n")
    os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()

"""Coefficient code of the bass amplifier's circuit networks.

- The interstage network (coupling capacitor, twin-T with the Ultra Low switch, 1 MΩ gain pot with the
  bright capacitor, loaded by the gain triode's small-signal model) is derived here by nodal analysis:
  D = Π·det Y and N = Π·det Y_w with Π the product of the ten resistances, kept as polynomials so that
  the switch's all-zero row (R_B = R_M = C_T = 0) stays valid.
- The tone stack's closed form is a fixed table of weights per product of the pot parts β, 1 − β,
  β(1 − β) and τ, 1 − τ, τ(1 − τ) (plus the part proportional to the source impedance); the table
  below is parsed as it stands and turned into code, so no weight is retyped.

Usage: ampegsvt_networks.py <output header>
"""
import os
import sys

import sympy as sp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nodal import Network, S, count_terms, emit_function, header_prologue, transfer_scaled  # noqa: E402


def rational(text):
    return sp.Rational(text)


def interstage():
    net = Network()
    Rs, Rb, Rm, Rhi, Rlo, Ct, Cbr = net.symbols("Rs Rb Rm Rhi Rlo CT Cbr")
    Ra = rational("100000.01")
    Rt = rational("150000.01")
    Cshunt = rational("2e-9")
    Cc = rational("1e-7")
    gm = rational("0.0016")
    rp = rational("62500")
    Rk = rational("1500.01")
    RL = rational("44000.01")
    Cgp = rational("2.4e-12")
    net.R("vs", "src", Rs)
    net.C("src", "in", Cc)
    net.R("in", "0", Ra)
    net.C("in", "ct", Ct)
    net.C("ct", "top", Ct)
    net.R("ct", "0", Rm)
    net.R("in", "rt", Rt)
    net.R("rt", "top", Rb)
    net.C("rt", "0", Cshunt)
    net.R("top", "wiper", Rhi)
    net.R("wiper", "0", Rlo)
    net.C("top", "wiper", Cbr)
    net.C("wiper", "plate", Cgp)
    net.VCCS("plate", "cathode", "wiper", "cathode", gm)
    net.R("plate", "cathode", rp)
    net.R("cathode", "0", Rk)
    net.R("plate", "0", RL)
    b, a = transfer_scaled(net, "vs", "wiper")
    numerator_terms = sum(count_terms(c) for c in b)
    denominator_terms = sum(count_terms(c) for c in a)
    if (numerator_terms, denominator_terms) != (18, 292) or len(a) != 7:
        raise SystemExit("interstage network: unexpected expansion (%d, %d terms, order %d)"
                         % (numerator_terms, denominator_terms, len(a) - 1))
    # Exact weights become 20-digit floats, so the code carries double literals (no integer overflow).
    return ["Rs", "Rb", "Rm", "Rhi", "Rlo", "CT", "Cbr"], [sp.N(c, 20) for c in b], [sp.N(c, 20) for c in a]


# Weights of the tone stack's closed form: one row per product of a bass factor and a treble factor,
# one column per coefficient.
TONESTACK_WEIGHTS = """
Denominator, part without R_S:

| term | a1 | a2 | a3 | a4 | a5 | a6 | a7 |
|---|---|---|---|---|---|---|---|
| β × τ | 54419.49450928 | 1603.473811391 | 3.221531509009 | 0.001507757312838 | 2.374442089447e-8 | 5.684169807595e-15 | 0 |
| β × (1 − τ) | 54159.86737223 | 1557.98771829 | 1.928702903881 | 0.0003586983271804 | 1.677490722057e-8 | 5.684169807595e-15 | 0 |
| β × τ(1 − τ) | 0 | 0.0271166120918 | 0.004753041131803 | 0.0001350941030785 | 1.199092891269e-7 | 7.2717519975e-13 | 0 |
| (1 − β) × τ | 49709.99327387 | 1439.274041239 | 1.640684370633 | 0.0001702234575596 | 2.379089149925e-9 | 5.684169807595e-16 | 0 |
| (1 − β) × (1 − τ) | 49450.36613682 | 1397.498308401 | 0.4682762743485 | 4.957820971877e-5 | 1.682137782535e-9 | 5.684169807595e-16 | 0 |
| (1 − β) × τ(1 − τ) | 0 | 0.0271166120918 | 0.004359850256472 | 0.0001223286457974 | 1.258974101185e-8 | 7.2717519975e-14 | 0 |
| β(1 − β) × τ | 0 | 510.3141271826 | 7.804484875991 | 0.007629921321109 | 8.509793512113e-7 | 1.189546588246e-11 | 2.842084903797e-18 |
| β(1 − β) × (1 − τ) | 0 | 510.3141271826 | 7.399722419161 | 0.002369311455147 | 2.479584053188e-7 | 8.410709045508e-12 | 2.842084903797e-18 |
| β(1 − β) × τ(1 − τ) | 0 | 0 | 0 | 4.223412333298e-5 | 5.489691621981e-7 | 6.29273129921e-11 | 3.63587599875e-16 |

Denominator, weights of R_S (per ohm):

| term (× R_S) | a1 | a2 | a3 | a4 | a5 | a6 | a7 |
|---|---|---|---|---|---|---|---|
| β × τ | 0.03068878688525 | 0.001630402119781 | 8.276811363291e-6 | 6.257496977582e-9 | 2.152805773863e-13 | 7.493011830506e-19 | 0 |
| β × (1 − τ) | 0.03068878688525 | 0.001604439406076 | 6.952771095367e-6 | 1.591546061504e-9 | 8.699024646561e-14 | 2.95080220118e-20 | 0 |
| β × τ(1 − τ) | 0 | 0 | 2.71166120918e-9 | 1.385157910001e-10 | 4.938664166307e-13 | 3.045385948603e-18 | 0 |
| (1 − β) × τ | 0.03068878688525 | 0.00115945199624 | 1.903520714834e-6 | 7.674469784789e-10 | 2.213783189682e-14 | 7.493011830506e-20 | 0 |
| (1 − β) × (1 − τ) | 0.03068878688525 | 0.001133489282535 | 9.505164732127e-7 | 1.755901107435e-10 | 8.704604528295e-15 | 2.95080220118e-21 | 0 |
| (1 − β) × τ(1 − τ) | 0 | 0 | 2.71166120918e-9 | 9.919670346701e-11 | 4.952951362093e-14 | 3.045385948603e-19 | 0 |
| β(1 − β) × τ | 0 | 0 | 2.905724821928e-7 | 4.186874776477e-9 | 3.670638148441e-12 | 1.106345683756e-16 | 3.746505915253e-22 |
| β(1 − β) × (1 − τ) | 0 | 0 | 2.905724821928e-7 | 3.952835336157e-9 | 8.570855425069e-13 | 4.351599628281e-17 | 1.47540110059e-23 |
| β(1 − β) × τ(1 − τ) | 0 | 0 | 0 | 0 | 2.033745906885e-14 | 2.466286697205e-16 | 1.522692974302e-21 |

Numerator (independent of R_S):

| term | b2 | b3 | b4 | b5 | b6 | b7 |
|---|---|---|---|---|---|---|
| β × τ | 1082.434209982 | 1.171603865074 | 0.0001617890986192 | 1.591116037542e-8 | 5.684169807595e-15 | 0 |
| β × (1 − τ) | 1082.434209982 | 0.2558645234293 | 2.790825331822e-5 | 9.97360549274e-12 | 0 | 0 |
| β × τ(1 − τ) | 0 | 0 | 9.564388679401e-5 | 1.032864473286e-8 | 3.691019355581e-15 | 0 |
| (1 − β) × τ | 23.30093211311 | 0.05107205067142 | 2.911600103631e-5 | 1.59576309802e-9 | 5.684169807595e-16 | 0 |
| (1 − β) × (1 − τ) | 23.30093211311 | 0.03135946210372 | 2.792906152907e-6 | 9.97360549274e-13 | 0 | 0 |
| (1 − β) × τ(1 − τ) | 0 | 0 | 2.058870361515e-6 | 1.030173384629e-9 | 3.691019355581e-16 | 0 |
| β(1 − β) × τ | 0 | 0.6291251670541 | 0.0007374670636357 | 1.458089487281e-7 | 7.978835622934e-12 | 2.842084903797e-18 |
| β(1 − β) × (1 − τ) | 0 | 0.6291251670541 | 0.0001958686706647 | 1.397847382218e-8 | 4.98680274637e-15 | 0 |
| β(1 − β) × τ(1 − τ) | 0 | 0 | 0 | 4.679250821625e-8 | 5.163953264494e-12 | 1.845509677791e-18 |
"""


def parse_tables(text):
    """Returns a list of (header cells, rows) for every table in the text; rows map term -> cells."""
    tables, current = [], None
    for line in text.splitlines():
        line = line.strip()
        if not line.startswith("|"):
            if current:
                tables.append(current)
                current = None
            continue
        cells = [c.strip() for c in line.strip("|").split("|")]
        if current is None:
            current = (cells, [])
        elif set(line) <= set("|-: "):
            continue
        else:
            current[1].append(cells)
    if current:
        tables.append(current)
    return tables


TONESTACK_ROWS = ["β × τ", "β × (1 − τ)", "β × τ(1 − τ)", "(1 − β) × τ", "(1 − β) × (1 − τ)",
                  "(1 − β) × τ(1 − τ)", "β(1 − β) × τ", "β(1 − β) × (1 − τ)", "β(1 − β) × τ(1 − τ)"]


def tonestack():
    """Three 9 × 8 weight arrays (rows in TONESTACK_ROWS order, columns the powers of s): the
    denominator without the source impedance, the denominator per ohm of source impedance, the
    numerator. Cells the tables leave out are 0."""
    tables = parse_tables(TONESTACK_WEIGHTS)
    if len(tables) != 3:
        raise SystemExit("tone stack: expected three weight tables, found %d" % len(tables))
    arrays = []
    weights = 0
    for header, rows in tables:
        array = [["0"] * 8 for _ in TONESTACK_ROWS]
        columns = [int(c[1:]) for c in header[1:]]
        if sorted(r[0].replace("(× R_S)", "").strip() for r in rows) != sorted(TONESTACK_ROWS):
            raise SystemExit("tone stack: unexpected row terms %s" % [r[0] for r in rows])
        for row in rows:
            i = TONESTACK_ROWS.index(row[0].replace("(× R_S)", "").strip())
            if len(row) != len(columns) + 1:
                raise SystemExit("tone stack: row '%s' has %d cells" % (row[0], len(row) - 1))
            for k, cell in zip(columns, row[1:]):
                float(cell)
                array[i][k] = cell
                weights += 1
        arrays.append(array)
    if weights != 180:
        raise SystemExit("tone stack: expected 180 weights, found %d" % weights)
    return arrays


def emit_weights(stream, name, array, comment):
    stream.write("// %s\n" % comment)
    stream.write("inline constexpr double %s[%d][%d] = {\n" % (name, len(array), len(array[0])))
    for label, row in zip(TONESTACK_ROWS, array):
        cells = ", ".join(c if ("." in c or "e" in c) else c + ".0" for c in row)
        stream.write("    {%s}, // %s\n" % (cells, label))
    stream.write("};\n\n")


def main():
    out = sys.argv[1]
    with open(out, "w") as stream:
        header_prologue(stream, os.path.basename(__file__))
        stream.write("#include <cmath>\n\n")
        stream.write("namespace CorvaneLib::AmpegSVTNetworks\n{\n\n")
        args, b, a = interstage()
        emit_function(stream, "interstageCoefficients", args, b, a, order=6,
                      comment="Interstage network: V(grid)/V(source), scaled by the product of its ten resistances.")
        denominator, perOhm, numerator = tonestack()
        stream.write("// Tone stack weights, one row per product of a bass factor (β, 1 − β, β(1 − β)) and a treble\n"
                     "// factor (τ, 1 − τ, τ(1 − τ)), one column per power of s.\n")
        emit_weights(stream, "tonestackDenominatorWeights", denominator, "denominator without the source impedance")
        emit_weights(stream, "tonestackSourceWeights", perOhm, "denominator per ohm of source impedance")
        emit_weights(stream, "tonestackNumeratorWeights", numerator, "numerator")
        stream.write("} // namespace CorvaneLib::AmpegSVTNetworks\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Topology search for the clean channel's tone and volume network (a one-off engineering tool, not
run by the build).

Known: source impedance Rs into node IN, the input capacitor IN-P (the only capacitance at IN), the
treble branch (upper leg 220k(1-t) in series with 219.714 pF, one end at the treble wiper OUT), the
treble lower leg OUT-B (220k t), 690k in all from B to ground, the mid branch (R_mid in series with
19.1398 nF), the presence branch (R_pres in series with 2.2 nF), the volume pot OUT-VW-ground with
1 M across its lower leg, and the next stage's input at VW. Unknown: where P, the far end of the
treble branch and the two knob branches join, whether the 690k is split (B-X-ground) and where a
sixth capacitor sits; its value follows from the fixed numerator zero at -1/4.7e-5 s.

For every candidate the sixth capacitor is solved from that zero (H(s0) = 0 on the real axis), then
the candidate is scored by its largest deviation from the 35 reference magnitudes (5 knob/Rs rows x
6 frequencies + the high-frequency limit). Candidates are printed best first.

Pure Python (complex Gaussian elimination), deterministic; run: python3 uberschall_clean_tonestack_search.py
[--split | --wide]

Outcome of the runs so far:
- pass 1 (690k as one resistor, input at its own node, at the wiper or at the pot's bottom; every
  placement of the treble end, both knob branches and the sixth capacitor; 4648 junction sets): none
  has a knob-independent zero at -1/4.7e-5 s.
- pass 2 (--split: 470k + 220k, input at the junction, sixth capacitor across the upper part, which
  gives the zero as 470k x 100 pF; 800 sets, 177 with the zero): best 18.38 dB from the table, with the
  treble branch bridging the pot from its bottom and both knob branches from the volume wiper to
  ground. The model uses that set (uberschall_networks.py, CLEAN_TOPOLOGY).
- pass 3 (--wide) runs far longer than a session allows; it was stopped without a set under 0.5 dB.
- a first-order check of the stated a[1] decomposition (open-circuit time constants of every
  capacitor against the 690k path split into up to three standard resistors) found no exact
  placement either (best 3.5 % off), so the real junctions need a node this search does not model.
"""
import cmath
import itertools
import math
import sys

TAPER = lambda v: v / (5.5 - 4.5 * v)
CLAMP = lambda x: min(max(x, 0.005), 0.995)

# (knobs mid, treble, presence, volume), Rs, dB at 20, 100, 400, 1k, 3k, 10k Hz, high-frequency dB
REFERENCE = [
    ((0.5, 0.5, 0.5, 0.5), 0.0, [-29.55, -30.19, -38.39, -42.05, -38.74, -35.15], -63.60),
    ((0.5, 0.5, 0.5, 0.5), 38e3, [-30.12, -31.85, -40.83, -44.65, -41.72, -38.59], -67.15),
    ((1, 1, 1, 1), 0.0, [-17.32, -18.86, -26.82, -23.33, -14.39, -7.08], -8.88),
    ((0, 0, 0, 1), 0.0, [-15.47, -15.36, -23.49, -30.61, -37.50, -43.39], -52.66),
    ((0.5, 1, 0, 0.5), 38e3, [-31.06, -33.40, -46.69, -46.19, -42.00, -34.34], -58.15),
]
FREQS = [20.0, 100.0, 400.0, 1000.0, 3000.0, 10000.0]
ZERO = -1.0 / 4.7e-5


def f32(x):
    import struct
    return struct.unpack("f", struct.pack("f", x))[0]


def elements_for(knobs, rs, topo, c6):
    mid, treble, pres, vol = knobs
    rmid = 25e3 * CLAMP(f32(mid))
    t = CLAMP(f32(TAPER(f32(treble))))
    rpres = 22e3 + 220e3 * CLAMP(f32(TAPER(f32(pres))))
    u = CLAMP(f32(TAPER(f32(vol))))
    P, tEnd, midPair, presPair, c6Pair, ra = topo
    e = []
    e.append(("R", "src", "IN", rs if rs > 0 else 1e-6))
    e.append(("C", "IN", P, 33.946e-9))
    e.append(("R", "OUT", "TT", 220e3 * (1 - t)))
    e.append(("C", "TT", tEnd, 219.714e-12))
    e.append(("R", "OUT", "B", 220e3 * t))
    if ra > 0:
        e.append(("R", "B", "X", ra))
        e.append(("R", "X", "0", 690e3 - ra))
    else:
        e.append(("R", "B", "0", 690e3))
    e.append(("R", midPair[0], "MM", rmid))
    e.append(("C", "MM", midPair[1], 19.1398e-9))
    e.append(("R", presPair[0], "PM", rpres))
    e.append(("C", "PM", presPair[1], 2.2e-9))
    e.append(("R", "OUT", "VW", 1e6 * (1 - u)))
    e.append(("R", "VW", "0", 1e6 * u))
    e.append(("R", "VW", "0", 1e6))
    e.append(("R", "VW", "0", 1.47693e6))
    e.append(("R", "VW", "LD", 3.4965e3))
    e.append(("C", "LD", "0", 53.887e-12))
    if c6 is not None:
        e.append(("C", c6Pair[0], c6Pair[1], c6))
    return e


def solve(elements, s):
    nodes = []
    for _, a, b, _v in elements:
        for n in (a, b):
            if n not in ("0", "src") and n not in nodes:
                nodes.append(n)
    idx = {n: i for i, n in enumerate(nodes)}
    n = len(nodes)
    m = [[0j] * (n + 1) for _ in range(n)]
    for kind, a, b, v in elements:
        y = 1.0 / v if kind == "R" else s * v
        for p, q in ((a, b), (b, a)):
            if p in idx:
                i = idx[p]
                m[i][i] += y
                if q == "src":
                    m[i][n] += y
                elif q in idx:
                    m[i][idx[q]] -= y
    for c in range(n):
        piv = max(range(c, n), key=lambda r: abs(m[r][c]))
        if abs(m[piv][c]) == 0:
            return None
        m[c], m[piv] = m[piv], m[c]
        inv = 1.0 / m[c][c]
        rowc = m[c]
        for r in range(c + 1, n):
            f = m[r][c] * inv
            if f != 0:
                rowr = m[r]
                for k in range(c, n + 1):
                    rowr[k] -= f * rowc[k]
    x = [0j] * n
    for r in range(n - 1, -1, -1):
        acc = m[r][n]
        for k in range(r + 1, n):
            acc -= m[r][k] * x[k]
        x[r] = acc / m[r][r]
    return x[idx["VW"]] if "VW" in idx else None


def zero_residual(topo, c6):
    # H(s0) at two knob settings; both must vanish
    r = 0.0
    for knobs, rs in (((0.5, 0.5, 0.5, 0.5), 0.0), ((1, 1, 0, 1), 38e3)):
        h = solve(elements_for(knobs, rs, topo, c6), ZERO)
        if h is None:
            return None
        r += h.real
    return r


def solve_c6(topo):
    """Capacitance values (1 pF .. 100 uF) where H(s0) = 0 at the first knob setting."""
    roots = []
    grid = [10 ** (-12 + 0.1 * k) for k in range(81)]
    def g(c):
        h = solve(elements_for((0.5, 0.5, 0.5, 0.5), 0.0, topo, c), ZERO)
        return None if h is None else h.real
    prev = None
    for c in grid:
        v = g(c)
        if v is None:
            prev = None
            continue
        if prev is not None and (prev[1] == 0 or (prev[1] < 0) != (v < 0)):
            lo, hi, glo = prev[0], c, prev[1]
            for _ in range(60):
                mid = math.sqrt(lo * hi)
                gm = g(mid)
                if gm is None:
                    break
                if (gm < 0) == (glo < 0):
                    lo, glo = mid, gm
                else:
                    hi = mid
            roots.append(math.sqrt(lo * hi))
        prev = (c, v)
    return roots


def score(topo, c6, rows=REFERENCE):
    worst = 0.0
    for knobs, rs, dbs, hf in rows:
        for f, ref in zip(FREQS + [1e13], dbs + [hf]):
            h = solve(elements_for(knobs, rs, topo, c6), 2j * math.pi * f)
            if h is None or h == 0:
                return float("inf")
            worst = max(worst, abs(20 * math.log10(abs(h)) - ref))
    return worst


def candidates(split_values, c6_pairs=None, input_nodes=("P", "OUT", "B", "X"), treble_ends=None):
    for ra in split_values:
        ends = ["P", "OUT", "B", "VW", "0"] + (["X"] if ra > 0 else [])
        for P in input_nodes:
            if P not in ends:
                continue
            pairs = [p for p in itertools.combinations(ends, 2)]
            if P != "P":
                pairs = [p for p in pairs if "P" not in p]
            tEnds = [n for n in ends if n != "OUT" and (P == "P" or n != "P")]
            if treble_ends:
                tEnds = [n for n in tEnds if n in treble_ends]
            for tEnd in tEnds:
                for midPair in pairs:
                    for presPair in pairs:
                        for c6Pair in (c6_pairs or pairs):
                            topo = (P, tEnd, midPair, presPair, c6Pair, ra)
                            uses = [tEnd] + list(midPair) + list(presPair) + list(c6Pair)
                            if P == "P" and "P" not in uses:
                                continue
                            yield topo


def main():
    # Pass 1 (no argument): the 690k as one resistor, every placement. Pass 2 (--split): 690k as
    # 470k + 220k (either order), the input joining the split node, the sixth capacitor across the
    # upper part (its R.C = 4.7e-5 s then yields the fixed zero).
    splits, c6_pairs, inputs = [0.0], None, ("P", "OUT", "B")
    if len(sys.argv) > 1 and sys.argv[1] == "--split":
        splits, c6_pairs, inputs = [470e3, 220e3], [("B", "X")], ("X",)
    trebleEnds = None
    if len(sys.argv) > 1 and sys.argv[1] == "--wide":
        # Pass 3 (too long to finish here; stopped without a candidate under 0.5 dB): 470k + 220k either order, input at its own node or at the split node, the treble
        # branch from the input side (P, B or X), the sixth capacitor anywhere.
        splits, c6_pairs, inputs, trebleEnds = [470e3, 220e3], None, ("P", "X"), ("P", "B", "X")
    results = []
    count = 0
    for topo in candidates(splits, c6_pairs, inputs, trebleEnds):
        count += 1
        for c6 in solve_c6(topo):
            if abs(zero_residual(topo, c6) or 1.0) > 1e-9:
                continue
            s = score(topo, c6)
            results.append((s, topo, c6))
            if s < 0.5:
                print("close: %.4f dB" % s, topo, c6, flush=True)
    results.sort(key=lambda r: r[0])
    print("candidates:", count, "with a fixed zero:", len(results))
    for s, topo, c6 in results[:25]:
        print("%.4f dB  P=%s trebleTo=%s mid=%s pres=%s C6=%s %.5g F  split=%g" % (s, topo[0], topo[1], topo[2], topo[3], topo[4], c6, topo[5]))


if __name__ == "__main__":
    main()

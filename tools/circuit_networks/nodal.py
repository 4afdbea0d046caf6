"""Symbolic nodal analysis of linear circuit networks, emitting straight-line C++.

A network is a list of two-terminal elements (resistors, capacitors, inductors, conductances) and
voltage-controlled current sources between named nodes, driven by an ideal voltage source at one
node against ground ("0"). The transfer function V(out)/V(in) is found by nodal analysis with
Cramer's rule, with the determinants taken over sympy's polynomial domains, and collected by powers
of s in ascending order (transfer: common factors cancelled; row_scaled_transfer: rows cleared of
their resistances, nothing cancelled; transfer_scaled: scaled by the product of every resistance,
nothing cancelled). The emitter writes C++ that evaluates those coefficients with common
subexpressions shared.

Usage from a network script (one per model, next to this file):

    from nodal import Network, emit_function
    net = Network()
    R1, C1, x = net.symbols("R1 C1 x")
    net.R("in", "a", R1 * x)
    net.C("a", "out", C1)
    b, a = net.transfer("in", "out")        # ascending powers of s, denominator a
    emit_function(out_file, "computeCoefficients", ["R1", "C1", "x"], b, a)
"""
import sympy as sp

S = sp.Symbol("s")


class Network:
    def __init__(self):
        self.elements = []   # (kind, node_a, node_b, value) or ("vccs", a, b, cp, cn, gm)

    @staticmethod
    def symbols(names):
        return sp.symbols(names, positive=True)

    def R(self, a, b, value):
        self.elements.append(("R", a, b, sp.sympify(value)))

    def G(self, a, b, value):
        self.elements.append(("G", a, b, sp.sympify(value)))

    def C(self, a, b, value):
        self.elements.append(("C", a, b, sp.sympify(value)))

    def L(self, a, b, value):
        self.elements.append(("L", a, b, sp.sympify(value)))

    def VCCS(self, a, b, cp, cn, gm):
        """Current gm·(V(cp) − V(cn)) flowing from node a through the source into node b."""
        self.elements.append(("vccs", a, b, cp, cn, sp.sympify(gm)))

    def nodes(self):
        names = []
        for e in self.elements:
            for n in (e[1], e[2]) + ((e[3], e[4]) if e[0] == "vccs" else ()):
                if n != "0" and n not in names:
                    names.append(n)
        return names

    def resistances(self):
        return [e[3] for e in self.elements if e[0] == "R"]

    def admittance_matrix(self, scale):
        """Nodal admittance matrix multiplied by 'scale' (the product of resistances)."""
        names = self.nodes()
        index = {n: i for i, n in enumerate(names)}
        Y = sp.zeros(len(names), len(names))

        def stamp(a, b, y):
            ia, ib = index.get(a), index.get(b)
            if ia is not None:
                Y[ia, ia] += y
            if ib is not None:
                Y[ib, ib] += y
            if ia is not None and ib is not None:
                Y[ia, ib] -= y
                Y[ib, ia] -= y

        for e in self.elements:
            kind = e[0]
            if kind == "R":
                stamp(e[1], e[2], sp.cancel(scale / e[3]))
            elif kind == "G":
                stamp(e[1], e[2], scale * e[3])
            elif kind == "C":
                stamp(e[1], e[2], scale * S * e[3])
            elif kind == "L":
                stamp(e[1], e[2], sp.cancel(scale / (S * e[3])))
            elif kind == "vccs":
                a, b, cp, cn, gm = e[1:]
                for row, sign in ((a, 1), (b, -1)):
                    r = index.get(row)
                    if r is None:
                        continue
                    for col, csign in ((cp, 1), (cn, -1)):
                        c = index.get(col)
                        if c is not None:
                            Y[r, c] += sign * csign * scale * gm
        return Y, names

    def transfer(self, source, output):
        """Returns (b, a): numerator and denominator coefficient lists in ascending powers of s, with
        every common factor cancelled (so unique up to one constant factor, which callers normalise).

        Cramer's rule on the nodal matrix of every node but the driven one; the determinants are taken
        over sympy's polynomial domain with fractions (DomainMatrix), which keeps networks of several
        symbols to seconds where plain symbolic expansion takes minutes."""
        from sympy.polys.matrices import DomainMatrix

        Y, names = self.admittance_matrix(sp.Integer(1))
        i_src = names.index(source)
        keep = [i for i in range(len(names)) if i != i_src]
        Yr = Y.extract(keep, keep)
        Yn = Yr.copy()
        Yn[:, keep.index(names.index(output))] = -Y.extract(keep, [i_src])
        matrix = DomainMatrix.from_Matrix(Yr)
        domain = matrix.domain
        D = domain.to_sympy(matrix.det())
        N = domain.to_sympy(DomainMatrix.from_Matrix(Yn).convert_to(domain).det())
        numerator, denominator = sp.fraction(sp.cancel(N / D))
        return coefficients(numerator), coefficients(denominator)

    def row_scaled_transfer(self, source, output):
        """V(output)/V(source) by Cramer's rule with each node's row multiplied only by the resistances
        that touch that node, so every entry is a polynomial of low degree. Both determinants carry the
        same row factors, so their ratio is the transfer function; no common factor is removed (for
        networks whose callers normalise the coefficients themselves and need the full order kept)."""
        names = self.nodes()
        index = {n: i for i, n in enumerate(names)}
        touching = {n: sp.Integer(1) for n in names}
        for e in self.elements:
            if e[0] == "R":
                for n in (e[1], e[2]):
                    if n in touching:
                        touching[n] *= e[3]
        Y = sp.zeros(len(names), len(names))

        def stamp(a, b, y):
            for x, other in ((a, b), (b, a)):
                i = index.get(x)
                if i is None:
                    continue
                Y[i, i] += sp.cancel(touching[x] * y)
                j = index.get(other)
                if j is not None:
                    Y[i, j] -= sp.cancel(touching[x] * y)

        for e in self.elements:
            if e[0] == "R":
                stamp(e[1], e[2], 1 / e[3])
            elif e[0] == "G":
                stamp(e[1], e[2], e[3])
            elif e[0] == "C":
                stamp(e[1], e[2], S * e[3])
            else:
                raise ValueError("row_scaled_transfer handles R, G and C elements")
        i_src = index[source]
        keep = [i for i in range(len(names)) if i != i_src]
        Yr = Y.extract(keep, keep)
        Yn = Yr.copy()
        Yn[:, keep.index(index[output])] = -Y.extract(keep, [i_src])
        return coefficients(polynomial_determinant(Yn)), coefficients(polynomial_determinant(Yr))


def polynomial_determinant(matrix):
    """Exact determinant through sympy's polynomial-ring matrices (far quicker than expansion of plain
    expressions). Each row is first cleared of fractions so that the ring is over the integers; the
    factors are divided out again."""
    from sympy.polys.matrices import DomainMatrix

    matrix = matrix.copy()
    symbols = sorted(matrix.free_symbols, key=str)
    if not symbols:
        return sp.expand(matrix.det())
    scale = sp.Integer(1)
    for i in range(matrix.rows):
        denominators = [sp.fraction(c)[1] for e in matrix.row(i) if e != 0 for c in sp.Poly(e, *symbols).coeffs()]
        factor = sp.ilcm(*denominators) if len(denominators) > 1 else (denominators[0] if denominators else 1)
        matrix[i, :] = matrix[i, :] * factor
        scale *= factor
    dm = DomainMatrix.from_Matrix(matrix)
    return sp.expand(dm.domain.to_sympy(dm.det()) / scale)


def port_admittance(network, node):
    """Admittance (numerator, denominator in s) looking into 'node' of a numeric network whose other
    nodes float: the node is driven with 1 V and the currents it sends into the network are summed."""
    Y, names = network.admittance_matrix(sp.Integer(1))
    i = names.index(node)
    keep = [k for k in range(len(names)) if k != i]
    solution = Y.extract(keep, keep).LUsolve(-Y.extract(keep, [i]))
    v = {names[k]: solution[j] for j, k in enumerate(keep)}
    v[node] = sp.Integer(1)
    num, den = sp.fraction(sp.cancel(sp.together(sum(Y[i, j] * v[names[j]] for j in range(len(names))))))
    return sp.expand(num), sp.expand(den)


def coefficients(poly):
    p = sp.Poly(sp.expand(poly), S)
    degree = p.degree()
    return [sp.expand(p.coeff_monomial(S ** k)) for k in range(degree + 1)]


def count_terms(expr):
    expr = sp.expand(expr)
    return len(expr.args) if expr.is_Add else (0 if expr == 0 else 1)


def emit_function(stream, name, arguments, b, a, order=None, indent="    ", comment=None):
    """Writes 'static inline void name (double arg..., double* b, double* a)' computing the coefficient
    arrays with shared subexpressions; arrays are padded with zeros up to 'order' + 1 entries."""
    order = order if order is not None else max(len(a), len(b)) - 1
    b = list(b) + [sp.Integer(0)] * (order + 1 - len(b))
    a = list(a) + [sp.Integer(0)] * (order + 1 - len(a))
    replacements, reduced = sp.cse(b + a, symbols=sp.numbered_symbols("t"), optimizations="basic")
    args = ", ".join("double " + str(x) for x in arguments)
    if comment:
        for line in comment.splitlines():
            stream.write("// " + line + "\n")
    stream.write("inline void %s (%s, double* b, double* a)\n{\n" % (name, args))
    for sym, expr in replacements:
        stream.write("%sconst double %s = %s;\n" % (indent, sym, sp.cxxcode(expr, standard="c++17")))
    for k in range(order + 1):
        stream.write("%sb[%d] = %s;\n" % (indent, k, sp.cxxcode(reduced[k], standard="c++17")))
    for k in range(order + 1):
        stream.write("%sa[%d] = %s;\n" % (indent, k, sp.cxxcode(reduced[order + 1 + k], standard="c++17")))
    stream.write("}\n\n")


def header_prologue(stream, generator_name):
    stream.write("// Generated by tools/circuit_networks/%s; do not edit.\n#pragma once\n\n" % generator_name)


def transfer_scaled(network, source, output):
    """Returns (b, a) with a = Π·det Y and b = Π·det Y_w, Π the product of every resistance value.

    Y is the nodal matrix of every node but the driven one (which the ideal source holds, so it acts as
    ground for the determinant); Y_w is Y with the output's column replaced by the currents that a 1 V
    source drives into the nodes. Unlike Network.transfer no common factor is removed: the scale stays
    the one stated above, and because every reciprocal resistance cancels against Π the polynomials stay
    valid when a symbolic resistance is set to 0. Each resistance enters through its own conductance
    symbol while the determinants are taken (fraction-free, over a polynomial ring), then Π is applied."""
    from sympy.polys.matrices import DomainMatrix

    names = [n for n in network.nodes() if n != source]
    index = {n: i for i, n in enumerate(names)}
    size = len(names)
    Y = sp.zeros(size, size)
    rhs = sp.zeros(size, 1)
    conductances = {}
    product = sp.Integer(1)

    def stamp(a, b, y):
        for row, col, sign in ((a, a, 1), (b, b, 1), (a, b, -1), (b, a, -1)):
            if row in index:
                if col in index:
                    Y[index[row], index[col]] += sign * y
                elif col == source:
                    rhs[index[row], 0] -= sign * y

    for k, e in enumerate(network.elements):
        kind = e[0]
        if kind == "R":
            product *= e[3]
            if e[3].free_symbols:
                g = sp.Symbol("g_%d" % k)
                conductances[g] = e[3]
                stamp(e[1], e[2], g)
            else:
                stamp(e[1], e[2], 1 / e[3])
        elif kind == "G":
            stamp(e[1], e[2], e[3])
        elif kind == "C":
            stamp(e[1], e[2], S * e[3])
        elif kind == "L":
            raise ValueError("transfer_scaled handles R, G, C and VCCS elements")
        elif kind == "vccs":
            a, b, cp, cn, gm = e[1:]
            for row, sign in ((a, 1), (b, -1)):
                for col, csign in ((cp, 1), (cn, -1)):
                    if row in index:
                        if col in index:
                            Y[index[row], index[col]] += sign * csign * gm
                        elif col == source:
                            rhs[index[row], 0] -= sign * csign * gm
    Yw = Y.copy()
    Yw[:, index[output]] = rhs
    gens = sorted((Y.free_symbols | Yw.free_symbols), key=str)

    domain = sp.QQ[tuple(gens)]

    def determinant(M):
        # Expansion by minors with memoised sub-determinants (rows taken in order, keyed by the set of
        # columns still free): only ring products and sums, no polynomial division.
        rows = DomainMatrix.from_Matrix(M).convert_to(domain).to_list()
        n = len(rows)
        memo = {}

        def minor(row, free):
            if row == n:
                return domain.one
            key = (row, free)
            if key in memo:
                return memo[key]
            total = domain.zero
            sign = 1
            for col in range(n):
                if not free & (1 << col):
                    continue
                entry = rows[row][col]
                if entry:
                    term = entry * minor(row + 1, free & ~(1 << col))
                    total = total + term if sign > 0 else total - term
                sign = -sign
            memo[key] = total
            return total

        return domain.to_sympy(minor(0, (1 << n) - 1))

    substitution = {g: 1 / v for g, v in conductances.items()}
    D = sp.expand(product * sp.sympify(determinant(Y)).subs(substitution))
    N = sp.expand(product * sp.sympify(determinant(Yw)).subs(substitution))
    return coefficients(N), coefficients(D)

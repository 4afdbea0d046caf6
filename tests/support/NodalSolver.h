#pragma once

#include <cmath>
#include <complex>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvane::Testing
{

/** An independent numeric check for circuit networks: complex nodal analysis of a schematic at one
    frequency, solved by Gaussian elimination with partial pivoting. Node "0" is ground; the network is
    driven by an ideal voltage source of 1 V at the source node. Used by tests to check coefficient code
    (closed form or generated) against the schematic it models. */
class NodalSolver
{
public:
    using Complex = std::complex<double>;

    void R (const std::string& a, const std::string& b, double ohms) { elements.push_back ({Kind::admittance, a, b, {}, {}, 1.0 / ohms, 0, 0}); }
    void G (const std::string& a, const std::string& b, double siemens) { elements.push_back ({Kind::admittance, a, b, {}, {}, siemens, 0, 0}); }
    void C (const std::string& a, const std::string& b, double farads) { elements.push_back ({Kind::admittance, a, b, {}, {}, 0, farads, 0}); }
    void L (const std::string& a, const std::string& b, double henries) { elements.push_back ({Kind::admittance, a, b, {}, {}, 0, 0, henries}); }

    /** Current gm·(V(cp) − V(cn)) leaving node a through the source into node b. */
    void VCCS (const std::string& a, const std::string& b, const std::string& cp, const std::string& cn, double gm)
    {
        elements.push_back ({Kind::vccs, a, b, cp, cn, gm, 0, 0});
    }

    /** V(output) / V(source) at angular frequency omega (rad/s). */
    Complex transfer (const std::string& source, const std::string& output, double omega) const
    {
        const auto v = solve (source, omega);
        if (output == "0")
            return 0.0;
        return v.at (output);
    }

    /** Every node voltage for 1 V at the source node. */
    std::map<std::string, Complex> solve (const std::string& source, double omega) const
    {
        std::map<std::string, int> index;
        for (const auto& e : elements)
            for (const auto* n : {&e.a, &e.b, &e.cp, &e.cn})
                if (! n->empty() && *n != "0" && *n != source && index.count (*n) == 0)
                {
                    const int next = static_cast<int> (index.size());
                    index[*n] = next;
                }
        const int n = static_cast<int> (index.size());
        std::vector<std::vector<Complex>> m (static_cast<size_t> (n), std::vector<Complex> (static_cast<size_t> (n) + 1, 0.0));
        const Complex jw (0.0, omega);

        // Known source voltage: its terms move to the right-hand side.
        auto add = [&] (const std::string& row, const std::string& col, Complex y) {
            if (row == "0" || row == source || row.empty())
                return;
            auto& r = m[static_cast<size_t> (index.at (row))];
            if (col == source)
                r[static_cast<size_t> (n)] -= y * 1.0;
            else if (col != "0" && ! col.empty())
                r[static_cast<size_t> (index.at (col))] += y;
        };

        for (const auto& e : elements)
        {
            if (e.kind == Kind::admittance)
            {
                Complex y = e.g + jw * e.c;
                if (e.l != 0)
                    y += 1.0 / (jw * e.l);
                add (e.a, e.a, y);
                add (e.b, e.b, y);
                add (e.a, e.b, -y);
                add (e.b, e.a, -y);
            }
            else
            {
                add (e.a, e.cp, e.g);
                add (e.a, e.cn, -e.g);
                add (e.b, e.cp, -e.g);
                add (e.b, e.cn, e.g);
            }
        }

        for (int col = 0; col < n; ++col)
        {
            int pivot = col;
            for (int r = col + 1; r < n; ++r)
                if (std::abs (m[static_cast<size_t> (r)][static_cast<size_t> (col)]) > std::abs (m[static_cast<size_t> (pivot)][static_cast<size_t> (col)]))
                    pivot = r;
            std::swap (m[static_cast<size_t> (col)], m[static_cast<size_t> (pivot)]);
            const Complex p = m[static_cast<size_t> (col)][static_cast<size_t> (col)];
            if (std::abs (p) == 0.0)
                throw std::runtime_error ("singular network");
            for (int r = 0; r < n; ++r)
            {
                if (r == col)
                    continue;
                const Complex f = m[static_cast<size_t> (r)][static_cast<size_t> (col)] / p;
                if (f == 0.0)
                    continue;
                for (int k = col; k <= n; ++k)
                    m[static_cast<size_t> (r)][static_cast<size_t> (k)] -= f * m[static_cast<size_t> (col)][static_cast<size_t> (k)];
            }
        }

        std::map<std::string, Complex> v;
        v[source] = 1.0;
        for (const auto& [name, i] : index)
            v[name] = m[static_cast<size_t> (i)][static_cast<size_t> (n)] / m[static_cast<size_t> (i)][static_cast<size_t> (i)];
        return v;
    }

    /** Evaluates b(s)/a(s) (ascending powers) at s = j·omega: what coefficient code is compared with. */
    static Complex evaluate (const double* b, const double* a, int order, double omega)
    {
        Complex num = 0.0, den = 0.0, sk = 1.0;
        const Complex s (0.0, omega);
        for (int k = 0; k <= order; ++k)
        {
            num += b[k] * sk;
            den += a[k] * sk;
            sk *= s;
        }
        return num / den;
    }

private:
    enum class Kind { admittance, vccs };
    struct Element
    {
        Kind kind;
        std::string a, b, cp, cn;
        double g, c, l;
    };
    std::vector<Element> elements;
};

} // namespace Corvane::Testing

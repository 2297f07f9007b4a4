"""Derives the digits of the comparison lines that lin1d_test.cpp expects, by the exact arithmetic of
../support/suite_arith.py, from the rules of the method (nodes of a segment, element matrices, nodal assembly,
Cholesky solve, linear interpolation, the analytic cosh solution).

    python3 tests/lin1d/derive_expected.py V p q k1 w1 [k2 w2 ...]

prints the 101 comparison lines as written in file mode (without their line ends) on standard output,
and the node coordinates and potentials on standard error.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from suite_arith import F, I, S, W, Q, chlsol, exp_, literal, sqrt_  # noqa: E402


def nodes(segments):
    x = [Q(0)]
    for k, w in segments:
        x0 = x[-1]
        m = len(x)
        w = S(W(w + x0))
        n = m + k
        fk = Q(n - m)
        x = x[: m - 1]
        for j in range(m, n + 1):
            x.append(S(W(S(W(W((n - j) * x0) - W((m - j) * w))) / fk)))
    return x


def solve(v, p, q, x):
    n = len(x)
    # Element e's matrix, in the order its entries are written.
    elem = []
    for e in range(1, n):
        h = S(W(x[e] - x[e - 1]))
        diag = S(W(W(W(h * q) / 3) + W(1 / W(h * p))))
        off = S(W(W(W(h * q) / 6) + (-W(1 / W(h * p)))))
        elem.append((diag, off))
    # Nodal assembly: node i collects the right end of element i - 1 first, then the left end of element i.
    a = {}
    for i in range(1, n):
        s = Q(0)
        if i >= 2:
            s = S(W(elem[i - 2][0] + s))
        s = S(W(elem[i - 1][0] + s))
        a[i, i] = s
        if i + 1 <= n - 1:
            a[i + 1, i] = elem[i - 1][1]
    b = {i: Q(0) for i in range(1, n)}
    b[n - 1] = -S(W(elem[n - 2][1] * v))
    u = chlsol(a, b, n - 1)
    return [u[i] for i in range(1, n)] + [v]


def vapx(x, u, t):
    m = 0
    for k in range(1, len(x)):
        if x[k - 1] <= t <= x[k]:
            m = k
    if m == 0:
        return None
    x1, x2, u1, u2 = x[m - 1], x[m], u[m - 1], u[m]
    return S(W(W(W(W(x2 - t) * u1) + W(W(t - x1) * u2)) / W(x2 - x1)))


def table(v, p, q, x, u):
    alpha = sqrt_(S(W(q * p)))
    length = x[-1]
    c = S(W(exp_(-W(length * alpha)) + exp_(W(length * alpha))))
    a = Q(0)
    lines = []
    for i in range(1, 102):
        t = S(W(W(length * (i - 1)) / 100))
        got = vapx(x, u, t)
        a = a if got is None else got
        e = S(W(W(u[-1] * W(exp_(-W(t * alpha)) + exp_(W(t * alpha)))) / c))
        r = S(W(W(W(a - e) / e) * 100))
        lines.append(" " + I(i, 3) + F(t, 12, 6) + F(a, 12, 6) + F(e, 12, 6) + F(r, 12, 6))
    return lines


def main(argv):
    v, p, q = (literal(t) for t in argv[:3])
    v, p, q = (Q(1) if t == 0 else t for t in (v, p, q))
    segments = [(int(argv[i]), literal(argv[i + 1])) for i in range(3, len(argv), 2)]
    x = nodes(segments)
    u = solve(v, p, q, x)
    for xi, ui in zip(x, u):
        print("node x = %r  u = %r (%.9g)" % (xi, ui, float(ui)), file=sys.stderr)
    for line in table(v, p, q, x, u):
        print(line)


if __name__ == "__main__":
    main(sys.argv[1:])

"""Derives the digits that stripq_test.cpp expects, by the exact arithmetic of ../support/suite_arith.py,
from the rules of the method (segment ends of a group, midpoint line charges with mirror and images, the
equivalent self distance, Cholesky solve, densities and total).

    python3 tests/stripq/derive_expected.py height k1 w1 [k2 w2 ...]

prints the report lines as written in file mode (without their line ends) on standard output, and the
coefficient matrix and the charges on standard error.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from suite_arith import F, I, S, W, Q, chlsol, exp_, literal, ln_, sqrt_  # noqa: E402


def nodes(groups):
    x = [Q(0)]
    for k, w in groups:
        x0 = x[-1]
        m = len(x)
        w = S(W(w + x0))
        n = m + k
        fk = Q(n - m)
        x = x[: m - 1]
        for j in range(m, n + 1):
            x.append(S(W(S(W(W((n - j) * x0) - W((m - j) * w))) / fk)))
    return x


def coefficients(height, x):
    n = len(x) - 1
    two_pi = -literal("6.283192")
    h2 = W(height * 2)
    a = {}
    for i in range(1, n + 1):
        hi = S(W(x[i] - x[i - 1]))
        mi = S(W(W(x[i - 1] + x[i]) / 2))
        assert hi > 0
        for j in range(1, i + 1):
            mj = S(W(W(x[j - 1] + x[j]) / 2))
            d = abs(S(W(mi - mj)))
            if i == j:
                d = exp_(S(W(ln_(hi) - literal("1.5"))))
            s = S(W(mj + mi))
            r1 = sqrt_(S(W(W(s * s) + W(h2 * h2))))
            r2 = sqrt_(S(W(W(W(mi - mj) * W(mi - mj)) + W(h2 * h2))))
            a[i, j] = S(W(ln_(S(W(W(s * d) / W(r2 * r1)))) / two_pi))
    return a


def report(x, q):
    n = len(x) - 1
    lines = []
    t = Q(0)
    for i in range(1, n + 1):
        h = S(W(x[i] - x[i - 1]))
        g = S(W(q[i] / h))
        t = S(W(q[i] + t))
        lines.append(" " + I(i, 3) + F(x[i - 1], 12, 6) + F(g, 12, 6))
        lines.append(" " + I(i + 1, 3) + F(x[i], 12, 6) + F(g, 12, 6))
    lines.append(" " + I(n, 3) + F(t, 12, 6))
    return lines


def main(argv):
    height = literal(argv[0])
    groups = [(int(argv[i]), literal(argv[i + 1])) for i in range(1, len(argv), 2)]
    x = nodes(groups)
    a = coefficients(height, x)
    for (i, j), v in sorted(a.items()):
        print("acoef(%d,%d) = %.9g" % (i, j, float(v)), file=sys.stderr)
    q = chlsol(a, {i: Q(1) for i in range(1, len(x))}, len(x) - 1)
    for i in sorted(q):
        print("qseg(%d) = %.9g" % (i, float(q[i])), file=sys.stderr)
    for line in report(x, q):
        print(line)


if __name__ == "__main__":
    main(sys.argv[1:])

"""The suite's arithmetic, worked exactly, for deriving the expected digits of the tests by hand.

Every value is an exact fraction.  An operation on intermediates gives its exact result rounded to 32
significant bits; a store rounds that to single precision; both roundings go to nearest, halves away from
zero.  The intrinsics give their result rounded to 32 bits and then to single.  Fw.d editing takes the
decimal form of at most 8 significant digits of the stored value (rounded halves away from zero) and
rounds it again, halves away from zero, to d decimals.

Nothing here is taken from the programs: it follows the written rules of the arithmetic and of the
format descriptors, so that its results can check the programs' results.
"""

from collections import defaultdict
from decimal import Decimal, getcontext
from fractions import Fraction as Q

getcontext().prec = 80


def round_half_away(q):
    """The integer nearest to q, halves away from zero."""
    n = abs(q)
    f = n.numerator // n.denominator
    if n - f >= Q(1, 2):
        f += 1
    return f if q >= 0 else -f


def round_bits(q, bits, emin=None):
    """q rounded to `bits` significant bits; with emin, no bit below 2**(emin - bits + 1) (gradual underflow)."""
    if q == 0:
        return Q(0)
    n = abs(q)
    e = n.numerator.bit_length() - n.denominator.bit_length()
    if Q(2) ** e > n:
        e -= 1
    if emin is not None and e < emin:
        e = emin
    unit = Q(2) ** (e - bits + 1)
    r = round_half_away(q / unit) * unit
    return r


def W(q):
    """An intermediate result: 32 significant bits."""
    return round_bits(Q(q), 32)


def S(q):
    """A stored value: the intermediate rounded to single precision."""
    r = round_bits(W(q), 24, emin=-126)
    if abs(r) >= Q(2) ** 128:
        raise ArithmeticError("overflow of the single range")
    return r


def literal(text):
    """The single nearest to a decimal constant (never a tie for the constants in use)."""
    return round_bits(Q(text), 24, emin=-126)


def _dec(q):
    return Decimal(q.numerator) / Decimal(q.denominator)


def sqrt_(a):
    if a < 0:
        raise ArithmeticError("square root of a negative number")
    return S(Q(_dec(S(a)).sqrt()))


def exp_(a):
    a = S(a)
    if a > literal("88.37"):
        raise ArithmeticError("exponential of an argument above 88.37")
    if a < literal("-87.68"):
        return Q(0)
    return S(Q(_dec(a).exp()))


def ln_(a):
    a = S(a)
    if a <= 0:
        raise ArithmeticError("logarithm of zero or of a negative number")
    return S(Q(_dec(a).ln()))


def eight_digits(v):
    """The decimal form of v with at most 8 significant digits, as a fraction."""
    if v == 0:
        return Q(0)
    n = abs(v)
    e = len(str(n.numerator // n.denominator)) - 1 if n >= 1 else -len(str(n.denominator // n.numerator))
    while Q(10) ** e > n:
        e -= 1
    while Q(10) ** (e + 1) <= n:
        e += 1
    unit = Q(10) ** (e - 7)
    return round_half_away(v / unit) * unit


def F(v, w, d):
    """Fw.d editing of the stored value v."""
    m = round_half_away(eight_digits(v) * 10**d)
    digits = str(abs(m)).rjust(d + 1, "0")
    ip, fp = digits[:-d], digits[-d:]
    text = ("-" if m < 0 else "") + ip + "." + fp
    if len(text) > w:
        text = text.replace("0.", ".", 1) if ip == "0" else text
    return "*" * w if len(text) > w else text.rjust(w)


def I(n, w):
    t = str(n)
    return "*" * w if len(t) > w else t.rjust(w)


def chlsol(a, b, n):
    """The Cholesky solve: a maps (i, j) to the entries of the lower triangle, absent ones being zero."""
    a = defaultdict(Q, a)
    for j in range(1, n + 1):
        a[j, j] = a[j, j]
        for k in range(1, j):
            a[j, j] = S(W(a[j, j] - W(a[j, k] * a[j, k])))
        if a[j, j] <= 0:
            raise ValueError("pivot %d not positive" % j)
        a[j, j] = sqrt_(a[j, j])
        for i in range(j + 1, n + 1):
            a[i, j] = a[i, j]
            for k in range(1, j):
                a[i, j] = S(W(a[i, j] - W(a[i, k] * a[j, k])))
            a[i, j] = S(W(a[i, j] / a[j, j]))
            a[j, i] = a[i, j]
    y = dict(b)
    y[1] = S(W(y[1] / a[1, 1]))
    for i in range(2, n + 1):
        for j in range(1, i):
            y[i] = S(W(y[i] - W(a[i, j] * y[j])))
        y[i] = S(W(y[i] / a[i, i]))
    x = {}
    x[n] = S(W(y[n] / a[n, n]))
    for i in range(n - 1, 0, -1):
        x[i] = y[i]
        for j in range(i + 1, n + 1):
            x[i] = S(W(x[i] - W(a[i, j] * x[j])))
        x[i] = S(W(x[i] / a[i, i]))
    return x

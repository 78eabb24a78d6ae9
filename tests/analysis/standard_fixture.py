#!/usr/bin/env python3
"""Writes standard_fixture.inc: a small sample with reference values of the standard sensitivity
measures computed here by the textbook definitions, independently of the C++ code:

  PEAR  Pearson correlation            SPEA  Pearson correlation of mid-ranks
  PCC   correlation of the residuals of y and x_i regressed (with intercept) on the other factors
  SRC   OLS coefficient of x_i with every variable turned into z-scores
  R2    1 - SSE/SST of the OLS fit with intercept;  adjusted with divisor N - k
  D     two-sample Kolmogorov-Smirnov statistic between the factor values of the runs whose output
        mid-rank is above trunc(0.9 N) and those of the others
  t     OLS t statistic of each coefficient (s^2 (X'X)^-1 with intercept)
PRCC, SRRC, R2 on ranks and their t statistics are the same on mid-ranks.
Pure Python (no numpy). Run: python3 standard_fixture.py > standard_fixture.inc
"""
import math

N = 40


def lcg(seed):
    state = seed
    while True:
        state = (1103515245 * state + 12345) % 2147483648
        yield state / 2147483648.0


gen = lcg(20240611)
a = [round(next(gen), 4) for _ in range(N)]
b = [round(2.0 + 3.0 * next(gen), 4) for _ in range(N)]
d = [float(1 + int(4 * next(gen))) for _ in range(N)]  # discrete: ties
konst = [5.0] * N
rel = [a[i] + b[i] for i in range(N)]
noise = [next(gen) - 0.5 for _ in range(N)]
y1 = [round(4.0 * a[i] + b[i] ** 2 - 0.7 * d[i] + noise[i], 6) for i in range(N)]
y2 = [float(math.floor(3.0 * a[i] + d[i])) for i in range(N)]  # ties in the output

factors = [("a", 3, a), ("b", 3, b), ("k", 0, konst), ("r", 1, rel), ("d", 3, d)]
outputs = [y1, y2]


def mean(v):
    return sum(v) / len(v)


def sd(v):
    m = mean(v)
    return math.sqrt(sum((x - m) ** 2 for x in v) / (len(v) - 1))


def pearson(x, y):
    mx, my = mean(x), mean(y)
    sxy = sum((p - mx) * (q - my) for p, q in zip(x, y))
    sxx = sum((p - mx) ** 2 for p in x)
    syy = sum((q - my) ** 2 for q in y)
    return sxy / math.sqrt(sxx * syy)


def midranks(v):
    idx = sorted(range(len(v)), key=lambda i: v[i])
    r = [0.0] * len(v)
    i = 0
    while i < len(v):
        j = i
        while j + 1 < len(v) and v[idx[j + 1]] == v[idx[i]]:
            j += 1
        for q in range(i, j + 1):
            r[idx[q]] = (i + j) / 2.0 + 1.0
        i = j + 1
    return r


def solve(A, rhs):
    n = len(A)
    M = [row[:] + [rhs[i]] for i, row in enumerate(A)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(M[r][c]))
        M[c], M[p] = M[p], M[c]
        for r in range(n):
            if r != c:
                f = M[r][c] / M[c][c]
                for cc in range(c, n + 1):
                    M[r][cc] -= f * M[c][cc]
    return [M[i][n] / M[i][i] for i in range(n)]


def inverse(A):
    n = len(A)
    cols = [solve(A, [1.0 if i == j else 0.0 for i in range(n)]) for j in range(n)]
    return [[cols[j][i] for j in range(n)] for i in range(n)]


def ols(xs, y):
    """Coefficients (intercept first), residuals, and (X'X)^-1 of y on the columns xs."""
    X = [[1.0] + [x[r] for x in xs] for r in range(len(y))]
    p = len(X[0])
    XtX = [[sum(X[r][i] * X[r][j] for r in range(len(y))) for j in range(p)] for i in range(p)]
    Xty = [sum(X[r][i] * y[r] for r in range(len(y))) for i in range(p)]
    beta = solve(XtX, Xty)
    res = [y[r] - sum(beta[i] * X[r][i] for i in range(p)) for r in range(len(y))]
    return beta, res, inverse(XtX)


def zscores(v):
    m, s = mean(v), sd(v)
    return [(x - m) / s for x in v]


def ks(xh, xl):
    vals = sorted(set(xh + xl))
    best = 0.0
    for v in vals:
        fh = sum(1 for x in xh if x <= v) / len(xh)
        fl = sum(1 for x in xl if x <= v) / len(xl)
        best = max(best, abs(fh - fl))
    return best


stoch = [f for f in factors if f[1] == 3]
k = len(stoch)
ref = {}
for j, y in enumerate(outputs):
    for ranked in (False, True):
        tr = midranks if ranked else (lambda v: v)
        xs = [tr(f[2]) for f in stoch]
        yy = tr(y)
        # correlations
        corr = [pearson(x, yy) for x in xs]
        # PCC via residual correlation
        pcc = []
        for i in range(k):
            others = [xs[q] for q in range(k) if q != i]
            _, ex, _ = ols(others, xs[i])
            _, ey, _ = ols(others, yy)
            pcc.append(pearson(ex, ey))
        # SRC on z-scores
        beta, res, inv = ols([zscores(x) for x in xs], zscores(yy))
        src = beta[1:]
        # R^2 with intercept on the original scale
        beta_raw, res_raw, inv_raw = ols(xs, yy)
        sse = sum(e * e for e in res_raw)
        my = mean(yy)
        sst = sum((q - my) ** 2 for q in yy)
        r2 = 1.0 - sse / sst
        adj = 1.0 - (1.0 - r2) * (N - 1) / (N - k)
        s2 = sse / (N - k - 1)
        tstat = [beta_raw[i + 1] / math.sqrt(s2 * inv_raw[i + 1][i + 1]) for i in range(k)]
        ref[(j, ranked)] = (corr, pcc, src, r2, adj, tstat)
    # Smirnov
    ry = midranks(y)
    T = math.trunc(0.9 * N)
    dist = []
    for f in stoch:
        xh = [f[2][r] for r in range(N) if ry[r] > T]
        xl = [f[2][r] for r in range(N) if ry[r] <= T]
        dist.append(ks(xh, xl))
    ref[(j, "D")] = (dist, sum(1 for r in range(N) if ry[r] > T))


def arr(v):
    return "{" + ", ".join(repr(float(x)) for x in v) + "}"


print("// Generated by standard_fixture.py; do not edit.")
print("constexpr int kFixtureRuns = %d;" % N)
print("constexpr int kFixtureFactors = %d;" % len(factors))
print("constexpr int kFixtureOutputs = %d;" % len(outputs))
print("const char* const kFixtureNames[] = {%s};" % ", ".join('"%s"' % f[0] for f in factors))
print("const int kFixtureTypes[] = {%s};" % ", ".join(str(f[1]) for f in factors))
print("// Input sample, one line per run.")
print("const double kFixtureInputs[] = {")
for r in range(N):
    print("    " + ", ".join(repr(f[2][r]) for f in factors) + ",")
print("};")
print("const double kFixtureOutputValues[] = {")
for r in range(N):
    print("    " + ", ".join(repr(y[r]) for y in outputs) + ",")
print("};")
print("// Per output, per stochastic factor (a, b, d).")
print("struct FixtureReference {")
print("  double pear[3], pcc[3], src[3], r2, adjusted, t[3];")
print("  double spea[3], prcc[3], srrc[3], r2Rank, adjustedRank, tRank[3];")
print("  double smirnov[3];")
print("  int highCount;")
print("};")
print("const FixtureReference kFixtureReference[] = {")
for j in range(len(outputs)):
    c, p, s, r2, adj, t = ref[(j, False)]
    cr, pr, sr, r2r, adjr, tr_ = ref[(j, True)]
    dist, nh = ref[(j, "D")]
    print("    {%s, %s, %s, %r, %r, %s," % (arr(c), arr(p), arr(s), r2, adj, arr(t)))
    print("     %s, %s, %s, %r, %r, %s," % (arr(cr), arr(pr), arr(sr), r2r, adjr, arr(tr_)))
    print("     %s, %d}," % (arr(dist), nh))
print("};")


# ---- fits checked against exact rational arithmetic --------------------------------------------
# Four stochastic factors and outputs made from them on data of several kinds: in (0, 1), far from
# 0 (1e9 + u), narrow (1 + 1e-9 u), tiny (1e-160 u), discrete (1 .. 4, with ties), and far from 0
# with a spread of one or thousands (1e12 + u, 1e12 + 4096 u) whose differences from 1e12 are
# exact. Some outputs are explained exactly by some of the factors (y = a + b, y = d,
# y = (x - 1e12) + 1e-4 z) or, on ranks, by a single factor (y = exp(3 a)). Outputs far from 0
# with a tiny spread (1e12 + 2e-3 (c + d), 1 + 4e-15 c, 1e12 + 2^-13 [a > 0.5], 1e12 + 1e-3 a)
# span from one to a few dozen units in their last place. The references are computed in exact
# rational arithmetic on the double values as given (the rounding of y = a + b included);
# `missing` lists, per output, the factors whose PCC (raw) and PRCC (ranks) are 0/0 up to
# round-off, decided here from the exact fit alone: the other factors explain the output exactly
# when the exact residual sum of squares lies within the output values' own rounding, a unit in
# the last place of every value (sum of ulp(y_i)^2), and the coefficients of determination read 1
# to the six digits shown (1 - R^2 and 1 - adjusted R^2 below 5e-7); the factor adds nothing
# beyond round-off when its own exact share of the explained sum of squares lies within the same
# bound. The script checks that every decision is clear of its bound by a wide margin, so that
# the few units of the program's own arithmetic on the centred data cannot tip a case.
from fractions import Fraction as Q

EN = 64
egen = lcg(77731)


def draw(transform, runs=EN, gen=egen):
    # Two draws of the 31-bit generator fill the 53 bits of a double: sums of such values round.
    return [transform(next(gen) + next(gen) / 2147483648.0) for _ in range(runs)]


def noise():
    return [next(egen) - 0.5 for _ in range(EN)]


def exact_solve(A, rhs):
    n = len(A)
    M = [row[:] + [rhs[i]] for i, row in enumerate(A)]
    for c in range(n):
        p = next(r for r in range(c, n) if M[r][c] != 0)
        M[c], M[p] = M[p], M[c]
        for r in range(n):
            if r != c and M[r][c] != 0:
                f = M[r][c] / M[c][c]
                for cc in range(c, n + 1):
                    M[r][cc] -= f * M[c][cc]
    return [M[i][n] / M[i][i] for i in range(n)]


def signed_root(numerator, denominator, sign):
    if denominator == 0:
        return float("nan")  # 0/0 in exact arithmetic as well
    v = math.sqrt(float(numerator / denominator))
    return -v if sign < 0 else v


# 1 - R^2 (and 1 - adjusted R^2) below this reads as R^2 = 1 to six digits.
SHOWN_AS_ONE = Q(5, 10 ** 7)


def within(value, bound, arithmetic):
    """value <= bound, asserting that the decision is clear: a sum of squares within the bound lies
    below half of it, one beyond it above twice the bound widened by the program's own arithmetic
    on the centred data (which the decision itself does not count)."""
    if value * 2 <= bound:
        return True
    widened = (math.sqrt(bound) + math.sqrt(arithmetic)) ** 2
    assert value > 2 * widened, ("too close to the bound", float(value / bound))
    return False


def exact_measures(xs, y, names):
    """PEAR, PCC, SRC per factor, R^2 and the factors whose PCC is 0/0 up to round-off, of y on
    the columns xs, exactly (sqrt taken last)."""
    n = len(y)
    X = [[Q(1)] + [Q(x[r]) for x in xs] for r in range(n)]
    Y = [Q(v) for v in y]
    p = len(X[0])
    k = p - 1
    XtX = [[sum(X[r][i] * X[r][j] for r in range(n)) for j in range(p)] for i in range(p)]
    Xty = [sum(X[r][i] * Y[r] for r in range(n)) for i in range(p)]
    beta = exact_solve(XtX, Xty)
    res = [Y[r] - sum(beta[i] * X[r][i] for i in range(p)) for r in range(n)]
    sse = sum(e * e for e in res)
    my = sum(Y) / n
    sst = sum((v - my) ** 2 for v in Y)
    # The output values' own rounding: a unit in the last place of every value; and the largest
    # residual sum of squares beside which R^2 and adjusted R^2 still read 1.
    rounding = sum(Q(math.ulp(v)) ** 2 for v in y)
    shown = SHOWN_AS_ONE * sst * Q(n - k, n - 1)
    # Not part of the decision, only of its margin: a unit in the last place of every centred value
    # the program works with, times the coefficients.
    norm = math.sqrt(sum(math.ulp(float(v - my)) ** 2 for v in Y))
    for q in range(1, p):
        mq = sum(X[r][q] for r in range(n)) / n
        norm += abs(float(beta[q])) * math.sqrt(sum(math.ulp(float(X[r][q] - mq)) ** 2 for r in range(n)))
    arithmetic = norm * norm
    explained = within(sse, rounding, arithmetic) and within(sse, shown, 0)
    pear, pcc, src, missing = [], [], [], ""
    for q in range(1, p):
        col = [X[r][q] for r in range(n)]
        mx = sum(col) / n
        sxx = sum((v - mx) ** 2 for v in col)
        sxy = sum((col[r] - mx) * (Y[r] - my) for r in range(n))
        pear.append(signed_root(sxy * sxy, sxx * sst, sxy))
        unit = [Q(1) if i == q else Q(0) for i in range(p)]
        inv_qq = exact_solve(XtX, unit)[q]
        gain = beta[q] * beta[q] / inv_qq  # what the factor adds to the explained sum of squares
        pcc.append(signed_root(gain, gain + sse, beta[q]))
        src.append(signed_root(beta[q] * beta[q] * sxx, sst, beta[q]))
        if explained and within(gain, rounding, arithmetic) and within(gain, shown, 0):
            missing += names[q - 1]
    return pear, pcc, src, float(1 - sse / sst), missing


unit = [draw(lambda u: u) for _ in range(4)]
far = [draw(lambda u: 1e9 + u) for _ in range(4)]
narrow = [draw(lambda u: 1.0 + 1e-9 * u) for _ in range(4)]
tiny = [draw(lambda u: 1e-160 * u) for _ in range(4)]
discrete = [draw(lambda u: float(1 + int(4 * u))) for _ in range(4)]
n1, n2, n3, n4, n5 = noise(), noise(), noise(), noise(), noise()


# Cases of their own size, from a generator of their own (the data above stay as they were).
wide_gen = lcg(4093)
WN = 1000
x_far = draw(lambda u: 1e12 + u, WN, wide_gen)
w_far = draw(lambda u: 1e12 + 4096.0 * u, WN, wide_gen)
z_unit = draw(lambda u: u, WN, wide_gen)
d_unit = draw(lambda u: u, WN, wide_gen)
BN = 4097  # one row past a block of 4096 rows
big = [draw(lambda u: u, BN, wide_gen) for _ in range(4)]


def rows(f, runs=EN):
    return [f(r) for r in range(runs)]


def indicator(v):
    return 1.0 if v > 0.5 else 0.0


# (title, factor names, factors, [(output title, values, PCC missing, PRCC missing)])
CASES = [
    ("unit", "abcd", unit, [
        ("a + b", rows(lambda r: unit[0][r] + unit[1][r]), "cd", ""),
        ("a + b + 1e-4 c", rows(lambda r: unit[0][r] + unit[1][r] + 1e-4 * unit[2][r]), "d", ""),
        ("exp(3 a)", rows(lambda r: math.exp(3.0 * unit[0][r])), "", "bcd"),
        ("a + 2 b - c / 2 + 0.3 d^2 + noise",
         rows(lambda r: unit[0][r] + 2.0 * unit[1][r] - 0.5 * unit[2][r] + 0.3 * unit[3][r] ** 2 + 0.1 * n1[r]),
         "", ""),
    ]),
    ("far from 0", "abcd", far, [
        ("a + b", rows(lambda r: far[0][r] + far[1][r]), "cd", ""),
        ("a + b + 1e-4 (c - 1e9)", rows(lambda r: far[0][r] + far[1][r] + 1e-4 * (far[2][r] - 1e9)), "d", ""),
        ("a + 2 b - c / 2 + noise", rows(lambda r: far[0][r] + 2.0 * far[1][r] - 0.5 * far[2][r] + 0.1 * n2[r]),
         "", ""),
    ]),
    ("narrow", "abcd", narrow, [
        ("a + b", rows(lambda r: narrow[0][r] + narrow[1][r]), "cd", ""),
        ("a + 2 b - c / 2 + noise",
         rows(lambda r: narrow[0][r] + 2.0 * narrow[1][r] - 0.5 * narrow[2][r] + 1e-10 * n3[r]), "", ""),
    ]),
    ("tiny", "abcd", tiny, [
        ("a + b", rows(lambda r: tiny[0][r] + tiny[1][r]), "cd", ""),
        ("a + b + 1e-4 c", rows(lambda r: tiny[0][r] + tiny[1][r] + 1e-4 * tiny[2][r]), "d", ""),
        ("a + 2 b - c / 2 + noise",
         rows(lambda r: tiny[0][r] + 2.0 * tiny[1][r] - 0.5 * tiny[2][r] + 1e-161 * n4[r]), "", ""),
    ]),
    # Spreads of one to a few dozen units in the last place: what the factors leave unexplained
    # is the outputs' rounding, but R^2 reads visibly below 1, and nothing is explained exactly.
    ("unit, outputs far from 0 with a tiny spread", "abcd", unit, [
        ("1e12 + 2e-3 (c + d)", rows(lambda r: 1e12 + 2e-3 * (unit[2][r] + unit[3][r])), "", ""),
        ("1 + 4e-15 c", rows(lambda r: 1.0 + 4e-15 * unit[2][r]), "", ""),
        ("1e12 + a + b + 1e-3 c", rows(lambda r: 1e12 + unit[0][r] + unit[1][r] + 1e-3 * unit[2][r]), "d", ""),
        ("1e12 + 2e-3 (c + d) + 5e-4 a",
         rows(lambda r: 1e12 + 2e-3 * (unit[2][r] + unit[3][r]) + 5e-4 * unit[0][r]), "", ""),
    ]),
    ("discrete", "abcd", discrete, [
        ("d", rows(lambda r: discrete[3][r]), "abc", "abc"),
        ("a + 2 b + noise", rows(lambda r: discrete[0][r] + 2.0 * discrete[1][r] + n5[r]), "", ""),
    ]),
    # Factors far from 0 whose differences from 1e12 are exact: the fit works on their centred
    # values, which carry no rounding at the size of 1e12.
    ("x = 1e12 + u, w = 1e12 + 4096 u, z, d in (0, 1)", "xwzd", [x_far, w_far, z_unit, d_unit], [
        ("(x - 1e12) + 1e-4 z", rows(lambda r: (x_far[r] - 1e12) + 1e-4 * z_unit[r], WN), "wd", ""),
        ("(w - 1e12) + 5e-4 z", rows(lambda r: (w_far[r] - 1e12) + 5e-4 * z_unit[r], WN), "xd", "xzd"),
        ("(x - 1e12) + 1e-4 z^2", rows(lambda r: (x_far[r] - 1e12) + 1e-4 * z_unit[r] ** 2, WN), "", ""),
        ("1e12 + 2^-13 [z > 0.5]", rows(lambda r: 1e12 + 2.0 ** -13 * indicator(z_unit[r]), WN), "", ""),
        ("1e12 + 1e-3 z", rows(lambda r: 1e12 + 1e-3 * z_unit[r], WN), "", ""),
    ]),
    ("4097 runs in (0, 1)", "abcd", big, [
        ("1e12 + 2^-13 [a > 0.5]", rows(lambda r: 1e12 + 2.0 ** -13 * indicator(big[0][r]), BN), "", ""),
        ("1e12 + 1e-3 a", rows(lambda r: 1e12 + 1e-3 * big[0][r], BN), "", ""),
    ]),
]
# 1e12 + 2^-13 [a > 0.5] takes two doubles one unit in the last place apart: it is exactly
# 1e12 + 2^-13 I with I the 0/1 indicator, so its correlations and R^2 are those of I.
for _, _, factors, outs in CASES:
    for otitle, y, _, _ in outs:
        if "2^-13" in otitle:
            assert all((v - 1e12) * 2.0 ** 13 in (0.0, 1.0) for v in y)


def number(x):
    return "NAN" if math.isnan(x) else repr(float(x))


def values(v):
    return "{" + ", ".join(number(x) for x in v) + "}"


def mask(names, letters):
    return "{%s}" % ", ".join("true" if f in letters else "false" for f in names)


def column(name, v):
    print("const double %s[] = {" % name)
    for start in range(0, len(v), 4):
        print("    " + ", ".join(repr(float(x)) for x in v[start:start + 4]) + ",")
    print("};")


print()
print("// Fits checked against exact rational arithmetic (see standard_fixture.py).")
for c, (title, names, xs, outs) in enumerate(CASES):
    column("kExactInputs%d" % c, [x[r] for r in range(len(xs[0])) for x in xs])
    for j, (_, y, _, _) in enumerate(outs):
        column("kExactOutput%d_%d" % (c, j), y)
print("struct ExactOutput {")
print("  const char* title;")
print("  const double* values;")
print("  bool pccMissing[4], prccMissing[4];")
print("  double pear[4], pcc[4], src[4], r2;")
print("  double spea[4], prcc[4], srrc[4], r2Rank;")
print("};")
print("struct ExactCase {")
print("  const char* title;")
print("  const char* names[4];")
print("  int runs;")
print("  const double* inputs;  // the four factors of every run")
print("  int outputCount;")
print("  ExactOutput outputs[5];")
print("};")
print("const ExactCase kExactCases[] = {")
for c, (title, names, xs, outs) in enumerate(CASES):
    print('    {"%s", {%s}, %d, kExactInputs%d, %d,' % (
        title, ", ".join('"%s"' % f for f in names), len(xs[0]), c, len(outs)))
    print("     {")
    for j, (otitle, y, pm, rm) in enumerate(outs):
        pear, pcc, src, r2, pmissing = exact_measures(xs, y, names)
        spea, prcc, srrc, r2r, rmissing = exact_measures([midranks(x) for x in xs], midranks(y), names)
        assert (pmissing, rmissing) == (pm, rm), (title, otitle, pmissing, rmissing)
        print('         {"%s", kExactOutput%d_%d,' % (otitle, c, j))
        print("          %s, %s," % (mask(names, pm), mask(names, rm)))
        print("          %s, %s, %s, %r," % (values(pear), values(pcc), values(src), r2))
        print("          %s, %s, %s, %r}," % (values(spea), values(prcc), values(srrc), r2r))
    print("     }},")
print("};")

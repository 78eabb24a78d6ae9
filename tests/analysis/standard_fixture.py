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

#!/usr/bin/env python3
"""Writes largest_double_fixture.inc: outputs near the largest double with the reference values of
their uncertainty statistics and Morris measures, worked out here in exact rational arithmetic on
the same doubles (fractions.Fraction; square roots and logarithms in 80-digit decimals), apart from
the C++ code.

Uncertainty sets: per set the minimum, maximum, mean, standard deviation (divisor N), skewness and
excess kurtosis (divisor N - 1), the Tchebychev half-width sqrt(1 / (1 - level)) s / sqrt(N) at
every level the settings offer, the standard error sqrt(sum d^2 / (N (N - 1))) that the Student-t
half-width multiplies by its quantile, the linear classes (the maximum at 100; below it
trunc((v - min) 100 / (max - min)) computed in doubles where that is finite and below 100, else
floor(100 (v - min) / (max - min)) exact), the logarithmic classes floor(100 ln(v / min) /
ln(max / min)) of positive sets, and probabilities of [a, b) from the linear classes (whole classes
inside count fully, a class cut by a bound by the share of it inside, a bound placed as a value of
the same double, the values at the maximum when b reaches it).

Morris sets: the effects |y_t - y_(t-1)| / step of the design, mu = |S / r| and
sigma = sqrt((r Q - S^2) / ((r - 1) r)), S and Q the sums of the effects and of their squares;
None where the exact value passes the largest double.
Pure Python. Run: python3 largest_double_fixture.py > largest_double_fixture.inc
"""
import math
import sys
from decimal import Decimal, getcontext
from fractions import Fraction as F

getcontext().prec = 80
TOP = sys.float_info.max
LEVELS = [0.75, 0.9, 0.95, 0.975, 0.99, 0.995, 0.9995]


def lcg(seed):
    state = seed
    while True:
        state = (1103515245 * state + 12345) % 2147483648
        yield state / 2147483648.0


def dec(x):
    x = F(x)
    return Decimal(x.numerator) / Decimal(x.denominator)


def fits(x):
    """The double nearest to x, None when it passes the largest double."""
    if abs(x) > dec(TOP):
        return None
    return float(x)


def num(x):
    if x is None:
        return "kInfinite"
    return repr(float(x))


def rounded_place(v, lo, hi):
    """(v - min) 100 / (max - min) computed in doubles as it stands (Python floats are doubles), or
    None where that is not finite or puts a value below the maximum at 100."""
    span = hi - lo
    place = (v - lo) * 100.0 / span
    if math.isfinite(span) and math.isfinite(place) and place < 100.0:
        return F(place)
    return None


def place_units(v, lo, hi):
    """The place of a value or a bound in class units: the rounded quotient where it holds, else the
    exact quotient of the same doubles."""
    if v >= hi:
        return F(100)
    if v <= lo:
        return F(0)
    place = rounded_place(v, lo, hi)
    return place if place is not None else 100 * (F(v) - F(lo)) / (F(hi) - F(lo))


def linear_class(v, lo, hi):
    return math.floor(place_units(v, lo, hi))


def log_place(v, lo, hi):
    return 100 * (dec(v) / dec(lo)).ln() / (dec(hi) / dec(lo)).ln()


def probability(values, counts, a, b):
    lo, hi = min(values), max(values)
    if b <= a or a >= hi or b <= lo:
        return 0.0
    frm, to = place_units(a, lo, hi), place_units(b, lo, hi)
    p = F(0)
    for j in range(100):
        overlap = min(to, F(j + 1)) - max(frm, F(j))
        if overlap > 0:
            p += counts[j] * min(overlap, F(1))
    if b >= hi:
        p += counts[100]
    return float(p / len(values))


def ua_case(name, values, bounds):
    n = len(values)
    exact = [F(v) for v in values]
    mean = sum(exact) / n
    d = [x - mean for x in exact]
    m2, m3, m4 = sum(x ** 2 for x in d), sum(x ** 3 for x in d), sum(x ** 4 for x in d)
    s = (dec(m2) / n).sqrt()
    skew = dec(m3) / ((n - 1) * s ** 3)
    kurt = dec(m4) / ((n - 1) * s ** 4) - 3
    tcheb = [(1 / (1 - dec(level))).sqrt() * s / Decimal(n).sqrt() for level in LEVELS]
    stderr = (dec(m2) / (n * (n - 1))).sqrt()
    lo, hi = min(values), max(values)
    counts = [0] * 101
    for v in values:
        counts[linear_class(v, lo, hi)] += 1
    log_counts = []
    if lo > 0:
        log_counts = [0] * 101
        for v in values:
            if v >= hi:
                log_counts[100] += 1
                continue
            place = log_place(v, lo, hi)
            # Far from a class limit inside the curve (below the largest value the place is below
            # 100, above the smallest above 0), so that rounding cannot move the value.
            nearest = place.to_integral_value()
            assert abs(place - nearest) > Decimal("1e-9") or nearest in (0, 100)
            log_counts[int(place)] += 1
    probabilities = [(a, b, probability(values, counts, a, b)) for a, b in bounds]
    return dict(name=name, values=values, min=lo, max=hi, mean=fits(dec(mean)), std=fits(s),
                skewness=fits(skew), kurtosis=fits(kurt), tchebychev=[fits(t) for t in tcheb],
                stderr=fits(stderr), classes=counts, log_classes=log_counts, probabilities=probabilities)


def ua_sets():
    sets = []
    sets.append(ua_case("four", [-1.7e308, -1.69e308, 0.0, 1.7e308],
                        [(-1.7e308, -1.695e308), (-1.69e308, 1e308), (-1.7e308, 1.7e308)]))
    sets.append(ua_case("five", [-TOP, TOP, -TOP, TOP, TOP], [(-TOP, 0.0), (-1e308, TOP), (-TOP, TOP)]))
    gen = lcg(20261214)
    wide = [1.7e308 * (2.0 * next(gen) - 1.0) for _ in range(1000)]
    sets.append(ua_case("wide", wide, [(-1e308, 1e308), (min(wide), 0.0), (0.5e308, max(wide)),
                                       (-1.6e308, -1.59e308)]))
    gen = lcg(57)
    outlier = [0.5 + next(gen) for _ in range(199)]
    outlier.insert(0, -1.7e308)
    top = max(outlier)
    middle = sorted(outlier)[100]
    sets.append(ua_case("outlier", outlier, [(-1.7e308, top), (-1.7e308, middle), (middle, top),
                                             (-1e308, 1.0), (-1.7e308, 0.0), (0.0, 2.0)]))
    # A smallest value far below the others whose quotient stays finite: for the values of order 1,
    # (v - min) 100 rounds to (max - min) 100, so the rounded quotient would put them at 100 with
    # the largest one; -1e305 and -3e304 keep their rounded places (90 and 97).
    gen = lcg(91)
    near = [-1e306, -1e305, -3e304] + [0.5 + next(gen) for _ in range(20)]
    sets.append(ua_case("near", near, [(-1e306, 1.0), (-1e305, max(near)), (-3e304, 0.9), (0.0, 2.0),
                                       (-1e306, -3e304)]))
    # Values on the class limits of the range +-1.7e308 or within a rounding of them, and values
    # some 2^1000 smaller on either side of its middle.
    limits = [-1.7e308, 1.7e308, 0.0, -1e-300, 1e-300, -5e-324, 5e-324]
    limits += [1.7e308 * (k / 50.0 - 1.0) for k in range(1, 100)]
    limits += [3.4e306 * (k - 50) for k in range(1, 100, 7)]
    sets.append(ua_case("limits", limits, [(-1e-300, 1e-300), (-1.7e308, 0.0), (1.7e308 * 0.02 - 1.7e308, 0.0)]))
    # Positive values whose logarithms span more than 690: the ones just below the largest
    # value lie in its last class on either scale but not at its point.
    gen = lcg(3)
    positive = [1e-299] + [1.0 - next(gen) * 1e-9 for _ in range(20)] + [1.0, 0.99, 1e-200, 1.0 - 2.0 ** -53]
    sets.append(ua_case("positive", positive, [(0.5, 1.0), (1e-299, 1.0)]))
    return sets


def morris_case(name, levels, moved, y, factors):
    step = F(levels // 2, levels)
    step = F(float(step))  # the step as the code holds it, a double
    c = -1
    trajectories = sum(1 for m in moved if m < 0)
    effects = [[F(0)] * trajectories for _ in range(factors)]
    for t, m in enumerate(moved):
        if m < 0:
            c += 1
            continue
        effects[m][c] = abs(F(y[t]) - F(y[t - 1])) / step
    r = trajectories
    mu, sigma = [], []
    for f in range(factors):
        e = effects[f]
        S, Q = sum(e), sum(x * x for x in e)
        mu.append(fits(dec(abs(S / r))))
        sigma.append(fits((dec(r * Q - S * S) / ((r - 1) * r)).sqrt()))
    return dict(name=name, levels=levels, moved=moved, y=y, factors=factors, mu=mu, sigma=sigma)


def morris_sets():
    sets = []
    # Two factors, ten trajectories of three runs (factor 0 then 1, or 1 then 0).
    moved = []
    for t in range(10):
        moved += [-1, 0, 1] if t % 2 == 0 else [-1, 1, 0]
    gen = lcg(11)
    base = [0.5 + next(gen) for _ in range(30)]
    first = list(base)
    first[0] = -1.7e308  # the start of trajectory 0: one effect of factor 0 passes the largest double
    sets.append(morris_case("start", 4, moved, first, 2))
    inside = list(base)
    inside[4] = -1.7e308  # inside trajectory 1: one effect of each factor
    sets.append(morris_case("inside", 3, moved, inside, 2))
    # Alternating extremes: every effect 4 TOP, whose mean passes the largest double, and no spread.
    sets.append(morris_case("extremes", 4, [-1, 0, -1, 0], [TOP, -TOP, -TOP, TOP], 1))
    return sets


def vec(values, fmt=num):
    return "{" + ", ".join(fmt(v) for v in values) + "}"


def class_list(counts):
    return "{" + ", ".join("{%d, %d}" % (j, c) for j, c in enumerate(counts) if c) + "}"


print("// Generated by largest_double_fixture.py; do not edit.")
print("constexpr double kInfinite = std::numeric_limits<double>::infinity();  // passes the largest double")
print("const double kFixtureLevels[] = %s;" % vec(LEVELS))
print("struct ExactUaSet {")
print("  const char* name;")
print("  std::vector<double> values;")
print("  double min, max, mean, std, skewness, kurtosis;")
print("  std::vector<double> tchebychev;  // half-widths at kFixtureLevels")
print("  double standardError;            // sqrt(sum d^2 / (N (N - 1)))")
print("  std::vector<std::pair<int, int>> classes, logClasses;  // point, values there")
print("  std::vector<std::array<double, 3>> probabilities;       // a, b, P([a, b))")
print("};")
print("const ExactUaSet kExactUaSets[] = {")
for s in ua_sets():
    print("    {\"%s\"," % s["name"])
    print("     %s," % vec(s["values"]))
    print("     " + ", ".join(num(s[k]) for k in ("min", "max", "mean", "std", "skewness", "kurtosis")) + ",")
    print("     %s," % vec(s["tchebychev"]))
    print("     %s," % num(s["stderr"]))
    print("     %s," % class_list(s["classes"]))
    print("     %s," % class_list(s["log_classes"]))
    print("     {%s}}," % ", ".join("{%s, %s, %s}" % (num(a), num(b), num(p)) for a, b, p in s["probabilities"]))
print("};")
print("struct ExactMorrisSet {")
print("  const char* name;")
print("  int levels;")
print("  std::vector<int> moved;")
print("  std::vector<double> outputs;")
print("  std::vector<double> mu, sigma;  // per factor; kInfinite where the value passes the largest double")
print("};")
print("const ExactMorrisSet kExactMorrisSets[] = {")
for s in morris_sets():
    print("    {\"%s\", %d, %s," % (s["name"], s["levels"], vec(s["moved"], str)))
    print("     %s," % vec(s["y"]))
    print("     %s, %s}," % (vec(s["mu"]), vec(s["sigma"])))
print("};")

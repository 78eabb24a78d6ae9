#!/usr/bin/env python3
"""The first extended FAST design of 10^4 rows per factor for 8 factors, against the Python peer.

The peer is SALib's fast_sampler (1.4.7), which cannot be installed here; it is re-implemented
below with numpy from the published sampling of the extended FAST (Saltelli, Tarantola and Chan,
1999), as that sampler does it: N points per factor, interference factor M = 4, the largest
frequency w = (N - 1) // (2 M) for the factor of interest, the others at frequencies up to
w // (2 M), x = 0.5 + arcsin(sin(w s + phi)) / pi on s = 2 pi k / N with one random phase per
factor's block, then scaled to the bounds [0, 1].

Each round runs both sides cold, in fresh processes: the peer's first call, and Pyxtar's first
generation (bench/tools/fresh_generation fast: the design, then the mapping and the statistics).
The peer is timed twice: after importing numpy alone, and after importing also scipy.stats and
pandas, as importing the peer's package does (its memory then comes partly from pages those
imports have already touched, which makes its first call much cheaper). Then both warm: the
median of later calls in one process. Prints the medians in milliseconds and the peer's time over
Pyxtar's design and whole generation.

Usage: fast_peer_comparison.py PATH/TO/fresh_generation [rounds]
Run it with a python3 that has numpy. The peer runs without OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE
(they would hold a current numpy back; it makes no BLAS call here anyway).
"""
import os
import statistics
import subprocess
import sys
import time

SAMPLE = r'''
def sample(D, N, M=4):
    omega = np.zeros([D])
    omega[0] = math.floor((N - 1) / (2 * M))
    m = math.floor(omega[0] / (2 * M))
    if m >= D - 1:
        omega[1:] = np.floor(np.linspace(1, m, D - 1))
    else:
        omega[1:] = np.arange(D - 1) % m + 1
    s = (2 * math.pi / N) * np.arange(N)
    X = np.zeros([N * D, D])
    omega2 = np.zeros([D])
    for i in range(D):
        omega2[i] = omega[0]
        idx = list(range(i)) + list(range(i + 1, D))
        omega2[idx] = omega[1:]
        rows = range(i * N, (i + 1) * N)
        phi = 2 * math.pi * np.random.rand()
        for j in range(D):
            X[rows, j] = 0.5 + (1 / math.pi) * np.arcsin(np.sin(omega2[j] * s + phi))
    lower, upper = np.zeros(D), np.ones(D)
    return X * (upper - lower) + lower
'''

PEER = r'''
import math, sys, time
import numpy as np
if sys.argv[2] == "imports":
    try:
        import pandas, scipy.stats
    except ImportError:
        sys.exit("the peer's imports need scipy and pandas")

''' + SAMPLE + r'''
repeat = int(sys.argv[1])
for r in range(repeat):
    start = time.perf_counter()
    X = sample(8, 10000)
    print("%.3f" % ((time.perf_counter() - start) * 1e3), flush=True)
'''


def peer(repeat, imports=True):
    env = {k: v for k, v in os.environ.items() if k not in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")}
    argv = [sys.executable, "-c", PEER, str(repeat), "imports" if imports else "numpy"]
    out = subprocess.run(argv, check=True, capture_output=True, text=True, env=env)
    return [float(line) for line in out.stdout.split()]


def pyxtar(tool, repeat):
    out = subprocess.run([tool, "fast", "--repeat", str(repeat)], check=True, capture_output=True, text=True)
    # design, mapping, last step, whole
    return [[float(v) for v in line.split()] for line in out.stdout.splitlines()]


def main():
    tool = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 11
    cold = {"peer, numpy alone": [], "peer": [], "design": [], "whole": []}
    for _ in range(rounds):
        cold["peer, numpy alone"].append(peer(1, imports=False)[0])
        cold["peer"].append(peer(1)[0])
        first = pyxtar(tool, 1)[0]
        cold["design"].append(first[0])
        cold["whole"].append(first[3])
    warm_runs = pyxtar(tool, rounds + 1)[1:]
    warm = {"peer": peer(rounds + 1)[1:], "design": [w[0] for w in warm_runs], "whole": [w[3] for w in warm_runs]}
    med = statistics.median
    print("load average %.1f, %d rounds; medians in ms" % (os.getloadavg()[0], rounds))
    for name, runs in (("cold", cold), ("warm", warm)):
        line = "%s: Pyxtar design %.2f, whole generation %.2f;" % (name, med(runs["design"]), med(runs["whole"]))
        for side in (k for k in runs if k.startswith("peer")):
            p = med(runs[side])
            line += " %s %.2f (%.2fx the design, %.2fx the whole)" % (side, p, p / med(runs["design"]), p / med(runs["whole"]))
        print(line)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The extended FAST analysis of 8 factors with 10^5 runs per factor (8 x 10^5 outputs), against the
Python peer's analysis.

The peer is SALib's fast.analyze (1.4.7), which cannot be installed here; it is re-implemented below
with numpy from the published analysis of the extended FAST (Saltelli, Tarantola and Chan, 1999), as
that package does it: for each factor the outputs of its N runs, the whole spectrum by np.fft.fft,
S1 = 2 sum of the powers of the harmonics w, 2w, .., Mw over 2 sum of all powers (M = 4, w =
(N - 1) // (2 M)), ST = 1 - the share of the harmonics 1 .. w / 2; then its confidence intervals
from 100 bootstrap resamples of N / 2 outputs each (both indices again on every resample), the
normal quantile of 0.975 taken as a constant (the package takes it from scipy.stats). The outputs
are those of the g-function on the peer's own extended FAST sample (see fast_peer_comparison.py).

Pyxtar's side is BM_FastExtended/100000 of bench_design_results_bench (the same design size, the
outputs in the output matrix, the analysis alone). Both sides warm: the median of repeated calls.
Prints the medians in milliseconds and the peer's time over Pyxtar's: the whole analysis, and the
peer's indices alone without the bootstrap (a bound below which no version of the peer goes).

Usage: fast_peer_analysis.py PATH/TO/bench_design_results_bench [rounds]
Run it with a python3 that has numpy (Debian's python3-numpy: /usr/bin/python3). The peer runs
without OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE (they would hold a current numpy back).
"""
import json
import os
import statistics
import subprocess
import sys

from fast_peer_comparison import SAMPLE

PEER = r'''
import math, sys, time
import numpy as np

''' + SAMPLE + r'''

def g_function(X):
    a = 0.5 * np.arange(X.shape[1]) ** 2
    return np.prod((np.abs(4 * X - 2) + a) / (1 + a), axis=1)

def first_order(outputs, N, M, omega):
    f = np.fft.fft(outputs)
    Sp = np.power(np.absolute(f[np.arange(1, int((N + 1) / 2))]) / N, 2)
    V = 2 * np.sum(Sp)
    D1 = 2 * np.sum(Sp[np.arange(1, M + 1) * int(omega) - 1])
    return D1 / V

def total_order(outputs, N, omega):
    f = np.fft.fft(outputs)
    Sp = np.power(np.absolute(f[np.arange(1, int((N + 1) / 2))]) / N, 2)
    V = 2 * np.sum(Sp)
    Dt = 2 * sum(Sp[np.arange(int(omega / 2))])
    return 1 - Dt / V

def bootstrap(Y, M, resamples):
    T = Y.shape[0]
    size = int(T * 0.5)
    s1, st = np.zeros(resamples), np.zeros(resamples)
    for i in range(resamples):
        Y_rs = Y[np.random.choice(T, replace=True, size=size)]
        N = len(Y_rs)
        omega = math.floor((N - 1) / (2 * M))
        s1[i] = first_order(Y_rs, N, M, omega)
        st[i] = total_order(Y_rs, N, omega)
    bound = 1.959963984540054
    return bound * s1.std(ddof=1), bound * st.std(ddof=1)

def analyze(D, Y, M=4, resamples=100, bootstrapped=True):
    N = int(Y.size / D)
    omega = math.floor((N - 1) / (2 * M))
    S = {k: [None] * D for k in ("S1", "ST", "S1_conf", "ST_conf")}
    for i in range(D):
        Y_l = Y[np.arange(i * N, (i + 1) * N)]
        S["S1"][i] = first_order(Y_l, N, M, omega)
        S["ST"][i] = total_order(Y_l, N, omega)
        if bootstrapped:
            S["S1_conf"][i], S["ST_conf"][i] = bootstrap(Y_l, M, resamples)
    return S

np.random.seed(1)
D, N = 8, 100000
Y = g_function(sample(D, N))
for r in range(int(sys.argv[1])):
    start = time.perf_counter()
    S = analyze(D, Y, bootstrapped=sys.argv[2] == "bootstrap")
    print("%.3f" % ((time.perf_counter() - start) * 1e3), flush=True)
'''


def peer(repeat, bootstrapped=True):
    env = {k: v for k, v in os.environ.items() if k not in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")}
    out = subprocess.run([sys.executable, "-c", PEER, str(repeat), "bootstrap" if bootstrapped else "indices"], check=True, capture_output=True, text=True, env=env)
    return [float(line) for line in out.stdout.split()]


def pyxtar(bench, repeat):
    out = subprocess.run([bench, "--benchmark_filter=BM_FastExtended/100000$", "--benchmark_repetitions=%d" % repeat,
                          "--benchmark_format=json"], check=True, capture_output=True, text=True)
    runs = [b for b in json.loads(out.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    return [b["real_time"] for b in runs]  # milliseconds (the benchmark's unit)


def main():
    bench = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    p = statistics.median(peer(rounds + 1)[1:])
    bare = statistics.median(peer(rounds + 1, bootstrapped=False)[1:])
    q = statistics.median(pyxtar(bench, rounds))
    print("load average %.1f, %d rounds; medians in ms" % (os.getloadavg()[0], rounds))
    print("extended FAST analysis, 8 factors x 1e5 runs: Pyxtar %.2f; peer %.2f (%.1fx Pyxtar's time), "
          "its indices without the bootstrap %.2f (%.1fx)" % (q, p, p / q, bare, bare / q))


if __name__ == "__main__":
    main()

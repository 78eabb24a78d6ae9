#!/usr/bin/env python3
"""Compiles the program's sources and the fuzz targets with clang, syntax only, so that code clang
refuses (the fuzz build of scripts/fuzz uses clang) is found by the ordinary test run.

Usage: syntax_check.py <compile_commands.json> <source dir> [jobs]

The commands of the build (compile_commands.json: the project's include paths, definitions and Qt
flags) are run with clang++ and -fsyntax-only in place of the compiler and its output, several at
a time. A source that passed is not checked again until it, a header it includes, its command or
clang changes (a record per source in clang_syntax/ beside compile_commands.json: the command's
hash, the time the check started, the files clang read). Exits 0 when every
source passes, 1 when one fails (with clang's messages), 77 (skipped) when clang++ is absent.
"""

import concurrent.futures
import hashlib
import json
import os
import shlex
import shutil
import subprocess
import sys
import time

SKIPPED = 77
# Options of the GNU build that clang does not know or that make no sense without an output.
DROPPED_WITH_VALUE = {"-o", "-MF", "-MT", "-MQ"}
DROPPED = {"-c", "-MD", "-MMD", "-Wno-restrict"}


def find_clang():
    wanted = os.environ.get("PYXTAR_CLANGXX")
    if wanted:
        return shutil.which(wanted)
    for name in ["clang++"] + ["clang++-%d" % v for v in range(30, 13, -1)]:
        found = shutil.which(name)
        if found:
            return found
    return None


def clang_arguments(entry, clang):
    if "arguments" in entry:
        words = list(entry["arguments"])
    else:
        words = shlex.split(entry["command"])
    # The compiler, and a launcher before it (ccache).
    while words and os.path.basename(words[0]) in ("ccache", "sccache"):
        words.pop(0)
    words = words[1:]
    out = [clang]
    skip = False
    for word in words:
        if skip:
            skip = False
            continue
        if word in DROPPED_WITH_VALUE:
            skip = True
            continue
        if word in DROPPED:
            continue
        out.append(word)
    return out + ["-fsyntax-only", "-Wno-unknown-warning-option"]


def record_path(records, source):
    return os.path.join(records, hashlib.sha1(source.encode()).hexdigest() + ".dep")


def still_passes(record, key):
    """True when the record says the source passed with this command and nothing it read changed."""
    try:
        with open(record, encoding="utf-8") as f:
            lines = f.read().split("\n")
        if lines[0] != key:
            return False
        started = int(lines[1])
        for path in lines[2:]:
            if path and os.stat(path).st_mtime_ns >= started:
                return False
        return True
    except (OSError, IndexError, ValueError):
        return False


def dependencies(depfile):
    """The files of a make dependency file (target: a b \\ c ...)."""
    with open(depfile, encoding="utf-8") as f:
        text = f.read().replace("\\\n", " ")
    text = text.split(":", 1)[1] if ":" in text else ""
    files, word, escaped = [], "", False
    for ch in text:
        if escaped:
            word += ch
            escaped = False
        elif ch == "\\":
            escaped = True
        elif ch.isspace():
            if word:
                files.append(word)
            word = ""
        else:
            word += ch
    if word:
        files.append(word)
    return files


def check(entry, clang, version, records):
    source = os.path.normpath(os.path.join(entry.get("directory", "."), entry["file"]))
    arguments = clang_arguments(entry, clang)
    key = hashlib.sha1((version + "\0" + "\0".join(arguments)).encode()).hexdigest()
    record = record_path(records, source)
    if still_passes(record, key):
        return source, True, "", True
    depfile = record + ".d.tmp"
    # A file changed while clang reads it (or shortly before) is newer than this: it is checked
    # again next time.
    started = time.time_ns() - 2 * 10**9  # file times lag the clock by a tick or so
    result = subprocess.run(arguments + ["-MD", "-MF", depfile], cwd=entry.get("directory", "."),
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    ok = result.returncode == 0
    if ok and os.path.exists(depfile):
        try:
            files = dependencies(depfile)
            temporary = record + ".tmp"
            with open(temporary, "w", encoding="utf-8") as f:
                f.write("\n".join([key, str(started)] + [os.path.abspath(os.path.join(entry.get("directory", "."), p))
                                           for p in files]))
            os.replace(temporary, record)
        except OSError:
            pass
    elif os.path.exists(record):
        os.remove(record)
    if os.path.exists(depfile):
        os.remove(depfile)
    return source, ok, result.stdout, False


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    database, top = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    clang = find_clang()
    if not clang:
        print("clang++ is not installed: the clang syntax check is skipped "
              "(scripts/setup installs clang from scripts/packages.txt)")
        return SKIPPED
    version = subprocess.run([clang, "--version"], stdout=subprocess.PIPE, text=True).stdout.split("\n")[0]
    build = os.path.dirname(database)
    with open(database, encoding="utf-8") as f:
        entries = json.load(f)
    # The program's sources (its libraries, the GUI, the demo models) and the fuzz targets: what
    # the program and the clang fuzz build compile. Not the other tests nor the benchmarks (they
    # would treble the cost), nor code generated into the build folder (moc, resources).
    def wanted(source):
        if not source.startswith(top + os.sep) or source.startswith(build + os.sep):
            return False
        part = os.path.relpath(source, top).split(os.sep)
        if part[0] == "bench":
            return False
        return part[0] != "tests" or (len(part) > 1 and part[1] == "fuzz")

    chosen = [entry for entry in entries
              if wanted(os.path.normpath(os.path.join(entry.get("directory", "."), entry["file"])))]
    if not chosen:
        print("no source of %s in %s" % (top, database))
        return 1
    records = os.path.join(build, "clang_syntax")
    os.makedirs(records, exist_ok=True)
    failed, reused = [], 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for source, ok, output, cached in pool.map(lambda e: check(e, clang, version, records), chosen):
            reused += cached
            if not ok:
                failed.append((source, output))
    print("%s: %d sources, %d checked now, %d unchanged since they passed, %d refused"
          % (version, len(chosen), len(chosen) - reused, reused, len(failed)))
    for source, output in failed:
        print("\n== %s\n%s" % (os.path.relpath(source, top), output.rstrip()))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

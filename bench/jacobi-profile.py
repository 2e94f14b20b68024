#!/usr/bin/env python3
"""Where the diagonalisation's time goes, from a perf recording of a Jacobi
benchmark: each sample's stack (--call-graph dwarf) is expanded into its
inline chain with addr2line and put into one part of the method. See
bench/jacobi-profile.sh, which builds, records and calls this."""
import collections
import re
import subprocess
import sys

data, binary = sys.argv[1], sys.argv[2]
BASE = 0x400000  # the benchmark is linked without -pie; perf gives file offsets

def samples():
    out = subprocess.run(["perf", "script", "-i", data, "-F", "ip,dso"], capture_output=True, text=True).stdout
    current, inlined = [], []
    for line in out.splitlines() + [""]:
        fields = line.split()
        if not fields:
            if current:
                yield current
            current = []
            continue
        if "(inlined)" in line:
            # perf sometimes prints a leaf only as its inlined frames
            inlined.append(fields[0])
            continue
        mine = line.rstrip().endswith("/" + binary.split("/")[-1] + ")")
        if inlined and inlined[-1] != fields[0]:
            current.append((int(inlined[-1], 16) + BASE, True))
        inlined.clear()
        current.append((int(fields[0], 16) + (BASE if mine else 0), mine))

def inline_chains(addresses):
    out = subprocess.run(["addr2line", "-i", "-f", "-C", "-a", "-e", binary] + [hex(a) for a in addresses],
                         capture_output=True, text=True).stdout.splitlines()
    chains, key, i = {}, None, 0
    while i < len(out):
        if out[i].startswith("0x"):
            key = int(out[i], 16)
            chains[key] = []
            i += 1
        else:
            chains[key].append((out[i], out[i + 1]))
            i += 2
    return chains

def name(function):
    return re.sub(r"\(.*", "", function.replace("(anonymous namespace)::", "")).split("::")[-1]

_files = {}
def source_line(location):
    """The text of file:line, None when unknown."""
    m = re.match(r"(.*):(\d+)", location)
    if not m:
        return None
    try:
        lines = _files.setdefault(m.group(1), open(m.group(1)).read().splitlines())
    except OSError:
        return None
    n = int(m.group(2))
    return lines[n - 1] if 0 < n <= len(lines) else None

def part(flat):
    names = {name(f) for f, _ in flat}
    full = " ".join(f for f, _ in flat)
    if "RunJacobi" not in names:
        return "outside the diagonalisation"
    if "Find" in names:
        return "column maxima: pivot pick"
    if names & {"AfterRotation", "Rescan", "Update", "Largest", "LargestMagnitude", "Changed", "ColumnMaxima", "Keep", "KeepAll", "MayChange", "KeepEach"}:
        return "column maxima: upkeep and rescans"
    if "FullScan" in names:
        return "full scan"
    if names & {"AngleFor", "AngleForWithFma", "AngleForReference", "InDoubles"}:
        return "rotation scalars (theta, t, c, s)"
    rotate = source_line(next((loc for f, loc in flat if name(f) == "Rotate" and "Avx2Rotation" not in f), ""))
    if "RotatePair" in full or "Avx2" in full or "Elementwise" in full:
        if "Rotate<true>" in full or "RotatePairMirrored" in full:
            what = "matrix rotation"
        elif "Rotate<false>" in full or "TurnOrbitals" in names:
            what = "vector rotation"
        else:  # one kernel for both: the caller's line tells, and the orbitals' call is a tail call
            what = "vector rotation" if rotate is None or "V(1, p)" in rotate else "matrix rotation"
        if names & {"OnMidpoint", "Round", "OutOfRange", "Factor"}:
            return what + ": rounding and range checks"
        if names & {"Elementwise", "RotatePairElementwise"}:
            return what + ": element-wise (tails, redone groups)"
        return what + ": arithmetic, loads, stores"
    if "Rotate" in names:
        if rotate is not None and ("A(i, " in rotate or "rowP[" in rotate or "rowQ[" in rotate or "for (int i" in rotate):
            return "matrix rotation: mirror into the columns"
        if rotate is not None and ("theta" in rotate or "Sqrt" in rotate or " c = " in rotate or " s = " in rotate):
            return "rotation scalars (theta, t, c, s)"
        return "rotation: diagonal, calls"
    return "other in RunJacobi"

def main():
    stacks = list(samples())
    chains = inline_chains(sorted({a for s in stacks for a, mine in s if mine}))
    parts = collections.Counter()
    for stack in stacks:
        if not stack[0][1]:
            parts["outside the program (kernel, libraries)"] += 1
            continue
        parts[part([e for a, mine in stack if mine for e in chains.get(a, [])])] += 1
    total = sum(parts.values())
    for what, n in parts.most_common():
        print(f"{100 * n / total:6.1f}%  {what}")
    print(f"({total} samples)")

main()

#!/usr/bin/env python3
"""Mutation run: makes small faults in tesmo's product code and build modules,
one at a time, and runs the tests against each faulty build. A mutant that the
tests still pass is a fault that no test notices.

Mutants are made by operator over every line of the code: a comparison or a
bound turned (< and <=, == and !=), && and || swapped, + and - swapped, a
constant moved by one, a ! dropped, a condition made always true or always
false (so a guard's early return always or never happens, a check dropped), a
statement deleted, two steps in a row swapped, a lock dropped. The build
modules get deleted commands, dropped NOTs, a regular expression's anchor
dropped and an argument check that stops the configure made never true.

Every file gets its share, every run: from each product file and each build
module a deterministic sample is drawn, one mutant for every --density lines
of code (20 by default, at least one a file). Each mutant's key is a hash of
its file, its line's text and its operator, never a line number, so the sample
stays the same when code around it moves. A mutant that does not compile is
not counted.

The work happens in copies of the tracked sources (the working tree is never
touched), one per worker, each built once with the release settings; a mutant
then costs an incremental build and a run of the tests: the in-process and
binary tests for code, the package tests for the build modules.

    tools/mutate.py [--density N] [--workers W] [--only TEXT,...] [--list]

It is a tool to run by hand, not a CI step: a run takes about an hour on 15
cores. The score is told for the code by folder, and for the modules apart.
"""

import argparse
import collections
import concurrent.futures
import hashlib
import os
import re
import shutil
import stat
import subprocess
import sys
import threading
import time

CODE = re.compile(r"^(platform|diagnostics|compression|formats|pass|driver)/[^/]+\.(cpp|hpp|def)$")
MODULES = ("cmake/TesmoAssets.cmake", "cmake/tesmo_embed.c", "make/tesmo.mk.in")
# Built only for Windows, so no mutant of them reaches the tests here.
NOT_BUILT = re.compile(r"^platform/windows_(?!names)")

# Mutants that change nothing a caller can see, each with the reason. The key
# is the one the run prints for a survivor.
EQUIVALENT = {
    "0784cdf946": "a count and a line, one before the other",
    "0a5a0b4f0f": "a reader more, which finds no folder left to read",
    "090e1af5d7": "a finder's room in auto's memory estimate: it changes when stages run side by side, never a stream",
    "04291d30a4": "set before it is first read",
    "068a64b885": "a looser least, still a least: auto prunes less, and takes the same chain",
    "0f3b833697": "a view set and a function stored, neither run yet",
    "076e09edc5": "two steps of different variables",
    "05e129d7ee": "two steps of different variables",
    "0d6a3fd495": "the group's destructor waits as well",
    "0273abc5dc": "two steps under one lock",
    "0675199d04": "of blocks failing at once on several threads, which comes first is the threads' order either way",
    "cf167c204c": "the block size shapes the deflate stream's bytes, never the picture it holds",
    "02d265400a": "one fact goes to the report, the other to the header: each keeps its order",
    "145e98939b": "without a pool the calling thread converts and reads alone, whether the width says 0 or 1",
    "05495c020a": "room made for two indexes, one before the other",
    "0123f2cd3e": "two lists cleared, one before the other",
    "00418eef46": "a folder more read ahead, for a name that stands in none: the plan reads one folder it need not",
    "6f1d68c419": "a check made while compiling, of patterns that all hold",
    "4a2db9ede7": "every packing by auto is given its bound; a chain's reads none",
    "6240f5f520": "auto's memory bound: it changes when stages run side by side, never a stream",
    "05906cb445": "a literal's token is known by its length 0; its distance is never read",
    "0777b06074": "on one worker the three parts run one after another either way, to the same stream",
    "08daabfe5a": "two assignments of different members",
    "068ba3e86f": "16 bytes of tokens read where fewer than 8 are left, then never looked at: the next line asks again",
    "05a29d70cd": "writing the way to the end of no data writes nothing",
    "00194bc97f": "after literals, every later look at how far a match reaches asks of places past them, which it does not reach either way",
    "0069552ce0": "the ring is 256 places: minus and plus 256 are one modulo 2^64 and then 256",
    "0c34069d31": "a new run's place and dropping those out of reach commute: the new one is never out of reach",
    "082adf4105": "a last stage measured or made gives the same choice (a test holds it): measuring saves memory only",
    "05b178e703": "9 bytes copied into an 8-byte word (undefined behaviour) that the release build does not show",
    "024ff56e9b": "a part asks room for at least 16 tokens (lengths), never for 1",
    "0a1c6492dd": "the old room let go before the new is taken or after: peak memory only",
    "0e6615c2f2": "CMake names each Ninja generator from its start (an extra generator is set apart), so no other holds \"Ninja\"",
    "36e642cec0": "a number in a comment",
    "07a6a4d771": "a finder's room in auto's memory estimate: it changes when stages run side by side, never a stream",
    "0f76e2e7f2": "a search for \"[^=]*=\" finds its leftmost match at the start of the value, anchored or not",
    "147e1e6fef": "an unset variable reads as the empty string it was set to",
    "0fd7a0b1a5": "a static_assert's check of the table's order, which holds",
    "0070a7eb78": "a static_assert's check of the table's order, which holds",
    "00d379cdf9": "the third byte lands past the record, in the overrun room, and the next record overwrites it",
    "03bb72211e": "the prefetch distance changes the time only",
    "16f9d56008": "reserve() changes the capacity only",
    "14e52e889c": "the wide loop stops a step sooner and the narrow loop after it searches the rest",
    "18af2b4c74": "a mapping left in place until the process ends changes no byte it writes",
    "2009bd5925": "a range of exactly the mapping size is copied in chunks instead, the same bytes",
    "1a21d3b4db": "space reserved for a small output changes no byte of it",
    "043213c5c1": "on 64 bits no mapping comes within a page of SIZE_MAX",
    "04e6ca8c27": "MAP_POPULATE changes when pages are read, not what they hold",
    "07513273ca": "MAP_POPULATE changes when pages are read, not what they hold",
    "1d82b54079": "descriptor 0 is never a folder's: prepareProcess() keeps 0, 1 and 2 open",
    "15ed90c490": "following a name that is no link finds the same file",
    "15a91f1e22": "Linux ignores the descriptor of an anonymous mapping",
    "162af3be61": "standard output takes each write whole; only a partial write of all but one byte would show",
    "0ba5e24e26": "a write of some bytes never returns 0",
    "1a1e80ca8a": "the time only seeds the temporary names, which are tried until one is free",
    "1184193f9f": "space for an output of exactly the largest off_t is not reserved, which changes no byte",
    "15b08ad526": "space reserved for a 1-byte output changes no byte of it",
    "1becdf25cb": "an empty value name adds a space that the padding to the help's column takes up",
    "0038dae15d": "the output's destructor, which comes next, removes the temporary file too",
    "09b9538de9": "every branch that goes on sets the length",
    "139e2c8c89": "the hash then mixes the second byte twice: more positions share a chain, none is left out of its own",
    "1587dcd39b": "reserve() changes the capacity only",
    "04828fc507": "the input's identity is then looked up at each use, the same answer each time",
    "1e3b9a1fe7": "after a copy into a named file that failed, later outputs are made as named files too: the same bytes and names once each is in place",
    "02af7cee10": "two independent stores: neither reads what the other writes",
    "0797062a27": "the two smallest counts are taken before either line, so adding them first or popping first is one",
    "05e9e94c17": "what a stage is taken to hold decides only when it runs beside others; the shortest chain and its ties are the same in any order",
    "05d7453e6d": "a lower least still lies below every stream: fewer chains are left unmade, the same one found",
    "17a78badd1": "every Stream is made with its bufferBytes given",
    "3a39eafa45": "systemCode is read only to tell a lack of descriptors or memory, which 1 (EPERM) is not",
    "16d02597f5": "when freed memory goes back to the system changes no byte",
    "02a2acc2f6": "whether freed memory goes back to the system changes no byte",
    "08a5f3defa": "a file that failed for another reason, converted again alone, fails the same way and is told once",
    "0b1b6c71a7": "endConverting(), next, marks the thread idle whatever it was",
    "088df47ff2": "two independent stores: neither reads what the other writes",
    "058d0d6381": "the two facts go one to the report and one to the header, each in its order",
    "038283c1f4": "text lost for memory leaves the kept string short of room, and the reserve just after fails for memory too: no print is as long as the 1 KiB it asks past the text",
    "02c0f1c847": "every caller names the index",
    "024ffcf45b": "placeOf() is called by the plan alone, before any conversion runs on another thread",
    "0617b63461": "a sleeper counted for good makes every wake-up take the lock and notify: time only",
    "0751bf7c6d": "every wake-up then takes the lock and notifies, none sleeping or not: time only",
    "719c84d302": "a sleeper counted from the start makes every wake-up take the lock and notify: time only",
    "09dcf2e61f": "two independent steps: the piece in hand is written whatever the offset holds by then",
    "4855023511": "read only while a part read whole is held, whose offset is set with it",
    "616e1428f8": "set when the input opens, before anything reads it",
    "23899bc59d": "the largest write changes where writes are cut, not the bytes",
    "03c123e1cf": "a picture of many blocks drawn after its output is written rather than beside it: the same bytes, time only",
    "25ab3c53d4": "the command line is read by its count alone: nothing reads the null after the last argument",
    "729ea86f2e": "every caller names the threads",
    "12a4478570": "two reserve() calls, each of its own vector's capacity only",
    "009dfa82c0": "no output's write throws once it is begun (a packed output's buffer is reserved whole, files and the console take bytes without allocating): the rethrow keeps one that did from being lost",
}

CODE_SUITE = ["-E", "^(PackageTest|InstallTest|LayeringTest|HardwareTest)"]
MODULE_SUITE = ["-R", "^PackageTest"]

RELATIONS = {" < ": " <= ", " <= ": " < ", " > ": " >= ", " >= ": " > ", " == ": " != ", " != ": " == "}
LOGIC = {" && ": " || ", " || ": " && "}
ARITHMETIC = {" + ": " - ", " - ": " + "}
NUMBER = re.compile(r"(?<![\w.])(0x[0-9A-Fa-f]+|\d+)([uU]?[lL]{0,2}|z)?(?![\w.'])")
NOT = re.compile(r"!(?=[\w(*])")
STATEMENT_START = re.compile(r"^\s*(?:[a-z_][\w:.>-]*(?:\(|\s*[-+*/|&]?=|\+\+|--)|\+\+|--|\*)")
LOCK = re.compile(r"(?:\bconst\s+)?\b(?:std::)?(?:lock_guard|unique_lock|scoped_lock|shared_lock)\b[^;]*;")


def masked(line):
    """The line with its comment cut off and its string and character
    literals blanked, so that no operator is found inside one."""
    out, quote, i = [], None, 0
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                out.append("__")
                i += 2
                continue
            out.append(quote if c == quote else "_")
            if c == quote:
                quote = None
        elif c in "\"'":
            if c == "'" and i > 0 and line[i - 1].isalnum():  # a digit separator
                out.append(c)
            else:
                quote = c
                out.append(c)
        elif line.startswith("//", i):
            break
        else:
            out.append(c)
        i += 1
    return "".join(out)


def balanced_condition(text, start):
    """The end of the parenthesis that opens at start, or None."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    return None


def code_mutants(path, lines):
    previous = "{"
    for number, line in enumerate(lines):
        text = masked(line)
        stripped = text.strip()
        # assert() is compiled out of the release build that the run makes.
        if not stripped or stripped.startswith(("#", "static_assert", "namespace", "using", "template", "//", "assert(")):
            previous = stripped or previous
            continue
        for table, operator in ((RELATIONS, "relation"), (LOGIC, "logic"), (ARITHMETIC, "arithmetic")):
            for find, replace in table.items():
                for match in re.finditer(re.escape(find), text):
                    if operator == "relation" and find.strip() in "<>" and "template" in text:
                        continue
                    yield number, match.start(), len(find), replace, operator
        if "[" not in stripped or "=" in stripped:  # not an array's size
            for match in NUMBER.finditer(text):
                literal = match.group(1)
                base = 16 if literal.startswith("0x") else 8 if len(literal) > 1 and literal[0] == "0" else 10
                value = int(literal, base)
                moved = 1 if value == 0 else 0 if value == 1 else value + 1
                digits = {16: hex, 8: lambda v: "0" + format(v, "o"), 10: str}[base](moved)
                yield number, match.start(1), len(match.group(1)), digits, "constant"
        for match in NOT.finditer(text):
            yield number, match.start(), 1, "", "not"
        for match in re.finditer(r"\bif \(", text):
            end = balanced_condition(text, match.end() - 1)
            if end is not None and "constexpr" not in text[match.start():match.end() + 10]:
                inner = (match.end(), end - match.end())
                yield number, inner[0], inner[1], "false", "never"
                yield number, inner[0], inner[1], "true", "always"
        if (stripped.endswith(";") and previous.endswith(("{", ";", "}", ":")) and
                STATEMENT_START.match(text) and not stripped.startswith(("return", "case", "default"))):
            yield number, 0, len(line), "", "delete"
            # The next line a statement too: the two steps swapped.
            if number + 1 < len(lines):
                following = masked(lines[number + 1]).strip()
                if (following.endswith(";") and STATEMENT_START.match(masked(lines[number + 1])) and
                        not following.startswith(("return", "case", "default")) and following != stripped):
                    yield number, 0, len(line), lines[number + 1] + "\n" + line, "swap"  # over both lines
        for match in LOCK.finditer(text):
            yield number, match.start(), match.end() - match.start(), "", "lock"
        previous = stripped


def module_mutants(path, lines):
    if path.endswith(".c"):
        yield from code_mutants(path, lines)
        return
    previous = ""
    for number, line in enumerate(lines):
        stripped = line.strip()
        if stripped.startswith("#"):
            continue
        if path.endswith(".cmake"):
            for match in re.finditer(r"\bNOT ", line):
                yield number, match.start(), 4, "", "not"
            # An anchor of a regular expression dropped: "^lz77$" taking "lz77x".
            for match in re.finditer(r'MATCHES "(\^?)[^"]*?(\$?)"', line):
                if match.group(1):
                    yield number, match.start(1), 1, "", "anchor"
                if match.group(2):
                    yield number, match.start(2), 1, "", "anchor"
            # A check whose block stops the configure, made never true.
            condition = re.match(r"^(\s*(?:else)?if\()(.*)(\)\s*)$", line)
            if condition and any("FATAL_ERROR" in later for later in lines[number + 1:number + 4]):
                yield number, len(condition.group(1)), len(condition.group(2)), "FALSE", "check"
            if re.match(r"^\s*[a-z_]+\(.*\)\s*$", line) and not re.match(
                    r"^\s*(if|elseif|else|endif|foreach|endforeach|function|endfunction|macro|endmacro|while|endwhile|return)\(",
                    line):
                yield number, 0, len(line), "", "delete"
        elif stripped and not previous.endswith("\\") and not stripped.endswith("\\"):
            yield number, 0, len(line), "", "delete"
        if not path.endswith(".cmake"):
            # make's own checks: a whole-line match loosened, an $(error) never reached.
            for match in re.finditer(r" -x ", line):
                yield number, match.start(), 3, " ", "anchor"
        previous = stripped


def key_of(path, line, operator, occurrence):
    return hashlib.sha256(f"{path}\0{line.strip()}\0{operator}\0{occurrence}".encode()).hexdigest()[:10]


def code_lines(lines):
    """How many lines hold code: not blank, not only a comment."""
    return sum(1 for line in lines if masked(line).strip() and not line.strip().startswith(("//", "#", "/*", "*")))


def all_mutants(top):
    """Every mutant, and each file's count of lines of code."""
    files = subprocess.run(["git", "ls-files"], cwd=top, stdout=subprocess.PIPE, text=True, check=True).stdout.split()
    mutants, sizes = [], {}
    for path in files:
        if not ((CODE.match(path) and not NOT_BUILT.match(path)) or path in MODULES):
            continue
        with open(os.path.join(top, path)) as handle:
            lines = handle.read().split("\n")
        make = code_mutants if CODE.match(path) else module_mutants
        sizes[path] = code_lines(lines)
        seen = {}
        for number, start, length, replace, operator in make(path, lines):
            line = lines[number]
            occurrence = seen.setdefault((line.strip(), operator), 0)
            seen[(line.strip(), operator)] += 1
            mutated = line[:start] + replace + line[start + length:]
            if mutated == line:
                continue
            # A swap rewrites its line and the next one.
            span = 2 if operator == "swap" else 1
            shown = " / ".join(part.strip() for part in mutated.split("\n"))
            mutants.append({"key": key_of(path, line, operator, occurrence), "path": path, "line": number,
                            "span": span, "operator": operator, "before": line.strip(), "after": shown,
                            "mutated": mutated, "module": path in MODULES})
    return mutants, sizes


def drawn(mutants, sizes, density):
    """Each file's share: one mutant for every `density` lines of code, at
    least one, the first by key."""
    by_file = collections.defaultdict(list)
    for mutant in mutants:
        by_file[mutant["path"]].append(mutant)
    sample = []
    for path, theirs in by_file.items():
        share = max(1, -(-sizes[path] // density))
        sample += sorted(theirs, key=lambda m: m["key"])[:share]
    return sample


def area(mutant):
    """Where a mutant's score is told: its folder, or the modules."""
    return "modules" if mutant["module"] else mutant["path"].split("/")[0]


def run(command, cwd=None):
    return subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          errors="replace")


class Damage:
    """The devices the tests link outputs to. A mutant that replaces a link's
    target replaces them too when the run has the rights (as root): each
    found so is made again, and the runs beside it counted as void."""
    DEVICES = {"/dev/null": (1, 3), "/dev/zero": (1, 5), "/dev/full": (1, 7)}

    def __init__(self):
        self.lock = threading.Lock()
        self.count = 0

    def seen(self):
        with self.lock:
            return self.count

    def repaired(self):
        """Whether a device had to be made again."""
        with self.lock:
            broken = [path for path in self.DEVICES if not os.path.exists(path)
                      or not stat.S_ISCHR(os.lstat(path).st_mode)]
            for path in broken:
                major, minor = self.DEVICES[path]
                if os.path.lexists(path):
                    os.remove(path)
                os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(major, minor))
                os.chmod(path, 0o666)
            self.count += bool(broken)
            return bool(broken)


class Worker:
    def __init__(self, top, work, index, jobs):
        self.source = os.path.join(work, f"source{index}")
        self.build = os.path.join(work, f"build{index}")
        self.jobs = jobs
        copy_tracked(top, self.source)

    def prepare(self):
        configure = run(["cmake", "-S", self.source, "-B", self.build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"])
        if configure.returncode != 0:
            return configure.stdout
        status, by = self.build_and_test(CODE_SUITE)
        return None if status == "survived" else f"the unmutated build: {status} {by}"

    def build_and_test(self, suite):
        built = run(["cmake", "--build", self.build, "-j", str(self.jobs)])
        if built.returncode != 0:
            return "did not build", ""
        tested = run(["ctest", "--test-dir", self.build, "-j", str(self.jobs), "--timeout", "120",
                      "--stop-on-failure", "--output-on-failure"] + suite)
        if tested.returncode == 0:
            return "survived", ""
        failed = [line.split(" - ", 1)[1].split(" (")[0] for line in tested.stdout.splitlines()
                  if " - " in line and ("(Failed)" in line or "(Timeout)" in line or "(SEGFAULT)" in line
                                        or "Exception" in line)]
        return "killed", failed[0].split("  #")[0].strip() if failed else "?"

    def try_mutant(self, mutant):
        file = os.path.join(self.source, mutant["path"])
        with open(file) as handle:
            original = handle.read()
        lines = original.split("\n")
        lines[mutant["line"]:mutant["line"] + mutant["span"]] = [mutant["mutated"]]
        with open(file, "w") as handle:
            handle.write("\n".join(lines))
        try:
            return self.build_and_test(MODULE_SUITE if mutant["module"] else CODE_SUITE)
        finally:
            with open(file, "w") as handle:
                handle.write(original)


def copy_tracked(top, source):
    # A file is copied only when its bytes differ, and then with a new time,
    # so that the build remakes what changed, a mutant left by a run cut short
    # included.
    files = subprocess.run(["git", "ls-files", "-z"], cwd=top, stdout=subprocess.PIPE, check=True).stdout
    for name in filter(None, files.decode().split("\0")):
        origin, target = os.path.join(top, name), os.path.join(source, name)
        if not os.path.isfile(origin):
            continue
        with open(origin, "rb") as handle:
            wanted = handle.read()
        if os.path.isfile(target):
            with open(target, "rb") as handle:
                if handle.read() == wanted:
                    continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy(origin, target)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--work", default="build/mutate", help="scratch folder (default build/mutate)")
    parser.add_argument("--density", type=int, default=20,
                        help="one mutant drawn from each file for every N lines of code (default 20)")
    parser.add_argument("--workers", type=int, default=3, help="builds that run mutants side by side")
    parser.add_argument("--only", default="",
                        help="run only the mutants whose file holds one of these texts, or whose key is one (by commas)")
    parser.add_argument("--list", action="store_true", help="print the sample and stop")
    args = parser.parse_args()

    top = subprocess.run(["git", "rev-parse", "--show-toplevel"], stdout=subprocess.PIPE, text=True,
                         check=True).stdout.strip()
    candidates, sizes = all_mutants(top)
    sample = drawn(candidates, sizes, args.density)
    only = [text for text in args.only.split(",") if text]
    sample = [m for m in sample if not only or any(text in m["path"] or text == m["key"] for text in only)]
    sample.sort(key=lambda m: (m["path"], m["line"]))
    print(f"{len(candidates)} mutants in all; {len(sample)} drawn", flush=True)
    if args.list:
        for m in sample:
            print(f"{m['key']} {m['path']}:{m['line'] + 1} {m['operator']}: {m['before']}  ->  {m['after']}")
        return

    work = os.path.abspath(os.path.join(top, args.work))
    jobs = max(1, (os.cpu_count() or 1) // args.workers)
    workers = [Worker(top, work, i, jobs) for i in range(args.workers)]
    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        for problem in pool.map(Worker.prepare, workers):
            if problem:
                sys.exit(problem)

    results, free = [], list(workers)
    damage = Damage()

    def one(mutant):
        for attempt in range(2):
            worker = free.pop()
            started, seen = time.time(), damage.seen()
            try:
                status, by = worker.try_mutant(mutant)
            finally:
                free.append(worker)
            # A run beside one that broke a device had a broken machine:
            # it runs again, once the device is made again.
            if not damage.repaired() and damage.seen() == seen:
                break
            if attempt == 0:
                print(f"  (a device the tests write to was replaced; {mutant['key']} runs again)", flush=True)
        if status == "survived" and mutant["key"] in EQUIVALENT:
            status = "equivalent"
        print(f"  {status:13} {mutant['key']} {mutant['path']}:{mutant['line'] + 1} {mutant['operator']}: "
              f"{mutant['after']}  [{by}] ({time.time() - started:.0f} s)", flush=True)
        return mutant, status, by

    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        results = list(pool.map(one, sample))
    for worker in workers:
        run(["cmake", "--build", worker.build, "-j", str(jobs)])

    counted = [r for r in results if r[1] in ("killed", "survived")]
    killed = sum(1 for r in counted if r[1] == "killed")
    survived = [r for r in counted if r[1] == "survived"]
    print("\nsurvivors:")
    for mutant, _, _ in survived:
        print(f"  {mutant['key']} {mutant['path']}:{mutant['line'] + 1} {mutant['operator']}: "
              f"{mutant['before']}  ->  {mutant['after']}")
    others = len(results) - len(counted)
    print("\nby area (killed of those that change behaviour):")
    for name in sorted({area(m) for m, _, _ in results}, key=lambda a: (a == "modules", a)):
        theirs = [r for r in counted if area(r[0]) == name]
        dead = sum(1 for r in theirs if r[1] == "killed")
        print(f"  {name:12} {dead:4} of {len(theirs):4}  {100.0 * dead / max(1, len(theirs)):5.1f}%")
    code = [r for r in counted if not r[0]["module"]]
    code_killed = sum(1 for r in code if r[1] == "killed")
    print(f"  {'code':12} {code_killed:4} of {len(code):4}  {100.0 * code_killed / max(1, len(code)):5.1f}%")
    print(f"\n{len(results)} mutants: {killed} killed, {len(survived)} survived, {others} not counted "
          f"(equivalent or not built); {100.0 * killed / max(1, len(counted)):.1f}% of those that change "
          f"behaviour killed")
    sys.exit(1 if survived else 0)


if __name__ == "__main__":
    main()

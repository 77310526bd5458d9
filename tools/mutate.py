#!/usr/bin/env python3
"""Mutation run: breaks each guard of tesmo's product code, one at a time, and
runs the test suite against each broken build. A mutant that the suite still
passes is a guard that no test holds.

Each mutant is found by a pattern of its file's text, never by a line number,
so the list survives edits around it; a pattern that no longer matches exactly
once is reported, not skipped silently. The work happens in a copy of the
tracked sources (the working tree is never touched), built once with the
release settings; each mutant then costs an incremental build and a suite run.

    tools/mutate.py [--work DIR] [--jobs N] [--only TEXT]

It is a tool to run by hand, not a CI step: a full run takes tens of minutes.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

# (file, text to find, text to put in its place, what the guard does)
MUTANTS = [
    # The output's place.
    ("platform/posix_output_place.cpp",
     "if (fileNamePart(*target).empty()) return Error::system(EISDIR);",
     "", "a link target ending in \"/\" is a folder"),
    ("platform/posix_output_place.cpp",
     "if (standsThere != exists || (exists && identityOf(there) != identityOf(status))) {",
     "if (false) {", "the links-changed re-check"),
    ("platform/posix_output_place.cpp",
     "if (identityOf(status) != place.identity_) {",
     "if (false) {", "the device identity re-check"),
    ("platform/posix_output_place.cpp",
     "if (static_cast<std::size_t>(length) < target.size()) {",
     "if (static_cast<std::size_t>(length) <= target.size()) {", "readLink's bound"),
    ("platform/posix_output_place.cpp",
     "if (identity == nullDevice_) return {};",
     "", "the null device's exemption"),
    ("platform/posix_output_place.cpp",
     "if (identity == standardOutput_) return Error::because(\"it is where standard output goes\");",
     "", "standard output's file is no output"),
    ("platform/posix_output_place.cpp",
     "if (identity == standardError_) return Error::because(\"it is where standard error goes\");",
     "", "standard error's file is no output"),
    ("platform/posix_output_place.cpp",
     "if (!S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode)) return Error::because(notRegular(status.st_mode));",
     "", "folders, FIFOs and sockets are no output"),
    ("platform/posix_output_place.cpp",
     "if (links == mostLinksFollowed) return Error::system(ELOOP);",
     "", "at most 40 links followed"),
    ("platform/posix_output_place.cpp",
     "calls_.accessAt(place.folder_, place.name_.c_str(), W_OK, AT_EACCESS) != 0) {",
     "false) {", "a file the user may not write is not replaced"),
    ("platform/posix_output_place.cpp",
     "if (!exists && errno != ENOENT) return Error::system(errno);",
     "", "a link the kernel will not follow is refused"),
    # The temporary file and its replacement.
    ("platform/posix_temporary_file.cpp",
     "if (error != EEXIST) return Error::system(error);\n    }\n    return Error::system(EEXIST);\n}\n\nExpected<TemporaryFile> TemporaryFiles::create",
     "if (error == EEXIST) return Error::system(error);\n    }\n    return Error::system(EEXIST);\n}\n\nExpected<TemporaryFile> TemporaryFiles::create",
     "the named temporary file's retry rule"),
    ("platform/posix_temporary_file.cpp",
     "    if (!copied) {\n        remove(*named, place);\n        return copied;\n    }\n",
     "", "a failed copy into the named file is not used"),
    ("platform/posix_temporary_file.cpp",
     "if (named) unnamedFilesCanBeNamed_ = false;",
     "", "a run that could not name an unnamed file stops making them"),
    ("platform/posix_temporary_file.cpp",
     "calls_.fchmod(created->handle, static_cast<mode_t>(place.permissions())) != 0) {",
     "false) {", "a replaced file keeps its permission bits"),
    ("platform/posix_temporary_file.cpp",
     "calls_.unlinkAt(place.folder(), place.name().c_str(), 0);  // it was new: take it back",
     "", "a new output whose close failed is taken back"),
    ("platform/posix_temporary_file.cpp",
     "for (int attempt = 0; attempt < mostNamesTried; ++attempt) {\n        file.name = temporaryName(place.name());",
     "for (int attempt = 0; attempt < 1; ++attempt) {\n        file.name = temporaryName(place.name());",
     "a hundred names are tried for an unnamed file"),
    # The process.
    ("platform/posix_process.cpp",
     "if (::open(\"/dev/null\", O_RDWR) != descriptor) ::_exit(125);",
     "", "closed standard descriptors are refilled"),
    ("platform/posix_process.cpp",
     "registry.lostBytes = 1;",
     "", "the lost-bytes flag"),
    ("platform/posix_process.cpp",
     "if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) return;",
     "", "signals ignored at start stay ignored"),
    ("platform/posix_process.cpp",
     "const bool fault = info->si_code > 0;",
     "const bool fault = true;", "a bus error sent by kill ends the run"),
    ("platform/posix_process.cpp",
     "    ignore(SIGPIPE);\n",
     "", "a closed console does not end the run"),
    ("platform/posix_process.cpp",
     "    ignore(SIGXFSZ);\n",
     "", "a file-size limit does not end the run"),
    # Inputs.
    ("platform/posix_inputs.cpp",
     "    if (!S_ISREG(status.st_mode)) {\n        calls_.close(handle);\n        return Error::because(notRegular(status.st_mode));\n    }\n",
     "", "an input must be a regular file"),
    ("pass/input_file.cpp",
     "if (*got != length) return Failure{FailureKind::inputShrank};",
     "", "a short read of the start"),
    ("pass/input_file.cpp",
     "if (inputs_.mappingLostBytes()) return true;",
     "", "bytes lost from a mapping fail the file"),
    ("pass/input_file.cpp",
     "return !now || *now < mapped_.end;",
     "return !now;", "a mapped file that is shorter now fails"),
    ("pass/input_file.cpp",
     "if (*got != into.size()) return Failure{FailureKind::inputShrankForOutput};",
     "", "a short read into the output's buffer"),
    ("pass/input_file.cpp",
     "if (*got != want) return Failure{FailureKind::inputShrankForOutput};",
     "", "a short read of a chunk"),
    # The output.
    ("pass/output_file.cpp",
     "if (input_ && place_.kind() != PlaceKind::absent && place_.identity() == input_->identity()) {",
     "if (false) {", "an output that reaches the input is refused"),
    ("pass/output_file.cpp",
     "if (size >= reservedFrom) files_.temporaries.reserve(temporary_, size);",
     "if (size >= reservedFrom) files_.temporaries.reserve(temporary_, size + 1);",
     "an output's room is set aside for its own bytes"),
    ("formats/png_encoder.cpp",
     "if (!data.empty()) crc = crc32(",
     "crc = crc32(", "the CRC of a chunk without data"),
    ("pass/output_file.cpp",
     "if (place_.notWritable()) return Failure::of(FailureKind::createOutput, *place_.notWritable());",
     "", "a file the user may not write is refused"),
    ("pass/output_file.cpp",
     "if (!closed) fail(Failure::of(FailureKind::writeOutput, closed.error()));",
     "", "a device's close failure"),
    ("pass/output_file.cpp",
     "if (!failure_) failure_ = std::move(failure);",
     "failure_ = std::move(failure);", "the first failure is the one told"),
    ("pass/output_file.cpp",
     "} else if (!failure_) {",
     "} else {", "a failed output is not put in place"),
    ("pass/conversion_pass.cpp",
     "    if (output_) output_->drop();\n",
     "", "an output begun and not committed is dropped"),
    ("pass/conversion_pass.cpp",
     "    if (input_->shrank()) return Failure{FailureKind::inputShrankForOutput};",
     "", "an input that shrank before the commit fails it"),
    ("pass/conversion_pass.cpp",
     "return input_->shrank() ? Failure{FailureKind::inputShrank} : std::move(failure);",
     "return failure;", "a shrunk input is why, not what was made of it"),
    # The formats.
    ("formats/cell_file.cpp",
     "if (!reader.ok()) return broken(CellBlock::character, blockAt(CellBlock::character) + \" is cut short by the end of the file\");",
     "", "the CHAR-header-cut reason"),
    ("formats/cell_file.cpp",
     "length = records > 0 ? static_cast<std::size_t>(records) * layout.recordSize : 0;",
     "length = records != 0 ? static_cast<std::size_t>(records) * layout.recordSize : 0;",
     "a negative record count is none"),
    ("formats/cell_file.cpp",
     "    cells_.characterData = reader.take(size);\n    if (reader.ok()) return {};",
     "    cells_.characterData = reader.take(size);\n    return {};", "character data past the end"),
    ("formats/cell_file.cpp",
     "        if (length > file_.size() - at) {",
     "        if (false) {", "a group past the end of the file"),
    ("formats/cell_file.cpp",
     "    if (!reader.ok()) {\n        return broken(CellBlock::actl,",
     "    if (false) {\n        return broken(CellBlock::actl,", "ACTL entries past the end"),
    ("formats/cell_file.cpp",
     "if (!reader.ok()) return broken(block, blockAt(block) + \" is cut short by the end of the file\");",
     "", "a block header cut short"),
    ("formats/sized_data_converter.cpp",
     "    if (input.size < layout.dataOffset) {",
     "    if (false) {", "a header cut short"),
    ("formats/sized_data_converter.cpp",
     "        if (value < 0) {",
     "        if (false) {", "a negative width or height"),
    ("formats/sized_data_converter.cpp",
     "if (entries > (input.size - layout.dataOffset) / data.entrySize) {",
     "if (false) {", "entries past the end of the file"),
    ("formats/palette_converter.cpp",
     "    if (!reader.ok()) {",
     "    if (false) {", "a palette table cut short"),
    ("formats/palette_converter.cpp",
     "return std::any_of(palette.begin(), palette.end(),",
     "return std::all_of(palette.begin(), palette.end(),", "a palette with any nonzero byte is in use"),
    ("formats/tag_search.hpp",
     "    for (; at <= lastPlace; ++at) {",
     "    for (; at < lastPlace; ++at) {", "a tag at the last place a tag fits"),
    ("formats/tag_search.hpp",
     "if (anySet(high) && lookAt(at + laneCount, high)) return places;",
     "", "the second step of sixteen places"),
    ("formats/tag_search.hpp",
     "for (std::size_t lane = 0; lane < laneCount; ++lane) {",
     "for (std::size_t lane = 0; lane + 1 < laneCount; ++lane) {", "the sixteenth place of a step"),
    ("formats/cell_animation_converter.cpp",
     "out[to + 1] = std::byte(word >> 8);",
     "out[to + 1] = std::byte{0};", "an object's bytes widened with their signs"),
    ("formats/sized_data_converter.cpp",
     "            if (character >= sheet_.count) {",
     "            if (false) {", "a screen's character past the sheet is drawn in index 0"),
    ("formats/sized_data_converter.cpp",
     "const bool flipped = entrySize_ == 2 && (entry >> 11 & 1) != 0;",
     "const bool flipped = false;", "a screen entry's vertical flip"),
    ("formats/byte_reader.hpp",
     "if (static_cast<std::uint64_t>(count) > remaining() / recordSize) {",
     "if (false) {", "record counts checked by division"),
    ("formats/byte_reader.hpp",
     "if (failed_ || count > bytes_.size() - offset_) {",
     "if (failed_) {", "a read past the end fails"),
    # Output and console pieces.
    ("formats/output_writer.hpp",
     "        std::memcpy(buffer_, buffer_ + pieceSize, buffered_);",
     "", "an output's bytes made past a piece's end are kept"),
    ("formats/output_writer.hpp",
     "        if (whole > 0) writeOut(bytes.first(whole));",
     "", "a large write's whole pieces go out"),
    ("diagnostics/console.hpp",
     "        std::memcpy(buffer_, buffer_ + pieceSize, used_);",
     "", "a line printed past a piece's end is kept"),
    # The command line and the console.
    ("driver/options.cpp",
     "if (options.help || options.version) return options;",
     "if (options.help) return options;", "--version wins over a mistake"),
    ("driver/options.cpp",
     "    if (!options.output.empty() && !options.outputDirectory.empty()) {",
     "    if (false) {", "-o and -d are not used together"),
    ("driver/options.cpp",
     "        if (Applied one = oneFile(\"-o\", \"the output\"); !one) return std::move(one).error();",
     "", "-o names the output of one file"),
    ("driver/options.cpp",
     "        if (Applied one = oneFile(\"--header\", \"the header\"); !one) return std::move(one).error();",
     "", "--header names the header of one file"),
    ("driver/options.cpp",
     "            if (given) return commandLineError(std::string(option) + \" draws pictures, which only --preview makes\");",
     "", "the picture options need --preview"),
    ("driver/run_plan.cpp",
     "            if (side.written && input && side.place->file == *input) {",
     "            if (false) {", "a report or header on an input is refused"),
    ("driver/run_plan.cpp",
     "            if (picture && side.place->sameAs(*picture)) return",
     "            if (false) return", "nothing named by an option takes a picture's place"),
    ("driver/run_plan.cpp",
     "            if (output && side.place->sameAs(*output)) return",
     "            if (false) return", "nothing named by an option takes an output's place"),
    ("driver/options.cpp",
     "if (attached->empty()) take(",
     "if (false) take(", "an empty value is refused"),
    ("driver/options.cpp",
     "if (attached) take(commandLineError(\"option \" + spelling(option, asLong) + \" takes no value\"));",
     "if (false) {}", "a value on an option that takes none"),
    ("driver/options.cpp",
     "            if (!option) {\n                take(unknownOption(std::string{'-', argument[i]}, nullptr));",
     "            if (false) {\n                take(unknownOption(std::string{'-', argument[i]}, nullptr));",
     "an unknown short option is an error"),
    ("driver/command_line.cpp",
     "return console.failuresReported() == 0 ? allConverted : notAllConverted;",
     "return allConverted;", "the exit status tells a failure"),
    ("diagnostics/console.cpp",
     "        if (byte >= 0x20 && byte != 0x7F) {",
     "        if (true) {", "control characters of a name are escaped"),
    ("diagnostics/console.cpp",
     "void Console::writeErrorLine(std::string_view text) {\n    flush();",
     "void Console::writeErrorLine(std::string_view text) {", "the console goes out before a failure line"),
]

SUITE_EXCLUDE = "^(PackageTest|InstallTest|LayeringTest)"


def run(command, cwd=None, quiet=True):
    return subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE if quiet else None,
                          stderr=subprocess.STDOUT if quiet else None, text=True, errors="replace")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--work", default="build/mutate", help="scratch folder (default build/mutate)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count(), help="parallel jobs for the build and ctest")
    parser.add_argument("--only", default="", help="run only the mutants whose description holds this text")
    args = parser.parse_args()

    top = subprocess.run(["git", "rev-parse", "--show-toplevel"], stdout=subprocess.PIPE, text=True,
                         check=True).stdout.strip()
    work = os.path.abspath(os.path.join(top, args.work))
    source, build = os.path.join(work, "source"), os.path.join(work, "build")
    # The tracked sources as the working tree holds them. A file is copied
    # only when its bytes differ, and then with a new time, so that the build
    # remakes what changed, a mutant left by a run cut short included.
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

    print(f"building the unmutated copy in {build}", flush=True)
    configure = run(["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"])
    if configure.returncode != 0:
        sys.exit(configure.stdout)
    suite = ["ctest", "--test-dir", build, "-j", str(args.jobs), "-E", SUITE_EXCLUDE, "--timeout", "120",
             "--stop-on-failure", "--output-on-failure"]

    def build_and_test():
        built = run(["cmake", "--build", build, "-j", str(args.jobs)])
        if built.returncode != 0:
            return "did not build", ""
        tested = run(suite)
        if tested.returncode == 0:
            return "survived", ""
        failed = [line.split(" - ", 1)[1].split(" (")[0] for line in tested.stdout.splitlines()
                  if " - " in line and ("(Failed)" in line or "(Timeout)" in line or "(SEGFAULT)" in line
                                        or "Exception" in line)]
        return "killed", failed[0].split("  #")[0] if failed else "?"

    status, _ = build_and_test()
    if status != "survived":
        sys.exit("the unmutated build does not pass its own suite: " + status)

    rows = []
    for path, find, replace, what in MUTANTS:
        if args.only and args.only not in what:
            continue
        file = os.path.join(source, path)
        with open(file) as handle:
            original = handle.read()
        count = original.count(find)
        if count != 1:
            rows.append((path, what, f"pattern found {count} times", ""))
            print(f"  {path}: {what}: pattern found {count} times", flush=True)
            continue
        started = time.time()
        with open(file, "w") as handle:
            handle.write(original.replace(find, replace))
        try:
            status, by = build_and_test()
        finally:
            with open(file, "w") as handle:
                handle.write(original)
        rows.append((path, what, status, by))
        print(f"  {status:13} {path}: {what}  [{by}] ({time.time() - started:.0f} s)", flush=True)
    run(["cmake", "--build", build, "-j", str(args.jobs)])

    print()
    print("| where | guard | result | first test to fail |")
    print("|---|---|---|---|")
    for path, what, status, by in rows:
        print(f"| `{path}` | {what} | {status} | {by} |")
    killed = sum(1 for row in rows if row[2] == "killed")
    survived = [row for row in rows if row[2] == "survived"]
    print(f"\n{len(rows)} mutants: {killed} killed, {len(survived)} survived, "
          f"{len(rows) - killed - len(survived)} other")
    sys.exit(1 if survived else 0)


if __name__ == "__main__":
    main()

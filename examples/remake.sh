#!/usr/bin/env bash
# Remakes the bundled samples: builds the generator and tesmo (release preset),
# writes the four inputs into examples/ and converts them there, leaving the
# expected outputs and examples/expected-console.txt beside them.
# Review the change with `git diff --stat examples/` before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release --target samples

# SPDX-License-Identifier: MIT
# Sourced by every step script of .ci/: strict shell, the repository root as working
# directory, build/ present, and the helpers that write the run's figure lines.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mkdir -p build

# Prints a figure line and keeps it in build/ci-figures.txt, which .ci/run prints last.
figure() {
  echo "$*" | tee -a build/ci-figures.txt
}

# The number of tests of a CTest run whose log (a file) says that every test passed;
# empty when it does not.
passed_tests() {
  sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$1"
}

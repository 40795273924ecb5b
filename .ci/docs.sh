#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# API reference: Doxygen over the public headers and the pages of docs/ (target docs of the
# dev build, whose warnings are errors), so an undocumented public class, member or free
# function fails, and so does a page that Doxygen cannot render cleanly (an unresolved
# link or reference, an unknown tag).
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build

cmake --preset dev >/dev/null
cmake --build build/dev --target docs
pages=$(find build/dev/docs/html -name '*.html' | wc -l)
echo "docs: $pages pages, no Doxygen warning (build/dev/docs/html/index.html)" |
  tee -a build/ci-figures.txt

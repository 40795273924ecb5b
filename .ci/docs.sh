#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# API reference: Doxygen over the public headers and the pages of docs/ (target docs of the
# dev build, whose warnings are errors), so an undocumented public class, member or free
# function fails, and so does a page that Doxygen cannot render cleanly (an unresolved
# link or reference, an unknown tag).
source "$(dirname "$0")/lib.sh"

cmake --preset dev >/dev/null
cmake --build build/dev --target docs
pages=$(find build/dev/docs/html -name '*.html' | wc -l)
figure "docs: $pages pages, no Doxygen warning (build/dev/docs/html/index.html)"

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
# The reference as a reader sees it: each page as text in build/dev/docs/text, every
# member of every class summary with its one-line description, the main page and the
# manual's pages, a comment's "+ " kept as text.
check=$(python3 cmake/docs-check.py build/dev/docs/html build/dev/docs/text library/*.h)
echo "$check"
figure "docs: $pages pages, no Doxygen warning (build/dev/docs/html/index.html); ${check#docs-check: }"

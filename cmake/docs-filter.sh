#!/bin/sh
# SPDX-License-Identifier: MIT
# Doxygen's input filter for the pages of docs/: a link that leaves docs/ (../README.md,
# ../bench/RESULTS.md, ../examples/...) names a file of the source tree, not a page of the
# reference, so it becomes a file:// link into this tree; Doxygen would otherwise try to
# resolve a link to a .md file as a page and fail. Links between the pages stay as they are.
# With --installed, for the reference that is installed into share/doc/norvalin/html: a
# link to README.md, CHANGELOG.md, LICENSE or examples/, which are installed beside html/,
# points there (as an HTML link, which Doxygen leaves alone), and a link into bench/,
# tests/ or library/, which are not installed, becomes the file's name in code.
#
#   docs-filter.sh [--installed] <page.md>    (the filtered page on standard output)
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$1" = --installed ]; then
  exec sed -E -e 's#\[([^]]*)\]\(\.\./((bench|tests|library)/[^)]*)\)#`\1`#g' \
    -e 's#\[([^]]*)\]\(\.\./([^)]*)\)#<a href="../\2">\1</a>#g' "$2"
fi
exec sed -e "s|](\.\./|](file://$root/|g" "$1"

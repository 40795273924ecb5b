#!/bin/sh
# SPDX-License-Identifier: MIT
# Doxygen's input filter for the pages of docs/: a link that leaves docs/ (../README.md,
# ../bench/RESULTS.md, ../examples/...) names a file of the source tree, not a page of the
# reference, so it becomes a file:// link into this tree; Doxygen would otherwise try to
# resolve a link to a .md file as a page and fail. Links between the pages stay as they are.
#
#   docs-filter.sh <page.md>    (the filtered page on standard output)
root=$(cd "$(dirname "$0")/.." && pwd)
exec sed -e "s|](\.\./|](file://$root/|g" "$1"

#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads the generated API reference as a reader would: each page converted to text, the
text written beside the HTML, and the reference checked.

    docs-check.py [--installed] HTML_DIR TEXT_DIR HEADER...

Checks, each failure a line on standard error and status 1:
- every member row of every class's summary carries its one-line description;
- the main page is the manual's index, and links every page of the manual;
- the related pages include ownership, errors, threading, reproducibility and solvers;
- a doc comment line of a header that begins with "+ " (a plus sign, not a list) keeps its
  "+" in the rendered text;
- with --installed (the reference that is installed), no link is a file:// link into the
  tree that built it.
"""
import glob
import html.parser
import os
import re
import sys

BLOCKS = {"p", "div", "tr", "li", "br", "h1", "h2", "h3", "h4", "pre", "table", "dd", "dt"}
REQUIRED_PAGES = ("ownership", "errors", "threading", "reproducibility", "solvers")


class Text(html.parser.HTMLParser):
    """The visible text of a page, a line per block, list items marked "• ", with the
    member summary's rows and descriptions collected on the way."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts = []
        self.hidden = 0
        self.links = set()
        self.rows = []  # [member text, description text or None]
        self.cell = None  # "item" or "desc" while inside such a cell

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag in ("script", "style") or (tag == "div" and attrs.get("id") in
                                          ("MSearchSelectWindow", "MSearchResultsWindow")):
            self.hidden += 1
            return
        if tag == "div" and self.hidden:
            self.hidden += 1
            return
        if tag in BLOCKS:
            self.parts.append("\n")
        if tag == "li":
            self.parts.append("• ")
        if tag == "a" and "href" in attrs:
            self.links.add(attrs["href"].split("#")[0])
        cls = attrs.get("class", "")
        if tag == "tr":
            kind = cls.split(":")[0]
            if kind == "memitem" or (attrs.get("class", "").startswith("memitem:")):
                self.rows.append(["", None])
            elif kind == "memdesc" and self.rows:
                self.rows[-1][1] = ""
        if tag == "td" and self.rows:
            if cls == "memItemRight":
                self.cell = "item"
            elif cls == "mdescRight":
                self.cell = "desc"

    def handle_endtag(self, tag):
        if tag in ("script", "style") or (tag == "div" and self.hidden):
            self.hidden -= 1
        if tag == "td":
            self.cell = None

    def handle_data(self, data):
        if self.hidden:
            return
        self.parts.append(data)
        if self.cell == "item":
            self.rows[-1][0] += data
        elif self.cell == "desc":
            self.rows[-1][1] += data

    def text(self):
        lines = [" ".join(line.split()) for line in "".join(self.parts).split("\n")]
        return "\n".join(line for line in lines if line) + "\n"


def read(path):
    parser = Text()
    with open(path, encoding="utf-8") as f:
        parser.feed(f.read())
    return parser


def main(html_dir, text_dir, headers, installed=False):
    failures = []
    os.makedirs(text_dir, exist_ok=True)
    pages = {}
    for path in sorted(glob.glob(os.path.join(html_dir, "*.html"))):
        name = os.path.basename(path)
        pages[name] = read(path)
        with open(os.path.join(text_dir, name[:-5] + ".txt"), "w", encoding="utf-8") as f:
            f.write(pages[name].text())

    # The member summaries of the classes.
    classes = [n for n in pages if n.startswith("class") and not n.endswith("-members.html")]
    if not classes:
        failures.append("no class page in " + html_dir)
    rows = 0
    for name in classes:
        for member, description in pages[name].rows:
            rows += 1
            if description is None or not description.replace("More...", "").strip():
                failures.append(f"{name}: no one-line description for `{' '.join(member.split())}`")

    # The main page and the manual's pages.
    manual = sorted(n for n in pages if n.startswith("md_docs_"))
    index = pages.get("index.html")
    if index is None:
        failures.append("no index.html")
    else:
        words = len(index.text().split())
        if words < 150:
            failures.append(f"index.html: the main page has {words} words")
        for page in manual:
            if page not in index.links:
                failures.append(f"index.html: no link to the manual's page {page}")
    for topic in REQUIRED_PAGES:
        if f"md_docs_{topic}.html" not in pages:
            failures.append(f"no related page md_docs_{topic}.html (docs/{topic}.md)")

    # "+ " at the start of a comment line is text, not a list item.
    rendered = " ".join(" ".join(p.text().split()) for p in pages.values())
    plus_lines = 0
    for header in headers:
        with open(header, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                found = re.match(r"\s*///\s?\+ (.*)", line)
                if not found:
                    continue
                plus_lines += 1
                words = " ".join(re.sub(r"[`\\]", "", found.group(1)).split()[:4])
                if "+ " + words not in rendered:
                    failures.append(f"{header}:{number}: '+ {words}' is not in the rendered"
                                    " reference with its '+' (a list item?)")

    if installed:
        for name, page in sorted(pages.items()):
            for link in sorted(l for l in page.links if l.startswith("file:")):
                failures.append(f"{name}: links {link}, a file of the building machine")

    for failure in failures:
        print("docs-check: " + failure, file=sys.stderr)
    print(f"docs-check: {len(pages)} pages as text in {text_dir}; {rows} member rows in"
          f" {len(classes)} class summaries; {len(manual)} manual pages;"
          f" {plus_lines} comment lines beginning with '+'; {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    arguments = sys.argv[1:]
    installed = bool(arguments) and arguments[0] == "--installed"
    if installed:
        arguments = arguments[1:]
    if len(arguments) < 3:
        sys.exit(__doc__)
    sys.exit(main(arguments[0], arguments[1], arguments[2:], installed))

#!/usr/bin/python3
"""Checks the include edges of the sources against the layering table.

    scripts/check-layers.py [ROOT]

ROOT is the source tree (default: the one this script belongs to).  The
table is the one under "## Layers and folders" in ROOT/docs/architecture.md:
the first column names a layer's folders, the last the folders (or single
headers) its files may include, or "anything".  Every .cpp and .h file under
ROOT (build folders and hidden folders aside) must belong to a layer, the
row with the longest folder its path starts with, and every quoted include
of a project header ("core/vpCompil.h") must name a header of the file's own
layer, of a folder the row allows or a header it names.  Prints each offending file and include
and exits with 1; prints nothing and exits with 0 on a clean tree.
"""
import os
import re
import sys

HEADING = "## Layers and folders"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
FOLDER = re.compile(r"`([A-Za-z0-9_./-]+/)`")
# In the last column: a folder, or one header a layer may include of another.
TARGET = re.compile(r"`([A-Za-z0-9_./-]+(?:/|\.h))`")
SKIPPED_DIRS = {"build", "node_modules"}


class Layer:
    def __init__(self, folders, allowed, anything):
        self.folders = folders
        self.allowed = allowed
        self.anything = anything


def read_table(doc_path):
    """The layers of the table under HEADING, in the order of the rows."""
    with open(doc_path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    try:
        at = lines.index(HEADING)
    except ValueError:
        raise SystemExit(f"{doc_path}: no section '{HEADING}'")
    layers = []
    in_table = False
    for line in lines[at + 1:]:
        if line.startswith("## "):
            break
        if not line.startswith("|"):
            if in_table:
                break
            continue
        in_table = True
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        folders = FOLDER.findall(cells[0])
        if not folders:
            continue  # the header row and its rule
        last = cells[-1]
        layers.append(Layer(folders, TARGET.findall(last), last.lower() == "anything"))
    if not layers:
        raise SystemExit(f"{doc_path}: the layering table has no rows")
    return layers


def layer_of(path, layers):
    """The layer and folder a relative path belongs to (longest folder)."""
    best = None
    for layer in layers:
        for folder in layer.folders:
            if path.startswith(folder) and (best is None or len(folder) > len(best[1])):
                best = (layer, folder)
    return best


def sources(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and d not in SKIPPED_DIRS)
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def check(root):
    """The offences of the tree at root, as lines of text."""
    layers = read_table(os.path.join(root, "docs", "architecture.md"))
    top_folders = {f.split("/")[0] + "/" for layer in layers for f in layer.folders}
    offences = []
    for path in sources(root):
        found = layer_of(path, layers)
        if not found:
            offences.append(f"{path}: no row of the layering table holds this file")
            continue
        layer, own = found
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for target in INCLUDE.findall(text):
            if target.split("/")[0] + "/" not in top_folders:
                continue  # a header beside the file, or not one of ours
            if layer.anything or target.startswith(own):
                continue
            if any(target.startswith(a) if a.endswith("/") else target == a for a in layer.allowed):
                continue
            allowed = ", ".join(layer.allowed) or "nothing of ours"
            offences.append(f"{path}: includes {target}, but {own} may use only {allowed}")
    return offences


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    offences = check(os.path.abspath(root))
    for line in offences:
        print(f"layering: {line}")
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

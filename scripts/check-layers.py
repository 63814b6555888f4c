#!/usr/bin/python3
"""Checks the includes and the link lines of the tree against the layering table.

    scripts/check-layers.py [ROOT]

ROOT is the source tree (default: the one this script belongs to).  The
table is the one under "## Layers and folders" in ROOT/docs/architecture.md:
the first column names a layer's folders, the last the folders (or single
headers) its files may include, or "anything".  It checks that

- every .cpp and .h file under ROOT (build folders and hidden folders aside)
  belongs to a layer, the row with the longest folder its path starts with;
- every quoted include of a project header ("core/vpCompil.h") names a
  header of the file's own layer, of a folder the row allows or a header it
  names;
- a header named *_internal.h is included only by the files of its own
  folder (and by tests and benchmarks, whose row allows anything);
- every folder or header a row allows is included by one of the row's
  files at least, and no allowed folder holds the folders of other rows
  (a row allows what its code uses, no more);
- every library of ours that a target of the CMake files links
  (target_link_libraries, or the modules a varnel_platform_module line
  names) is built from a folder the target's row allows, and from one that
  the files of the target's own folder include.

The last two need the whole tree: they are left out where ROOT holds no
CMakeLists.txt.

Prints each offence and exits with 1; prints nothing and exits with 0 on a
clean tree.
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
INTERNAL_SUFFIX = "_internal.h"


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


def walk(root, suffixes):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and d not in SKIPPED_DIRS)
        for name in sorted(files):
            if name.endswith(suffixes):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def sources(root):
    return walk(root, (".cpp", ".h"))


def allows(entry, target):
    """Whether an entry of a row's last column (a folder or a header) covers
    the header or folder target."""
    return target.startswith(entry) if entry.endswith("/") else target == entry


# --- The CMake files --------------------------------------------------------

CMAKE_TOKEN = re.compile(r'#\[\[.*?\]\]|#[^\n]*|"(?:\\.|[^"\\])*"|[()]|[^\s()"#]+', re.S)
LIBRARY_KINDS = {"STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE", "ALIAS", "IMPORTED"}
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE"}


def cmake_commands(text):
    """The commands of a CMake file as (name, arguments), arguments unquoted;
    the bodies of function() and macro() definitions left out."""
    tokens = [t for t in CMAKE_TOKEN.findall(text) if not t.startswith("#")]
    commands = []
    at = 0
    depth_of_definition = 0
    while at < len(tokens):
        name = tokens[at]
        if at + 1 >= len(tokens) or tokens[at + 1] != "(":
            at += 1
            continue
        args, depth, at = [], 1, at + 2
        while at < len(tokens) and depth:
            token = tokens[at]
            depth += (token == "(") - (token == ")")
            if depth:
                args.append(token[1:-1] if token.startswith('"') else token)
            at += 1
        lowered = name.lower()
        if lowered in ("function", "macro"):
            depth_of_definition += 1
        elif lowered in ("endfunction", "endmacro"):
            depth_of_definition -= 1
        elif not depth_of_definition:
            commands.append((lowered, args))
    return commands


def cmake_targets(root):
    """Our targets: name -> (the folder they are built from, the CMake file
    that makes them), and the links: (CMake file, target, linked target)."""
    folders, links, objects = {}, [], []
    for cmake_file in walk(root, ("CMakeLists.txt",)):
        here = os.path.dirname(cmake_file)
        with open(os.path.join(root, cmake_file), encoding="utf-8") as f:
            commands = cmake_commands(f.read())
        globs = {}

        def place(path):
            path = path.replace("${CMAKE_SOURCE_DIR}/", "").replace("${CMAKE_CURRENT_SOURCE_DIR}", here)
            return os.path.normpath(os.path.join(here, path) if not path.startswith(here) else path)

        for name, args in commands:
            if name == "file" and args and args[0] in ("GLOB", "GLOB_RECURSE") and len(args) > 2:
                patterns = [a for a in args[2:] if a != "CONFIGURE_DEPENDS"]
                if patterns:
                    globs[args[1]] = os.path.dirname(place(patterns[0])) + "/"
            elif name == "varnel_platform_module" and len(args) >= 2:
                folders[args[0]] = (f"platform/{args[1]}/", cmake_file)
                links += [(cmake_file, args[0], lib) for lib in args[2:]]
            elif name == "varnel_layer" and len(args) >= 2:
                folders[args[0]] = (f"{args[1]}/", cmake_file)
            elif name in ("add_library", "add_executable") and args and "${" not in args[0]:
                srcs = [a for a in args[1:] if a not in LIBRARY_KINDS]
                folder = None
                for src in srcs:
                    var = re.fullmatch(r"\$\{(\w+)\}", src)
                    if var and var.group(1) in globs:
                        folder = globs[var.group(1)]
                        break
                    if "$" not in src and src.endswith((".cpp", ".c")):
                        folder = os.path.dirname(place(src)) + "/"
                        break
                folders[args[0]] = (folder or (here + "/"), cmake_file)
            elif name == "target_link_libraries" and args:
                links += [(cmake_file, args[0], lib) for lib in args[1:] if lib not in LINK_KEYWORDS]
    return folders, [(f, t, lib) for f, t, lib in links if lib in folders]


def check_links(root, layers, includes):
    """The offences of the CMake files' link lines."""
    folders, links = cmake_targets(root)
    target_folders = {folder for folder, _ in folders.values()}
    offences = []
    for cmake_file, target, lib in links:
        if target not in folders:
            continue
        folder, _ = folders[target]
        found = layer_of(folder, layers)
        if not found or found[0].anything:
            continue
        layer, own = found
        lib_folder = folders[lib][0]
        if lib_folder.startswith(own):
            continue
        if not any(allows(a, lib_folder) or a.startswith(lib_folder) for a in layer.allowed):
            allowed = ", ".join(layer.allowed) or "nothing of ours"
            offences.append(f"{cmake_file}: {target} links {lib} ({lib_folder}), "
                            f"but {own} may use only {allowed}")
            continue
        # The files built into the target: its folder's, less the folders of
        # other targets below it.
        deeper = [f for f in target_folders if f != folder and f.startswith(folder)]
        used = any(t.startswith(lib_folder)
                   for path, targets in includes.items()
                   if path.startswith(folder) and not any(path.startswith(d) for d in deeper)
                   for t in targets)
        if not used:
            offences.append(f"{cmake_file}: {target} links {lib} ({lib_folder}), "
                            f"but no file of {folder} includes a header of it")
    return offences


# --- The includes -----------------------------------------------------------

def check(root):
    """The offences of the tree at root, as lines of text."""
    layers = read_table(os.path.join(root, "docs", "architecture.md"))
    top_folders = {f.split("/")[0] + "/" for layer in layers for f in layer.folders}
    offences = []
    includes = {}  # path -> the project headers of other folders it includes
    for path in sources(root):
        found = layer_of(path, layers)
        if not found:
            offences.append(f"{path}: no row of the layering table holds this file")
            continue
        layer, own = found
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        includes[path] = []
        for target in INCLUDE.findall(text):
            if target.split("/")[0] + "/" not in top_folders:
                continue  # a header beside the file, or not one of ours
            home = os.path.dirname(target) + "/"
            if target.endswith(INTERNAL_SUFFIX) and not layer.anything and not path.startswith(home):
                offences.append(f"{path}: includes {target}, which is internal to {home}")
                continue
            if layer.anything or target.startswith(own):
                continue
            includes[path].append(target)
            if any(allows(a, target) for a in layer.allowed):
                continue
            allowed = ", ".join(layer.allowed) or "nothing of ours"
            offences.append(f"{path}: includes {target}, but {own} may use only {allowed}")
    if not os.path.exists(os.path.join(root, "CMakeLists.txt")):
        return offences  # a part of a tree: its includes alone
    row_folders = [f for layer in layers for f in layer.folders]
    for layer in layers:
        for entry in layer.allowed:
            held = [f for f in row_folders if f != entry and f.startswith(entry)]
            if held:
                offences.append(f"docs/architecture.md: the row of {layer.folders[0]} allows {entry}, "
                                f"which holds the folders of other rows ({', '.join(held[:3])}...): "
                                f"name the ones its files include")
                continue
            if not any(allows(entry, t) for path, targets in includes.items()
                       if any(path.startswith(f) for f in layer.folders) for t in targets):
                offences.append(f"docs/architecture.md: the row of {layer.folders[0]} allows {entry}, "
                                f"which none of its files includes")
    offences += check_links(root, layers, includes)
    return offences


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    offences = check(os.path.abspath(root))
    for line in offences:
        print(f"layering: {line}")
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

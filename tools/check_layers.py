#!/usr/bin/env python3
"""Refuses includes against the layer order.

Usage: check_layers.py [--root DIR] [--table FILE] [--allowed FILE]

Reads the layer table (default cmake/layers.txt under the root) and every C
and C++ file of the repository. A file in a layer's folder may include
("engine/..." or "game/...") files of its own layer and of layers of a lower
rank only; a file under engine/ or game/ outside every layer is refused, so a
new folder has to join the table. Fenced system headers may be included only
from the folders the table names, and a header of a layer outside a linux/
folder may not include a file inside one. Entries of the allow-list (default
cmake/layers-allowed.txt) excuse one include each; an entry that excuses
nothing is an error, so the list only shrinks.

Two rules beside the includes. A "lookup" row of the table names the
director's folder and the folders it watches: a file there of a row above the
director's may not call Director::getInstance or getInstanceIfExists (it is
handed its services instead); an allow-list entry "file Director::getInstance"
excuses one file. And a header of a layer may not forward-declare a class that
only a header of a higher layer or a peer defines: naming a class built above
it is as much a dependency as including its header. Where an API forces such
a name, a "hook" row of the table (header, class) lets exactly that one
through; a hook row that excuses nothing is an error.

Prints one line per fault and exits 1 when there is any, 0 otherwise.
"""
import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inl")
HEADER_SUFFIXES = (".h", ".hpp", ".inl")
SKIPPED_DIRS = {".git", "build", ".cache"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
DIRECTOR_LOOKUP = re.compile(r"\bDirector::(getInstance|getInstanceIfExists)\b")
LOOKUP_KEY = "Director::getInstance"
# What may stand between "class" and the name: an attribute ([[...]]), an
# alignment (alignas(64)), a compiler attribute (__attribute__((...)) or
# __declspec(...)) or an export macro in capitals. Missing one hid a class
# from the check: "class alignas(64) Node" was read as no definition at all.
CLASS_ATTRIBUTE = (r"(?:\[\[.*?\]\]\s*|alignas\s*\([^)]*\)\s*|__attribute__\s*\(\(.*?\)\)\s*"
                   r"|__declspec\s*\([^)]*\)\s*|[A-Z][A-Z0-9_]*\s+)")
# A class or struct defined at the start of a line (with an optional template
# head and attributes) and one only declared.
CLASS_DEFINITION = re.compile(r"^\s*(?:template\s*<.*>\s*)?(?:class|struct)\s+" + CLASS_ATTRIBUTE +
                              r"*(\w+)\s*(?:final\b[^;]*|:[^;]*|\{[^;]*)?$")
FORWARD_DECLARATION = re.compile(r"^\s*(?:class|struct)\s+(\w+)\s*;")


class Layer:
    def __init__(self, rank, target, folders):
        self.rank = rank
        self.target = target
        self.folders = folders


def read_table(path, lookups=None, hooks=None):
    """The layers and fences of the table; "lookup" and "hook" rows go to
    lookups and hooks when given (hooks: (header, class) -> where)."""
    layers, fences = [], []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fields = line.split("#", 1)[0].split()
            if not fields:
                continue
            where = f"{path}:{number}"
            if fields[0] == "fence":
                if len(fields) < 3:
                    sys.exit(f"{where}: expected 'fence header folder...'")
                fences.append((fields[1], [d.rstrip("/") for d in fields[2:]]))
                continue
            if fields[0] == "lookup":
                if len(fields) < 3:
                    sys.exit(f"{where}: expected 'lookup director-folder folder...'")
                if lookups is not None:
                    lookups.append((fields[1].rstrip("/"), [d.rstrip("/") for d in fields[2:]]))
                continue
            if fields[0] == "hook":
                if len(fields) != 3:
                    sys.exit(f"{where}: expected 'hook header class'")
                if hooks is not None:
                    hooks[(fields[1], fields[2])] = where
                continue
            if len(fields) < 3 or not fields[0].isdigit():
                sys.exit(f"{where}: expected 'rank target folder...'")
            layers.append(Layer(int(fields[0]), fields[1], [d.rstrip("/") for d in fields[2:]]))
    return layers, fences


def read_allowed(path):
    allowed = {}
    if not path or not os.path.exists(path):
        return allowed
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fields = line.split("#", 1)[0].split()
            if not fields:
                continue
            if len(fields) != 2:
                sys.exit(f"{path}:{number}: expected 'file included-path'")
            allowed[(fields[0], fields[1])] = f"{path}:{number}"
    return allowed


def inside(path, folder):
    return path == folder or path.startswith(folder + "/")


def layer_of(path, layers):
    """The layer whose folder is the longest prefix of path, or None."""
    best, length = None, -1
    for layer in layers:
        for folder in layer.folders:
            if inside(path, folder) and len(folder) > length:
                best, length = layer, len(folder)
    return best


def sources(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS)
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                full = os.path.join(folder, name)
                yield os.path.relpath(full, root).replace(os.sep, "/")


def includes(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def lines_of(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            yield number, line


def code_of(line):
    """The line without a trailing // comment (good enough for the rules here)."""
    return line.split("//", 1)[0]


def defined_classes(root, paths, layers):
    """Class name -> the layers whose headers define it."""
    owners = {}
    for path in paths:
        if not path.endswith(HEADER_SUFFIXES):
            continue
        layer = layer_of(path, layers)
        if layer is None:
            continue
        for _, line in lines_of(root, path):
            match = CLASS_DEFINITION.match(code_of(line))
            if match:
                owners.setdefault(match.group(1), set()).add(layer)
    return owners


def check(root, layers, fences, allowed, lookups=(), hooks=None):
    tops = {folder.split("/", 1)[0] for layer in layers for folder in layer.folders}
    faults = []
    used = set()

    def fault(path, number, included, text):
        key = (path, included)
        if key in allowed:
            used.add(key)
        else:
            faults.append(f"{path}:{number}: {text}")

    hooks = hooks or {}
    hooked = set()
    paths = list(sources(root))
    owners = defined_classes(root, paths, layers)
    lookup_rules = []
    for director_folder, folders in lookups:
        director_layer = layer_of(director_folder, layers)
        if director_layer is None:
            faults.append(f"lookup row: {director_folder} is in no layer")
            continue
        lookup_rules.append((director_layer, folders))

    for path in paths:
        top = path.split("/", 1)[0]
        own = layer_of(path, layers) if top in tops else None
        if top in tops and own is None:
            faults.append(f"{path}: in no layer of the table; add its folder to a row")
        in_linux = "/linux/" in "/" + path
        for number, included in includes(root, path):
            for header, folders in fences:
                if included.startswith(header) and not any(inside(path, d) for d in folders):
                    fault(path, number, included,
                          f"includes <{included}>, which only {', '.join(folders)} may include")
            if own and path.endswith(HEADER_SUFFIXES) and "/linux/" in "/" + included and not in_linux:
                fault(path, number, included, f'a header outside a linux/ folder includes "{included}"')
            if own is None or included.split("/", 1)[0] not in tops:
                continue
            other = layer_of(included, layers)
            if other is None:
                fault(path, number, included, f'includes "{included}", which is in no layer')
            elif other is not own and other.rank >= own.rank:
                relation = "a peer" if other.rank == own.rank else "a higher layer"
                fault(path, number, included,
                      f'{own.target} (rank {own.rank}) includes "{included}" of {relation}, '
                      f"{other.target} (rank {other.rank})")
        if own is None:
            continue
        watched = [director for director, folders in lookup_rules
                   if own.rank > director.rank and any(inside(path, d) for d in folders)]
        is_header = path.endswith(HEADER_SUFFIXES)
        if not watched and not is_header:
            continue
        for number, line in lines_of(root, path):
            code = code_of(line)
            if watched:
                match = DIRECTOR_LOOKUP.search(code)
                if match:
                    fault(path, number, LOOKUP_KEY,
                          f"{own.target} (rank {own.rank}) calls Director::{match.group(1)}, above the "
                          f"director's row {watched[0].target}: take the service from the node, a "
                          f"parameter or the published engine services")
            if is_header:
                match = FORWARD_DECLARATION.match(code)
                if not match:
                    continue
                name = match.group(1)
                definers = owners.get(name, set())
                if not definers or own in definers or any(d.rank < own.rank for d in definers):
                    continue
                if (path, name) in hooks:
                    hooked.add((path, name))
                    continue
                other = min(definers, key=lambda d: (d.rank, d.target))
                relation = "a peer" if other.rank == own.rank else "a higher layer"
                fault(path, number, f"class:{name}",
                      f"{own.target} (rank {own.rank}) declares class {name} of {relation}, "
                      f"{other.target} (rank {other.rank}); register a hook instead")

    for key, where in sorted(hooks.items(), key=lambda item: item[1]):
        if key not in hooked:
            faults.append(f"{where}: hook no longer needed ({key[0]} declares {key[1]}); remove the row")
    for key, where in sorted(allowed.items(), key=lambda item: item[1]):
        if key not in used:
            faults.append(f"{where}: allowed include no longer found ({key[0]} -> {key[1]}); remove the entry")
    return faults


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--table")
    parser.add_argument("--allowed")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    table = args.table or os.path.join(root, "cmake", "layers.txt")
    allowed_path = args.allowed or os.path.join(root, "cmake", "layers-allowed.txt")
    lookups, hooks = [], {}
    layers, fences = read_table(table, lookups, hooks)
    faults = check(root, layers, fences, read_allowed(allowed_path), lookups, hooks)
    for line in faults:
        print(line)
    if faults:
        print(f"layers: {len(faults)} fault(s) against the layer order")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

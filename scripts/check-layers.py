#!/usr/bin/env python3
"""Checks that dependencies point down only.

The folders of the system are listed below from the lowest layer up. A library source of one
folder may include headers of its own folder and of folders listed before it, never of a folder
listed after it. Folders not listed sit above all listed ones. Tests and benchmarks are programs
on top of everything and are not checked. With --links, the link graph that the build wrote is
checked too: it must have no cycle, and no listed target may link one listed after it.

Usage: check-layers.py --root <source folder> [--links <link graph file>]
Exit status 0 when every rule holds; 1 with one line per offence otherwise.
"""
import argparse
import os
import re
import sys

# (folder, target), lowest first.
LAYERS = [
    ("platform", None),
    ("pelm", "zq_pelm"),
    ("app/tasks", "zq_app_tasks"),
    ("compiler", "zq_compiler"),
    ("network", "zq_network"),
    ("plugins", "zq_plugins"),
    ("trees", "zq_trees"),
    ("dbbinding/interface", "zq_dbbinding_interface"),
    ("language/text", "zq_language_text"),
    ("language/values", "zq_language_values"),
    ("language/syntax", "zq_language_syntax"),
    ("language/vocabulary", "zq_language_vocabulary"),
    ("language/interpreter", "zq_language_interpreter"),
    ("dbbinding/structure", "zq_dbbinding_structure"),
    ("dbbinding/contexts", "zq_dbbinding_contexts"),
    ("dbbinding/language", "zq_dbbinding_language"),
    ("commands", "zq_commands_objects"),
    ("resources/resman", "zq_resources_resman"),
    ("resources/localization", "zq_resources_localization"),
    ("app/prefs", "zq_app_prefs"),
    ("app/menus/legacy", "zq_app_menus_legacy"),
    ("forms/description", "zq_forms_description"),
    ("forms/actions", "zq_forms_actions"),
    ("forms/objects", "zq_forms_objects"),
    ("forms/context", "zq_forms_context"),
    ("app/processes", "zq_app_processes"),
    ("app/windows", "zq_app_windows"),
    ("app/dialogs", "zq_app_dialogs"),
    ("app/menus/native", "zq_app_menus_native"),
]
# Headers at the top of a split folder (forward declarations only) count as its lowest topic.
FOLDER_ALIASES = {"language": "language/text", "dbbinding": "dbbinding/interface"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SKIPPED_PARTS = {"tests", "bench", "build", ".git"}


def layer_of(path):
    """The index in LAYERS of the folder that holds path (relative, with /), None when unlisted."""
    best = None
    for index, (folder, _) in enumerate(LAYERS):
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(LAYERS[best][0]):
                best = index
    if best is None:
        parent = os.path.dirname(path)
        if parent in FOLDER_ALIASES:
            return layer_of(FOLDER_ALIASES[parent] + "/" + os.path.basename(path))
    return best


def check_includes(root):
    offences = []
    for folder, _ in LAYERS:
        base = os.path.join(root, folder)
        for directory, subfolders, files in os.walk(base):
            subfolders[:] = [s for s in subfolders if s not in SKIPPED_PARTS and not s.startswith("build")]
            for name in files:
                if not name.endswith((".h", ".hpp", ".cpp", ".c")):
                    continue
                full = os.path.join(directory, name)
                source = os.path.relpath(full, root).replace(os.sep, "/")
                own = layer_of(source)
                with open(full, encoding="utf-8", errors="replace") as stream:
                    text = stream.read()
                for header in INCLUDE.findall(text):
                    target = layer_of(header)
                    if not os.path.exists(os.path.join(root, header)):
                        continue  # a header beside the source, or a generated one
                    if target is None or target > own:
                        where = LAYERS[target][0] if target is not None else "an unlisted folder"
                        offences.append(f"{source} ({LAYERS[own][0]}) includes {header} ({where})")
    return offences


def check_links(path):
    edges = {}
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            parts = line.split()
            if parts:
                edges.setdefault(parts[0], set()).update(parts[1:])
    offences = []
    # Cycles: depth-first search with colours.
    state = {}

    def visit(node, trail):
        state[node] = 1
        for next_node in sorted(edges.get(node, ())):
            if state.get(next_node) == 1:
                cycle = trail[trail.index(next_node):] + [next_node]
                offences.append("link cycle: " + " -> ".join(cycle))
            elif next_node not in state:
                visit(next_node, trail + [next_node])
        state[node] = 2

    for node in sorted(edges):
        if node not in state:
            visit(node, [node])
    rank = {target: index for index, (_, target) in enumerate(LAYERS) if target}
    for node, targets in sorted(edges.items()):
        for target in sorted(targets):
            if node in rank and target in rank and rank[target] > rank[node]:
                offences.append(f"{node} links {target}, a higher layer")
    return offences


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--links")
    arguments = parser.parse_args()
    offences = check_includes(arguments.root)
    if arguments.links:
        offences += check_links(arguments.links)
    for offence in offences:
        print(offence)
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Writes the language's text resources from their sources in resources/.

Sources (tab-separated, '#' starts a comment line):
  commands/themes.tsv            theme id, theme name
  gram.zqsyntax                  the command names (line n is command n)
  commands/constants-*.tsv       name, value, kind (long, real, text), group (theme id), where used
  commands/smart-constants.tsv   command, position, group, "*" or constant names separated by "|"
  commands/help.tsv              command number, one English sentence
  texts/lists.tsv                the program's string lists: list, item, text ("*" for the gaps)
  texts/keys.tsv                 the program's keyed texts: key, text
  texts/groups.tsv               the program's named groups: group, position, text

Written:
  en.lproj/language.xlf    string list 4 (theme names), 8 (command names), 34 (keywords)
  en.lproj/constants.xlf   one "x-ZqK#" group per theme that has constants, group id = theme id
  en.lproj/help.xlf        the help texts, keyed "cmd" followed by the command number
  en.lproj/program.xlf     the program's own texts: string lists, keys and named groups
  smart constants.xml      the constants offered while a command parameter is typed

Constant indexes are the order of the constants of a group across the constants-*.tsv files
(files in name order). Methods store constants of these groups as (group, index) references,
so new constants must be appended to a group, never inserted in front of existing ones.

Usage: python3 resources/tools/xliffmake.py   (then run xliffcheck.py)
"""

import glob
import os
import re
import sys
from xml.sax.saxutils import escape, quoteattr

RESOURCES = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONSTANTS_NAMESPACE = "urn:zq:constants"

# The control-structure keywords, in the order of the keyword codes the tokeniser uses.
KEYWORDS = ["If", "Else", "End if", "While", "End while", "Case of", ":", "End case", "For", "End for",
            "Repeat", "Until", "For each", "End for each", "Use", "End Use"]

KIND_SUFFIX = {"long": "L", "real": "R", "text": "S"}

# What method text can spell as a constant name: words of letters, digits and "_", single blanks
# between them. A name holding ";" or ":" would end the token in the middle of the name.
CONSTANT_NAME_RE = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*( [A-Za-z0-9_]+)*$")


def read_tsv(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            rows.append((lineno, line.split("\t")))
    return rows


def read_themes():
    themes = {}
    for _, cols in read_tsv(os.path.join(RESOURCES, "commands", "themes.tsv")):
        themes[int(cols[0])] = cols[1]
    return themes


def command_name(line):
    """The name part of a prototype line, as the language object reads it."""
    line = line.split("//", 1)[0]
    head = line.split(":", 1)[0]
    marker = head.find("<")
    if marker >= 0 and head[marker + 1:].lstrip().startswith("=="):
        head = head[head.index("==", marker) + 2:]
    name = head.strip()
    return "" if name.startswith("@") else name


def read_command_names():
    with open(os.path.join(RESOURCES, "gram.zqsyntax"), encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [command_name(line.strip()) for line in lines]


def read_constants():
    """Groups keyed by id: list of (name, value, kind) in index order."""
    groups = {}
    for path in sorted(glob.glob(os.path.join(RESOURCES, "commands", "constants-*.tsv"))):
        for lineno, cols in read_tsv(path):
            if len(cols) < 4:
                sys.exit(f"{path}:{lineno}: expected name, value, kind, group")
            name, value, kind, group = cols[0], cols[1], cols[2], int(cols[3])
            if kind not in KIND_SUFFIX:
                sys.exit(f"{path}:{lineno}: unknown kind {kind!r}")
            if not CONSTANT_NAME_RE.match(name):
                print(f"{path}:{lineno}: {name!r} left out: method text cannot spell it as a name", file=sys.stderr)
                continue
            groups.setdefault(group, []).append((name, value, kind))
    return groups


def unit(uid, text, attrs="", resname=None):
    res = f" resname={quoteattr(resname)}" if resname else ""
    if text != text.strip():
        attrs += ' xml:space="preserve"'   # blanks at either end are part of the text
    t = escape(text)
    return (f'      <trans-unit id="{uid}"{res}{attrs}>\n'
            f"        <source>{t}</source>\n        <target>{t}</target>\n      </trans-unit>\n")


def file_element(name, body):
    return (f'  <file original="{name}" source-language="en" target-language="en" datatype="plaintext">\n'
            "    <body>\n" + body + "    </body>\n  </file>\n")


def xliff(files, extra_ns=""):
    """A document of one <file> per (name, body): unit ids must be unique within a file, and the
    string lists number their units from 1 each."""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<xliff version="1.2" xmlns="urn:oasis:names:tc:xliff:document:1.2"{extra_ns}>\n'
            + "".join(file_element(name, body) for name, body in files) + "</xliff>\n")


def string_list(list_id, texts, note):
    body = f'    <group restype="x-STR#" resname="{list_id}">\n      <note>{escape(note)}</note>\n'
    for i, text in enumerate(texts, 1):
        body += unit(i, text)
    return body + "    </group>\n"


def make_language(themes, names):
    ids = sorted(themes)
    theme_texts = [themes.get(i, "") for i in range(1, ids[-1] + 1)]
    return xliff([("themes", string_list(4, theme_texts, "theme names: element n names theme n")),
                  ("command names", string_list(8, names, "command names: element n names command n")),
                  ("keywords", string_list(34, KEYWORDS, "keywords of the control structures"))])


def constant_value(value, kind):
    return f"{value}:{KIND_SUFFIX[kind]}"


def make_constants(themes, groups):
    body = ""
    for gid in sorted(groups):
        body += f'    <group restype="x-ZqK#" resname="constants {gid}" qz:groupID="{gid}">\n'
        # A unit without a value names the group; it takes no index.
        body += unit(f"{gid}.0", themes[gid])
        for index, (name, value, kind) in enumerate(groups[gid], 1):
            body += unit(f"{gid}.{index}", name, f" qz:value={quoteattr(constant_value(value, kind))}")
        body += "    </group>\n"
    return xliff([("constants", body)], f' xmlns:qz="{CONSTANTS_NAMESPACE}"')


def read_help():
    path = os.path.join(RESOURCES, "commands", "help.tsv")
    texts = {}
    if os.path.exists(path):
        for lineno, cols in read_tsv(path):
            if len(cols) != 2:
                sys.exit(f"{path}:{lineno}: expected number and text")
            if int(cols[0]) in texts:
                sys.exit(f"{path}:{lineno}: command {cols[0]} has a help text already")
            texts[int(cols[0])] = cols[1]
    return texts


def make_help(texts):
    body = ""
    for n in sorted(texts):
        body += unit(n, texts[n], resname=f"cmd{n}")
    return xliff([("help", body)])


def read_program_lists():
    """List id -> texts of items 1 to n; the "*" line of a list fills the items without a line."""
    path = os.path.join(RESOURCES, "texts", "lists.tsv")
    items, defaults = {}, {}
    for lineno, cols in read_tsv(path):
        if len(cols) != 3:
            sys.exit(f"{path}:{lineno}: expected list, item, text")
        list_id = int(cols[0])
        if cols[1] == "*":
            defaults[list_id] = cols[2]
            continue
        item = int(cols[1])
        if item < 1 or item in items.setdefault(list_id, {}):
            sys.exit(f"{path}:{lineno}: item {item} of list {list_id} is not a new item from 1")
        items[list_id][item] = cols[2]
    lists = {}
    for list_id, texts in items.items():
        missing = [n for n in range(1, max(texts) + 1) if n not in texts]
        if missing and list_id not in defaults:
            sys.exit(f"{path}: list {list_id} has no text for items {missing} and no \"*\" line")
        lists[list_id] = [texts.get(n, defaults.get(list_id, "")) for n in range(1, max(texts) + 1)]
    return lists


def read_program_keys():
    path = os.path.join(RESOURCES, "texts", "keys.tsv")
    keys = {}
    for lineno, cols in read_tsv(path):
        if len(cols) != 2 or cols[0] in keys:
            sys.exit(f"{path}:{lineno}: expected a new key and its text")
        keys[cols[0]] = cols[1]
    return keys


def read_program_groups():
    path = os.path.join(RESOURCES, "texts", "groups.tsv")
    groups = {}
    for lineno, cols in read_tsv(path):
        if len(cols) != 3:
            sys.exit(f"{path}:{lineno}: expected group, position, text")
        texts = groups.setdefault(cols[0], [])
        if int(cols[1]) != len(texts) + 1:
            sys.exit(f"{path}:{lineno}: position {cols[1]} of {cols[0]} breaks the order 1, 2, 3 ...")
        texts.append(cols[2])
    return groups


def make_program(lists, keys, groups):
    files = [(f"list {list_id}", string_list(list_id, lists[list_id], f"string list {list_id}"))
             for list_id in sorted(lists)]
    files.append(("keys", "".join(unit(i, keys[k], resname=k) for i, k in enumerate(keys, 1))))
    for name in sorted(groups):
        body = f"    <group resname={quoteattr(name)}>\n"
        body += "".join(unit(i, text) for i, text in enumerate(groups[name], 1))
        files.append((name, body + "    </group>\n"))
    return xliff(files)


def top_level_params(params):
    """The top-level parameter items of a list, after an "X |" that makes them all optional."""
    text = params.replace(" ", "")
    if text.startswith("X|"):
        text = text[2:]
        if text.startswith("(") and text.endswith(")"):
            depth = 0
            for i, c in enumerate(text):
                depth += c in "({"
                depth -= c in ")}"
                if depth == 0 and i < len(text) - 1:
                    break
            else:
                text = text[1:-1]
    items, depth, current = [], 0, ""
    for c in text:
        depth += c in "({"
        depth -= c in ")}"
        if c == ";" and depth == 0:
            items.append(current)
            current = ""
        else:
            current += c
    items.append(current)
    return items


def table_positions(line):
    """Positions (from 1) of the top-level parameters that are a table."""
    parts = line.split(":")
    if len(parts) < 3:
        return []
    return [i for i, item in enumerate(top_level_params(parts[2]), 1) if is_table_item(item)]


def is_table_item(item):
    """A table parameter: f or f', alone or beside the star ("* | f")."""
    alternatives = item.split("|")
    return any(a in ("f", "f'") for a in alternatives) and all(a in ("f", "f'", "*", "*'") for a in alternatives)


def make_smart(groups, gram_lines):
    where = {}
    for gid, constants in groups.items():
        for index, (name, _, _) in enumerate(constants, 1):
            where.setdefault(name, (gid, index))
    entries = {}
    path = os.path.join(RESOURCES, "commands", "smart-constants.tsv")
    for lineno, cols in read_tsv(path):
        command, position, gid, offered = int(cols[0]), int(cols[1]), int(cols[2]), cols[3]
        if offered == "*":
            entries.setdefault(command, []).append(f'    <param position="{position}" theme="{gid}"/>\n')
            continue
        items = ""
        for name in offered.split("|"):
            if name not in where:
                sys.exit(f"{path}:{lineno}: unknown constant {name!r}")
            g, i = where[name]
            items += f'      <item theme="{g}" constant="{i}"/>\n'
        entries.setdefault(command, []).append(f'    <param position="{position}">\n{items}    </param>\n')
    for number, line in enumerate(gram_lines, 1):
        for position in table_positions(line):
            entries.setdefault(number, []).append(f'    <param position="{position}" type="table"/>\n')
    out = '<?xml version="1.0" encoding="UTF-8"?>\n<smartconstants>\n'
    for command in sorted(entries):
        out += f'  <command topic="{command}">\n' + "".join(entries[command]) + "  </command>\n"
    return out + "</smartconstants>\n"


def write(relative, text):
    path = os.path.join(RESOURCES, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def build():
    """The files to write: relative path -> text."""
    themes = read_themes()
    with open(os.path.join(RESOURCES, "gram.zqsyntax"), encoding="utf-8") as f:
        gram_lines = [line.strip() for line in f.read().split("\n")]
    if gram_lines and gram_lines[-1] == "":
        gram_lines.pop()
    names = read_command_names()
    groups = read_constants()
    for gid in groups:
        if gid not in themes:
            sys.exit(f"constants of group {gid}: no theme of that id")
    return {
        os.path.join("en.lproj", "language.xlf"): make_language(themes, names),
        os.path.join("en.lproj", "constants.xlf"): make_constants(themes, groups),
        os.path.join("en.lproj", "help.xlf"): make_help(read_help()),
        os.path.join("en.lproj", "program.xlf"): make_program(read_program_lists(), read_program_keys(),
                                                              read_program_groups()),
        "smart constants.xml": make_smart(groups, gram_lines),
    }


def main():
    for relative, text in build().items():
        write(relative, text)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Checks the command prototype file gram.zqsyntax.

Line n of the file is the prototype of command n. What is checked:
  - the file has one line per number, up to the highest declared number;
  - every non-empty line has the form  [R <== ]Name : theme[ : parameters]
    with a known result letter, a known theme and a name that follows the
    naming convention (see resources/README.md);
  - names are unique when case and accents are not significant, also against
    the names of the private commands, and never begin with "_";
  - the parameter list uses only known type spellings, its brackets and
    quotes balance, and the argument graph built from it (the same procedure
    the language uses) consumes the whole list: one node per type spelling;
  - every ordinary declared number has a line (a count of missing lines is
    reported; with --complete a missing line is an error);
  - lines of numbers that are not declared stay empty.

Usage: gramcheck.py [--complete] [--selftest] [--shapes N ...] [resources folder]
  --selftest   first checks the graph builder against known prototypes.
  --shapes N   prints the argument shapes that the line of command N accepts
               (groups repeated at most once), to review a prototype by eye.
Exit status 0 when no error was found.
"""

import os
import re
import sys
import unicodedata

# Type spellings of arguments: two-character spellings first.
TWO_CHAR_TYPES = {">=", "<=", "+-", "><"}
ONE_CHAR_TYPES = set("XLlRaABTDoUeEjpVCYFf$Wyv*><#&!=+Z%")
# Letters allowed before "<==".
RESULT_LETTERS = set("LlRSaBDTopUEj")
STRUCTURAL = set("(){};|'\"")
UNSET_LINK = 0xAAAA

# A name: words of letters or digits, each starting with a capital letter or
# a digit, separated by single spaces; the first word starts with a letter.
NAME_RE = re.compile(r"^[A-Z][A-Za-z0-9]*( [A-Z0-9][A-Za-z0-9]*)*$")


class GraphError(Exception):
    pass


def fold(name):
    """The comparison of the name index: case and accents not significant."""
    decomposed = unicodedata.normalize("NFKD", name)
    stripped = "".join(c for c in decomposed if not unicodedata.combining(c))
    return stripped.casefold()


class ArgumentGraph:
    """Builds the argument graph of a parameter list, node by node, the way the
    interpreter form of a prototype is built: sequence, alternative, grouping
    and repeated groups."""

    def __init__(self, text):
        self.text = text
        self.pos = 0
        self.count = 0
        self.level = 0
        self.link_flag = {0: 1}
        self.pending_alt = {}
        self.group_start = {}
        self.level_result = {}
        self.nodes = {}
        self.symbols = 0

    def _skip_blanks(self):
        while self.pos < len(self.text) and ord(self.text[self.pos]) <= 32:
            self.pos += 1

    def _peek(self):
        self._skip_blanks()
        if self.pos >= len(self.text):
            return None
        two = self.text[self.pos:self.pos + 2]
        if two in TWO_CHAR_TYPES:
            return two
        return self.text[self.pos]

    def _take(self, symbol):
        self._skip_blanks()
        self.pos += len(symbol)

    def build(self):
        self._next_token(1, 0)
        self._skip_blanks()
        if self.pos < len(self.text):
            raise GraphError("stops at column %d: %r" % (self.pos + 1, self.text[self.pos:]))
        return self.nodes

    def _alt_for_sequence(self, link):
        if link and self.level > 0:
            return self.pending_alt.get(self.level, -1)
        return -1

    def _next_token(self, link, repeat):
        sym = self._peek()
        if sym is None:
            return None
        if sym in ("(", "{"):
            self._take(sym)
            self.link_flag[self.level] = link
            self.level += 1
            self.link_flag[self.level] = 1
            self.pending_alt[self.level] = -1
            if sym == "{":
                self.group_start[self.level] = self.count + 1
            self._next_token(1, 1 if sym == "{" else 0)
            result = self.level_result.get(self.level)
            self.level -= 1
            return result
        if sym in (")", "}"):
            return self._close_group(sym, link)
        if sym in (";", "|", "'", '"'):
            raise GraphError("unexpected %r at column %d" % (sym, self.pos + 1))
        # A type spelling: a new node.
        self._take(sym)
        self.symbols += 1
        self.count += 1
        index = self.count
        node = {"type": sym, "optional": False, "quoted": False, "alt": -1, "next": -1,
                "group_link": UNSET_LINK, "group_pos": 1 if repeat else 0, "group_first": False}
        self.nodes[index] = node
        if self._peek() == "'":
            self._take("'")
            node["optional"] = True
        if self._peek() == '"':
            self._take('"')
            node["quoted"] = True
        following = self._peek()
        if following is None:
            return -1
        if following in (")", "}"):
            result = self._next_token(link, 0)
            node["next"] = result
            node["alt"] = self._alt_for_sequence(link)
            return result
        if following == ";":
            self._take(";")
            self._next_token(0, 0)
            node["next"] = index + 1
            node["alt"] = self._alt_for_sequence(link)
            return index + 1
        if following == "|":
            self._take("|")
            result = self._next_token(link, 0)
            node["next"] = result
            node["alt"] = index + 1
            after = self.nodes.get(index + 1)
            if after is not None:
                v = after["group_link"]
                if v != UNSET_LINK and v > 0 and v not in (index, index + 1):
                    node["group_link"] = v
                    node["group_pos"] = after["group_pos"]
            return result
        raise GraphError("unexpected %r after an argument at column %d" % (following, self.pos + 1))

    def _close_group(self, sym, link):
        self._take(sym)
        if self.level <= 0:
            raise GraphError("%r closes no group" % sym)
        last = self.count
        if last == 0 or last not in self.nodes:
            raise GraphError("empty group")
        if sym == "}":
            start = self.group_start[self.level]
            self.nodes[last]["group_link"] = start
            self.nodes[start]["group_first"] = True
        following = self._peek()
        if following is None:
            self.pending_alt[self.level] = -1
            result = -1
        elif following in (")", "}"):
            self.level -= 1
            result = self._next_token(link, 0)
            self.level += 1
            self.pending_alt[self.level] = self.pending_alt.get(self.level - 1, -1)
        elif following == ";":
            self._take(";")
            self.level -= 1
            self._next_token(0, 0)
            self.level += 1
            result = last + 1
            self.pending_alt[self.level] = -1
        elif following == "|":
            self._take("|")
            self.level -= 1
            result = self._next_token(self.link_flag[self.level], 0)
            self.level += 1
            self.pending_alt[self.level] = last + 1
        else:
            raise GraphError("unexpected %r after a group at column %d" % (following, self.pos + 1))
        self.level_result[self.level] = result
        self.nodes[last]["next"] = result
        if sym == "}":
            if self.nodes[last]["group_pos"] == 1:
                self.nodes[last]["group_pos"] = 3
            else:
                self.nodes[last]["group_pos"] = 2
                self.nodes[self.group_start[self.level]]["group_link"] = result
        return result


def count_type_symbols(text):
    n = 0
    i = 0
    while i < len(text):
        if text[i:i + 2] in TWO_CHAR_TYPES:
            n += 1
            i += 2
            continue
        c = text[i]
        if ord(c) > 32 and c not in STRUCTURAL:
            n += 1
        i += 1
    return n


def split_line(line):
    """Returns (result, name, theme, params) or raises ValueError."""
    text = line.split("//", 1)[0].strip()
    if ":" not in text:
        raise ValueError("no ':' after the name")
    head, rest = text.split(":", 1)
    result = None
    m = re.match(r"^\s*(\S)\s*<\s*==(.*)$", head)
    if m:
        result = m.group(1)
        name = m.group(2).strip()
    elif "<" in head:
        raise ValueError("malformed result part")
    else:
        name = head.strip()
    parts = rest.split(":")
    if len(parts) > 2:
        raise ValueError("more than two ':'")
    theme_text = parts[0].strip()
    if not theme_text.isdigit():
        raise ValueError("theme is not a number")
    params = parts[1].strip() if len(parts) == 2 else ""
    if len(parts) == 2 and not params:
        raise ValueError("empty parameter list after ':'")
    return result, name, int(theme_text), params


def check_params(params):
    """Returns a list of problems with a parameter list."""
    problems = []
    depth = []
    for c in params:
        if c in "({":
            depth.append(c)
        elif c in ")}":
            if not depth or {"(": ")", "{": "}"}[depth.pop()] != c:
                problems.append("brackets do not balance")
                return problems
    if depth:
        problems.append("brackets do not balance")
        return problems
    if params.count('"') % 2 and '"' in params:
        pass  # a double quote is a suffix, not a pair: nothing to balance
    i = 0
    while i < len(params):
        if params[i:i + 2] in TWO_CHAR_TYPES:
            i += 2
            continue
        c = params[i]
        if ord(c) > 32 and c not in STRUCTURAL and c not in ONE_CHAR_TYPES:
            problems.append("unknown type spelling %r" % c)
        i += 1
    if problems:
        return problems
    try:
        graph = ArgumentGraph(params)
        nodes = graph.build()
    except GraphError as e:
        return ["argument graph: %s" % e]
    except (KeyError, RecursionError) as e:
        return ["argument graph: malformed (%s)" % e]
    if len(nodes) != count_type_symbols(params):
        problems.append("argument graph has %d nodes for %d type spellings"
                        % (len(nodes), count_type_symbols(params)))
    for i, node in nodes.items():
        if node["next"] == 0 or (node["next"] is not None and node["next"] > len(nodes)):
            problems.append("argument %d is followed by nothing (dangling separator)" % i)
    return problems


def shapes(params, limit=64):
    """The argument sequences a parameter list accepts (each repeated group
    taken at most twice), as lists of type spellings."""
    nodes = ArgumentGraph(params).build()
    out = []

    def ended(k):
        return k is None or k == -1 or k > len(nodes)

    def walk(k, acc, loops):
        if len(out) >= limit or len(acc) > 24:
            return
        if ended(k):
            if acc not in out:
                out.append(acc)
            return
        node = nodes[k]
        taken = acc + [node["type"]]
        if node["group_pos"] in (2, 3) and loops.get(k, 0) < 1:
            walk(node["group_link"], taken, {**loops, k: loops.get(k, 0) + 1})
        walk(node["next"], taken, loops)
        if node["alt"] != -1:
            walk(node["alt"], acc, loops)
        if node["optional"]:
            walk(node["next"], acc, loops)
        if node["group_first"]:
            after = node["next"] if node["group_pos"] == 3 else node["group_link"]
            walk(-1 if after == UNSET_LINK else after, acc, loops)

    walk(None if not nodes else 1, [], {})
    return out


# Known prototypes and the graphs they must give: (alternative, next, group
# link, group position, optional) per node, with -1 for none and None for an
# unset group link.
SELFTEST_CASES = [
    ("a; {a}", [(-1, 2, None, 0, False), (-1, -1, 2, 3, False)]),
    ("X | (v' ; *')", [(2, -1, None, 0, False), (-1, 3, None, 0, True), (-1, -1, None, 0, True)]),
    ("E ; { E }", [(-1, 2, None, 0, False), (-1, -1, 2, 3, False)]),
    ("( L ; a ) | a ; { E }", [(3, 2, None, 0, False), (-1, 4, None, 0, False),
                               (-1, 4, None, 0, False), (-1, -1, 4, 3, False)]),
    ("a ; L ; E ; { L ; E } ; *'", [(-1, 2, None, 0, False), (-1, 3, None, 0, False),
                                    (-1, 4, None, 0, False), (-1, 5, 6, 1, False),
                                    (-1, 6, 4, 2, False), (-1, -1, None, 0, True)]),
]


def selftest():
    failures = 0
    for text, expected in SELFTEST_CASES:
        nodes = ArgumentGraph(text).build()
        got = [(n["alt"], n["next"], None if n["group_link"] == UNSET_LINK else n["group_link"],
                n["group_pos"], n["optional"]) for _, n in sorted(nodes.items())]
        if got != expected:
            print("selftest: %r gives %r, expected %r" % (text, got, expected))
            failures += 1
    for text in ["a ;", "a b", "(a", "a ; )", "a ; Q"]:
        if not check_params(text):
            print("selftest: %r should be refused" % text)
            failures += 1
    if shapes("( L ; a ) | a ; { E }")[:3] != [["L", "a", "E", "E"], ["L", "a", "E"], ["L", "a"]]:
        print("selftest: shapes of a repeated group")
        failures += 1
    return failures


def read_tsv(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            rows.append(line.split("\t"))
    return rows


def main(argv):
    complete = False
    run_selftest = False
    shape_numbers = []
    args = []
    i = 0
    while i < len(argv):
        if argv[i] == "--complete":
            complete = True
        elif argv[i] == "--selftest":
            run_selftest = True
        elif argv[i] == "--shapes":
            i += 1
            shape_numbers.append(int(argv[i]))
        else:
            args.append(argv[i])
        i += 1
    if run_selftest:
        failed = selftest()
        print("selftest: %d failures" % failed)
        if failed:
            return 1
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    gram_path = os.path.join(root, "gram.zqsyntax")
    decl = read_tsv(os.path.join(root, "commands", "declarations.tsv"))
    themes = {int(r[0]): r[1] for r in read_tsv(os.path.join(root, "commands", "themes.tsv"))}

    ordinary = {}
    private = {}
    for row in decl:
        number, impl, flags, kind = int(row[0]), row[1], row[2], row[3]
        if kind == "ordinary":
            ordinary[number] = impl
        else:
            private[number] = (impl, row[4] if len(row) > 4 else "")
    highest = max(list(ordinary) + list(private))

    with open(gram_path, "rb") as f:
        raw = f.read()
    errors = []
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError:
        print("gram.zqsyntax is not UTF-8")
        return 1
    if "\r" in text:
        errors.append("file: carriage returns found; lines end with a line feed only")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if len(lines) != highest:
        errors.append("file: %d lines, expected %d (one per number up to the highest declared)"
                      % (len(lines), highest))

    seen = {}
    for name in [split_line(p)[1] for _, (_, p) in sorted(private.items())]:
        seen.setdefault(fold(name), ("private", name))

    written = 0
    missing = []
    for n, line in enumerate(lines, start=1):
        stripped = line.strip()
        if not stripped:
            if n in ordinary:
                missing.append(n)
            continue
        written += 1
        where = "line %d" % n
        if n not in ordinary:
            if n in private:
                errors.append("%s: number is a private command; its line stays empty" % where)
            else:
                errors.append("%s: number is not declared; its line stays empty" % where)
        if line != stripped:
            errors.append("%s: blanks at the ends" % where)
        try:
            stripped.encode("mac_roman")
        except UnicodeEncodeError:
            errors.append("%s: characters outside the legacy code page" % where)
        if len(stripped.encode("mac_roman", "replace")) > 255:
            errors.append("%s: longer than 255 bytes" % where)
        if "//" in stripped:
            errors.append("%s: comments are not used in this file" % where)
        try:
            result, name, theme, params = split_line(stripped)
        except ValueError as e:
            errors.append("%s: %s" % (where, e))
            continue
        if result is not None and result not in RESULT_LETTERS:
            errors.append("%s: unknown result letter %r" % (where, result))
        if not name:
            errors.append("%s: no name" % where)
        elif name.startswith("_") or name.startswith("@"):
            errors.append("%s: name %r marks a hidden command" % (where, name))
        elif not NAME_RE.match(name):
            errors.append("%s: name %r does not follow the convention" % (where, name))
        key = fold(name)
        if key in seen:
            errors.append("%s: name %r already used by %s" % (where, name, seen[key]))
        else:
            seen[key] = ("line %d" % n, name)
        if theme not in themes:
            errors.append("%s: unknown theme %d" % (where, theme))
        if params:
            for p in check_params(params):
                errors.append("%s: %s" % (where, p))

    for n in shape_numbers:
        if 1 <= n <= len(lines) and lines[n - 1].strip():
            _, name, _, params = split_line(lines[n - 1])
            print("%d %s:" % (n, name))
            for s in (shapes(params) if params else [[]]):
                print("    (" + " ; ".join(s) + ")")

    if complete:
        for n in missing:
            errors.append("line %d: ordinary command %s has no prototype" % (n, ordinary[n]))
    for e in errors:
        print(e)
    print("%d lines, %d written, %d ordinary commands without a line yet, %d errors"
          % (len(lines), written, len(missing), len(errors)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

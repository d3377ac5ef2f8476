#!/usr/bin/env python3
"""Checks the language's text resources against gram.zqsyntax.

What is checked, for every ".lproj" folder of the resources folder:
  - every ".xlf" file is well-formed XLIFF (root "xliff", "file" elements with a language);
  - string lists (groups of restype "x-STR#") number their units 1, 2, 3 ... without a gap or a
    repeat: the language reads a list as a vector, so a gap would shift every later element;
  - string list 4 names every theme that a line of gram.zqsyntax uses;
  - string list 8 has one element per line of gram.zqsyntax (element n for command n); in the
    English folder each element is the name of the line;
  - string list 34 holds the 16 keywords, none empty, all different;
  - constants groups (restype "x-ZqK#"): each has a group id, unique across the folder, below
    15000 (their constants are stored in methods as group and index); every value reads as a
    typed value ("text:L", "text:R", "text:S" ...); constant names are unique across the groups
    (case and accents not significant) and are no command name;
  - help texts "cmd" + n: n is a command that has a line, the text is not empty and holds no
    "(" nor "{" (an English language object would replace the words before such a character
    with the command name);
in "smart constants.xml": well-formed; every "command" topic has a line in gram.zqsyntax;
every "param" key (command, position, previous constant) appears once; every group ("theme") and
every "item" names an existing constants group and constant; a "table" entry sits on a table
parameter; and the written files are what xliffmake.py makes of their sources today.

Usage: xliffcheck.py [--selftest] [resources folder]
Exit status 0 when no error was found.
"""

import glob
import os
import re
import sys
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True   # no __pycache__ left in the resources folder
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gramcheck import fold, split_line  # noqa: E402
from xliffmake import CONSTANT_NAME_RE, is_table_item, top_level_params  # noqa: E402

XLIFF_NS = "urn:oasis:names:tc:xliff:document:1.2"
QZ_NS = "urn:zq:constants"
KEYWORD_COUNT = 16
CODED_GROUP_LIMIT = 15000


def local(tag):
    return tag.rsplit("}", 1)[-1]


def qz(attrs, name):
    """A constants attribute, written "qz:name" in the files (namespace-aware parsers give it
    as "{urn}name")."""
    return attrs.get("{%s}%s" % (QZ_NS, name), attrs.get("qz:" + name))


class Gram:
    """What the checks need of gram.zqsyntax: names, themes and parameter lists by number."""

    def __init__(self, lines):
        self.lines = lines
        self.names = {}
        self.themes = set()
        self.params = {}
        for n, line in enumerate(lines, 1):
            if not line:
                continue
            try:
                _, name, theme, params = split_line(line)
            except ValueError:
                continue   # gramcheck.py reports malformed lines
            self.names[n] = name
            self.themes.add(theme)
            self.params[n] = params

    @classmethod
    def read(cls, path):
        with open(path, encoding="utf-8") as f:
            lines = [line.strip() for line in f.read().split("\n")]
        if lines and lines[-1] == "":
            lines.pop()
        return cls(lines)


def unit_text(unit):
    for kind in ("target", "source"):
        for child in unit:
            if local(child.tag) == kind:
                return child.text or ""
    return ""


def walk_groups(element):
    for child in element:
        if local(child.tag) == "group":
            yield child
            yield from walk_groups(child)


def units_of(group):
    return [c for c in group if local(c.tag) == "trans-unit"]


def value_error(value):
    """Why a constant value text does not read as a typed value, or None."""
    if value is None:
        return "no qz:value"
    colon = value.rfind(":")
    if colon < 0 or len(value) - colon != 2:
        return None if value else "empty value"   # read as an untyped value or a whole text
    letter, text = value[-1].upper(), value[:colon]
    if letter in "LI":
        return None if re.fullmatch(r"[+-]?\d+", text) else "%r is not an integer" % text
    if letter == "R":
        return None if re.fullmatch(r"[+-]?\d+([.,]\d*)?([eE][+-]?\d+)?", text) else "%r is not a number" % text
    if letter in "ST":
        return None
    return "unknown type letter %r" % value[-1]


class Checker:
    def __init__(self, gram):
        self.gram = gram
        self.errors = []

    def error(self, where, message):
        self.errors.append("%s: %s" % (where, message))

    # --- XLIFF -------------------------------------------------------------------------------

    def check_folder(self, folder, documents, english):
        """documents: list of (file name, parsed root or None when not well-formed)."""
        lists = {}
        groups = {}
        help_texts = {}
        for path, root in documents:
            if root is None:
                continue
            if local(root.tag) != "xliff":
                self.error(path, "the document element is not xliff")
                continue
            files = [f for f in root if local(f.tag) == "file"]
            if not files:
                self.error(path, "no file element")
            for file in files:
                if not (file.get("target-language") or file.get("source-language")):
                    self.error(path, "a file element states no language")
                body = [b for b in file if local(b.tag) == "body"]
                if not body:
                    self.error(path, "a file element has no body")
                    continue
                ids = set()
                for unit in body[0].iter():
                    if local(unit.tag) != "trans-unit":
                        continue
                    if unit.get("id") in ids:
                        self.error(path, "unit id %r given twice in one file element" % unit.get("id"))
                    ids.add(unit.get("id"))
                    key = unit.get("resname")
                    if key and key.startswith("cmd"):
                        help_texts.setdefault(key, []).append((path, unit_text(unit)))
                for group in walk_groups(body[0]):
                    restype = group.get("restype", "")
                    if restype == "x-STR#":
                        self._collect_list(path, group, lists)
                    elif restype == "x-ZqK#":
                        groups.setdefault(qz(group.attrib, "groupID"), []).append((path, group))
        self._check_lists(folder, lists, english)
        self._check_constants(folder, groups)
        self._check_help(folder, help_texts)
        return groups

    def _collect_list(self, path, group, lists):
        list_id = group.get("resname", "")
        if not list_id.isdigit():
            self.error(path, "string list with resname %r: not a number" % list_id)
            return
        entries = lists.setdefault(int(list_id), {})
        for unit in units_of(group):
            uid = unit.get("id", "")
            if not uid.isdigit():
                self.error(path, "string list %s: unit id %r is not a number" % (list_id, uid))
            elif int(uid) in entries:
                self.error(path, "string list %s: unit %s given twice" % (list_id, uid))
            else:
                entries[int(uid)] = unit_text(unit)

    def _check_lists(self, folder, lists, english):
        for list_id, entries in sorted(lists.items()):
            if entries and sorted(entries) != list(range(1, len(entries) + 1)):
                missing = sorted(set(range(1, max(entries) + 1)) - set(entries))
                self.error(folder, "string list %d: units not numbered from 1 without a gap (missing %s)"
                           % (list_id, missing[:5]))
        themes = lists.get(4, {})
        for theme in sorted(self.gram.themes):
            if theme == 0 or not themes.get(theme, "").strip():
                self.error(folder, "theme %d of gram.zqsyntax has no name in string list 4" % theme)
        names = lists.get(8)
        if names is not None:
            if len(names) != len(self.gram.lines):
                self.error(folder, "string list 8 has %d elements, gram.zqsyntax %d lines"
                           % (len(names), len(self.gram.lines)))
            if english:
                for n in range(1, len(self.gram.lines) + 1):
                    if names.get(n, "") != self.gram.names.get(n, ""):
                        self.error(folder, "string list 8 element %d is %r, command %d is named %r"
                                   % (n, names.get(n, ""), n, self.gram.names.get(n, "")))
        keywords = lists.get(34, {})
        texts = [keywords.get(i, "") for i in range(1, KEYWORD_COUNT + 1)]
        if len(keywords) != KEYWORD_COUNT or not all(t.strip() for t in texts) or len(set(texts)) != len(texts):
            self.error(folder, "string list 34 must hold %d different keywords" % KEYWORD_COUNT)

    def _check_constants(self, folder, groups):
        command_names = {fold(name) for name in self.gram.names.values()}
        seen_names = {}
        for gid, where in sorted(groups.items(), key=lambda kv: str(kv[0])):
            path = where[0][0]
            if gid is None or not gid.isdigit():
                self.error(path, "constants group without a numeric qz:groupID")
                continue
            if len(where) > 1:
                self.error(folder, "constants group id %s used by %d groups" % (gid, len(where)))
            if int(gid) >= CODED_GROUP_LIMIT:
                self.error(path, "constants group %s: id not below %d" % (gid, CODED_GROUP_LIMIT))
            for _, group in where:
                for unit in units_of(group):
                    name = unit_text(unit)
                    if qz(unit.attrib, "value") is None and qz(unit.attrib, "valueName") is None:
                        continue   # the group's name
                    problem = value_error(qz(unit.attrib, "value")) if qz(unit.attrib, "value") is not None else None
                    if problem:
                        self.error(path, "constant %r of group %s: %s" % (name, gid, problem))
                    if not name.strip():
                        continue
                    if not CONSTANT_NAME_RE.match(name):
                        self.error(path, "constant %r of group %s: not a name method text can spell" % (name, gid))
                    key = fold(name)
                    if key in seen_names:
                        self.error(path, "constant %r of group %s: name already used in group %s"
                                   % (name, gid, seen_names[key]))
                    seen_names[key] = gid
                    if key in command_names:
                        self.error(path, "constant %r is also a command name" % name)

    def _check_help(self, folder, help_texts):
        for key, where in sorted(help_texts.items()):
            path = where[0][0]
            number = key[3:]
            if len(where) > 1:
                self.error(folder, "help text %s given %d times" % (key, len(where)))
            if not number.isdigit() or int(number) not in self.gram.names:
                self.error(path, "help text %s: no command line of that number" % key)
            text = where[0][1]
            if not text.strip():
                self.error(path, "help text %s is empty" % key)
            if "(" in text or "{" in text:
                self.error(path, "help text %s holds '(' or '{'" % key)

    # --- smart constants ---------------------------------------------------------------------

    def check_smart(self, path, root, groups):
        """groups: constants group id (text) -> [(file, group element)], as check_folder gives."""
        counts = {}
        for gid, where in groups.items():
            counts[gid] = sum(1 for u in units_of(where[0][1]) if qz(u.attrib, "value") is not None
                              or qz(u.attrib, "valueName") is not None)
        keys = set()

        def walk(element, command):
            tag = local(element.tag)
            if tag == "command" and element.attrib:
                topic = element.get("topic", "")
                if not topic.isdigit() or int(topic) not in self.gram.names:
                    self.error(path, "command %r: no line in gram.zqsyntax" % topic)
                    command = None
                else:
                    command = int(topic)
            elif tag == "param" and element.attrib:
                self._check_param(path, element, command, keys, counts)
            for child in element:
                walk(child, command)

        walk(root, None)

    def _check_param(self, path, param, command, keys, counts):
        where = "command %s param %s" % (command, param.get("position"))
        if command is None:
            self.error(path, "%s: param outside a command" % where)
            return
        position = param.get("position", "0")
        if not re.fullmatch(r"\d+", position):
            self.error(path, "%s: position is not a number" % where)
            return
        key = (command, int(position), param.get("previoustheme", "0"), param.get("previousconstant", "0"))
        if key in keys:
            self.error(path, "%s: given twice (only the first counts)" % where)
        keys.add(key)
        items = [c for c in param if local(c.tag) == "item"]
        if param.get("type") == "table":
            top = top_level_params(self.gram.params.get(command, ""))
            if int(position) < 1 or int(position) > len(top) or not is_table_item(top[int(position) - 1]):
                self.error(path, "%s: a table list on a parameter that is not a table" % where)
            return
        theme = param.get("theme")
        if theme is None and not items:
            self.error(path, "%s: offers nothing" % where)
        if theme is not None and theme not in counts:
            self.error(path, "%s: no constants group %s" % (where, theme))
        for item in items:
            g, c = item.get("theme", ""), item.get("constant", "")
            if g not in counts or not c.isdigit() or not 1 <= int(c) <= counts[g]:
                self.error(path, "%s: item (%s, %s) is no constant" % (where, g, c))


def parse(path):
    try:
        return ET.parse(path).getroot(), None
    except ET.ParseError as e:
        return None, "%s: not well-formed: %s" % (path, e)


def check(resources):
    gram = Gram.read(os.path.join(resources, "gram.zqsyntax"))
    checker = Checker(gram)
    folders = sorted(glob.glob(os.path.join(resources, "*.lproj")))
    if not folders:
        checker.error(resources, "no .lproj folder")
    english_groups = {}
    for folder in folders:
        documents = []
        for path in sorted(glob.glob(os.path.join(folder, "*.xlf")) + glob.glob(os.path.join(folder, "*.xliff"))):
            root, problem = parse(path)
            if problem:
                checker.errors.append(problem)
            documents.append((path, root))
        english = os.path.basename(folder) in ("en.lproj", "en-US.lproj", "English.lproj")
        groups = checker.check_folder(folder, documents, english)
        if english:
            english_groups = groups
    smart = os.path.join(resources, "smart constants.xml")
    if os.path.exists(smart):
        root, problem = parse(smart)
        if problem:
            checker.errors.append(problem)
        else:
            checker.check_smart(smart, root, english_groups)
    check_generated(resources, checker)
    return checker, gram


def check_generated(resources, checker):
    """The written files must be what xliffmake.py makes of the current sources (a source edited
    without running it leaves stale texts behind)."""
    import xliffmake
    if os.path.realpath(resources) != os.path.realpath(xliffmake.RESOURCES):
        return
    for relative, text in xliffmake.build().items():
        path = os.path.join(resources, relative)
        try:
            with open(path, encoding="utf-8") as f:
                current = f.read()
        except OSError:
            current = None
        if current != text:
            checker.error(path, "not up to date with its sources: run tools/xliffmake.py")


# --- self test: each broken fixture must give its error --------------------------------------

SELFTEST_GRAM = ["Alpha : 1 : L", "", "L <== Beta : 2 : f' ; L"]


def _xliff(bodies, ns=""):
    """One file element per body (a text or a list of texts)."""
    if isinstance(bodies, str):
        bodies = [bodies]
    return '<xliff xmlns="%s"%s>%s</xliff>' % (XLIFF_NS, ns, "".join(
        '<file source-language="en"><body>%s</body></file>' % body for body in bodies))


def _list(list_id, texts, ids=None):
    ids = ids or range(1, len(texts) + 1)
    return '<group restype="x-STR#" resname="%d">%s</group>' % (list_id, "".join(
        '<trans-unit id="%d"><source>%s</source></trans-unit>' % (i, t) for i, t in zip(ids, texts)))


def _constants(gid, constants):
    units = "".join('<trans-unit id="%s.%d" qz:value="%s"><target>%s</target></trans-unit>' % (gid, i, v, n)
                    for i, (n, v) in enumerate(constants, 1))
    return ('<group restype="x-ZqK#" qz:groupID="%s"><trans-unit id="%s.0"><target>G</target></trans-unit>%s</group>'
            % (gid, gid, units))


def selftest():
    ns = ' xmlns:qz="%s"' % QZ_NS
    keywords = _list(34, ["k%d" % i for i in range(1, 17)])
    good_lists = [_list(4, ["One", "Two"]), _list(8, ["Alpha", "", "Beta"]), keywords]
    good_constants = _constants("1", [("Red", "1:L"), ("Name", "a:b:S")]) + _constants("2", [("Pi", "3,14:R")])
    good_help = '<trans-unit id="1" resname="cmd1"><source>Does alpha.</source></trans-unit>'
    good_smart = ('<s><command topic="3"><param position="1" type="table"/><param position="2" theme="1"/>'
                  '<param position="0"><item theme="2" constant="1"/></param></command></s>')
    cases = [
        ("sound files", good_lists, good_constants, good_help, good_smart, None),
        ("gap in a string list", [_list(4, ["One", "Two"], [1, 3]), _list(8, ["Alpha", "", "Beta"]), keywords],
         good_constants, good_help, good_smart, "without a gap"),
        ("theme without a name", [_list(4, ["One"]), _list(8, ["Alpha", "", "Beta"]), keywords],
         good_constants, good_help, good_smart, "theme 2"),
        ("command name out of step", [_list(4, ["One", "Two"]), _list(8, ["Alpha", "Beta", ""]), keywords],
         good_constants, good_help, good_smart, "element 2"),
        ("keyword missing", [_list(4, ["One", "Two"]), _list(8, ["Alpha", "", "Beta"]), _list(34, ["If"])],
         good_constants, good_help, good_smart, "string list 34"),
        ("unit ids repeated in one file", "".join(good_lists), good_constants, good_help, good_smart,
         "given twice in one file"),
        ("group id twice", good_lists, [good_constants, _constants("1", [("Blue", "2:L")])], good_help, good_smart,
         "used by 2 groups"),
        ("bad value", good_lists, _constants("1", [("Red", "x:L")]), good_help, good_smart, "not an integer"),
        ("constant name with a separator", good_lists, _constants("1", [(";Local;", "x:S")]), good_help,
         good_smart, "can spell"),
        ("unknown letter", good_lists, _constants("1", [("Red", "1:Q")]), good_help, good_smart, "type letter"),
        ("name in two groups", good_lists, good_constants + _constants("3", [("RED", "2:L")]), good_help,
         good_smart, "already used"),
        ("constant named like a command", good_lists, _constants("1", [("beta", "1:L")]), good_help, good_smart,
         "also a command name"),
        ("help with a parenthesis", good_lists, good_constants,
         '<trans-unit id="1" resname="cmd1"><source>Alpha (x).</source></trans-unit>', good_smart, "holds '('"),
        ("help of an empty line", good_lists, good_constants,
         '<trans-unit id="2" resname="cmd2"><source>Nothing.</source></trans-unit>', good_smart, "no command line"),
        ("smart command without line", good_lists, good_constants, good_help,
         '<s><command topic="2"><param position="1" theme="1"/></command></s>', "no line"),
        ("smart item out of range", good_lists, good_constants, good_help,
         '<s><command topic="3"><param position="2"><item theme="1" constant="3"/></param></command></s>',
         "is no constant"),
        ("smart unknown group", good_lists, good_constants, good_help,
         '<s><command topic="1"><param position="1" theme="9"/></command></s>', "no constants group"),
        ("smart table on a number", good_lists, good_constants, good_help,
         '<s><command topic="3"><param position="2" type="table"/></command></s>', "not a table"),
        ("smart key twice", good_lists, good_constants, good_help,
         '<s><command topic="1"><param position="1" theme="1"/><param position="1" theme="2"/></command></s>',
         "given twice"),
    ]
    failures = 0
    for label, lists, constants, help_units, smart, expected in cases:
        checker = Checker(Gram(SELFTEST_GRAM))
        docs = [("language.xlf", ET.fromstring(_xliff(lists))),
                ("constants.xlf", ET.fromstring(_xliff(constants, ns))),
                ("help.xlf", ET.fromstring(_xliff(help_units)))]
        groups = checker.check_folder("en.lproj", docs, True)
        checker.check_smart("smart constants.xml", ET.fromstring(smart), groups)
        found = any(expected in e for e in checker.errors) if expected else not checker.errors
        if not found:
            failures += 1
            print("selftest: %s: expected %s, got %s" % (label, expected or "no error", checker.errors))
    return failures


def main(argv):
    args = [a for a in argv[1:] if a != "--selftest"]
    if "--selftest" in argv[1:]:
        failures = selftest()
        print("selftest: %d failures" % failures)
        if failures:
            return 1
    resources = args[0] if args else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    checker, gram = check(resources)
    for e in checker.errors:
        print(e)
    help_count = 0
    for path in glob.glob(os.path.join(resources, "*.lproj", "*.xlf")):
        root, _ = parse(path)
        if root is not None:
            help_count += sum(1 for u in root.iter() if local(u.tag) == "trans-unit"
                              and (u.get("resname") or "").startswith("cmd"))
    print("%d commands with a line, %d help texts, %d errors" % (len(gram.names), help_count, len(checker.errors)))
    return 1 if checker.errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Writes the command declaration tables of the language from commands/declarations.tsv.

Each data line is: number, implementation name, thread-safe (0 or 1), kind (ordinary or
private) and, for a private command, its inline prototype. The output is a C++ source with
two arrays in the order of the file: kZqOrdinaryDeclarations and kZqPrivateDeclarations.

Usage: gendeclarations.py DECLARATIONS.tsv OUTPUT.cpp HEADER
  HEADER is the include path of the header that declares the two arrays.
"""
import sys

THREAD_SAFE = 2  # the language's flag for a command a preemptive process may call


def c_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def read(path):
    ordinary, private = [], []
    with open(path, encoding='utf-8') as data:
        for line_number, line in enumerate(data, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            fields = line.split('\t')
            where = f'{path}:{line_number}'
            if len(fields) < 4:
                sys.exit(f'{where}: expected number, implementation, thread-safe and kind')
            number, implementation, safe, kind = fields[:4]
            if not number.isdigit() or safe not in ('0', '1') or not implementation:
                sys.exit(f'{where}: bad number, implementation or thread-safe flag')
            flags = THREAD_SAFE if safe == '1' else 0
            if kind == 'ordinary':
                ordinary.append(f'    {{{number}, {c_string(implementation)}, {flags}}},')
            elif kind == 'private':
                if len(fields) < 5:
                    sys.exit(f'{where}: a private command needs its prototype')
                prototype = '\t'.join(fields[4:])
                private.append(f'    {{{number}, {c_string(prototype)}, {c_string(implementation)}, {flags}}},')
            else:
                sys.exit(f'{where}: unknown kind "{kind}"')
    return ordinary, private


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, output, header = sys.argv[1:]
    ordinary, private = read(source)
    count = 'int32_t(sizeof {0} / sizeof {0}[0])'
    text = '\n'.join([
        '// Generated at build time from resources/commands/declarations.tsv; edit that file.',
        f'#include "{header}"',
        '',
        'const ZqOrdinaryDeclaration kZqOrdinaryDeclarations[] = {',
        *ordinary,
        '};',
        'const int32_t kZqOrdinaryDeclarationCount = ' + count.format('kZqOrdinaryDeclarations') + ';',
        '',
        'const ZqPrivateDeclaration kZqPrivateDeclarations[] = {',
        *private,
        '};',
        'const int32_t kZqPrivateDeclarationCount = ' + count.format('kZqPrivateDeclarations') + ';',
        '',
    ])
    with open(output, 'w', encoding='utf-8') as out:
        out.write(text)


if __name__ == '__main__':
    main()

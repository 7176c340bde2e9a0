#!/usr/bin/env python3
"""Fails when two sources of one unity-built library give the same name to
something of their own.

    unity_names.py MANIFEST

MANIFEST lists, one per line, a library's name and one of its sources,
separated by a tab. A unity build compiles several sources of a library as
one translation unit, so what each source keeps to itself (names in its
anonymous namespace, static functions and variables, macros) meets the
other sources' own. The same name twice then either fails to compile or,
worse, quietly binds a call to the other source's overload. Which sources
share a batch changes whenever a source is added, so any two sources of a
library count.

This reads the sources, not the compiler's view: comments, strings and
preprocessor lines are dropped, and each top-level declaration in an
anonymous namespace gives its name (a class, enumeration, alias, function or
variable). Macro invocations (ALL_CAPS names followed by a parenthesis) are
ignored.
"""
import collections
import re
import sys

KEYWORDS = {
    'if', 'for', 'while', 'switch', 'return', 'sizeof', 'decltype', 'alignas',
    'noexcept', 'operator', 'static_assert', 'requires', 'const', 'constexpr',
    'static', 'inline', 'auto', 'void', 'int', 'bool', 'double', 'char',
}


def strip(text):
    text = re.sub(r'//[^\n]*', '', text)
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    text = re.sub(r'R"(\w*)\((.*?)\)\1"', '""', text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    text = re.sub(r"'(\\.|[^'\\\n])*'", "''", text)
    text = re.sub(r'__attribute__\s*\(\(.*?\)\)', '', text, flags=re.S)
    text = re.sub(r'\[\[.*?\]\]', '', text, flags=re.S)
    return text


def macros(text):
    return set(re.findall(r'^\s*#\s*define\s+(\w+)', text, flags=re.M))


def top_level(body):
    """The body with every nested brace block reduced to '{}'."""
    out, depth = [], 0
    for ch in body:
        if ch == '{':
            depth += 1
            if depth == 1:
                out.append('{}')
        elif ch == '}':
            depth -= 1
            if depth == 0:
                out.append(';')
        elif depth == 0:
            out.append(ch)
    return ''.join(out)


def block_after(text, start):
    depth, i = 1, start
    while depth and i < len(text):
        if text[i] == '{':
            depth += 1
        elif text[i] == '}':
            depth -= 1
        i += 1
    return text[start:i - 1]


def declared_name(statement):
    statement = statement.strip()
    if not statement or statement.startswith(('using namespace', 'namespace', 'static_assert', 'friend')):
        return None
    statement = re.sub(r'^template\s*<[^{;]*?>\s*', '', statement)
    match = re.match(r'(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(\w+)', statement)
    if match:
        return match.group(1)
    match = re.match(r'using\s+(\w+)\s*=', statement)
    if match:
        return match.group(1)
    if re.match(r'[A-Z][A-Z0-9_]*\s*\(', statement):
        return None  # a macro invocation
    equals = statement.find('=')
    for match in re.finditer(r'(\w+)\s*\(', statement):
        if equals >= 0 and match.start() > equals:
            break
        if match.group(1) not in KEYWORDS:
            return match.group(1)
    match = re.search(r'(\w+)\s*(?:\[[^\]]*\])?\s*(?:=|\{\}|$)', statement)
    if match and match.group(1) not in KEYWORDS:
        return match.group(1)
    return None


def own_names(path):
    with open(path, encoding='utf-8') as source:
        raw = source.read()
    names = set(macros(raw))
    text = re.sub(r'^\s*#[^\n]*(?:\\\n[^\n]*)*', '', strip(raw), flags=re.M)
    for match in re.finditer(r'\bnamespace\s*\{', text):
        for statement in top_level(block_after(text, match.end())).split(';'):
            name = declared_name(statement)
            if name:
                names.add(name)
    for match in re.finditer(r'^static\s+[^;{(=]*?\b(\w+)\s*[(=\[;{]', text, flags=re.M):
        names.add(match.group(1))
    return names


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    libraries = collections.defaultdict(list)
    with open(sys.argv[1], encoding='utf-8') as manifest:
        for line in manifest:
            if line.strip():
                library, source = line.rstrip('\n').split('\t')
                libraries[library].append(source)
    clashes = 0
    for library, sources in sorted(libraries.items()):
        owners = collections.defaultdict(list)
        for source in sorted(sources):
            for name in own_names(source):
                owners[name].append(source)
        for name, files in sorted(owners.items()):
            if len(files) > 1:
                clashes += 1
                print(f'{library}: "{name}" is a name of its own in {len(files)} sources:')
                for path in files:
                    print(f'    {path}')
    if clashes:
        print(f'\n{clashes} name(s) clash in unity batches: give each source\'s helper a name of its own.')
        return 1
    count = sum(len(s) for s in libraries.values())
    print(f'{count} sources of {len(libraries)} unity-built libraries: no name of a source\'s own repeats.')
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Lists function definitions whose body is longer than a limit.

Works on clang-formatted sources by brace matching: comments, string and
character literals are blanked first, then every '{' opened at namespace or
class scope whose head reads like a signature starts a function. Lambdas and
local classes inside a function count towards that function.

Usage: check_function_length.py [--max N] PATH...   (files or folders)
Exit status 1 and one "file:line: name is N lines" per finding when any is too long.
"""
import argparse
import os
import re
import sys

SOURCE_SUFFIXES = ('.cpp', '.h')
CONTROL = re.compile(r'^(if|for|while|switch|catch|do|else|try)\b')
SCOPE_KEYWORD = re.compile(r'\b(namespace|class|struct|union|enum)\b')


def blank_literals(text):
    """Replaces comments and literals by spaces, keeping newlines and offsets."""
    out = list(text)
    i, n = 0, len(text)

    def blank(a, b):
        for k in range(a, b):
            if out[k] != '\n':
                out[k] = ' '

    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            blank(i, j)
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            blank(i, j)
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                i += 1
                continue
            end = text.find(')' + m.group(1) + '"', i + m.end())
            j = n if end < 0 else end + len(m.group(1)) + 2
            blank(i + 1, j)
            i = j
        elif c in '"\'':
            # A quote between digits is a digit separator (1'000), not a literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            blank(i + 1, min(j, n))
            i = j + 1
        elif c == '#' and (i == 0 or text[i - 1] == '\n' or text[:i].rsplit('\n', 1)[-1].strip() == ''):
            # Preprocessor line, with its continuations.
            j = i
            while True:
                k = text.find('\n', j)
                if k < 0:
                    k = n
                    break
                if text[k - 1] != '\\':
                    break
                j = k + 1
            blank(i, k)
            i = k
        else:
            i += 1
    return ''.join(out)


def function_name(head):
    """The qualified name before the parameter list of a signature, or None."""
    depth = 0
    # The parameter list is the first top-level parenthesis group.
    for k, ch in enumerate(head):
        if ch == '(' and depth == 0:
            m = re.search(r'((?:[~\w]+\s*::\s*)*(?:operator\s*[^\s(]+|~?\w+))\s*$', head[:k])
            return re.sub(r'\s+', '', m.group(1)) if m else None
        if ch in '<':
            depth += 1
        elif ch == '>' and depth > 0:
            depth -= 1
    return None


def has_top_level(head, pattern):
    depth = 0
    for k, ch in enumerate(head):
        if ch in '([<':
            depth += 1
        elif ch in ')]>' and depth > 0:
            depth -= 1
        elif depth == 0 and re.match(pattern, head[k:]):
            return True
    return False


def scan(text):
    """Yields (line, name, body_lines) for every function definition in the text."""
    code = blank_literals(text)
    stack = []  # entries: ('scope'|'function'|'other', name, open offset)
    head_start = 0
    i, n = 0, len(code)
    while i < n:
        c = code[i]
        in_function = any(kind != 'scope' for kind, _, _ in stack)
        if c == ';':
            head_start = i + 1
        elif c == '{':
            head = ' '.join(code[head_start:i].split())
            if in_function:
                stack.append(('other', None, i))
            else:
                name = None
                if not SCOPE_KEYWORD.search(head.split('(')[0]) or re.search(r'\boperator\b', head):
                    assignment = has_top_level(re.sub(r'\boperator\s*[^\s(]+', 'operator', head), r'=(?!=)')
                    if not CONTROL.match(head) and not assignment:
                        name = function_name(head)
                if name and re.search(r'\)\s*:(?!:)', head) and re.search(r'[\w>]\s*$', head):
                    # Brace initialiser of a member in a constructor's initialiser list.
                    depth, j = 1, i + 1
                    while j < n and depth:
                        depth += {'{': 1, '}': -1}.get(code[j], 0)
                        j += 1
                    i = j
                    continue
                if name:
                    stack.append(('function', name, i))
                elif SCOPE_KEYWORD.search(head) or head.startswith('extern') or head == '':
                    stack.append(('scope', None, i))
                else:
                    stack.append(('other', None, i))
            head_start = i + 1
        elif c == '}':
            if stack:
                kind, name, start = stack.pop()
                if kind == 'function':
                    first = code.count('\n', 0, start) + 1
                    last = code.count('\n', 0, i) + 1
                    yield first, name, max(0, last - first - 1)
            head_start = i + 1
        i += 1


def source_files(paths):
    for path in paths:
        if os.path.isdir(path):
            for root, _, files in os.walk(path):
                for f in sorted(files):
                    if f.endswith(SOURCE_SUFFIXES):
                        yield os.path.join(root, f)
        else:
            yield path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--max', type=int, default=60)
    parser.add_argument('--all', action='store_true', help='list every function with its length')
    parser.add_argument('paths', nargs='+')
    args = parser.parse_args()
    long_ones = seen = 0
    for path in source_files(args.paths):
        with open(path, encoding='utf-8') as f:
            text = f.read()
        for line, name, length in scan(text):
            seen += 1
            if args.all or length > args.max:
                print(f'{path}:{line}: {name} is {length} lines')
            if length > args.max:
                long_ones += 1
    if seen == 0:
        print('no function definitions found in ' + ' '.join(args.paths), file=sys.stderr)
        return 2
    if long_ones:
        print(f'{long_ones} function(s) longer than {args.max} lines', file=sys.stderr)
    return 1 if long_ones else 0


if __name__ == '__main__':
    sys.exit(main())

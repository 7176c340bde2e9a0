#!/usr/bin/env python3
"""Where a build's time went, read from ninja's log.

    scripts/build-times.py [build folder] [--top N]

Reads <build>/.ninja_log (the last run of each output) and prints the time
per kind of step (compiling the libraries' sources or unity batches, the
tests' sources, moc and its output, precompiled headers, linking...) and the
slowest steps. A step's time is its own wall time, which is about the
processor time it took when the build did not run more jobs than there were
free processors; their sum is what the whole build costs, not how long it
took.
"""
import argparse
import os
import sys


def kind(output):
    name = os.path.basename(output)
    if '_autogen/' in output and not output.endswith('.o'):
        return 'moc (autogen)'
    if output.endswith('.gch') or 'cmake_pch' in name:
        return 'precompiled header'
    if output.endswith('.o'):
        if 'mocs_compilation' in name or name.startswith('moc_'):
            return 'compile moc output'
        if name.startswith('qrc_') or '/.qt/rcc/' in output or 'qrc_' in output:
            return 'compile resources'
        if 'unity_' in name:
            return 'compile unity batch'
        if output.startswith('tests/'):
            return 'compile test source'
        return 'compile source'
    if output.endswith('.a'):
        return 'archive'
    if output.endswith('.cpp') and 'qrc_' in name:
        return 'rcc'
    if output.endswith('.pdf'):
        return 'user guide'
    if '.' not in name or output.endswith(('.so', '.bin')) or name.startswith(('quillfen', 'install_probe')):
        return 'link'
    return 'other'


def read_log(path):
    steps = {}
    with open(path) as log:
        header = log.readline()
        if not header.startswith('# ninja log'):
            sys.exit(f'{path}: not a ninja log')
        for line in log:
            fields = line.rstrip('\n').split('\t')
            if len(fields) < 4:
                continue
            start, end, output = int(fields[0]), int(fields[1]), fields[3]
            # A later run of the same output replaces an earlier one; a run
            # that starts again at 0 begins a new build.
            steps[output] = (start, end)
    return steps


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('build', nargs='?', default='build')
    parser.add_argument('--top', type=int, default=20)
    args = parser.parse_args()
    steps = read_log(os.path.join(args.build, '.ninja_log'))
    if not steps:
        sys.exit('no steps')
    # Outputs of one command (several byproducts) share start and end.
    commands = {}
    for output, (start, end) in steps.items():
        commands.setdefault((start, end, kind(output)), output)
    total = sum(end - start for (start, end, _k) in commands)
    wall = max(end for (_s, end, _k) in commands) - min(s for (s, _e, _k) in commands)
    print(f'{len(commands)} steps, {total / 1000:.0f} s summed, {wall / 1000:.0f} s from first start to last end')
    per_kind = {}
    for (start, end, k) in commands:
        count, ms = per_kind.get(k, (0, 0))
        per_kind[k] = (count + 1, ms + end - start)
    print('\nby kind:')
    for k, (count, ms) in sorted(per_kind.items(), key=lambda item: -item[1][1]):
        print(f'  {k:22} {count:4} steps {ms / 1000:8.1f} s  {100 * ms / total:5.1f} %')
    print(f'\nslowest {args.top}:')
    slowest = sorted(commands.items(), key=lambda item: item[0][0] - item[0][1])[:args.top]
    for (start, end, k), output in slowest:
        print(f'  {(end - start) / 1000:7.1f} s  {output}')


if __name__ == '__main__':
    main()

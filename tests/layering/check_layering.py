#!/usr/bin/env python3
"""Checks the layering of the source tree against the build.

Fails when
- two folders include each other's files, directly or around a loop (every
  folder counts on its own, a subfolder as much as its parent), and
- a file of a target includes a header that belongs to a library (one of the
  tree or an imported one, such as a Qt module) which the target does not
  link, directly or through the public links of what it links, and
- a library links another one (of the tree, or an imported one with headers)
  whose headers none of its files include, neither that library's own nor
  those of what it links publicly. Libraries linked whole (between
  --whole-archive and --no-whole-archive: the plug-in module gathers its parts)
  are linked for their symbols, not their headers.

The targets, their sources, links and include folders come from the table the
build writes (weftmap_write_target_table in cmake/WeftmapHelpers.cmake).
Known exceptions stand in an allow-list, one per line:
    loop FOLDER -> FOLDER       the include edge is left out of the loop search
    unlinked TARGET HEADER      the target may include the header unlinked
    unused TARGET LIBRARY       the target may link the library unused
An exception that no longer occurs is an error too, so that the list shrinks
with the faults it excuses.

usage: check_layering.py TABLE SOURCE_DIR [ALLOW_LIST]
"""

import os
import re
import sys
from collections import defaultdict

SOURCE_EXTENSIONS = ('.h', '.hh', '.hpp', '.inc', '.c', '.cc', '.cpp', '.cxx')
LIBRARY_TYPES = {'STATIC_LIBRARY', 'SHARED_LIBRARY', 'MODULE_LIBRARY', 'OBJECT_LIBRARY',
                 'INTERFACE_LIBRARY', 'UNKNOWN_LIBRARY'}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.M)
BLOCK_COMMENT = re.compile(r'/\*.*?\*/', re.S)


class Target:
    def __init__(self, fields):
        (self.name, self.type, self.folder, sources, links, interface_links,
         includes, interface_includes) = (fields + [''] * 8)[:8]
        self.imported = not self.folder
        self.sources = split(sources)
        self.links = split(links)
        self.interface_links = split(interface_links)
        self.includes = [strip_build_interface(d) for d in split(includes)]
        self.interface_includes = [strip_build_interface(d) for d in split(interface_includes)]


def split(field):
    # A ;-list whose items may hold generator expressions with ; inside.
    items, depth, current = [], 0, ''
    for c in field:
        if c == ';' and depth == 0:
            items.append(current)
            current = ''
            continue
        if c == '<' and current.endswith('$'):
            depth += 1
        elif c == '>' and depth:
            depth -= 1
        current += c
    items.append(current)
    return [i for i in items if i]


def strip_build_interface(item):
    m = re.fullmatch(r'\$<BUILD_INTERFACE:(.*)>', item)
    return m.group(1) if m else item


def link_names(items, whole=True):
    """The targets a link list names, without those linked for the linker only
    (and without those linked whole unless whole)."""
    names, inside = [], False
    for item in items:
        if item in ('-Wl,--whole-archive', '-Wl,--no-whole-archive'):
            inside = item == '-Wl,--whole-archive'
            continue
        if inside and not whole:
            continue
        if item.startswith('$<'):
            continue  # $<LINK_ONLY:...> grants no headers; other expressions name no target here
        if item.startswith('-'):
            continue
        names.append(item)
    return names


def read_table(path):
    targets, implicit = {}, []
    with open(path, encoding='utf-8') as table:
        for line in table:
            fields = line.rstrip('\n').split('\t')
            if fields[0] == '-' and fields[1] == 'IMPLICIT_INCLUDE_DIRECTORIES':
                implicit = split(fields[6])
                continue
            target = Target(fields)
            targets[target.name] = target
    return targets, implicit


def reach(targets, name):
    """The target and every library whose headers it may include: what it links,
    and, from there on, what those link publicly."""
    seen = {name}
    t = targets[name]
    # What an interface library links, it links for its users as for itself.
    direct = t.interface_links if t.type == 'INTERFACE_LIBRARY' else t.links
    todo = [n for n in link_names(direct) if n in targets]
    while todo:
        n = todo.pop()
        if n in seen:
            continue
        seen.add(n)
        todo.extend(m for m in link_names(targets[n].interface_links) if m in targets)
    return seen


def tree_files(root):
    for folder, subfolders, files in os.walk(root):
        # Build trees (any folder with a CMake cache) and hidden folders are not sources.
        subfolders[:] = sorted(s for s in subfolders if not s.startswith('.')
                               and not os.path.exists(os.path.join(folder, s, 'CMakeCache.txt')))
        for f in sorted(files):
            if f.endswith(SOURCE_EXTENSIONS):
                yield os.path.join(folder, f)


def includes_of(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        text = BLOCK_COMMENT.sub(lambda m: '\n' * m.group(0).count('\n'), f.read())
    for m in INCLUDE.finditer(text):
        line = text.count('\n', 0, m.start()) + 1
        yield m.group(1) == '"', m.group(2), line


class Layering:
    def __init__(self, table, root, allowed_text=''):
        self.root = os.path.realpath(root)
        self.build = os.path.dirname(os.path.realpath(table))
        self.targets, implicit = read_table(table)
        self.implicit = {os.path.realpath(d) for d in implicit}
        self.allowed_loops, self.allowed_unlinked, self.allowed_unused = parse_allowed(allowed_text)

        # Headers belong to the libraries that list them; an executable's own
        # headers belong to no library.
        self.owners = defaultdict(set)
        self.files_of = {}
        for t in self.targets.values():
            files = [os.path.realpath(os.path.join(t.folder, s)) for s in t.sources if not s.startswith('$<')]
            # Files the build generates (its folder lies in the tree) are not sources.
            files = [f for f in files if self.in_tree(f) and not f.startswith(self.build + os.sep)]
            self.files_of[t.name] = files
            if t.type in LIBRARY_TYPES:
                for f in files:
                    self.owners[f].add(t.name)
        self.reach = {n: reach(self.targets, n) for n, t in self.targets.items() if not t.imported}

        tree_dirs = set()
        self.external_dirs = []  # (folder, imported library)
        for t in self.targets.values():
            for d in t.includes + t.interface_includes:
                if d.startswith('$<'):
                    continue
                d = os.path.realpath(d)
                if self.in_tree(d):
                    tree_dirs.add(d)
                elif t.imported and d not in self.implicit:
                    self.external_dirs.append((d, t.name))
        self.tree_dirs = sorted(tree_dirs)
        self.targets_of = defaultdict(set)
        for name, files in self.files_of.items():
            for f in files:
                self.targets_of[f].add(name)

    def in_tree(self, path):
        return path == self.root or path.startswith(self.root + os.sep)

    def folders_searched(self, path):
        """The folders a compile of this file searches, as its targets set them."""
        dirs = []
        for name in sorted(self.targets_of.get(path, ())):
            t = self.targets[name]
            dirs += t.includes
            for n in sorted(self.reach[name]):
                dirs += self.targets[n].interface_includes
        dirs = [os.path.realpath(d) for d in dirs if not d.startswith('$<')]
        return [d for d in dirs if self.in_tree(d)] + [self.root] + self.tree_dirs

    def resolve(self, path, quoted, name):
        """The included file: (path, owners), or None for a system header."""
        candidates = ([os.path.dirname(path)] if quoted else []) + self.folders_searched(path)
        for d in candidates:
            p = os.path.realpath(os.path.join(d, name))
            if os.path.isfile(p):
                return p, self.owners.get(p, set())
        best, owners, found = -1, set(), None
        for d, target in self.external_dirs:
            p = os.path.join(d, name)
            if os.path.isfile(p):
                found = p
                break
        if found is None:
            return None
        found_dir = os.path.dirname(os.path.realpath(found))
        for d, target in self.external_dirs:
            if found_dir == d or found_dir.startswith(d.rstrip(os.sep) + os.sep):
                if len(d) > best:
                    best, owners = len(d), {target}
                elif len(d) == best:
                    owners.add(target)
        return found, owners

    def rel(self, path):
        return os.path.relpath(path, self.root) if self.in_tree(path) else path

    def folder(self, path):
        return os.path.dirname(self.rel(path)) or '.'

    def unlinked_includes(self):
        faults, used_allowances = [], set()
        for name in sorted(self.reach):
            for f in self.files_of[name]:
                if not os.path.isfile(f):
                    continue
                for quoted, included, line in includes_of(f):
                    found = self.resolve(f, quoted, included)
                    if not found:
                        continue
                    header, owners = found
                    if not owners or name in owners or owners & self.reach[name]:
                        continue
                    key = (name, self.rel(header))
                    if key in self.allowed_unlinked:
                        used_allowances.add(key)
                        continue
                    faults.append('%s:%d includes %s, a header of %s, which %s does not link'
                                  % (self.rel(f), line, self.rel(header),
                                     ' or '.join(sorted(owners)), name))
        for key in sorted(self.allowed_unlinked - used_allowances):
            faults.append('allow-list: "unlinked %s %s" no longer occurs; remove it' % key)
        return faults

    def has_headers(self, name):
        t = self.targets[name]
        if not t.imported:
            return any(f.endswith(('.h', '.hh', '.hpp', '.inc')) for f in self.files_of[name])
        return any(d == name for _, d in self.external_dirs)

    def unused_links(self):
        faults, used_allowances = [], set()
        for name in sorted(self.reach):
            t = self.targets[name]
            if t.type not in LIBRARY_TYPES:
                continue
            included = set()
            for f in self.files_of[name]:
                if not os.path.isfile(f):
                    continue
                for quoted, header, _ in includes_of(f):
                    found = self.resolve(f, quoted, header)
                    if found:
                        included |= found[1]
            direct = t.interface_links if t.type == 'INTERFACE_LIBRARY' else t.links
            for d in link_names(direct, whole=False):
                if d not in self.targets or not self.has_headers(d):
                    continue
                if included & reach(self.targets, d):
                    continue
                if (name, d) in self.allowed_unused:
                    used_allowances.add((name, d))
                    continue
                faults.append('%s links %s but includes none of its headers' % (name, d))
        for key in sorted(self.allowed_unused - used_allowances):
            faults.append('allow-list: "unused %s %s" no longer occurs; remove it' % key)
        return faults

    def folder_edges(self):
        edges = defaultdict(list)  # (from, to) -> [(file, line, header)]
        for f in tree_files(self.root):
            f = os.path.realpath(f)
            for quoted, included, line in includes_of(f):
                found = self.resolve(f, quoted, included)
                if not found or not self.in_tree(found[0]):
                    continue
                a, b = self.folder(f), self.folder(found[0])
                if a != b:
                    edges[(a, b)].append((self.rel(f), line, self.rel(found[0])))
        return edges

    def loops(self):
        edges = self.folder_edges()
        faults = []
        for a, b in sorted(self.allowed_loops - set(edges)):
            faults.append('allow-list: "loop %s -> %s" no longer occurs; remove it' % (a, b))
        graph = defaultdict(set)
        for a, b in edges:
            if (a, b) not in self.allowed_loops:
                graph[a].add(b)
        for component in strongly_connected(graph):
            members = set(component)
            lines = ['include loop between the folders %s:' % ', '.join(sorted(members))]
            for (a, b), where in sorted(edges.items()):
                if a in members and b in members and (a, b) not in self.allowed_loops:
                    f, line, header = where[0]
                    more = ' (and %d more)' % (len(where) - 1) if len(where) > 1 else ''
                    lines.append('    %s -> %s: %s:%d includes %s%s' % (a, b, f, line, header, more))
            faults.append('\n'.join(lines))
        return faults


def parse_allowed(text):
    loops, unlinked, unused = set(), set(), set()
    for raw in text.splitlines():
        line = raw.split('#', 1)[0].strip()
        if not line:
            continue
        words = line.split()
        if words[0] == 'loop' and len(words) == 4 and words[2] == '->':
            loops.add((words[1], words[3]))
        elif words[0] == 'unlinked' and len(words) == 3:
            unlinked.add((words[1], words[2]))
        elif words[0] == 'unused' and len(words) == 3:
            unused.add((words[1], words[2]))
        else:
            raise ValueError('allow-list: cannot read "%s"' % raw.strip())
    return loops, unlinked, unused


def strongly_connected(graph):
    """Tarjan's components of more than one node, each sorted, in sorted order."""
    index, low, stack, on_stack, result = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                result.append(sorted(component))

    sys.setrecursionlimit(max(1000, 10 * len(graph) + 100))
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return sorted(result)


def main(argv):
    if len(argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    allowed = open(argv[3], encoding='utf-8').read() if len(argv) == 4 else ''
    layering = Layering(argv[1], argv[2], allowed)
    faults = layering.loops() + layering.unlinked_includes() + layering.unused_links()
    for fault in faults:
        print('FAIL: ' + fault)
    if not faults:
        print('ok: no include loop between folders; every target links what its files include, '
              'every library uses what it links (%d targets)' % len(layering.reach))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""check_layering.py on small trees with the faults planted that it must find."""

import os
import shutil
import tempfile
import unittest

import check_layering


class Tree:
    """A source tree and its target table: files by path, targets by name."""

    def __init__(self, files, targets):
        self.top = tempfile.mkdtemp(prefix='layering-')
        self.root = os.path.join(self.top, 'src')
        self.external = os.path.join(self.top, 'external', 'QtExtra')
        for path, text in files.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as f:
                f.write(text)
        os.makedirs(self.external)
        open(os.path.join(self.external, 'QExtra'), 'w').close()
        rows = []
        for name, (kind, folder, sources, links, interface_links) in targets.items():
            rows.append([name, kind, os.path.join(self.root, folder) if folder else '',
                         ';'.join(sources), ';'.join(links), ';'.join(interface_links),
                         self.root if folder else '', '' if folder else self.external])
        rows.append(['-', 'IMPLICIT_INCLUDE_DIRECTORIES', '', '', '', '', '/usr/include', ''])
        # The table lies beside the tree, as in a build folder.
        self.table = os.path.join(self.root, 'build', 'targets.tsv')
        os.makedirs(os.path.dirname(self.table))
        open(os.path.join(self.root, 'build', 'CMakeCache.txt'), 'w').close()
        with open(self.table, 'w', encoding='utf-8') as f:
            f.writelines('\t'.join(r) + '\n' for r in rows)

    def faults(self, allowed=''):
        layering = check_layering.Layering(self.table, self.root, allowed)
        return layering.loops() + layering.unlinked_includes() + layering.unused_links()

    def remove(self):
        shutil.rmtree(self.top)


def lib(folder, sources, links=(), public=None):
    """A static library; its links are public unless public says otherwise."""
    return ('STATIC_LIBRARY', folder, list(sources), list(links),
            list(links) if public is None else list(public))


# base <- middle <- top, and Qt's stand-in QtExtra, an imported library.
BASE = {
    'base/base.h': '#pragma once\n',
    'base/base.cpp': '#include "base/base.h"\n',
    'middle/middle.h': '#pragma once\n#include "base/base.h"\n',
    'middle/middle.cpp': '#include "middle/middle.h"\n',
    'top/top.cpp': '#include "middle/middle.h"\n',
}
TARGETS = {
    'base': lib('base', ['base.h', 'base.cpp']),
    'middle': lib('middle', ['middle.h', 'middle.cpp'], ['base']),
    'top': lib('top', ['top.cpp'], ['middle']),
    'Qt::Extra': ('SHARED_LIBRARY', '', [], [], []),
}


class TestCheckLayering(unittest.TestCase):
    # name: (files changed or added, targets changed or added, allow-list,
    #        the faults expected, each as its parts joined by ' ... ')
    cases = {
        'the layered tree passes': ({}, {}, '', []),
        'a header reached through a public link passes': (
            {'top/top.cpp': '#include "middle/middle.h"\n#include "base/base.h"\n'}, {}, '', []),
        'a loop between two folders': (
            {'base/base.cpp': '#include "base/base.h"\n#include "middle/middle.h"\n'},
            {'base': lib('base', ['base.h', 'base.cpp'], ['middle'])}, '',
            ['include loop between the folders base, middle']),
        'a loop between a folder and its subfolder': (
            {'base/inner/inner.h': '#pragma once\n#include "base/base.h"\n',
             'base/base.h': '#pragma once\n#include "base/inner/inner.h"\n'},
            {'base': lib('base', ['base.h', 'base.cpp', 'inner/inner.h'])}, '',
            ['include loop between the folders base, base/inner']),
        'a loop left out by the allow-list': (
            {'base/base.cpp': '#include "base/base.h"\n#include "middle/middle.h"\n'},
            {'base': lib('base', ['base.h', 'base.cpp'], ['middle'])}, 'loop base -> middle\n', []),
        'a header of a library not linked': (
            {'top/top.cpp': '#include "middle/middle.h"\n#include "side/side.h"\n', 'side/side.h': ''},
            {'side': lib('side', ['side.h'])}, '',
            ['top/top.cpp:2 includes side/side.h, a header of side, which top does not link']),
        'a header of a library linked privately by what is linked': (
            {'top/top.cpp': '#include "middle/middle.h"\n#include "base/base.h"\n'},
            {'middle': lib('middle', ['middle.h', 'middle.cpp'], ['base'], ['$<LINK_ONLY:base>'])}, '',
            ['top/top.cpp:2 includes base/base.h, a header of base, which top does not link']),
        'an imported library\'s header not linked': (
            {'top/top.cpp': '#include "middle/middle.h"\n#include <QExtra>\n'}, {}, '',
            ['top/top.cpp:2 includes ... QtExtra/QExtra, a header of Qt::Extra, which top does not link']),
        'an imported library\'s header linked': (
            {'top/top.cpp': '#include "middle/middle.h"\n#include <QExtra>\n'},
            {'top': lib('top', ['top.cpp'], ['middle', 'Qt::Extra'])}, '', []),
        'an unlinked header left out by the allow-list': (
            {'top/top.cpp': '#include "middle/middle.h"\n#include <QExtra>\n'}, {},
            'unlinked top %EXTERNAL%/QExtra\n', []),
        'a library linked but not used': (
            {}, {'top': lib('top', ['top.cpp'], ['middle', 'Qt::Extra'])}, '',
            ['top links Qt::Extra but includes none of its headers']),
        'libraries linked whole are not used by their headers': (
            {}, {'top': lib('top', ['top.cpp'], ['middle', '-Wl,--whole-archive', 'base',
                                                  '-Wl,--no-whole-archive'])}, '', []),
        'an allowance that no longer applies': (
            {}, {}, 'loop base -> middle\nunlinked top base/base.h\nunused top base\n',
            ['allow-list: "loop base -> middle" no longer occurs',
             'allow-list: "unlinked top base/base.h" no longer occurs',
             'allow-list: "unused top base" no longer occurs']),
        'an include in a comment does not count': (
            {'base/base.cpp': '#include "base/base.h"\n/*\n#include "middle/middle.h"\n*/\n'}, {}, '', []),
    }

    def test_cases(self):
        for name, (files, targets, allowed, expected) in self.cases.items():
            with self.subTest(name):
                tree = Tree({**BASE, **files}, {**TARGETS, **targets})
                try:
                    faults = tree.faults(allowed.replace('%EXTERNAL%', tree.external))
                finally:
                    tree.remove()
                self.assertEqual(len(faults), len(expected), '\n'.join(faults))
                for fault, parts in zip(faults, expected):
                    for part in parts.split(' ... '):
                        self.assertIn(part, fault)


if __name__ == '__main__':
    unittest.main()

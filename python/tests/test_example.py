"""The worked example of docs/python.md runs as written and prints what the page shows."""

import os
import re
import subprocess
import sys

import weftmap

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def test_the_worked_example_prints_what_the_page_shows(tmp_path):
    page = open(os.path.join(SOURCE, "docs", "python.md"), encoding="utf-8").read()
    script = os.path.join(SOURCE, "python", "examples", "group_nbs.py")
    shown = re.search(r"```python\n(.*?)```", page, re.S).group(1)
    assert shown == open(script, encoding="utf-8").read(), "the page shows python/examples/group_nbs.py as it is"
    printed = re.search(r"prints \(in about a second\)\n\n((?:    .*\n)+)", page).group(1)
    expected = [line[4:] for line in printed.splitlines()]

    root = tmp_path / "build" / "group-example"
    subprocess.run([sys.executable, os.path.join(SOURCE, "python", "examples", "make_group_example.py"), str(root)],
                   check=True, capture_output=True)
    # The package this test imports, wherever the example runs.
    package = os.path.dirname(os.path.dirname(os.path.abspath(weftmap.__file__)))
    env = dict(os.environ, PYTHONPATH=package)
    run = subprocess.run([sys.executable, script], cwd=tmp_path, check=True, capture_output=True, text=True, env=env)
    assert run.stdout.splitlines() == expected

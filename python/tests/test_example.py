"""The worked examples of docs/python.md run as written and print what the page shows."""

import os
import re
import subprocess
import sys

import pytest

import weftmap

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PAGE = open(os.path.join(SOURCE, "docs", "python.md"), encoding="utf-8").read()
# "`python/examples/NAME.py`:", its code, then "prints ..." and the indented lines it prints.
EXAMPLES = re.findall(r"`python/examples/(\w+\.py)`:\n\n```python\n((?s:.*?))```\n\nprints[^\n]*\n\n((?:    [^\n]*\n)+)",
                      PAGE)


@pytest.fixture(scope="module")
def dataset(tmp_path_factory):
    folder = tmp_path_factory.mktemp("example")
    root = folder / "build" / "group-example"
    subprocess.run([sys.executable, os.path.join(SOURCE, "python", "examples", "make_group_example.py"), str(root)],
                   check=True, capture_output=True)
    subprocess.run([sys.executable, os.path.join(SOURCE, "scripts", "make-motion-study.py"),
                    str(folder / "build" / "motion-example"), "30"], check=True, capture_output=True)
    return folder


def test_the_page_shows_every_example():
    assert [name for name, _, _ in EXAMPLES] == ["group_nbs.py", "group_model.py", "denoise_qcfc.py"]


@pytest.mark.parametrize("name, shown, printed", EXAMPLES, ids=[name for name, _, _ in EXAMPLES])
def test_the_worked_example_prints_what_the_page_shows(dataset, name, shown, printed):
    script = os.path.join(SOURCE, "python", "examples", name)
    assert shown == open(script, encoding="utf-8").read(), f"the page shows python/examples/{name} as it is"
    expected = [line[4:] for line in printed.splitlines()]
    # The package this test imports, wherever the example runs.
    package = os.path.dirname(os.path.dirname(os.path.abspath(weftmap.__file__)))
    env = dict(os.environ, PYTHONPATH=package)
    run = subprocess.run([sys.executable, script], cwd=dataset, check=True, capture_output=True, text=True, env=env)
    assert run.stdout.splitlines() == expected

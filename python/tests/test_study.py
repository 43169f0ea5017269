"""run_study through the batch pipeline: the same numbers as the package's own calls, its errors, a stop."""

import json
import os
import signal

import numpy as np
import pytest

import weftmap
from conftest import write_nifti_run


def write_study(folder, rng, subjects=2, **keys):
    entries = []
    for s in range(subjects):
        run = write_nifti_run(os.path.join(folder, f"sub-{s:02d}"), rng)
        entries.append({"name": f"sub-{s:02d}", "bold": run["bold"], "atlas": run["atlas"], "labels": run["labels"]})
    path = os.path.join(folder, "study.json")
    with open(path, "w") as f:
        json.dump(dict({"subjects": entries, "mst": False}, **keys), f)
    return path, entries


def test_a_study_gives_the_numbers_of_the_package(tmp_path, rng):
    study, subjects = write_study(str(tmp_path), rng, measure="partial_correlation", shrinkage="ledoit_wolf")
    lines = []
    result = weftmap.run_study(study, str(tmp_path / "out"), on_line=lines.append)
    assert result.status == 0 and result.lines == lines
    assert sorted(line.split(":")[0].split()[1] for line in lines if ": done" in line) == ["sub-00", "sub-01"]
    for subject in subjects:
        regions = weftmap.read_regions(subject["bold"], subject["atlas"], subject["labels"])
        M = weftmap.ConnectivityMeasure(kind="partial correlation", shrinkage="ledoit_wolf").fit_transform(
            [regions.series])[0]
        expected = np.abs(M)
        np.fill_diagonal(expected, 0)
        written = np.loadtxt(tmp_path / "out" / subject["name"] / "connectivity.csv", delimiter=",", dtype=np.float32)
        np.testing.assert_array_equal(written, expected)


def test_study_problems_raise(tmp_path, rng):
    with pytest.raises(FileNotFoundError):
        weftmap.run_study(str(tmp_path / "none.json"), str(tmp_path / "out"))
    study, subjects = write_study(str(tmp_path), rng, subjects=1, measure="coherence")
    with pytest.raises(ValueError, match="measure") as raised:
        weftmap.run_study(study, str(tmp_path / "out"), on_line=None)
    assert raised.value.lines
    os.remove(subjects[0]["atlas"])
    with open(study, "w") as f:
        json.dump({"subjects": subjects}, f)
    with pytest.raises(weftmap.StudyError) as raised:
        weftmap.run_study(study, str(tmp_path / "out"), on_line=None)
    assert raised.value.status == 1 and any("failed" in line for line in raised.value.lines)


def test_ctrl_c_stops_the_run_and_the_next_run_goes_on(tmp_path, rng):
    study, subjects = write_study(str(tmp_path), rng, subjects=12)
    out = tmp_path / "out"

    def interrupt(line):
        if line.startswith("[1/"):
            os.kill(os.getpid(), signal.SIGINT)

    with pytest.raises(KeyboardInterrupt):
        weftmap.run_study(study, str(out), jobs=1, on_line=interrupt)
    finished = [s["name"] for s in subjects if (out / s["name"] / "subject.json").exists()]
    assert 1 <= len(finished) < len(subjects)
    assert not (out / "study-results.json").exists()
    result = weftmap.run_study(study, str(out), skip_existing=True, on_line=None)
    assert sum("up to date, skipped" in line for line in result.lines) == len(finished)
    assert (out / "study-results.json").exists()


def test_a_callback_that_raises_stops_the_run(tmp_path, rng):
    study, _ = write_study(str(tmp_path), rng, subjects=6)

    def fail(line):
        raise RuntimeError("stop here")

    with pytest.raises(RuntimeError, match="stop here"):
        weftmap.run_study(study, str(tmp_path / "out"), jobs=1, on_line=fail)

"""A study file through weftmap-batch's pipeline (docs/batch.md)."""

import sys
from collections import namedtuple

from weftmap import _weftmap

StudyRun = namedtuple("StudyRun", "status lines")
StudyRun.__doc__ = """A finished run: its exit status (0) and every line the tool printed."""

# The tool's exit statuses (tools/batch/studyrun.h).
_FAILED, _USAGE = 1, 2


class StudyError(RuntimeError):
    """A study run in which a subject or the group step failed; ``lines`` holds what the tool printed,
    ``status`` its exit status."""

    def __init__(self, message, status, lines):
        super().__init__(message)
        self.status = status
        self.lines = lines


def _print_line(line):
    print("weftmap-batch: " + line, file=sys.stderr, flush=True)


def run_study(study, out, subject=None, subject_index=None, jobs=0, skip_existing=False, fail_fast=False,
              on_line=_print_line):
    """Computes a study file into the folder ``out`` as ``weftmap-batch run STUDY OUT`` does.

    The same options: ``subject`` (a name) or ``subject_index`` (from 0)
    compute one subject only, ``jobs`` bounds the subjects computed at once
    (0: one per usable CPU), ``skip_existing`` keeps the subject folders whose
    inputs and settings are unchanged, ``fail_fast`` stops after the first
    failure. Each line the tool prints goes to ``on_line`` (standard error by
    default; None: nowhere) as it comes. Ctrl-C stops the run as SIGINT stops
    the tool (subjects not finished are not written) and raises
    KeyboardInterrupt.

    Returns a StudyRun. A study file that cannot be read or is malformed
    raises ValueError (OSError when it is missing), a failed subject
    StudyError; both carry the tool's lines.
    """
    status, lines = _weftmap.run_study(study, out, subject, -1 if subject_index is None else int(subject_index),
                                       int(jobs), bool(skip_existing), bool(fail_fast), on_line)
    if status == 0:
        return StudyRun(status, lines)
    message = "\n".join(lines) or f"weftmap-batch run ended with status {status}"
    if status == _USAGE:
        error = ValueError(message)
        error.lines = lines
        raise error
    raise StudyError(message, status, lines)


__all__ = ["StudyError", "StudyRun", "run_study"]

"""The GIL while the core computes, and the core's thread budget."""

import os
import subprocess
import sys
import textwrap
import threading

import numpy as np

import weftmap
from conftest import weighted_graph


def test_the_gil_is_released_while_the_core_computes(rng):
    W = weighted_graph(rng, 60, 0.3)
    counted = [0]
    running = threading.Event()
    done = threading.Event()

    def count():
        running.set()
        while not done.is_set():
            counted[0] += 1

    thread = threading.Thread(target=count)
    thread.start()
    running.wait()
    start = counted[0]
    weftmap.graph.small_world(W, randomisations=200)
    during = counted[0] - start
    done.set()
    thread.join()
    # Holding the GIL, the counting thread would not get past a switch or two.
    assert during > 10000


def test_the_thread_budget_bounds_the_helpers():
    # In a process of its own: the pool's threads stay for a while once started.
    script = textwrap.dedent("""
        import os
        import time
        import numpy as np
        import weftmap
        X = np.random.default_rng(0).standard_normal((2000, 400)).astype(np.float32)
        tasks = lambda: len(os.listdir("/proc/self/task"))
        weftmap.set_num_threads(1)
        before = tasks()
        for _ in range(3):
            weftmap.ConnectivityMeasure().fit_transform([X])
        alone = tasks()
        weftmap.set_num_threads(3)
        # The pool may keep more idle threads than run at once; the CPU time
        # shows how many ran: at most three times the wall time.
        wall, cpu = time.perf_counter(), time.process_time()
        for _ in range(20):
            weftmap.ConnectivityMeasure().fit_transform([X])
        ratio = (time.process_time() - cpu) / (time.perf_counter() - wall)
        print(before, alone, ratio, weftmap.num_threads())
    """)
    output = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True,
                            env=dict(os.environ, OPENBLAS_NUM_THREADS="1"))
    before, alone, ratio, budget = output.stdout.split()
    assert int(alone) == int(before)
    assert float(ratio) < 3.3 and budget == "3"
    weftmap.set_num_threads(None)
    assert weftmap.num_threads() is None

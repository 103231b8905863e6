# Shared set-up of the program tests: makes tests/ importable, so that test
# files can say "from fixtures.screen import Program, KEYS".
import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from fixtures.screen import Program  # noqa: E402


@pytest.fixture
def program():
    """Factory for Program instances; every child is killed at test end."""
    started = []

    def start(*args, **kwargs):
        p = Program(*args, **kwargs)
        started.append(p)
        return p

    yield start
    for p in started:
        p.close()

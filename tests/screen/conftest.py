# The tmux pane fixture, for every test here that runs the program in tmux.
from fixtures.tmux import tmux  # noqa: F401

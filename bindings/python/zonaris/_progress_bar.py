"""progress=True: a text bar on stderr, drawn from the library's progress
callback (done, total)."""

import sys


class TextBar:
    """A callable progress(done, total) that redraws one line of stderr when
    the percentage changes, and ends the line at 100%."""

    WIDTH = 50

    def __init__(self, stream=None):
        self.stream = stream if stream is not None else sys.stderr
        self.last = -1

    def __call__(self, done, total):
        if total <= 0:
            return True
        percent = min(100, int(100 * done / total))
        if percent != self.last:
            self.last = percent
            filled = percent * self.WIDTH // 100
            self.stream.write(f"\r  |{'=' * filled}{' ' * (self.WIDTH - filled)}| {percent:3d}%")
            if percent == 100:
                self.stream.write("\n")
            self.stream.flush()
        return True

import os
import sys

# The helpers beside the tests (fixture_files) import as plain modules.
sys.path.insert(0, os.path.dirname(__file__))

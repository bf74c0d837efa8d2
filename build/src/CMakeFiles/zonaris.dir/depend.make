# Empty dependencies file for zonaris.
# This may be replaced when dependencies are built.

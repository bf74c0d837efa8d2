# Empty compiler generated dependencies file for zonaris_core.
# This may be replaced when dependencies are built.

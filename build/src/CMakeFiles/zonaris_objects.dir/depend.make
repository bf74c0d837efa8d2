# Empty dependencies file for zonaris_objects.
# This may be replaced when dependencies are built.

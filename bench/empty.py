# The start-up program: nothing to do.

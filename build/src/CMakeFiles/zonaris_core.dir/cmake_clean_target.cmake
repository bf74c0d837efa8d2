file(REMOVE_RECURSE
  "libzonaris_core.a"
)

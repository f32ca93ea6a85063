// The unit that compiles the tests' precompiled GoogleTest headers; it holds nothing of its own.

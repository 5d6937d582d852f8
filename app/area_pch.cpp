// Compiles the precompiled header that every area of the module reuses.

// Placeholder until the engine entry point is defined.

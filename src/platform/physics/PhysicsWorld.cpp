// Placeholder while the world is written.

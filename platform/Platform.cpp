// Platform layer: the one place that knows the system runs on Linux.

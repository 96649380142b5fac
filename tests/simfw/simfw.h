// The simulated firmware: see the helper that builds it.

// Keeps the library non-empty before any shared test helper exists.

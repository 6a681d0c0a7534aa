// The printer program.

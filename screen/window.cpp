// The windows of the kit.

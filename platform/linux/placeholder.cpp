// Placeholder so that the backend library is never empty.

// Placeholder translation unit until the language core lands.
namespace vantra { int CoreVersion() { return 1; } }

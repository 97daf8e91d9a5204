// Placeholder until the generator lands.
namespace markwise::formgen {
int Placeholder() { return 0; }
}  // namespace markwise::formgen

#include <iostream>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::cerr << "markwise-cli: no commands yet\n";
  return 1;
}

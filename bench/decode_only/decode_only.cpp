// markwise-decode-only: the floor under a process run's time. Decodes every
// page of the folders given, in name order, the way page loading reads them
// (the format by extension, flags 0), and does nothing else with them. Page
// buffers stay in the heap from one page to the next, as in markwise-cli
// process, so that both pay the same for memory.

#include <FreeImage.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "decode/freeimage_bitmap.h"
#include "engine/pipeline/page_loading.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: markwise-decode-only FOLDER...\n";
    return 2;
  }
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  markwise::InitialiseImageLibrary();
  std::vector<std::string> pages;
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(argv[i], error)) {
      if (entry.is_regular_file() && markwise::PageFormatOf(entry.path().string())) {
        pages.push_back(entry.path().string());
      }
    }
  }
  std::sort(pages.begin(), pages.end());
  const auto start = std::chrono::steady_clock::now();
  int decoded = 0;
  for (const std::string& page : pages) {
    const markwise::FiBitmap bitmap = markwise::LoadBitmapAs(page, *markwise::PageFormatOf(page));
    if (bitmap) ++decoded;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::cout << "decoded " << decoded << " of " << pages.size() << " pages in " << took.count()
            << " s\n";
  return decoded == static_cast<int>(pages.size()) ? 0 : 1;
}

#pragma once

#include <string>

#include "engine/analysis/expected.h"

namespace markwise {

// A blank form given as the PDF it was printed from: its page `page` (from 1),
// rendered in the decoder process at the PdfDpi setting and reduced to two
// colours at luminance 128 (a rendered page is clean print on white), is
// written as a Group 4 TIFF "{stem}-p{NNN}.tif" into `folder` (ending with a
// separator), which then stands for the blank everywhere a blank image is
// shown or read. Returns that file's path, or why there is none.
Expected<std::string> WritePdfBlankFormPage(const std::string& pdf, int page,
                                            const std::string& folder);

}  // namespace markwise

// render_report: one self-contained, offline HTML page of an analysed session in one language:
// no script, no image file and no outside resource; a Content-Security-Policy forbids anything
// but the inline stylesheet.
#pragma once

#include <string>

#include "app/lang.h"
#include "app/report/analysis.h"

namespace revaz::app {

std::string render_report(const Analysis& analysis, Lang lang);

}  // namespace revaz::app

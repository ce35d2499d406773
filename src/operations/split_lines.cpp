#include "line_splitter.h"
#include "text_operations.h"

#include <utility>

namespace cistic {

std::vector<std::string> SplitLines(std::string_view text)
{
    LineCollector collector;
    LineSplitter splitter;
    splitter.feed(text, collector);
    splitter.finish(collector);
    return std::move(collector.lines);
}

} // namespace cistic

#include "line_splitter.h"
#include "text_operations.h"

namespace cistic {
namespace {

struct LineListSink
{
    std::vector<std::string> &lines;
    bool startNewLine = true;

    void text(std::string_view bytes)
    {
        if (startNewLine)
            lines.emplace_back();
        startNewLine = false;
        lines.back() += bytes;
    }
    void lineEnd()
    {
        if (startNewLine)
            lines.emplace_back();
        startNewLine = true;
    }
};

} // namespace

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    LineListSink sink{lines};
    LineSplitter splitter;
    splitter.feed(text, sink);
    splitter.finish(sink);
    return lines;
}

} // namespace cistic

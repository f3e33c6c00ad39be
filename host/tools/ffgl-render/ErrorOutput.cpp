/*
 * Routes standard error through a capture so that each captured line passes the filter and is
 * printed above the progress bar. Where capture cannot start, the bar writes straight to stderr
 * and a warning says so.
 */
#include "ErrorOutput.h"

#include <cstdio>
#include <string>

namespace ffglrender {

ErrorOutput::ErrorOutput(LineFilter filter)
{
    auto capture = ffglhost::ErrorStreamCapture::Start();
    if (!capture) {
        m_line = std::make_unique<ProgressLine>(stderr, false);
        std::fprintf(stderr, "ffgl-render: warning: %s: the plug-in's own messages may run into the progress bar\n",
                     capture.Error().c_str());
        return;
    }
    m_capture = capture.Take();
    // The bar must write to the stream that was there before capture, because stderr now feeds the
    // pipe.
    m_line = std::make_unique<ProgressLine>(m_capture->Original(), m_capture->OriginalIsTerminal());
    m_capture->ReadLines([line = m_line.get(), filter = std::move(filter)](const std::string& text) {
        if (!filter || !filter(text))
            line->PrintAbove(text);
    });
}

void ErrorOutput::Close()
{
    // The capture stops before the line finishes, so captured lines print above the bar first.
    if (m_capture)
        m_capture->Stop();
    m_line->Finish();
}

} // namespace ffglrender

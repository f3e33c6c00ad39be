#include "ProgressLine.h"

namespace ffglrender {

void ProgressLine::Show(const std::string& text)
{
    if (m_stream == nullptr)
        return;
    const size_t cover = m_shownLength > text.size() ? m_shownLength - text.size() : 0;
    std::fprintf(m_stream, "\r%s%s", text.c_str(), std::string(cover, ' ').c_str());
    std::fflush(m_stream);
    m_shownLength = text.size();
    m_open = true;
}

void ProgressLine::Finish()
{
    if (!m_open)
        return;
    std::fputc('\n', m_stream);
    std::fflush(m_stream);
    m_open = false;
    m_shownLength = 0;
}

} // namespace ffglrender

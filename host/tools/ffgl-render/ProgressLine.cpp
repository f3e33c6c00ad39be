#include "ProgressLine.h"

namespace ffglrender {

void ProgressLine::Show(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t cover = m_open && m_shown.size() > text.size() ? m_shown.size() - text.size() : 0;
    std::fprintf(m_stream, "\r%s%s", text.c_str(), std::string(cover, ' ').c_str());
    std::fflush(m_stream);
    m_shown = text;
    m_open = true;
}

void ProgressLine::Finish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open)
        return;
    std::fputc('\n', m_stream);
    std::fflush(m_stream);
    m_open = false;
    m_shown.clear();
}

void ProgressLine::PrintAbove(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_open && m_terminal) {
        // Blanks over the status text, the line in its place, the status line below.
        const std::string blanks(m_shown.size(), ' ');
        std::fprintf(m_stream, "\r%s\r%s\n%s", blanks.c_str(), line.c_str(), m_shown.c_str());
    } else if (m_open) {
        // A file keeps every state of the status line; the line goes after it.
        std::fprintf(m_stream, "\n%s\n", line.c_str());
        m_open = false;
        m_shown.clear();
    } else {
        std::fprintf(m_stream, "%s\n", line.c_str());
    }
    std::fflush(m_stream);
}

} // namespace ffglrender

#include "Interruption.h"

#include <csignal>

namespace ffglrender {
namespace {

// Written by the signal handler, so the one type a handler may write.
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int signal)
{
    g_interrupted = 1;
    // The next one is not caught.
    std::signal(signal, SIG_DFL);
}

} // namespace

InterruptionWatch::InterruptionWatch()
{
    g_interrupted = 0;
    m_previousInterrupt = std::signal(SIGINT, OnInterrupt);
    m_previousTerminate = std::signal(SIGTERM, OnInterrupt);
}

InterruptionWatch::~InterruptionWatch()
{
    std::signal(SIGINT, m_previousInterrupt == SIG_ERR ? SIG_DFL : m_previousInterrupt);
    std::signal(SIGTERM, m_previousTerminate == SIG_ERR ? SIG_DFL : m_previousTerminate);
}

bool InterruptionWatch::Interrupted()
{
    return g_interrupted != 0;
}

} // namespace ffglrender

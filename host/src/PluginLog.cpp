/*
 * Collects log lines per plug-in library and routes FFGL's context-free log callback to the right
 * log. A fixed table of kLogSlotCount trampoline functions each reads one slot of a shared,
 * mutex-guarded table. LogCallbackSlot claims a free slot for a PluginLog and clears it on
 * destruction, so only the pointer from Function() is handed to the plug-in.
 */
#include "PluginLog.h"

#include <array>
#include <cstdio>
#include <utility>

namespace ffglhost {

void PluginLog::Append(const char* text)
{
    // Null text becomes an empty line, and trailing CR/LF are stripped, so "ready\r\n" is stored
    // as "ready".
    std::string line = text != nullptr ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // Holding the lock while printing keeps the stderr order the same as the order in m_lines.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_forwardToStderr)
        std::fprintf(stderr, "plug-in: %s\n", line.c_str());
    m_lines.push_back(std::move(line));
}

std::vector<std::string> PluginLog::Lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, so callers read the lines without holding the lock.
    return m_lines;
}

namespace {

// More plug-in libraries than this loaded at once get no log callback.
constexpr int kLogSlotCount = 32;

struct SlotTable {
    std::mutex mutex;
    std::array<std::shared_ptr<PluginLog>, kLogSlotCount> logs;
};

SlotTable& Slots()
{
    static SlotTable s_table;
    return s_table;
}

template <int Index>
void FFGL_CALL LogTrampoline(char* text)
{
    std::shared_ptr<PluginLog> log;
    {
        std::lock_guard<std::mutex> lock(Slots().mutex);
        // The shared_ptr is copied under the lock and Append runs after unlocking. A slot released
        // meanwhile therefore cannot destroy this log mid-append, and the table lock is never held
        // during Append.
        log = Slots().logs[Index];
    }
    if (log)
        log->Append(text);
}

template <int... Indices>
constexpr std::array<FFGLLogFunc, sizeof...(Indices)> MakeTrampolines(std::integer_sequence<int, Indices...>)
{
    return {&LogTrampoline<Indices>...};
}

// Each instantiation is a distinct function with its index built in, so kTrampolines[i] is
// LogTrampoline<i>.
constexpr auto kTrampolines = MakeTrampolines(std::make_integer_sequence<int, kLogSlotCount>{});

} // namespace

LogCallbackSlot LogCallbackSlot::Acquire(std::shared_ptr<PluginLog> log)
{
    std::lock_guard<std::mutex> lock(Slots().mutex);
    // The first free slot wins; when all are taken, the result has index -1 and a null Function().
    for (int index = 0; index < kLogSlotCount; ++index) {
        if (!Slots().logs[index]) {
            Slots().logs[index] = std::move(log);
            return LogCallbackSlot(index);
        }
    }
    return LogCallbackSlot();
}

// The source gets -1, so its destructor frees no slot.
LogCallbackSlot::LogCallbackSlot(LogCallbackSlot&& other) noexcept : m_index(std::exchange(other.m_index, -1)) {}

LogCallbackSlot& LogCallbackSlot::operator=(LogCallbackSlot&& other) noexcept
{
    if (this != &other) {
        Release();
        m_index = std::exchange(other.m_index, -1);
    }
    return *this;
}

LogCallbackSlot::~LogCallbackSlot()
{
    Release();
}

FFGLLogFunc LogCallbackSlot::Function() const
{
    return m_index >= 0 ? kTrampolines[m_index] : nullptr;
}

void LogCallbackSlot::Release()
{
    if (m_index < 0)
        return;
    std::lock_guard<std::mutex> lock(Slots().mutex);
    Slots().logs[m_index].reset();
    m_index = -1;
}

} // namespace ffglhost

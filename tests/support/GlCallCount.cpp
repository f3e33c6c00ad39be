// Built into the test executable itself (vorglimbo_count_gl_calls), so that its GL
// functions take the place of the GL library's for the executable and, when it exports
// them, for the plug-ins it loads. The lists come from the installed glew.h at configure
// time: GlPlainExports.inc holds every plain GL export it declares, GlewEntryPoints.inc
// every GLEW entry point.
#include "GlCallCount.h"

#include <GL/glew.h>
#include <dlfcn.h>

#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

struct CallRecord {
    const char* name;
    int calls;
};

bool g_counting = false;
std::vector<CallRecord> g_records;

void Record(const char* name)
{
    if (!g_counting)
        return;
    for (CallRecord& record : g_records) {
        if (std::strcmp(record.name, name) == 0) {
            ++record.calls;
            return;
        }
    }
    g_records.push_back({name, 1});
}

// A counting stand-in for one GLEW entry point; it goes on to the entry point it replaced
// when GLEW had loaded one.
template <auto* Slot, typename Function>
struct GlewCounterOf;

template <auto* Slot, typename Result, typename... Arguments>
struct GlewCounterOf<Slot, Result(GLAPIENTRY*)(Arguments...)> {
    using Function = Result(GLAPIENTRY*)(Arguments...);
    static inline Function replaced = nullptr;
    static inline const char* name = nullptr;

    static Result GLAPIENTRY Call(Arguments... arguments)
    {
        Record(name);
        if (replaced != nullptr)
            return replaced(arguments...);
        if constexpr (!std::is_void_v<Result>)
            return Result{};
    }
    static void Install(const char* functionName)
    {
        name = functionName;
        replaced = *Slot;
        *Slot = &Call;
    }
    static void Restore() { *Slot = replaced; }
};

template <auto* Slot>
using GlewCounter = GlewCounterOf<Slot, std::remove_pointer_t<decltype(Slot)>>;

struct GlewEntry {
    const char* variable;
    const char* function;
    void (*install)(const char*);
    void (*restore)();
};

const GlewEntry kGlewEntries[] = {
#define VORGLIMBO_GLEW_ENTRY(variable, function)                                                                       \
    {#variable, function, &GlewCounter<&variable>::Install, &GlewCounter<&variable>::Restore},
#include "GlewEntryPoints.inc"
#undef VORGLIMBO_GLEW_ENTRY
};

} // namespace

// The plain exports: count, then do what the GL library does.
#define VORGLIMBO_GL_EXPORT(result, name, parameters, arguments)                                                       \
    extern "C" __attribute__((visibility("default"))) result GLAPIENTRY name parameters                                \
    {                                                                                                                  \
        Record(#name);                                                                                                 \
        using Function = result(GLAPIENTRY*) parameters;                                                               \
        static const Function library = reinterpret_cast<Function>(dlsym(RTLD_NEXT, #name));                           \
        return library arguments;                                                                                      \
    }
#include "GlPlainExports.inc"
#undef VORGLIMBO_GL_EXPORT

namespace {

struct PlainExport {
    const char* name;
    void* definition;
};

const PlainExport kPlainExports[] = {
#define VORGLIMBO_GL_EXPORT(result, name, parameters, arguments) {#name, reinterpret_cast<void*>(&name)},
#include "GlPlainExports.inc"
#undef VORGLIMBO_GL_EXPORT
};

} // namespace

namespace testsupport {

GlCallCount::GlCallCount()
{
    g_records.clear();
    for (const GlewEntry& entry : kGlewEntries)
        entry.install(entry.function);
    g_counting = true;
}

GlCallCount::~GlCallCount()
{
    g_counting = false;
    for (const GlewEntry& entry : kGlewEntries)
        entry.restore();
}

int GlCallCount::Calls() const
{
    int calls = 0;
    for (const CallRecord& record : g_records)
        calls += record.calls;
    return calls;
}

std::string GlCallCount::Describe() const
{
    std::string text;
    for (const CallRecord& record : g_records) {
        if (!text.empty())
            text += ", ";
        text += record.name;
        if (record.calls > 1)
            text += " x" + std::to_string(record.calls);
    }
    return text;
}

bool GlCallCount::CountsPlainExport(const std::string& name)
{
    for (const PlainExport& plain : kPlainExports) {
        if (name == plain.name)
            return dlsym(RTLD_DEFAULT, plain.name) == plain.definition;
    }
    return false;
}

bool GlCallCount::CountsGlewEntryPoint(const std::string& variable)
{
    for (const GlewEntry& entry : kGlewEntries) {
        if (variable == entry.variable)
            return true;
    }
    return false;
}

} // namespace testsupport

/*
 * Prepares a plug-in for a run. It sets an environment switch for the kit's clock and creates an
 * instance whose failure carries what the plug-in logged during that attempt. It also resolves
 * parameter assignments and adds the plug-in's last log line to other error messages.
 */
#include "PluginSetup.h"

#include "ffglhost/ProcessEnvironment.h"

#include <algorithm>

namespace ffglrender {

void ChooseKitClock(bool hostTime)
{
    ffglhost::SetEnvironmentValue("FFGL_TIME_FROM_HOST", hostTime ? "1" : "0");
}

ffglhost::Expected<ffglhost::PluginInstance> StartInstance(ffglhost::PluginLibrary& library, uint32_t width,
                                                           uint32_t height)
{
    using Result = ffglhost::Expected<ffglhost::PluginInstance>;
    // Lines before this index were logged earlier and stay out of the failure message.
    const size_t logged = library.LogLines().size();
    auto instance = ffglhost::PluginInstance::Create(library, {0, 0, width, height});
    if (!instance) {
        std::string message = "cannot instantiate " + library.Path() + ": " + instance.Error();
        const std::vector<std::string> lines = library.LogLines();
        // The last line is in the error already; earlier ones of this call follow it.
        if (lines.size() > logged + 1) {
            message += "\nthe plug-in's log:";
            for (size_t line = logged; line < lines.size(); ++line)
                message += "\n  " + lines[line];
        }
        return Result::Failure(message);
    }
    instance->SetHostInfo(kHostName, kHostVersion);
    return instance;
}

ffglhost::Expected<std::vector<ParameterSetting>>
ResolveSettings(const ffglhost::PluginLibrary& library, const std::vector<ParameterAssignment>& assignments, bool early)
{
    using Result = ffglhost::Expected<std::vector<ParameterSetting>>;
    const std::vector<ffglhost::ParameterInfo>& parameters = library.Parameters();
    // Only while early and some display name is still empty can an unknown name yet become known.
    const bool namesMayFollow = early && std::any_of(parameters.begin(), parameters.end(), [](const auto& parameter) {
                                    return parameter.displayName.empty();
                                });
    std::vector<ParameterSetting> settings;
    for (const ParameterAssignment& assignment : assignments) {
        // A skipped assignment is absent from this result rather than reported as an error.
        if (namesMayFollow && library.FindParameter(assignment.name) == nullptr)
            continue;
        auto setting = ResolveParameterSetting(library, assignment.name, assignment.value);
        // The first assignment that cannot be resolved fails the whole call.
        if (!setting)
            return Result::Failure(setting.Error());
        settings.push_back(setting.Take());
    }
    return Result::Success(std::move(settings));
}

std::string WithLastLogLine(std::string message, const ffglhost::PluginLibrary& library)
{
    const std::vector<std::string> lines = library.LogLines();
    // With an empty log the message comes back unchanged.
    if (!lines.empty())
        message += "; the plug-in logged: " + lines.back();
    return message;
}

} // namespace ffglrender

// ffgl-render info PLUGIN: what a host learns about a plug-in before making any instance.
// Needs no GL context, so it makes none.
#include "TextTable.h"
#include "Verb.h"

#include "ffglhost/PluginLibrary.h"
#include "ffglhost/NumberText.h"

#include "ffgl/FFGL.h"

#include <cstdio>
#include <string>

namespace ffglrender {
namespace {

// The plug-in's answer is shown as given: FF_FAIL means it refused to say and reads "refused", and
// any other value is printed as the count, so a range may read "1 .. refused".
std::string InputCount(uint32_t answer)
{
    return answer == FF_FAIL ? "refused" : std::to_string(answer);
}

std::string YesNo(bool value)
{
    return value ? "yes" : "no";
}

// Text for the last column of the parameters table. Option parameters list each label with its
// value, as "Off=0, On=1"; other kinds show "minimum .. maximum" when the parameter has a range;
// "-" is shown when there is nothing else, including for an option parameter without options.
std::string RangeOrLabels(const ffglhost::ParameterInfo& parameter)
{
    if (parameter.kind == ffglhost::ParameterKind::Option) {
        std::string labels;
        for (const ffglhost::ParameterOption& option : parameter.options)
            labels += (labels.empty() ? "" : ", ") + option.label + "=" + ffglhost::NumberText(option.value);
        return labels.empty() ? "-" : labels;
    }
    if (parameter.range)
        return ffglhost::NumberText(parameter.range->minimum) + " .. " + ffglhost::NumberText(parameter.range->maximum);
    return "-";
}

// The default as a number; for an option parameter whose DefaultOption finds one, that option's
// label follows, as "1 (On)".
std::string DefaultText(const ffglhost::ParameterInfo& parameter)
{
    std::string text = ffglhost::NumberText(parameter.defaultValue);
    if (parameter.kind == ffglhost::ParameterKind::Option) {
        if (const ffglhost::ParameterOption* option = parameter.DefaultOption())
            text += " (" + option->label + ")";
    }
    return text;
}

// A two-column table headed by the plug-in's path; the version, description and about rows appear
// only when the plug-in gave them.
void PrintIdentity(const ffglhost::PluginLibrary& library)
{
    const ffglhost::PluginIdentity& identity = library.Identity();
    TextTable table({"plug-in", library.Path()});
    table.AddRow({"name", identity.name});
    table.AddRow({"id", identity.uniqueId});
    table.AddRow({"type", ffglhost::PluginTypeName(identity.typeCode)});
    table.AddRow(
        {"API version", std::to_string(identity.apiMajorVersion) + "." + std::to_string(identity.apiMinorVersion)});
    // The plug-in's own version is shown only when both of its parts are present; a lone major or
    // minor number is left out.
    if (identity.pluginMajorVersion && identity.pluginMinorVersion)
        table.AddRow({"version", std::to_string(*identity.pluginMajorVersion) + "." +
                                     std::to_string(*identity.pluginMinorVersion)});
    if (!identity.description.empty())
        table.AddRow({"description", identity.description});
    if (!identity.about.empty())
        table.AddRow({"about", identity.about});
    table.Print(stdout, "");
}

void PrintCapabilities(const ffglhost::PluginCapabilities& capabilities)
{
    std::printf("\ncapabilities\n");
    TextTable table({"set time", YesNo(capabilities.setTime)});
    table.AddRow({"inputs", InputCount(capabilities.minimumInputs) + " .. " + InputCount(capabilities.maximumInputs)});
    table.AddRow({"top-left textures", YesNo(capabilities.topLeftTextureOrientation)});
    table.Print(stdout, "  ");
}

// The heading always gives the count, "parameters (0)" included; the table itself is skipped when
// there are none.
void PrintParameters(const std::vector<ffglhost::ParameterInfo>& parameters)
{
    std::printf("\nparameters (%zu)\n", parameters.size());
    if (parameters.empty())
        return;
    TextTable table({"index", "name", "display name", "kind", "default", "range / labels"});
    for (const ffglhost::ParameterInfo& parameter : parameters) {
        table.AddRow({std::to_string(parameter.index), parameter.name,
                      parameter.displayName.empty() ? "-" : parameter.displayName,
                      ffglhost::ParameterKindName(parameter.kind), DefaultText(parameter), RangeOrLabels(parameter)});
    }
    table.Print(stdout, "  ");
}

} // namespace

// Prints the identity, the capabilities and the parameters, in that order, and returns kExitOk. A
// wrong argument count is a usage error, and a library that fails to load returns its error
// through Failure before anything is printed.
int RunInfo(const Verb& verb, const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1)
        return UsageError(verb, arguments.empty() ? "info needs the plug-in file" : "info takes one plug-in file");

    auto library = ffglhost::PluginLibrary::Load(arguments.front());
    if (!library)
        return Failure(library.Error());

    // Load returns an Expected around the library handle, hence the two dereferences here and the
    // arrow form below.
    PrintIdentity(**library);
    PrintCapabilities((*library)->Capabilities());
    PrintParameters((*library)->Parameters());
    return kExitOk;
}

} // namespace ffglrender

/*
 * Records a fixed set of GL state values as named text entries: the current program, the active
 * unit and every unit's texture and sampler bindings, buffer bindings, blending, masks, culling,
 * polygon mode, scissor, viewport, clear colour and framebuffer bindings. Some entries also carry
 * the text their default value must have. ChangesFrom compares two captures name by name,
 * DefaultStateViolations checks one capture against those required texts, and Find looks up a
 * single entry. Capture needs a current context; it switches the active texture unit while reading
 * and puts it back.
 */
#include "ffglhost/ContractState.h"

#include "GlEnumText.h"

#include <GL/glew.h>

#include <array>
#include <cstdio>
#include <unordered_map>

namespace ffglhost {
namespace {

// Required texts are compared as strings with the captured ones, so they must be spelled exactly
// as std::to_string and GlBooleanText produce them.
const std::string kZero = "0";
const std::string kFalse = "GL_FALSE";

// bindingName becomes the entry's name, with the texture unit appended for each unit.
struct TextureTarget {
    const char* bindingName;
    GLenum bindingQuery;
};

// Every texture target of OpenGL 4.1 core.
constexpr std::array<TextureTarget, 11> kTextureTargets = {{
    {"GL_TEXTURE_BINDING_1D", GL_TEXTURE_BINDING_1D},
    {"GL_TEXTURE_BINDING_2D", GL_TEXTURE_BINDING_2D},
    {"GL_TEXTURE_BINDING_3D", GL_TEXTURE_BINDING_3D},
    {"GL_TEXTURE_BINDING_1D_ARRAY", GL_TEXTURE_BINDING_1D_ARRAY},
    {"GL_TEXTURE_BINDING_2D_ARRAY", GL_TEXTURE_BINDING_2D_ARRAY},
    {"GL_TEXTURE_BINDING_RECTANGLE", GL_TEXTURE_BINDING_RECTANGLE},
    {"GL_TEXTURE_BINDING_CUBE_MAP", GL_TEXTURE_BINDING_CUBE_MAP},
    {"GL_TEXTURE_BINDING_CUBE_MAP_ARRAY", GL_TEXTURE_BINDING_CUBE_MAP_ARRAY},
    {"GL_TEXTURE_BINDING_BUFFER", GL_TEXTURE_BINDING_BUFFER},
    {"GL_TEXTURE_BINDING_2D_MULTISAMPLE", GL_TEXTURE_BINDING_2D_MULTISAMPLE},
    {"GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY", GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY},
}};

struct BufferBinding {
    const char* name;
    GLenum query;
};

// Every one of these must read 0 in the default state, the vertex array binding included.
constexpr std::array<BufferBinding, 6> kBufferBindings = {{
    {"GL_VERTEX_ARRAY_BINDING", GL_VERTEX_ARRAY_BINDING},
    {"GL_ARRAY_BUFFER_BINDING", GL_ARRAY_BUFFER_BINDING},
    {"GL_ELEMENT_ARRAY_BUFFER_BINDING", GL_ELEMENT_ARRAY_BUFFER_BINDING},
    {"GL_UNIFORM_BUFFER_BINDING", GL_UNIFORM_BUFFER_BINDING},
    {"GL_PIXEL_PACK_BUFFER_BINDING", GL_PIXEL_PACK_BUFFER_BINDING},
    {"GL_PIXEL_UNPACK_BUFFER_BINDING", GL_PIXEL_UNPACK_BUFFER_BINDING},
}};

GLint Integer(GLenum name)
{
    // Starts at 0, so a query GL refuses, which writes nothing, reads as 0.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

std::string EnumValue(GLenum name)
{
    return GlEnumText(static_cast<GLenum>(Integer(name)));
}

std::string EnabledValue(GLenum capability)
{
    return GlBooleanText(glIsEnabled(capability));
}

// A viewport of {0, 0, 640, 480} gives "0, 0, 640, 480".
std::string JoinIntegers(const GLint* values, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(values[i]);
    return text;
}

std::string JoinFloats(const GLfloat* values, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        char number[32];
        // Nine significant digits are enough to tell any two distinct floats apart, so two
        // captures differ in text only when the values differ; 0.5 prints as "0.5".
        std::snprintf(number, sizeof number, "%.9g", values[i]);
        text += (i == 0 ? "" : ", ") + std::string(number);
    }
    return text;
}

// Keeps entries in the order they were added, which is the order reports list them in.
class EntryList {
public:
    void Add(std::string name, std::string value, std::optional<std::string> required = std::nullopt)
    {
        m_entries.push_back({std::move(name), std::move(value), std::move(required)});
    }
    std::vector<ContractState::Entry> Take() { return std::move(m_entries); }

private:
    std::vector<ContractState::Entry> m_entries;
};

// Texture and sampler bindings need each unit made active in turn; the active unit is put
// back afterwards.
void AddTextureUnits(EntryList& entries)
{
    const GLint activeUnit = Integer(GL_ACTIVE_TEXTURE);
    const GLint unitCount = Integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    // Each unit adds 12 entries (11 targets and the sampler); with 80 units that is 960 entries.
    for (GLint unit = 0; unit < unitCount; ++unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        const std::string suffix = " (unit " + std::to_string(unit) + ")";
        for (const TextureTarget& target : kTextureTargets)
            entries.Add(target.bindingName + suffix, std::to_string(Integer(target.bindingQuery)), kZero);
        entries.Add("GL_SAMPLER_BINDING" + suffix, std::to_string(Integer(GL_SAMPLER_BINDING)), kZero);
    }
    glActiveTexture(static_cast<GLenum>(activeUnit));
}

} // namespace

ContractState ContractState::Capture()
{
    EntryList entries;
    entries.Add("GL_CURRENT_PROGRAM", std::to_string(Integer(GL_CURRENT_PROGRAM)), kZero);
    // Required to be unit 0; the per-unit loop below restores this value, so reading it first or
    // last gives the same text.
    entries.Add("GL_ACTIVE_TEXTURE", TextureUnitText(static_cast<GLenum>(Integer(GL_ACTIVE_TEXTURE))),
                TextureUnitText(GL_TEXTURE0));
    AddTextureUnits(entries);
    for (const BufferBinding& binding : kBufferBindings)
        entries.Add(binding.name, std::to_string(Integer(binding.query)), kZero);

    // The required blend values are GL's initial ones: disabled, FUNC_ADD, source ONE, destination
    // ZERO.
    entries.Add("GL_BLEND", EnabledValue(GL_BLEND), kFalse);
    entries.Add("GL_BLEND_EQUATION_RGB", EnumValue(GL_BLEND_EQUATION_RGB), GlEnumText(GL_FUNC_ADD));
    entries.Add("GL_BLEND_EQUATION_ALPHA", EnumValue(GL_BLEND_EQUATION_ALPHA), GlEnumText(GL_FUNC_ADD));
    entries.Add("GL_BLEND_SRC_RGB", EnumValue(GL_BLEND_SRC_RGB), GlEnumText(GL_ONE));
    entries.Add("GL_BLEND_SRC_ALPHA", EnumValue(GL_BLEND_SRC_ALPHA), GlEnumText(GL_ONE));
    entries.Add("GL_BLEND_DST_RGB", EnumValue(GL_BLEND_DST_RGB), GlEnumText(GL_ZERO));
    entries.Add("GL_BLEND_DST_ALPHA", EnumValue(GL_BLEND_DST_ALPHA), GlEnumText(GL_ZERO));

    // All four channels joined into one entry, which must be all GL_TRUE.
    std::array<GLboolean, 4> colourMask{};
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask.data());
    std::string maskText;
    for (GLboolean channel : colourMask)
        maskText += (maskText.empty() ? "" : ", ") + GlBooleanText(channel);
    entries.Add("GL_COLOR_WRITEMASK", maskText, "GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE");

    // Depth entries carry no required text: they show up in ChangesFrom but never in
    // DefaultStateViolations.
    entries.Add("GL_DEPTH_TEST", EnabledValue(GL_DEPTH_TEST));
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    entries.Add("GL_DEPTH_WRITEMASK", GlBooleanText(depthWrites));
    entries.Add("GL_CULL_FACE", EnabledValue(GL_CULL_FACE), kFalse);
    // Core profile has one mode for both faces; some drivers still answer two values.
    std::array<GLint, 2> polygonMode{GL_FILL, GL_FILL};
    // Only the first value goes into the entry; the GL_FILL prefill keeps the second element
    // defined when a driver writes one value.
    glGetIntegerv(GL_POLYGON_MODE, polygonMode.data());
    entries.Add("GL_POLYGON_MODE", GlEnumText(static_cast<GLenum>(polygonMode[0])), GlEnumText(GL_FILL));
    entries.Add("GL_SCISSOR_TEST", EnabledValue(GL_SCISSOR_TEST), kFalse);

    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    // Viewport, clear colour and framebuffer bindings have no required text, so only ChangesFrom
    // compares them.
    entries.Add("GL_VIEWPORT", JoinIntegers(viewport.data(), viewport.size()));
    std::array<GLfloat, 4> clearColour{};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour.data());
    entries.Add("GL_COLOR_CLEAR_VALUE", JoinFloats(clearColour.data(), clearColour.size()));
    entries.Add("GL_DRAW_FRAMEBUFFER_BINDING", std::to_string(Integer(GL_DRAW_FRAMEBUFFER_BINDING)));
    entries.Add("GL_READ_FRAMEBUFFER_BINDING", std::to_string(Integer(GL_READ_FRAMEBUFFER_BINDING)));

    ContractState state;
    state.m_entries = entries.Take();
    return state;
}

std::vector<std::string> ContractState::ChangesFrom(const ContractState& before) const
{
    // Points into before's entries, valid for this call; with duplicate names emplace keeps the
    // first.
    std::unordered_map<std::string, const std::string*> expected;
    for (const Entry& entry : before.m_entries)
        expected.emplace(entry.name, &entry.value);

    std::vector<std::string> changes;
    // Walks only this capture's entries, so a name present only in `before` is not reported; a
    // changed program reads "GL_CURRENT_PROGRAM: expected 0, found 3".
    for (const Entry& entry : m_entries) {
        const auto found = expected.find(entry.name);
        if (found == expected.end())
            changes.push_back(entry.name + ": not captured before, found " + entry.value);
        else if (*found->second != entry.value)
            changes.push_back(entry.name + ": expected " + *found->second + ", found " + entry.value);
    }
    return changes;
}

std::vector<std::string> ContractState::DefaultStateViolations() const
{
    std::vector<std::string> violations;
    for (const Entry& entry : m_entries) {
        // Entries without a required text are skipped; an empty result means every checked entry
        // matched.
        if (entry.required && *entry.required != entry.value)
            violations.push_back(entry.name + ": expected " + *entry.required + ", found " + entry.value);
    }
    return violations;
}

const std::string* ContractState::Find(const std::string& name) const
{
    // Linear search returning the first match; the pointer stays valid while this state is not
    // changed or destroyed.
    for (const Entry& entry : m_entries) {
        if (entry.name == name)
            return &entry.value;
    }
    return nullptr;
}

std::string DescribeStateChanges(const std::vector<std::string>& changes)
{
    std::string text;
    // One change per line, each ending in a newline; no changes give an empty string.
    for (const std::string& change : changes)
        text += change + "\n";
    return text;
}

} // namespace ffglhost

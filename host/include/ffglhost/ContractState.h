// The part of the GL state that the FFGL context contract says a plug-in hands back as
// it found it: capture it before and after a plug-in call and compare.
//
//   const ContractState before = ContractState::Capture();
//   instance.ProcessFrame(input, framebuffer.Id());
//   for (const std::string& change : ContractState::Capture().ChangesFrom(before)) ...
//
// Covered: current program; active texture unit; every texture target and sampler on every
// unit up to GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS; vertex array, array, element, uniform,
// pixel pack and unpack buffers; blending enable, equations and factors; colour write
// mask; depth test and depth writes; face culling; polygon mode; scissor test; viewport;
// clear colour; draw and read framebuffers.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ffglhost {

class ContractState {
public:
    struct Entry {
        std::string name;  // e.g. "GL_CURRENT_PROGRAM", "GL_TEXTURE_BINDING_2D (unit 3)"
        std::string value; // as text: numbers, GL enum names, "GL_TRUE"
        // What GL's default state (the state hosts hand over) requires, for entries whose
        // value does not depend on the host (program 0, nothing bound, blending off, ...).
        std::optional<std::string> required;
    };

    // Reads the state of the current context; changes nothing.
    static ContractState Capture();

    // One line per entry that differs from `before`, in words:
    // "GL_CURRENT_PROGRAM: expected 0, found 5".
    std::vector<std::string> ChangesFrom(const ContractState& before) const;
    // One line per entry that is not GL's default where the contract requires it.
    std::vector<std::string> DefaultStateViolations() const;

    const std::vector<Entry>& Entries() const { return m_entries; }
    // The value of the named entry, or null.
    const std::string* Find(const std::string& name) const;

private:
    std::vector<Entry> m_entries;
};

// The lines joined, one per line, for test failure messages.
std::string DescribeStateChanges(const std::vector<std::string>& changes);

} // namespace ffglhost

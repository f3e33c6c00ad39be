/*
 * Counts the GL objects alive on the current context, kind by kind, by asking the matching glIs*
 * function about every name from 1 up to a limit for that kind. The limits stay in m_limit between
 * calls and only ever grow. Each Count first raises a limit to at least 1024 and to twice a name
 * just taken and given back, plus 256. It then scans, and if the highest live name lies within
 * that margin of the limit, it raises the limit and scans again. Live counts add up into
 * CensusCount::total, and each kind with any live objects is added to the breakdown text.
 */
#include "GlObjectCensus.h"

#include <GL/glew.h>

#include <algorithm>

namespace ffglsoak {
namespace {

// Floor for every limit, so a driver that hands out small names is still scanned over its first
// 1024 names.
constexpr uint32_t kMinimumLimit = 1024;
// Room kept above twice the highest name: a highest live name of 300 needs a limit of at least
// 856.
constexpr uint32_t kHeadroom = 256;

// One row of the table below: the label used in the breakdown, the glIs* probe, and a way to learn
// how high the driver's names for this kind currently reach.
struct Kind {
    const char* name;
    GLboolean (*isObject)(GLuint);
    // Takes a fresh name of this kind and gives it back; returns the name.
    GLuint (*freshName)();
};

GLboolean IsProgram(GLuint name)
{
    return glIsProgram(name);
}
GLboolean IsShader(GLuint name)
{
    return glIsShader(name);
}
GLboolean IsTexture(GLuint name)
{
    return glIsTexture(name);
}
GLboolean IsFramebuffer(GLuint name)
{
    return glIsFramebuffer(name);
}
GLboolean IsRenderbuffer(GLuint name)
{
    return glIsRenderbuffer(name);
}
GLboolean IsBuffer(GLuint name)
{
    return glIsBuffer(name);
}
GLboolean IsVertexArray(GLuint name)
{
    return glIsVertexArray(name);
}
GLboolean IsQuery(GLuint name)
{
    return glIsQuery(name);
}
GLboolean IsSampler(GLuint name)
{
    return glIsSampler(name);
}
GLboolean IsProgramPipeline(GLuint name)
{
    return glIsProgramPipeline(name);
}

// The object is deleted at once, so taking a fresh name changes no count; the shaders row uses
// this same function.
GLuint FreshProgram()
{
    // Programs and shaders share one namespace.
    const GLuint name = glCreateProgram();
    glDeleteProgram(name);
    return name;
}

GLuint FreshTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glDeleteTextures(1, &name);
    return name;
}

GLuint FreshFramebuffer()
{
    GLuint n = 0;
    glGenFramebuffers(1, &n);
    glDeleteFramebuffers(1, &n);
    return n;
}
GLuint FreshRenderbuffer()
{
    GLuint n = 0;
    glGenRenderbuffers(1, &n);
    glDeleteRenderbuffers(1, &n);
    return n;
}
GLuint FreshBuffer()
{
    GLuint n = 0;
    glGenBuffers(1, &n);
    glDeleteBuffers(1, &n);
    return n;
}
GLuint FreshVertexArray()
{
    GLuint n = 0;
    glGenVertexArrays(1, &n);
    glDeleteVertexArrays(1, &n);
    return n;
}
GLuint FreshQuery()
{
    GLuint n = 0;
    glGenQueries(1, &n);
    glDeleteQueries(1, &n);
    return n;
}
GLuint FreshSampler()
{
    GLuint n = 0;
    glGenSamplers(1, &n);
    glDeleteSamplers(1, &n);
    return n;
}
GLuint FreshPipeline()
{
    GLuint n = 0;
    glGenProgramPipelines(1, &n);
    glDeleteProgramPipelines(1, &n);
    return n;
}

// Row order is the index into m_limit, so rows must keep their places; the static_assert in Count
// checks only the number of rows.
const Kind kKindTable[] = {
    {"programs", IsProgram, FreshProgram},
    {"shaders", IsShader, FreshProgram},
    {"textures", IsTexture, FreshTexture},
    {"framebuffers", IsFramebuffer, FreshFramebuffer},
    {"renderbuffers", IsRenderbuffer, FreshRenderbuffer},
    {"buffers", IsBuffer, FreshBuffer},
    {"vertex arrays", IsVertexArray, FreshVertexArray},
    {"queries", IsQuery, FreshQuery},
    {"samplers", IsSampler, FreshSampler},
    {"program pipelines", IsProgramPipeline, FreshPipeline},
};

} // namespace

CensusCount GlObjectCensus::Count()
{
    static_assert(sizeof kKindTable / sizeof kKindTable[0] == kKinds, "one limit per kind");
    CensusCount count;
    for (int k = 0; k < kKinds; ++k) {
        const Kind& kind = kKindTable[k];
        uint32_t& limit = m_limit[k];
        // On the first call the limit is 0: a fresh name of 40 gives max(0, 1024, 336) = 1024, and
        // a fresh name of 900 gives 2056.
        limit = std::max({limit, kMinimumLimit, 2 * kind.freshName() + kHeadroom});
        uint64_t live = 0;
        for (;;) {
            // Reset on every pass, because a rescan counts all names again from 1.
            live = 0;
            GLuint highest = 0;
            // Name 0 is reserved in GL and is never a live object, so the scan starts at 1.
            for (GLuint name = 1; name <= limit; ++name) {
                if (kind.isObject(name) == GL_TRUE) {
                    ++live;
                    highest = name;
                }
            }
            // With limit 1024 and highest live name 500, 1256 > 1024, so the limit becomes 1256
            // and one more pass over 1..1256 finds the same highest name and stops.
            if (2 * highest + kHeadroom <= limit)
                break;
            limit = 2 * highest + kHeadroom; // names crowd the limit: look further
        }
        count.total += live;
        // Kinds with no live objects are left out of the breakdown but still raise their limits.
        if (live > 0) {
            if (!count.breakdown.empty())
                count.breakdown += ", ";
            count.breakdown += std::string(kind.name) + " " + std::to_string(live);
        }
    }
    if (count.breakdown.empty())
        count.breakdown = "none";
    return count;
}

} // namespace ffglsoak

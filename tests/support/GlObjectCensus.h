// Counts the live GL objects of each kind by probing names with glIs*, so a test can see
// whether a plug-in left anything behind.
#pragma once

#include <GL/glew.h>

#include <string>

struct GlObjectCensus {
    int programs = 0, shaders = 0, textures = 0, framebuffers = 0, buffers = 0, vertexArrays = 0, queries = 0;

    // Only names 1 to highestName are probed, so objects with higher names go uncounted; the
    // default costs 4096 × 7 = 28,672 glIs* calls.
    static GlObjectCensus Take(GLuint highestName = 4096)
    {
        GlObjectCensus census;
        for (GLuint name = 1; name <= highestName; ++name) {
            census.programs += glIsProgram(name) ? 1 : 0;
            census.shaders += glIsShader(name) ? 1 : 0;
            // glIsTexture, like glIsFramebuffer, glIsVertexArray and glIsQuery, is true only once
            // a generated name has been bound, so names that were only generated are not counted;
            // programs and shaders count from creation.
            census.textures += glIsTexture(name) ? 1 : 0;
            census.framebuffers += glIsFramebuffer(name) ? 1 : 0;
            census.buffers += glIsBuffer(name) ? 1 : 0;
            census.vertexArrays += glIsVertexArray(name) ? 1 : 0;
            census.queries += glIsQuery(name) ? 1 : 0;
        }
        return census;
    }

    bool operator==(const GlObjectCensus& o) const
    {
        return programs == o.programs && shaders == o.shaders && textures == o.textures &&
               framebuffers == o.framebuffers && buffers == o.buffers && vertexArrays == o.vertexArrays &&
               queries == o.queries;
    }

    std::string Describe() const
    {
        return "programs " + std::to_string(programs) + ", shaders " + std::to_string(shaders) + ", textures " +
               std::to_string(textures) + ", framebuffers " + std::to_string(framebuffers) + ", buffers " +
               std::to_string(buffers) + ", vertex arrays " + std::to_string(vertexArrays) + ", queries " +
               std::to_string(queries);
    }
};

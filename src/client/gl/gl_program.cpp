#include "client/gl/gl_program.h"

#include "engine/log.h"

#include <vector>

namespace qs::client {
namespace {

// Returns 0 after logging the compiler's message, with the failed shader already deleted;
// otherwise the caller must delete the result.
GLuint Compile(GLenum kind, const char* source, const std::string& name, Log& log) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> text(static_cast<std::size_t>(std::max(len, 1)));
        glGetShaderInfoLog(s, len, nullptr, text.data());
        log.Error("Shader {} ({}) did not compile: {}", name, kind == GL_VERTEX_SHADER ? "vertex" : "fragment", text.data());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GlProgram::~GlProgram() {
    if (_id) glDeleteProgram(_id);
}

bool GlProgram::Build(const std::string& name, const char* vertexSource, const char* fragmentSource, Log& log) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, name, log);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, name, log);
    // Both are compiled before this test, so one run logs the errors of both.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetProgramInfoLog(p, sizeof text, nullptr, text);
        log.Error("Shader {} did not link: {}", name, text);
        glDeleteProgram(p);
        return false;
    }
    if (_id) glDeleteProgram(_id);
    _id = p;
    // Cached locations belong to the old program and may differ in the new one.
    _uniforms.clear();
    return true;
}

GLint GlProgram::Uniform(const char* name) {
    auto it = _uniforms.find(name);
    // An unknown name is cached as -1, which glUniform calls ignore silently.
    if (it == _uniforms.end()) it = _uniforms.emplace(name, glGetUniformLocation(_id, name)).first;
    return it->second;
}

}  // namespace qs::client

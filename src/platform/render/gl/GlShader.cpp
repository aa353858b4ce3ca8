/*
 * Turns vertex and fragment source into a linked GL program and remembers its uniform locations by
 * name. build() works on local GL objects and stores the result in the object only once linking
 * has succeeded. Lookups through uniform() then fill a cache that belongs to that one program. GL
 * calls run throughout, the destructor's included, so the owning context must be current.
 */
#include "platform/render/gl/GlShader.h"

#include <cstring>
#include <vector>

#include "platform/core/Log.h"
#include "platform/render/gl/GlApi.h"

namespace eng::gl {

namespace {
// The reported length counts the terminating null, so a length of 1 is an empty log.
std::string infoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  if (length <= 1) return "(no message)";
  std::vector<char> text(size_t(length) + 1, '\0');
  if (isProgram) glGetProgramInfoLog(object, length, nullptr, text.data());
  else glGetShaderInfoLog(object, length, nullptr, text.data());
  return text.data();
}

// Returns 0 on failure with the shader object already deleted, so the caller only cleans up stages
// that succeeded.
GLuint compile(GLenum kind, const char* source, const std::string& name) {
  GLuint s = glCreateShader(kind);
  const char* parts[2] = {ShaderProgram::header(), source};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    log::error("Shader \"{}\": the {} stage does not compile: {}", name,
               kind == GL_VERTEX_SHADER ? "vertex" : "fragment", infoLog(s, false));
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

ShaderProgram::~ShaderProgram() {
  if (program_) glDeleteProgram(program_);
}

bool ShaderProgram::build(const std::string& name, const char* vertexSource, const char* fragmentSource) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, name);
  GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragmentSource, name) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Deleting an attached shader only marks it; GL frees it once the program that holds it is
  // deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    log::error("Shader \"{}\" does not link: {}", name, infoLog(p, true));
    glDeleteProgram(p);
    return false;
  }
  if (program_) glDeleteProgram(program_);
  program_ = p;
  name_ = name;
  // Locations belong to one linked program, so those of the replaced program must not survive.
  uniforms_.clear();
  return true;
}

const char* ShaderProgram::header() {
  const GLubyte* v = glGetString(GL_VERSION);
  bool es = v && std::strncmp(reinterpret_cast<const char*>(v), "OpenGL ES", 9) == 0;
  return es ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n"
            : "#version 330 core\n";
}

void ShaderProgram::use() const { glUseProgram(program_); }

int ShaderProgram::uniform(const char* name) {
  auto it = uniforms_.find(name);
  if (it != uniforms_.end()) return it->second;
  // A -1 is cached too, so a missing name asks the driver only once per build.
  int loc = program_ ? glGetUniformLocation(program_, name) : -1;
  uniforms_.emplace(name, loc);
  return loc;
}

}  // namespace eng::gl

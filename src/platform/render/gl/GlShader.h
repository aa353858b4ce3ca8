#pragma once
// One linked GLSL program with its uniform locations looked up once.
#include <string>
#include <unordered_map>

namespace eng::gl {

class ShaderProgram {
 public:
  ShaderProgram() = default;
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  // Compiles and links; false with the driver's message logged as an error
  // naming the program, and the previous program (if any) kept. Sources
  // come without a #version line: the current context's is put in front
  // (GLSL 3.30 core on desktop GL, GLSL ES 3.00 with high precision on GL ES).
  bool build(const std::string& name, const char* vertexSource, const char* fragmentSource);
  // The header build() puts in front of the sources in the current context.
  static const char* header();
  bool valid() const { return program_ != 0; }
  void use() const;
  // -1 for uniforms the driver optimised away (setting those is harmless).
  int uniform(const char* name);
  unsigned id() const { return program_; }

 private:
  unsigned program_ = 0;
  std::string name_;
  std::unordered_map<std::string, int> uniforms_;
};

}  // namespace eng::gl

/*
 * Runs small GLSL compute programs through real contexts and checks both the numbers they write
 * and the error a bad program gives. Each test creates a context and makes it current before
 * creating programs or buffers. Setup steps use ASSERT, so a failed creation ends the test before
 * its result is dereferenced.
 */
#include "platform/gpu/compute.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::platform::gpu {
namespace {

constexpr const char* kTwice = R"(#version 450 core
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer Plane { float v[]; } plane[2];
layout(std140, binding = 0) uniform Params { ivec4 n; } params;
void main() {
  int i = int(gl_GlobalInvocationID.x);
  if (i >= params.n.x) return;
  plane[1].v[i] = 2.0 * plane[0].v[i] + float(params.n.y);
}
)";

// A program made in one context runs in a second context of its share group, over two ranges of
// one mapped buffer, and the processor reads the results through the mapping after `finish`.
TEST(Compute, SharedContextsRunOverBoundRangesOfOneMappedBuffer) {
  auto root = ComputeContext::create();
  ASSERT_TRUE(root) << root.error();
  // Declared outside the block so that it outlives the period in which the first context is
  // current.
  ComputeProgram program;
  {
    auto current = (*root)->make_current();
    ASSERT_TRUE(current) << current.error();
    EXPECT_GT((*root)->limits().max_binding_bytes, 0);
    auto made = ComputeProgram::create(kTwice);
    ASSERT_TRUE(made) << made.error();
    program = std::move(*made);
    EXPECT_EQ(program.group_size_x(), 64);
  }
  auto slot = ComputeContext::create(root->get());
  ASSERT_TRUE(slot) << slot.error();
  auto current = (*slot)->make_current();
  ASSERT_TRUE(current) << current.error();
  constexpr int n = 1000;
  auto buffer = StorageBuffer::create(2 * 1024 * sizeof(float));
  ASSERT_TRUE(buffer) << buffer.error();
  auto* floats = static_cast<float*>(buffer->data());
  // The first 1024 floats are the input and the rest the output; filling both lets the test tell
  // written elements from untouched ones.
  for (int i = 0; i < 2048; ++i) floats[i] = static_cast<float>(i);
  auto params = ParameterBlock::create(16);
  ASSERT_TRUE(params);
  const int values[4] = {n, 3, 0, 0};
  params->set(0, values, sizeof values);
  bind_storage(0, *buffer, 0, 1024 * sizeof(float));
  bind_storage(1, *buffer, 1024 * sizeof(float), 1024 * sizeof(float));
  // Rounds up to whole groups: (1000 + 63) / 64 is 16, which starts 1024 threads. The last 24
  // return early in the shader.
  dispatch(program, (n + 63) / 64);
  ASSERT_TRUE(finish());
  EXPECT_EQ(take_error(), "");
  // Element 500, for example, must hold 2 * 500 + 3 = 1003.
  for (int i : {0, 1, 500, n - 1}) EXPECT_EQ(floats[1024 + i], 2.0f * static_cast<float>(i) + 3.0f) << i;
  EXPECT_EQ(floats[1024 + n], static_cast<float>(1024 + n)) << "threads past n write nothing";
  buffer->reset();
}

TEST(Compute, ACompileFailureAnswersTheCompilerLog) {
  auto root = ComputeContext::create();
  ASSERT_TRUE(root) << root.error();
  auto current = (*root)->make_current();
  ASSERT_TRUE(current);
  // The undeclared name doubles as the marker looked for in the log.
  auto made = ComputeProgram::create("#version 450 core\nlayout(local_size_x = 1) in;\nvoid main() { nope; }\n");
  ASSERT_FALSE(made);
  EXPECT_NE(made.error().find("nope"), std::string::npos) << made.error();
}

}  // namespace
}  // namespace korvel::platform::gpu

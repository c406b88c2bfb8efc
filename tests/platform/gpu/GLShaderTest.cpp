/*
 * Runs a table of tiny shader programs, one per opcode or operand form, and compares a rendered
 * pixel with the value computed for it. The suite creates one window, one quad and one set of
 * constants, and the cases share them; each case uploads its own program, clears, draws and reads
 * back. Expected values therefore depend on the constant tables and the vertex streams as much as
 * on the program text. Changing a constant or a stream means recomputing each row that reads it.
 */
#include "GLTestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

using namespace platform;

namespace {

using Rgba = std::array<float, 4>;

// Fragment constants every case may read.
const std::vector<Rgba> FC = {
    {0.1f, 0.2f, 0.3f, 0.4f},       // fc0 A
    {0.5f, 0.25f, 0.125f, 0.0625f}, // fc1 B
    {0.25f, 0.5f, 0.75f, 1.0f},     // fc2 C
    {2, 4, 8, 1},                   // fc3
    {1.25f, 2.5f, -0.25f, 3.75f},   // fc4
    {2, 0.5f, 1, 3},                // fc5
    {1.5f, 1.25f, 1, 1.75f},        // fc6
    {-1, -2, 0, -0.5f},             // fc7
    {-0.25f, 0.5f, -0.75f, -1},     // fc8
    {0.5f, 0.5f, 0.5f, 0.5f},       // fc9
    {3, 0, 4, 7},                   // fc10
    {1, 0, 0, 0},                   // fc11
    {0, 1, 0, 0},                   // fc12
    {1, 0, 0, 9},                   // fc13 m33 rows
    {0, 0, 1, 9},                   // fc14
    {0.5f, 0.5f, 0, 9},             // fc15
    {0, 0, 0, 1},                   // fc16 m34 / m44 rows
    {1, 1, 0, 0},                   // fc17
    {0.5f, 0, 0, 0.5f},             // fc18
    {0, 0, 1, 0},                   // fc19
};

const char* PASS_VERTEX = "mov op va0\nmov v0 va1\n";
// 0.2 is exactly 51 / 255, so the clear colour survives an 8-bit buffer unchanged. The discarding
// kil case expects precisely this colour.
constexpr Rgba CLEAR = {0.2f, 0.2f, 0.2f, 0.2f};

// One row of the table. The name also becomes the test's name, so two rows must still differ after
// punctuation and spaces turn into underscores. The expected value may lie outside 0..1, because
// the test clamps it before comparing.
struct Case {
    const char* name;
    const char* vertex; // null: PASS_VERTEX
    const char* fragment;
    Rgba expected;
};

float s(float V) {
    return std::sin(V);
}
float c(float V) {
    return std::cos(V);
}

// Several rows first fill ft0 with fc9, so that lanes the opcode must not write still read 0.5. In
// nrm, (3, 0, 4) has length 5 and gives 0.6, 0, 0.8, with w left at 0.5. In the in-place mask row,
// fc0.wzyx is (0.4, 0.3, 0.2, 0.1), so y takes 0.3 and w takes 0.1. The sat row halves its result:
// fc4.x = 1.25 must give 0.5, where a missing saturate would give 0.625.
const std::vector<Case> CASES = {
    {"mov", nullptr, "mov oc fc0", {0.1f, 0.2f, 0.3f, 0.4f}},
    {"add", nullptr, "add oc fc0 fc1", {0.6f, 0.45f, 0.425f, 0.4625f}},
    {"sub", nullptr, "sub oc fc2 fc0", {0.15f, 0.3f, 0.45f, 0.6f}},
    {"mul", nullptr, "mul oc fc0, fc2", {0.025f, 0.1f, 0.225f, 0.4f}},
    {"div", nullptr, "div oc fc0 fc2", {0.4f, 0.4f, 0.4f, 0.4f}},
    {"rcp", nullptr, "rcp oc fc3", {0.5f, 0.25f, 0.125f, 1}},
    {"min", nullptr, "min oc fc0 fc1", {0.1f, 0.2f, 0.125f, 0.0625f}},
    {"max", nullptr, "max oc fc0 fc1", {0.5f, 0.25f, 0.3f, 0.4f}},
    {"frc", nullptr, "frc oc fc4", {0.25f, 0.5f, 0.75f, 0.75f}},
    {"sqt", nullptr, "sqt oc fc2", {0.5f, std::sqrt(0.5f), std::sqrt(0.75f), 1}},
    {"rsq", nullptr, "rsq oc fc3", {1 / std::sqrt(2.0f), 0.5f, 1 / std::sqrt(8.0f), 1}},
    {"pow", nullptr, "pow oc fc2 fc5", {0.0625f, std::sqrt(0.5f), 0.75f, 1}},
    {"log", nullptr, "log oc fc6", {std::log2(1.5f), std::log2(1.25f), 0, std::log2(1.75f)}},
    {"exp", nullptr, "exp oc fc7", {0.5f, 0.25f, 1, std::exp2(-0.5f)}},
    {"sin", nullptr, "sin oc fc0", {s(0.1f), s(0.2f), s(0.3f), s(0.4f)}},
    {"cos", nullptr, "cos oc fc0", {c(0.1f), c(0.2f), c(0.3f), c(0.4f)}},
    {"abs", nullptr, "abs oc fc8", {0.25f, 0.5f, 0.75f, 1}},
    {"neg", nullptr, "neg oc fc8", {0.25f, 0, 0.75f, 1}},
    {"sat", nullptr, "sat ft0 fc4\nmul oc ft0 fc9", {0.5f, 0.5f, 0, 0.5f}},
    {"sge", nullptr, "sge oc fc0 fc1", {0, 0, 1, 1}},
    {"slt", nullptr, "slt oc fc0 fc1", {1, 1, 0, 0}},
    {"dp3", nullptr, "dp3 oc fc0 fc2", {0.35f, 0.35f, 0.35f, 0.35f}},
    {"dp4", nullptr, "dp4 oc fc0 fc2", {0.75f, 0.75f, 0.75f, 0.75f}},
    {"nrm", nullptr, "mov ft0 fc9\nnrm ft0 fc10\nmov oc ft0", {0.6f, 0, 0.8f, 0.5f}},
    {"crs", nullptr, "mov ft0 fc9\ncrs ft0.xyz fc11 fc12\nmov oc ft0", {0, 0, 1, 0.5f}},
    {"m33", nullptr, "mov ft0 fc9\nm33 ft0.xyz fc0 fc13\nmov oc ft0", {0.1f, 0.3f, 0.15f, 0.5f}},
    {"m34", nullptr, "mov ft0 fc9\nm34 ft0 fc0 fc16\nmov oc ft0", {0.4f, 0.3f, 0.25f, 0.5f}},
    {"m44", nullptr, "m44 oc fc0 fc16", {0.4f, 0.3f, 0.25f, 0.3f}},
    {"kil discards below zero", nullptr, "mov oc fc9\nkil fc8.x", CLEAR},
    {"kil keeps zero and above", nullptr, "mov oc fc9\nkil fc8.y", {0.5f, 0.5f, 0.5f, 0.5f}},
    {"ife taken",
     nullptr,
     "ife fc9.x fc9.y\nmov ft0 fc0\nels\nmov ft0 fc1\neif\nmov oc ft0",
     {0.1f, 0.2f, 0.3f, 0.4f}},
    {"ife else",
     nullptr,
     "ife fc0.x fc1.x\nmov ft0 fc0\nels\nmov ft0 fc1\neif\nmov oc ft0",
     {0.5f, 0.25f, 0.125f, 0.0625f}},
    {"write mask", nullptr, "mov ft0 fc9\nmov ft0.xz fc0\nmov oc ft0", {0.1f, 0.5f, 0.3f, 0.5f}},
    {"mask takes lanes in place",
     nullptr,
     "mov ft0 fc9\nmov ft0.yw fc0.wzyx\nmov oc ft0",
     {0.5f, 0.3f, 0.5f, 0.1f}},
    {"short selection repeats", nullptr, "mov oc fc0.y", {0.2f, 0.2f, 0.2f, 0.2f}},
    {"two-letter selection", nullptr, "mov oc fc0.zw", {0.3f, 0.4f, 0.4f, 0.4f}},
    {"colour letters", nullptr, "mov oc fc0.abgr", {0.4f, 0.3f, 0.2f, 0.1f}},
    {"vertex add", "mov op va0\nadd vt0 vc4 vc5\nmov v0 vt0", "mov oc v0", {0.6f, 0.45f, 0.425f, 0.4625f}},
    {"vertex m44 position", "m44 op va0 vc0\nmov v0 vc4", "mov oc v0", {0.1f, 0.2f, 0.3f, 0.4f}},
    {"relative address", "mov op va0\nmov v0 vc[va2.x+4]", "mov oc v0", {0.25f, 0.5f, 0.75f, 1}},
    {"relative with selection",
     "mov op va0\nmov v0 vc[ va2.y + 1 ].w",
     "mov oc v0",
     {0.4f, 0.4f, 0.4f, 0.4f}},
    {"relative from a temporary",
     "mov op va0\nadd vt0 va2 vc7\nmov v0 vc[vt0.x+4]",
     "mov oc v0",
     {0.5f, 0.25f, 0.125f, 0.0625f}},
    // llvmpipe once dropped the repeated lanes of such varyings after an earlier program had been linked.
    {"varying of repeated lanes", "mov op va0\nmov v0 vc4.w", "mov oc v0", {0.4f, 0.4f, 0.4f, 0.4f}},
    {"varying of two lanes", "mov op va0\nmov v0 vc[va2.y+1].wwwx", "mov oc v0", {0.4f, 0.4f, 0.4f, 0.1f}},
    {"flat varying", "mov op va0\nmov v1 va2\nflat v1\nmov v0 va1", "mul oc v1 fc9", {1, 1.5f, 0, 0.5f}},
    {"relative matrix rows", "mov op va0\nm44 v0 vc4 vc[va2.y+5]", "mov oc v0", {0.1f, 0.2f, 0.3f, 0.4f}},
};

// Vertex constants: vc0-3 identity, vc4 A, vc5 B, vc6 C, vc7 (-1, 0, 0, 0), vc8-11 identity.
std::vector<float> vertexConstants() {
    // Register positions matter to the relative-address rows, where va2 is (2, 3, 0, 1).
    // vc[va2.x+4] reads vc6, vc[va2.y+1] reads vc4, and vc[va2.y+5] starts the identity at vc8.
    // Adding vc7 to va2 makes x = 1, so vc[vt0.x+4] reads vc5.
    std::vector<float> v = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const Rgba& r : {FC[0], FC[1], FC[2], Rgba{-1, 0, 0, 0}})
        v.insert(v.end(), r.begin(), r.end());
    v.insert(v.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    return v;
}

} // namespace

// Holds what the cases share in static members, since the suite-wide hooks are static. Bindings
// and constants stay on the context from case to case, so a case that changed them would affect
// those after it.
class GLShaderTest : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        window = new GLTestWindow(4, 4);
        // Without a context the buffers stay null. Each case then stops at its own context
        // assertion before it touches them.
        if (!window->context()) return;
        GPUContext& gpu = *window->context();
        gpu.setErrorChecking(true);
        // x, y, u, v, then stream 2 = (2, 3) on every vertex.
        const std::vector<float> quad = {-1, -1, 0, 1, 2, 3, -1, 1,  0, 0, 2, 3,
                                         1,  1,  1, 0, 2, 3, 1,  -1, 1, 1, 2, 3};
        vertices = gpu.createVertexBuffer(4, 6);
        vertices->uploadFromVector(quad, 0, 4);
        indices = gpu.createIndexBuffer(6);
        const std::vector<std::uint32_t> order = {0, 1, 2, 0, 2, 3};
        indices->uploadFromVector(order, 0, 6);
        // Bound once for the whole suite, with offsets in floats within a vertex of six. Stream 2
        // has the same value at each corner, so interpolation cannot alter it.
        gpu.setVertexBufferAt(0, vertices, 0, VertexBufferFormat::FLOAT_2);
        gpu.setVertexBufferAt(1, vertices, 2, VertexBufferFormat::FLOAT_2);
        gpu.setVertexBufferAt(2, vertices, 4, VertexBufferFormat::FLOAT_2);
        std::vector<float> fc;
        for (const Rgba& r : FC)
            fc.insert(fc.end(), r.begin(), r.end());
        // Flattened in table order, so entry n of FC lands in register fcn.
        gpu.setProgramConstantsFromVector(ProgramType::FRAGMENT, 0, fc);
        gpu.setProgramConstantsFromVector(ProgramType::VERTEX, 0, vertexConstants());
    }
    // The buffers are released before the window, while the context they were created from still
    // exists.
    static void TearDownTestSuite() {
        vertices.reset();
        indices.reset();
        delete window;
    }

    static GLTestWindow* window;
    static std::shared_ptr<VertexBuffer> vertices;
    static std::shared_ptr<IndexBuffer> indices;
};

GLTestWindow* GLShaderTest::window = nullptr;
std::shared_ptr<VertexBuffer> GLShaderTest::vertices;
std::shared_ptr<IndexBuffer> GLShaderTest::indices;

TEST_P(GLShaderTest, RendersTheOpcodeResult) {
    ASSERT_TRUE(window->context()) << "no GL context under the offscreen driver";
    GPUContext& gpu = *window->context();
    const Case& c = GetParam();
    std::shared_ptr<Program> program = gpu.createProgram();
    // A program that fails to build ends the case here with its error text, before it can draw
    // with an unusable handle.
    ASSERT_TRUE(program->upload(c.vertex ? c.vertex : PASS_VERTEX, c.fragment)) << program->error();
    gpu.setProgram(program);
    // Clears for each case, so the pixel read back cannot be left over from an earlier program.
    gpu.clear(CLEAR[0], CLEAR[1], CLEAR[2], CLEAR[3]);
    gpu.drawTriangles(indices, 0, 2);
    RgbaImage image = gpu.readBackBuffer();
    ASSERT_EQ(image.width, 4);
    for (int channel = 0; channel < 4; ++channel) {
        // The back buffer stores only 0..1, so a table value such as 1.5 in the flat varying row
        // is compared as 1.
        float expected = std::clamp(c.expected[channel], 0.0f, 1.0f);
        // The expected colours do not vary across the quad, so a single covered pixel is enough.
        // The tolerance is one step of an 8-bit channel.
        EXPECT_NEAR(image.at(1, 2)[channel] / 255.0f, expected, 1.0f / 255)
            << c.name << " channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P(Opcodes, GLShaderTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& INFO) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "kil keeps zero and above" becomes kil_keeps_zero_and_above. The
                             // cast is needed because isalnum is undefined for negative char
                             // values.
                             std::string name;
                             for (const char* p = INFO.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

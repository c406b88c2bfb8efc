/*
 * Checks the shader assembly text that ShaderCode generates, line by line. Every tested call both
 * returns its text and adds it to one shared static buffer, which code() hands out and empties.
 * The tests therefore compare the returned text with the buffer, and must read the buffer between
 * calls to keep cases apart. The last test passes a longer program to the real assembler, to show
 * that the text is accepted and not just spelled as expected.
 */
#include "utils/ShaderCode.h"

#include "platform/gpu/ShaderAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using S = const std::string&;

// Each instruction ends in a line feed, so this counts instructions.
int lines(const std::string& TEXT) {
    return int(std::count(TEXT.begin(), TEXT.end(), '\n'));
}

// The text buffer is static and outlives a test. Running init() on both sides keeps leftovers of
// one test, even a failed one, out of the next.
class ShaderCodeTest : public ::testing::Test {
protected:
    void SetUp() override { ShaderCode::init(); }
    void TearDown() override { ShaderCode::init(); }
};

} // namespace

TEST_F(ShaderCodeTest, SingleLinesAreTheOpcodeAndItsOperands) {
    using Two = std::string (*)(S, S, S);
    using One = std::string (*)(S, S);
    // Grouped by signature, because a function pointer table needs one type for all its entries:
    // here a target and two operands, below a target and one.
    const std::vector<std::pair<const char*, Two>> two = {
        {"add", ShaderCode::add}, {"sub", ShaderCode::sub}, {"mul", ShaderCode::mul},
        {"div", ShaderCode::div}, {"min", ShaderCode::min}, {"max", ShaderCode::max},
        {"pow", ShaderCode::pow}, {"crs", ShaderCode::crs}, {"dp3", ShaderCode::dp3},
        {"dp4", ShaderCode::dp4}, {"sge", ShaderCode::sge}, {"slt", ShaderCode::slt},
        {"m44", ShaderCode::m44}, {"m34", ShaderCode::m34}};
    const std::vector<std::pair<const char*, One>> one = {
        {"mov", ShaderCode::mov}, {"frc", ShaderCode::frc}, {"sqt", ShaderCode::sqt},
        {"rsq", ShaderCode::rsq}, {"log", ShaderCode::log}, {"exp", ShaderCode::exp},
        {"sin", ShaderCode::sin}, {"cos", ShaderCode::cos}, {"abs", ShaderCode::abs},
        {"neg", ShaderCode::neg}, {"sat", ShaderCode::sat}, {"rcp", ShaderCode::rcp}};

    // The calls are stored and not run here. Each one appends to the shared buffer when it runs,
    // so it has to run right before its own checks.
    std::vector<std::pair<std::function<std::string()>, std::string>> cases;
    for (const auto& [name, op] : two)
        cases.push_back(
            {[op] { return op("ft0", "ft1.xy", "fc2"); }, std::string(name) + " ft0 ft1.xy fc2\n"});
    for (const auto& [name, op] : one)
        cases.push_back({[op] { return op("ft0.w", "v1"); }, std::string(name) + " ft0.w v1\n"});
    // Forms that don't follow the plain pattern of opcode, target and operands. The trailing space
    // after "els" and "eif" is part of the expected text.
    cases.insert(cases.end(),
                 {
                     // Only a target without a selection gets three lanes.
                     {[] { return ShaderCode::m33("ft0", "ft1", "fc0"); }, "m33 ft0.xyz ft1 fc0\n"},
                     {[] { return ShaderCode::m33("ft0.xy", "ft1", "fc0"); }, "m33 ft0.xy ft1 fc0\n"},
                     {[] { return ShaderCode::nrm("ft0", "ft1"); }, "nrm ft0.xyz ft1\n"},
                     {[] { return ShaderCode::nrm("ft0.xy", "ft1"); }, "nrm ft0.xy ft1\n"},
                     {[] { return ShaderCode::kil("ft0.x"); }, "kil ft0.x\n"},
                     {[] { return ShaderCode::tex("ft0", "v0", "fs0", "2d", "clamp", "linear"); },
                      "tex ft0 v0 fs0 <2d,clamp,linear>\n"},
                     {[] { return ShaderCode::texCube("ft1", "v2", "fs3", "nearest"); },
                      "tex ft1 v2 fs3 <cube, clamp,nearest>\n"},
                     {[] { return ShaderCode::if_equals("ft0.x", "fc0.y"); }, "ife ft0.x fc0.y\n"},
                     {[] { return ShaderCode::if_else(); }, "els \n"},
                     {[] { return ShaderCode::if_end(); }, "eif \n"},
                 });

    for (const auto& [call, expected] : cases) {
        // Called once and kept, since a second call would append the line again.
        std::string returned = call();
        EXPECT_EQ(returned, expected);
        // This read also empties the buffer, which the next line relies on.
        EXPECT_EQ(ShaderCode::code(), expected);
        EXPECT_EQ(ShaderCode::code(), "") << "a second read of the code is empty";
    }
}

// Composites are sequences of single instructions that reuse the target, and sometimes a scratch
// register, for intermediate values. The order of lines matters because a register may be
// overwritten while an operand still has to be read. In the lerp row the target ft4 is also the
// end value: that works because ft4 is read in the first line, while the start value ft5 is needed
// again in the last.
TEST_F(ShaderCodeTest, CompositesWriteTheirLinesOnceInOrder) {
    struct Case {
        std::function<std::string()> call;
        std::string expected;
    };
    // smoothstep computes t = sat((x - a) / (b - a)) and then t * t * (fc1.y - fc1.x * t), so the
    // usual curve needs 2 in fc1.x and 3 in fc1.y. With edges 0 and 4 and x = 1, t is 0.25 and the
    // result 0.0625 * 2.5 = 0.15625. smoothstep2 takes the width instead of the upper edge and
    // doubles t by adding it to itself, so it needs only the constant 3. reflect gives 2 * dot *
    // normal - vector, normalized: (1,1,0) on the normal (0,1,0) points along (-1,1,0).
    const std::vector<Case> cases = {
        {[] { return ShaderCode::length("ft0", "ft1"); }, "dp3 ft0 ft1 ft1\nsqt ft0 ft0\n"},
        {[] { return ShaderCode::distance("ft0", "ft1", "ft2"); },
         "sub ft0 ft2 ft1\ndp3 ft0 ft0 ft0\nsqt ft0 ft0\n"},
        {[] { return ShaderCode::lerp("ft4", "ft5", "ft4", "ft3.w"); },
         "sub ft4 ft4 ft5\nmul ft4 ft4 ft3.w\nadd ft4 ft4 ft5\n"},
        {[] { return ShaderCode::smoothstep("ft0", "fc0.x", "fc0.y", "ft1.w", "fc1.x", "fc1.y", "ft2"); },
         "sub ft0 fc0.y fc0.x\nsub ft2 ft1.w fc0.x\ndiv ft0 ft2 ft0\nsat ft0 ft0\nmul ft2 fc1.x ft0\n"
         "sub ft2 fc1.y ft2\nmul ft0 ft0 ft0\nmul ft0 ft0 ft2\n"},
        {[] { return ShaderCode::smoothstep2("ft4", "ft1", "fc0.y", "ft0.w", "fc0.z", "ft5"); },
         "sub ft5 ft0.w ft1\nmov ft4 fc0.y\ndiv ft5 ft5 ft4\nsat ft5 ft5\nadd ft4 ft5 ft5\nsub ft4 fc0.z "
         "ft4\n"
         "mul ft5 ft5 ft5\nmul ft4 ft4 ft5\n"},
        {[] { return ShaderCode::direction("ft0", "ft1", "ft2"); }, "sub ft0 ft2 ft1\nnrm ft0.xyz ft0\n"},
        {[] { return ShaderCode::light("ft0", "fc1", "v0"); }, "sub ft0 v0 fc1\nnrm ft0.xyz ft0\n"},
        {[] { return ShaderCode::view("ft0", "v0", "fc2"); }, "sub ft0 fc2 v0\nnrm ft0.xyz ft0\n"},
        {[] { return ShaderCode::half("ft0", "ft1", "ft2"); }, "sub ft0 ft2 ft1\nnrm ft0.xyz ft0\n"},
        {[] { return ShaderCode::reflect("ft0", "ft1", "v1"); },
         "dp3 ft0 ft1 v1\nadd ft0 ft0 ft0\nmul ft0 v1 ft0\nsub ft0 ft1 ft0\nneg ft0 ft0\nnrm ft0.xyz ft0\n"},
        {[] { return ShaderCode::refract("ft0", "ft1", "v1", "ft2", "fc0.x", "fc0.y", "fc0.z"); },
         "dp3 ft2 ft1 v1\nmul ft2 ft2 v1\nsub ft2 ft2 ft1\nmul ft2 ft2 fc0.y\ndp3 ft0 ft1 v1\nmul ft0 ft0 "
         "ft0\n"
         "sub ft0 fc0.x ft0\nmul ft0 fc0.z ft0\nsub ft0 fc0.x ft0\nsqt ft0 ft0\nmul ft0 ft0 v1\nsub ft0 ft2 "
         "ft0\n"},
        {[] { return ShaderCode::fresnel("ft0", "ft1", "v1"); }, "dp3 ft0 ft1.xyz v1.xyz\n"},
        {[] { return ShaderCode::fresnel_inv("ft0", "ft1", "v1", "fc0.x"); },
         "dp3 ft0 ft1.xyz v1.xyz\nsub ft0 fc0.x ft0\n"},
        {[] { return ShaderCode::diffuse("ft0", "ft1", "fc3"); }, "mul ft0 ft1 fc3\n"},
        {[] { return ShaderCode::diffuse2("ft0", "ft1", "ft2", "v0", "fc1", "v1", "fc3"); },
         "sub ft1 fc1 v0\nnrm ft1.xyz ft1\ndp3 ft2 ft1.xyz v1.xyz\nmul ft0 ft2 fc3\n"},
        {[] { return ShaderCode::diffuse3("ft0", "v1", "fc1", "fc3"); },
         "dp3 ft0 fc1.xyz v1.xyz\nmul ft0 ft0 fc3\n"},
        {[] { return ShaderCode::specularPhong("ft0", "ft1", "ft2", "fc4"); },
         "dp3 ft0 ft1 ft2.xyz\npow ft0 ft0 fc4.w\nmul ft0 ft0 fc4.xyz\n"},
        {[] { return ShaderCode::specularBlinnPhong("ft0", "ft1", "v1", "fc4"); },
         "dp3 ft0 ft1 v1.xyz\npow ft0 ft0 fc4.w\nmul ft0 ft0 fc4.xyz\n"},
        {[] { return ShaderCode::specularBlinnPhong2("ft0", "ft1", "ft2", "v1", "fc4"); },
         "sub ft0 ft2 ft1\nnrm ft0.xyz ft0\ndp3 ft0 ft0 v1.xyz\npow ft0 ft0 fc4.w\nmul ft0 ft0 fc4.xyz\n"},
        {[] { return ShaderCode::dp2("ft0", "ft1", "ft2"); },
         "mul ft0.x ft1.x ft2.x\nmul ft0.y ft1.y ft2.y\nadd ft0 ft0.x ft0.y\n"},
        {[] { return ShaderCode::vectorToColor("ft0", "ft1", "fc0.x", "fc0.y"); },
         "add ft0 ft1 fc0.x\ndiv ft0 ft0 fc0.y\n"},
        {[] { return ShaderCode::colorToVector("ft0", "ft1", "fc0.z", "fc0.y"); },
         "sub ft0 ft1 fc0.z\nmul ft0 ft0 fc0.y\n"},
    };
    for (const Case& c : cases) {
        std::string returned = c.call();
        EXPECT_EQ(returned, c.expected);
        // Would fail if a composite added its whole text on top of what its single instructions
        // had already written.
        EXPECT_EQ(ShaderCode::code(), c.expected) << "the buffer holds the lines once";
    }
}

TEST_F(ShaderCodeTest, ConvolveTapsRowsFromTheKernelRegisters) {
    // Nine taps of a 3 by 3 kernel, with fc1.x as the step between them. Every tap has four fixed
    // lines (mov, tex, mul, add), 36 in all; four corners add two offset lines each and four edges
    // one each, which makes 48. The weights fill x, y and z of three registers in a row, and
    // starting at fc12 shows that the register number is counted up as a number: fc13, fc14.
    std::string text = ShaderCode::convolve("ft0", "ft1", "fs0", "v0", "fc1.x", "fc12");
    EXPECT_EQ(lines(text), 48);
    EXPECT_EQ(ShaderCode::code(), text);
    // First tap: up and left, weight x of the first kernel register.
    EXPECT_EQ(text.substr(0, text.find("add ft0 ft0 ft1\n") + 16),
              "mov ft1 v0\nadd ft1.y ft1.y fc1.x\nsub ft1.x ft1.x fc1.x\ntex ft1 ft1 fs0 <2d,clamp,linear>\n"
              "mul ft1 ft1 fc12.x\nadd ft0 ft0 ft1\n");
    // The centre tap moves nowhere and weighs y of the second; the last goes down and right with z of the
    // third.
    EXPECT_NE(
        text.find("add ft0 ft0 ft1\nmov ft1 v0\ntex ft1 ft1 fs0 <2d,clamp,linear>\nmul ft1 ft1 fc13.y\n"),
        std::string::npos);
    EXPECT_TRUE(text.ends_with("mov ft1 v0\nsub ft1.y ft1.y fc1.x\nadd ft1.x ft1.x fc1.x\n"
                               "tex ft1 ft1 fs0 <2d,clamp,linear>\nmul ft1 ft1 fc14.z\nadd ft0 ft0 ft1\n"));

    // The two optional operands are a divisor and an offset applied once after the last tap, hence
    // 48 + 2 lines. The kernel starting at fc3 ends at fc5.
    std::string scaled = ShaderCode::convolve("ft0", "ft1", "fs0", "v0", "fc1.x", "fc3", "fc2.x", "fc2.y");
    EXPECT_EQ(lines(scaled), 50);
    EXPECT_TRUE(scaled.ends_with("add ft0 ft0 ft1\ndiv ft0 ft0 fc2.x\nadd ft0 ft0 fc2.y\n"));
    EXPECT_NE(scaled.find("fc5.z"), std::string::npos);
}

TEST_F(ShaderCodeTest, WhatItWritesAssembles) {
    ShaderCode::init();
    // convolve only adds to its target and never clears it, so ft0 needs a starting value first.
    ShaderCode::mov("ft0", "fc0");
    // The kernel takes fc2 to fc4, which leaves fc5 for the specular constant below.
    ShaderCode::convolve("ft0", "ft1", "fs0", "v0", "fc1.x", "fc2", "fc1.y", "fc1.z");
    ShaderCode::smoothstep("ft2", "fc0.x", "fc0.y", "ft0.w", "fc1.x", "fc1.y", "ft3");
    // Reads ft3.w, which smoothstep wrote while using ft3 as scratch.
    ShaderCode::lerp("ft2", "ft0", "ft2", "ft3.w");
    ShaderCode::reflect("ft4", "ft2", "v0");
    ShaderCode::specularBlinnPhong2("ft5", "ft4", "ft2", "v0", "fc5");
    // Target and first operand may be the same register: x and y are each read before they are
    // overwritten, and the sum is written last.
    ShaderCode::dp2("ft5", "ft5", "ft4");
    // The branches must be closed by if_end, and both write ft2, which is then moved to the output
    // colour.
    ShaderCode::if_equals("ft5.x", "fc0.x");
    ShaderCode::mov("ft2", "ft5");
    ShaderCode::if_else();
    ShaderCode::mov("ft2", "ft4");
    ShaderCode::if_end();
    ShaderCode::mov("oc", "ft2");
    // The small vertex program writes v0, the varying that the fragment code reads.
    platform::AssembledProgram program =
        platform::ShaderAssembler::assemble("mov op va0\nmov v0 va1\n", ShaderCode::code());
    EXPECT_TRUE(program.ok) << program.error;
}

/*
 * Feeds small vertex and fragment programs to ShaderAssembler::assemble and checks the result
 * object it returns. The first test walks a table of faulty pairs and wants a message naming the
 * fault, with both bodies left empty. The other two take programs that must assemble, and look at
 * the sampler and attribute records and at the GLSL text. The checks search for pieces of text, so
 * a new wording of a message or a declaration has to be carried over here.
 */
#include "platform/gpu/ShaderAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::ShaderAssembler;

namespace {

// Writes op and v0 in full, so a row that pairs it with a faulty fragment program has its fault on
// the fragment side alone.
const char* VERTEX = "mov op va0\nmov v0 va1";
// Reads v0, which rows such as "mov op vc128" never write. The vertex program's own fault must
// still be reported there, not just the missing varying.
const char* FRAGMENT = "mov oc v0";

struct Bad {
    const char* vertex;
    const char* fragment;
    const char* error; // expected within the message
};

const std::vector<Bad> BAD = {
    {"mox op va0", FRAGMENT, "vertex line 1: unknown opcode \"mox\""},
    {"mov op va0\n\nmov v0 vx1", FRAGMENT, "vertex line 3: unknown register \"vx1\""},
    {"mov op vc128", FRAGMENT, "register index vc128 is outside vc0-127"},
    {"mov op va8", FRAGMENT, "register index va8 is outside va0-7"},
    {VERTEX, "mov oc fc28", "fragment line 1: register index fc28 is outside fc0-27"},
    {"mov op va", FRAGMENT, "register \"va\" needs an index"},
    {"mov op0 va0", FRAGMENT, "register op takes no index"},
    {"mov op", FRAGMENT, "mov takes 2 operands"},
    {"add op va0 va1 va2", FRAGMENT, "add takes 3 operands"},
    {"mov vt0.yx va0", FRAGMENT, "write mask \"yx\" must list components in order"},
    {"mov op va0.q", FRAGMENT, "unknown component"},
    {"mov op va0.xyzwx", FRAGMENT, "more than four components"},
    {"mov op vt1", FRAGMENT, "vt1.xyzw is read before it is written"},
    {"mov vt0.x va0\nmov op vt0", FRAGMENT, "vertex line 2: vt0.yzw is read before it is written"},
    {VERTEX, "mov oc v3", "v3.xyzw is read but the vertex program never writes it"},
    {"mov op va0\nmov v0.xy va1", "mov oc v0", "v0.zw is read but the vertex program never writes it"},
    {VERTEX, "tex oc v0 fs0 <2d,clamp,bogus>", "unknown tex option \"bogus\""},
    {VERTEX, "tex oc v0 fs0 <clamp, repeat>", "tex option \"repeat\" conflicts"},
    {VERTEX, "tex ft0 v0 fs0 <repeat>\ntex oc v0 fs0 <clamp>",
     "fragment line 2: fs0 is sampled with other options at line 1"},
    {VERTEX, "tex oc v0 fc0 <2d>", "the texture of tex must be a sampler"},
    {VERTEX, "tex oc v0 fs0 <2d", "missing \">\""},
    {VERTEX, "mov oc fs0", "a sampler can only be the texture of tex"},
    {VERTEX, "mov oc v0 <2d>", "mov takes 2 operands"},
    {"tex vt0 va0 fs0\nmov op vt0", FRAGMENT, "tex works in fragment programs only"},
    {"kil va0.x\nmov op va0", FRAGMENT, "kil works in fragment programs only"},
    {"mov op fc0", FRAGMENT, "fc cannot be read in a vertex program"},
    {VERTEX, "mov oc va0", "va cannot be read in a fragment program"},
    {VERTEX, "mov v1 v0\nmov oc v0", "v cannot be written in a fragment program"},
    {"mov op va0\nmov v0 op", FRAGMENT, "op cannot be read in a vertex program"},
    {"mov op vc[va0]", FRAGMENT, "needs one component"},
    {"mov op vc[va0.x+1", FRAGMENT, "missing \"]\""},
    {"mov op vc[va0.x+a]", FRAGMENT, "bad offset"},
    {"mov op fc[va0.x]", FRAGMENT, "relative addressing works on vc only"},
    {"mov vc[va0.x] va0", FRAGMENT, "relative addressing cannot be written to"},
    {"mov op vc[v0.x]", FRAGMENT, "must be a va, vt or vc register"},
    {"m44 op va0 vc126", FRAGMENT, "m44 needs 4 registers from vc[126], past the last one"},
    {"mov op va0\nnrm vt0.w va0", FRAGMENT, "nrm writes only xyz"},
    {"mov op va0\nm34 vt0.xyzw va0 vc0", FRAGMENT, "m34 writes only xyz"},
    {VERTEX, "els\nmov oc v0", "els without an open ife"},
    {VERTEX, "eif\nmov oc v0", "eif without an open ife"},
    {VERTEX, "ife v0.x v0.y\nels\nels\neif\nmov oc v0", "fragment line 3: els without an open ife"},
    {VERTEX, "mov oc v0\nife v0.x v0.y", "fragment line 2: ife is never closed by eif"},
    {"mov v0 va0", FRAGMENT, "vertex: op is never written"},
    {"mov op.xy va0\nmov v0 va1", FRAGMENT, "vertex: op.zw is never written"},
    {VERTEX, "", "fragment: oc is never written"},
    {VERTEX, "flat v0\nmov oc v0", "fragment line 1: flat works in vertex programs only"},
    {"mov op va0\nmov v0 va1\nflat v0.x", FRAGMENT, "vertex line 3: flat takes a whole varying"},
    {"mov op va0\nmov v0 va1\nflat vt0", FRAGMENT, "flat takes a whole varying"},
    {"mov op va0\nmov v0 va1\nflat v1", FRAGMENT, "vertex: flat v1 is never written"},
};

} // namespace

TEST(ShaderAssembler, MalformedLinesNameTheirLineAndFault) {
    for (const Bad& bad : BAD) {
        platform::AssembledProgram result = ShaderAssembler::assemble(bad.vertex, bad.fragment);
        EXPECT_FALSE(result.ok) << bad.error;
        // The expected text may sit anywhere in the message, so a row can leave out the program
        // and line prefix when that is not its point.
        EXPECT_NE(result.error.find(bad.error), std::string::npos) << "got: " << result.error;
        // A failed assembly must not hand out half a program, even when one of the two sides was
        // sound.
        EXPECT_TRUE(result.vertexBody.empty() && result.fragmentBody.empty()) << bad.error;
    }
}

// Comments, blank lines, commas, case and the builder's trailing blanks are all accepted; the sampler options
// become the program's sampler state and only used streams are declared.
TEST(ShaderAssembler, AcceptsTheBuilderAndHandWrittenForms) {
    // Mixes a comment, a blank line, an upper-case opcode, commas, a CRLF line end and a trailing
    // blank in one program.
    const char* vertex = "// position and uv\n\nM44 op, va0, vc0\r\nmov v0 va1 \n";
    // The else branch is empty on purpose: els followed at once by eif has to pass.
    const char* fragment =
        "tex ft0 v0 fs1 <2d,repeat,linear>\nmov ft1 fc0.y\nife ft0.x ft1.x\nmov ft0.w fc0.w\n"
        "els \neif \nmov oc ft0 // done";
    platform::AssembledProgram result = ShaderAssembler::assemble(vertex, fragment);
    ASSERT_TRUE(result.ok) << result.error;
    // The options were given for fs1, so they must land at index 1 and leave index 0 unused.
    EXPECT_TRUE(result.samplers[1].used && result.samplers[1].repeat && result.samplers[1].linear);
    EXPECT_FALSE(result.samplers[0].used);
    // The array's other six entries start as false, so this also proves that va2 to va7 are not
    // marked as used.
    EXPECT_EQ(result.attributes, (std::array<bool, 8>{true, true}));
    // rfind with position 0 can match only at the very start, and GLSL wants the version line
    // first.
    EXPECT_EQ(result.vertexSource(platform::GLSLDialect::ES_300).rfind("#version 300 es\n", 0), 0u);
    EXPECT_EQ(result.fragmentSource(platform::GLSLDialect::CORE_330).rfind("#version 330 core\n", 0), 0u);
}

// A flat varying is declared flat on both sides; only the lanes the fragment program reads cross over.
TEST(ShaderAssembler, FlatAndNarrowVaryings) {
    // v0 is sampled as a 2D coordinate, so two lanes are enough; v1 is read as v1.x, so one is; v2
    // is written but never read.
    platform::AssembledProgram result =
        ShaderAssembler::assemble("mov op va0\nmov v0 va1\nmov v1 va2\nflat v1\nmov v2 va2",
                                  "tex ft0 v0 fs0\nmul oc ft0 v1.x");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_NE(result.vertexBody.find("flat out float v1;"), std::string::npos) << result.vertexBody;
    // Both sides must agree on the type and on flat, or the two shaders would not fit together at
    // link time.
    EXPECT_NE(result.fragmentBody.find("flat in float v1;"), std::string::npos) << result.fragmentBody;
    EXPECT_NE(result.vertexBody.find("out vec2 v0;"), std::string::npos) << result.vertexBody;
    EXPECT_EQ(result.vertexBody.find("out vec4 v2;"), std::string::npos) << "never read, never passed";
}

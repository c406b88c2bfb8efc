/*
 * Checks the recording GPU context and surface used in place of a real one. Accepted calls become
 * text lines in calls() and entries in draws; refused ones become log lines, which the fixture
 * collects through the debug output. The surface tests go through the queue: a request or a loss
 * takes effect for the listeners when the queue is drained. Handles belong to the context
 * generation that made them, and later tests rely on that to tell old ones from new.
 */
#include "debug.h"
#include "model/Model.h"
#include "platform/gpu/FakeGPUSurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// The debug sink captures this fixture, so TearDown must take it out before the fixture is
// destroyed. DEBUG is switched on first so that log lines are produced for the tests to read.
class FakeGPUContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        Model::DEBUG = true;
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE); });
    }
    void TearDown() override {
        resetDebug();
        Model::resetSettings();
    }
    // Both the tag and the text must be on the same line; a matching text without "OGL" does not
    // count.
    bool logged(const std::string& TEXT) const {
        for (const std::string& line : log)
            if (line.find("OGL") != std::string::npos && line.find(TEXT) != std::string::npos) return true;
        return false;
    }

    MainThreadQueue queue;
    std::vector<std::string> log;
};

// The vertex program multiplies the position in va0 by the matrix that starts at vc0 and hands va1
// on in v0; the fragment program samples texture 0 there. A draw therefore needs streams 0 and 1,
// a matrix and a texture.
const char* VERTEX = "m44 op va0 vc0\nmov v0 va1";
const char* FRAGMENT = "tex oc v0 fs0 <2d,clamp,linear>";

} // namespace

// What a layer's frame looks like on the fake: every call recorded, the draw with its state.
TEST_F(FakeGPUContextTest, RecordsCallsAndDraws) {
    auto gpu = FakeGPUContext::create(queue);
    gpu->configureBackBuffer(64, 32);
    // Four vertices of six floats, which is why the upload below holds 24 values.
    auto vertices = gpu->createVertexBuffer(4, 6);
    std::vector<float> quad(24, 0.0f);
    vertices->uploadFromVector(quad, 0, 4);
    auto indices = gpu->createIndexBuffer(6);
    indices->uploadFromVector(std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}, 0, 6);
    // The packed format is still fed with four bytes a pixel: 2 x 2 x 4 = 16.
    auto texture = gpu->createTexture(2, 2, TextureFormat::BGRA_PACKED_4444);
    texture->uploadFromPixels(std::vector<std::uint8_t>(16, 255));
    auto program = gpu->createProgram();
    ASSERT_TRUE(program->upload(VERTEX, FRAGMENT));
    gpu->clear(1, 1, 1, 1);
    // Sixteen floats fill four registers from 0 on, recorded as "vertex 0 4". The 2 sits at
    // position 5, so it shows up as matrix[5] and as the second value of register 1.
    gpu->setProgramConstantsFromMatrix(ProgramType::VERTEX, 0,
                                       {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // Offsets count floats within a vertex: stream 0 reads floats 0-1, stream 1 reads 2-3.
    gpu->setVertexBufferAt(0, vertices, 0, VertexBufferFormat::FLOAT_2);
    gpu->setVertexBufferAt(1, vertices, 2, VertexBufferFormat::FLOAT_2);
    gpu->setVertexBufferAt(2, nullptr);
    gpu->setProgram(program);
    gpu->setBlendFactors(BlendFactor::ONE, BlendFactor::ONE_MINUS_SOURCE_ALPHA);
    gpu->setTextureAt(0, texture);
    gpu->drawTriangles(indices, 0, 2);
    gpu->present();
    // Names are numbered from one counter shared by all kinds of resource, in order of creation:
    // vb1, ib2, tex3, prog4. Adding a resource to the script shifts the later names.
    EXPECT_EQ(gpu->calls(),
              (std::vector<std::string>{
                  "configureBackBuffer 64 32", "createVertexBuffer vb1 4 6", "uploadFromVector vb1 0 4",
                  "createIndexBuffer ib2 6", "uploadFromVector ib2 0 6",
                  "createTexture tex3 2 2 bgraPacked4444", "upload tex3", "createProgram prog4",
                  "upload prog4", "clear 1 1 1 1", "setProgramConstantsFromMatrix vertex 0 4",
                  "setVertexBufferAt 0 vb1 0 2", "setVertexBufferAt 1 vb1 2 2", "setVertexBufferAt 2 null",
                  "setProgram prog4", "setBlendFactors one oneMinusSourceAlpha", "setTextureAt 0 tex3",
                  "drawTriangles ib2 0 2", "present"}));
    ASSERT_EQ(gpu->draws.size(), 1u);
    EXPECT_EQ(gpu->draws[0].texture0, "tex3");
    EXPECT_EQ(gpu->draws[0].destination, BlendFactor::ONE_MINUS_SOURCE_ALPHA);
    EXPECT_EQ(gpu->draws[0].matrix[5], 2.0f);
    EXPECT_EQ(gpu->vertexConstant(1), (std::array<float, 4>{0, 2, 0, 0}));
}

// Refused calls are logged with the tag and leave no trace in the recording.
TEST_F(FakeGPUContextTest, RefusesWhatWouldMisdraw) {
    auto gpu = FakeGPUContext::create(queue);
    auto vertices = gpu->createVertexBuffer(3, 2);
    auto indices = gpu->createIndexBuffer(6);
    indices->uploadFromVector(std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}, 0, 6);
    auto program = gpu->createProgram();
    // Drops the lines of the set-up, so the check at the end sees just what the steps leave.
    gpu->clearCalls();
    // An empty logText marks a step that prepares the next ones and expects no message.
    struct Step {
        std::function<void()> call;
        const char* logText;
    };
    // The order matters: the first draw has to come before a program is set, and the later draws
    // need the one from the third step to get past that check. In the fourth step, two triangles
    // from index 3 need indices up to 8, but there are 6.
    const std::vector<Step> steps = {
        {[&] { gpu->drawTriangles(indices, 0, 2); }, "no usable program"},
        {[&] { program->upload("mov op va0", "mov oc fc99"); }, "fc99 is outside"},
        {[&] {
             EXPECT_TRUE(program->upload("mov op va0\nmov v0 va1", FRAGMENT));
             gpu->setProgram(program);
             // Setting the program was accepted and recorded, so the recording is emptied again.
             gpu->clearCalls();
         },
         ""},
        {[&] { gpu->drawTriangles(indices, 3, 2); }, "pass the end of 6 indices"},
        {[&] {
             // This binding is valid and stays recorded. The draw fails because index 3 needs a
             // fourth vertex and the buffer has three.
             gpu->setVertexBufferAt(0, vertices, 0, VertexBufferFormat::FLOAT_2);
             gpu->drawTriangles(indices, 0, 2);
         },
         "stream 0 has 3 vertices, the indices reach 3"},
        {[&] { gpu->setVertexBufferAt(1, vertices, 1, VertexBufferFormat::FLOAT_2); },
         "2 floats at offset 1"},
        {[&] { gpu->setProgramConstantsFromVector(ProgramType::FRAGMENT, 27, std::vector<float>(8, 0)); },
         "do not fit 0-27"},
        {[&] { vertices->uploadFromVector(std::vector<float>(4, 0), 0, 3); }, "do not fit a buffer of 3 x 2"},
        {[&] { gpu->createTexture(4097, 1, TextureFormat::BGRA)->uploadFromPixels({}); },
         "is outside 1-4096"},
        {[&] {
             gpu->createTexture(2, 2, TextureFormat::COMPRESSED)
                 ->uploadFromPixels(std::vector<std::uint8_t>(16));
         },
         "takes only compressed uploads"},
    };
    for (const Step& step : steps) {
        log.clear();
        step.call();
        if (*step.logText) {
            EXPECT_TRUE(logged(step.logText)) << step.logText;
        }
    }
    // What may remain are the one valid binding and the temporary textures, which are created,
    // refused their upload and disposed when their handle goes at the end of the step.
    for (const std::string& call : gpu->calls())
        EXPECT_TRUE(call.starts_with("setVertexBufferAt 0") || call.starts_with("createTexture") ||
                    call.starts_with("dispose tex"))
            << call;
    EXPECT_TRUE(gpu->draws.empty());
}

// The first supported profile wins; a loss makes old handles logged no-ops and brings a new context on the
// next drain; disposing stale handles is quiet and safe.
TEST_F(FakeGPUContextTest, ProfilesLossAndRecreation) {
    FakeGPUSurface surface(queue);
    surface.supportedProfiles = {"baseline"};
    int created = 0;
    std::vector<std::string> errors;
    surface.signalContextCreated.add([&] { ++created; });
    surface.signalError.add([&](const std::string& E) { errors.push_back(E); });
    // The first choice is not supported here, so the surface goes on to the second name in the
    // list.
    surface.requestContext({"baselineExtended", "baseline"});
    EXPECT_EQ(created, 0) << "never inside the request";
    queue.drain();
    ASSERT_EQ(created, 1);
    auto first = surface.fakeContext();
    EXPECT_EQ(first->profile(), "baseline");
    auto buffer = first->createVertexBuffer(4, 2);
    auto texture = first->createTexture(1, 1, TextureFormat::BGRA);

    // The old context is marked lost at once; its replacement arrives with the next drain. The
    // handles made above are kept on purpose, to be used after the loss.
    surface.loseContext();
    EXPECT_TRUE(first->lost());
    log.clear();
    buffer->uploadFromVector(std::vector<float>(8, 0), 0, 4);
    first->clear();
    EXPECT_TRUE(
        logged("VertexBuffer.uploadFromVector ignored: the handle belongs to a lost context (generation 1)"));
    EXPECT_TRUE(logged("clear ignored: the context was lost"));
    queue.drain();
    ASSERT_EQ(created, 2);
    auto second = surface.fakeContext();
    EXPECT_EQ(second->generation(), 2u);
    EXPECT_EQ(second->profile(), "baseline");
    log.clear();
    // Here the context is alive and the texture is the stale part, so the message names both
    // generations.
    second->setTextureAt(0, texture);
    EXPECT_TRUE(
        logged("setTextureAt ignored: the handle belongs to another context (generation 1, this is 2)"));
    log.clear();
    // Cleaning up after a loss is normal work for an owner, so neither an explicit dispose nor
    // dropping the handle may log.
    buffer->dispose();
    texture.reset();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(second->createVertexBuffer(4, 2)->usable());

    // Disposing the live context also leads to a new request. With no profile left it fails, and
    // the drain delivers one error that names the profile it tried.
    surface.supportedProfiles.clear();
    second->dispose();
    queue.drain();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("baseline: not supported"), std::string::npos) << errors[0];
}

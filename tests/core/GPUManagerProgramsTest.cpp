// The twelve programs rendered on llvmpipe over a tiny texture, pixel by pixel against the same formula
// evaluated on the CPU, on both GL profiles.
#include "core/GPUManager.h"
#include "core/GPUStage.h"
#include "platform/gpu/GLTestWindow.h"
#include "platform/gpu/Program.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/Png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

using Rgba = std::array<double, 4>;
using Register = std::pair<int, Rgba>;

constexpr int W = 8;
constexpr int H = 2;
constexpr Rgba CLEAR = {0.2, 0.2, 0.2, 0.2};
// The layer matrix mirrors x: what a program draws through it lands mirrored, what it takes as clip
// coordinates does not.
const std::vector<Register> MIRROR = {
    {0, {-1, 0, 0, 0}}, {1, {0, 1, 0, 0}}, {2, {0, 0, 1, 0}}, {3, {0, 0, 0, 1}}};

// Texel i = y * W + x, premultiplied as stored: alpha i / 15 over 0..1, colours at most the alpha.
std::vector<std::uint8_t> texels() {
    std::vector<std::uint8_t> p;
    for (int i = 0; i < W * H; ++i) {
        int a = i * 17;
        p.insert(p.end(), {std::uint8_t(a * (1 + i % 4) / 4), std::uint8_t(a * (3 - i % 3) / 3),
                           std::uint8_t(a * ((i * 7) % 5) / 4), std::uint8_t(a)});
    }
    return p;
}

Rgba texel(int X, int Y) {
    static const std::vector<std::uint8_t> p = texels();
    const std::uint8_t* t = &p[(Y * W + X) * 4];
    return {t[0] / 255.0, t[1] / 255.0, t[2] / 255.0, t[3] / 255.0};
}

Rgba scaled(const Rgba& A, double S) {
    return {A[0] * S, A[1] * S, A[2] * S, A[3] * S};
}

struct Case {
    const char* name;
    unsigned program;
    // The colour for texel T.
    std::function<Rgba(const Rgba& T)> colour;
    bool throughMatrix = true; // drawn through the layer matrix (mirrored)
    bool repeat = false;
    double alpha = 0.5;
    double variable = 3;
    std::array<double, 2> vertexU = {0.5, 1.5};                // u at the left and right edge of the quad
    std::optional<std::array<double, 2>> readU = std::nullopt; // the u read there when it is not vertexU
    int rowShift = 0;                                          // rows the picture moves up
    std::vector<Register> vertexConstants = {};
    std::vector<Register> fragmentConstants = {};
};

const Rgba ID0 = {1, 0, 0, 0}, ID1 = {0, 1, 0, 0}, ID2 = {0, 0, 1, 0}, ID3 = {0, 0, 0, 1};
const auto SAME = [](const Rgba& T) { return T; };

// As the car layers fill them: vc8 = (5, 6, 7, 8), then four colour matrices of four rows from vc9 on.
std::vector<Register> colourList(const std::array<std::array<Rgba, 4>, 4>& MATRICES) {
    std::vector<Register> r = {{8, {5, 6, 7, 8}}};
    for (int m = 0; m < 4; ++m)
        for (int row = 0; row < 4; ++row)
            r.push_back({9 + 4 * m + row, MATRICES[m][row]});
    return r;
}

// u from 0.5 to 1.5 shows whether the sampler clamps or repeats.
const std::vector<Case> CASES = {
    {.name = "default", .program = GPUManager::PROG_DEFAULT, .colour = SAME},
    {.name = "alpha",
     .program = GPUManager::PROG_ALPHA,
     .colour = [](const Rgba& T) { return scaled(T, 0.5); }},
    // Variable 8 picks the second of four matrices: rows from vc13 to vc16.
    {.name = "colour list",
     .program = GPUManager::PROG_COLOR_LIST,
     .colour =
         [](const Rgba& T) {
             return scaled(Rgba{T[1], T[2], 0.5 * T[0] + 0.5 * T[3], T[3]}, 0.75);
         },
     .alpha = 0.75,
     .variable = 8,
     .vertexU = {0, 1},
     .vertexConstants = colourList({{{ID0, ID0, ID0, ID0},
                                     {{{0, 1, 0, 0}, {0, 0, 1, 0}, {0.5, 0, 0, 0.5}, {0, 0, 0, 1}}},
                                     {ID3, ID3, ID3, ID3},
                                     {ID0, ID1, ID2, ID3}}})},
    {.name = "colour",
     .program = GPUManager::PROG_COLOR,
     .colour =
         [](const Rgba& T) {
             return scaled(Rgba{T[2], T[0], T[1], 0.25 * (T[0] + T[1] + T[2] + T[3])}, 0.75);
         },
     .alpha = 0.75,
     .vertexU = {0, 1},
     .fragmentConstants =
         {{0, {0, 0, 1, 0}}, {1, {1, 0, 0, 0}}, {2, {0, 1, 0, 0}}, {3, {0.25, 0.25, 0.25, 0.25}}}},
    // Sway group 1 lifts its decorations by one pixel (one clip unit at this height); alpha is ignored.
    {.name = "animation",
     .program = GPUManager::PROG_ANIMATION,
     .colour = SAME,
     .variable = 9,
     .vertexU = {0, 1},
     .rowShift = 1,
     .vertexConstants = {{8, {0, 0, 0, 0}}, {9, {7, 7, 7, 1}}}},
    {.name = "post",
     .program = GPUManager::PROG_POST,
     .colour = SAME,
     .throughMatrix = false,
     .repeat = true},
    // u x 2 + 0.5: the quad's u 0..0.5 reads 0.5..1.5.
    {.name = "background",
     .program = GPUManager::PROG_BACKGROUND,
     .colour = SAME,
     .throughMatrix = false,
     .repeat = true,
     .vertexU = {0, 0.5},
     .readU = {{0.5, 1.5}},
     .vertexConstants = {{8, {0.5, 0, 2, 1}}}},
    {.name = "default compressed", .program = GPUManager::PROG_DEFAULT_COMPRESSED, .colour = SAME},
    // The matrix in fc1-fc4; fc0 and the sprite's alpha play no part.
    {.name = "copy texture colour",
     .program = GPUManager::PROG_COPY_TEX_COLOR,
     .colour =
         [](const Rgba& T) {
             return Rgba{0.5 * T[0] + 0.5 * T[1], T[2], T[0], T[3]};
         },
     .throughMatrix = false,
     .fragmentConstants =
         {{0, {9, 9, 9, 9}}, {1, {0.5, 0.5, 0, 0}}, {2, {0, 0, 1, 0}}, {3, {1, 0, 0, 0}}, {4, {0, 0, 0, 1}}}},
    {.name = "flat", .program = GPUManager::PROG_FLAT, .colour = SAME, .repeat = true},
    {.name = "debug",
     .program = GPUManager::PROG_DEBUG,
     .colour = [](const Rgba& T) { return scaled(T, 2); },
     .vertexU = {0, 1}},
};

// Text constants as the stage sets them: base 0.5, smoothing 0.06, outline 0.1, outline alpha 0.5.
constexpr double E = 0.44, WIDTH = 0.12, OUTLINE_ALPHA = 0.5;
const Rgba WHITE = {1, 1, 1, 1.16};
const Rgba RED = {1, 0.4, 0.26666666666666666, 1};

double smooth(double D, double EDGE) {
    double s = std::clamp((D - EDGE) / WIDTH, 0.0, 1.0);
    return s * s * (3 - 2 * s);
}

// The distance-field text colour for texel T under text colour K at sprite alpha A.
Rgba distanceField(const Rgba& T, const Rgba& K, double A) {
    Rgba c = scaled(K, A);
    double f = K[3] - std::floor(K[3]);
    double d = T[3];
    double r = smooth(d, E);
    Rgba o = {T[0], T[1], T[2], OUTLINE_ALPHA};
    double coverage = smooth(d, E - f);
    Rgba out;
    for (int i = 0; i < 4; ++i)
        out[i] = (o[i] + (c[i] - o[i]) * r) * coverage;
    return out;
}

class GPUManagerProgramsTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        window = std::make_unique<GLTestWindow>(W, H, std::vector<std::string>{GetParam()});
        ASSERT_TRUE(window->context()) << "no GL context under the offscreen driver";
        stage.gpuContext = window->context();
        manager = std::make_unique<GPUManager>(stage);
        GPUContext& gpu = *stage.gpuContext;
        gpu.setErrorChecking(true);
        texture = gpu.createTexture(W, H, TextureFormat::BGRA);
        texture->uploadFromPixels(texels(), 0, true);
        indices = gpu.createIndexBuffer(6);
        indices->uploadFromVector(std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}, 0, 6);
    }
    void TearDown() override {
        manager.reset();
        texture.reset();
        indices.reset();
        vertices.reset();
        window.reset();
    }

    // One quad over the whole back buffer: x, y, u, v, alpha, variable; v 0 at the top.
    void setQuad(std::array<double, 2> U, double ALPHA, double VARIABLE) {
        GPUContext& gpu = *stage.gpuContext;
        const float a = float(ALPHA), k = float(VARIABLE), u0 = float(U[0]), u1 = float(U[1]);
        const std::vector<float> quad = {-1, -1, u0, 1, a, k, -1, 1,  u0, 0, a, k,
                                         1,  1,  u1, 0, a, k, 1,  -1, u1, 1, a, k};
        vertices = gpu.createVertexBuffer(4, 6);
        vertices->uploadFromVector(quad, 0, 4);
        gpu.setVertexBufferAt(0, vertices, 0, VertexBufferFormat::FLOAT_2);
        gpu.setVertexBufferAt(1, vertices, 2, VertexBufferFormat::FLOAT_2);
        gpu.setVertexBufferAt(2, vertices, 4, VertexBufferFormat::FLOAT_2);
    }

    void setRegisters(ProgramType TYPE, const std::vector<Register>& REGISTERS) {
        for (const auto& [index, value] : REGISTERS) {
            const std::vector<float> v = {float(value[0]), float(value[1]), float(value[2]), float(value[3])};
            stage.gpuContext->setProgramConstantsFromVector(TYPE, index, v);
        }
    }

    RgbaImage draw(unsigned PROGRAM) {
        GPUContext& gpu = *stage.gpuContext;
        gpu.setProgram(manager->getProgram(PROGRAM));
        gpu.setBlendFactors(BlendFactor::ONE, BlendFactor::ZERO);
        gpu.setTextureAt(0, texture);
        gpu.clear(float(CLEAR[0]), float(CLEAR[1]), float(CLEAR[2]), float(CLEAR[3]));
        gpu.drawTriangles(indices, 0, 2);
        return gpu.readBackBuffer();
    }

    static void expectPixel(const RgbaImage& IMAGE, int X, int Y, const Rgba& EXPECTED,
                            const std::string& WHAT) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(IMAGE.at(X, Y)[c], std::clamp(EXPECTED[c], 0.0, 1.0) * 255, 1.0)
                << WHAT << " pixel (" << X << ", " << Y << ") channel " << c;
    }

    std::unique_ptr<GLTestWindow> window;
    GPUStage stage;
    std::unique_ptr<GPUManager> manager;
    std::shared_ptr<Texture> texture;
    std::shared_ptr<IndexBuffer> indices;
    std::shared_ptr<VertexBuffer> vertices;
};

} // namespace

TEST_P(GPUManagerProgramsTest, EveryProgramDrawsItsFormula) {
    for (unsigned id = 0; id < GPUManager::PROGRAM_COUNT; ++id)
        ASSERT_TRUE(manager->getProgram(id)->ready())
            << "program " << id << ": " << manager->getProgram(id)->error();
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        setRegisters(ProgramType::VERTEX, MIRROR);
        setRegisters(ProgramType::VERTEX, c.vertexConstants);
        setRegisters(ProgramType::FRAGMENT, c.fragmentConstants);
        setQuad(c.vertexU, c.alpha, c.variable);
        RgbaImage image = draw(c.program);
        ASSERT_EQ(image.width, W);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                // Where on the quad this pixel lies, left to right, before the matrix.
                double across = (x + 0.5) / W;
                if (c.throughMatrix) across = 1 - across;
                const auto& read = c.readU ? *c.readU : c.vertexU;
                double u = read[0] + across * (read[1] - read[0]);
                int tx = int(std::floor(u * W));
                tx = c.repeat ? ((tx % W) + W) % W : std::clamp(tx, 0, W - 1);
                int ty = y + c.rowShift;
                expectPixel(image, x, y, ty < H ? c.colour(texel(tx, ty)) : CLEAR, c.name);
            }
        }
    }
}

TEST_P(GPUManagerProgramsTest, DistanceFieldAcrossEdgeOutlineAndOutside) {
    setRegisters(ProgramType::VERTEX, MIRROR);
    setRegisters(ProgramType::VERTEX, {{4, WHITE}, {5, RED}});
    setRegisters(ProgramType::FRAGMENT, {{0, {E, WIDTH, 3, OUTLINE_ALPHA}}});
    struct Text {
        const char* name;
        int variable;
        double alpha;
        Rgba colour;
    };
    // Alpha rises over the sixteen texels from 0 (far outside) through the outline band (white only) and
    // the edge to 1 (inside).
    for (const Text& t :
         {Text{"white", 4, 1, WHITE}, Text{"faded white", 4, 0.5, WHITE}, Text{"red", 5, 1, RED}}) {
        SCOPED_TRACE(t.name);
        setQuad({0, 1}, t.alpha, t.variable);
        RgbaImage image = draw(GPUManager::PROG_FONT_DF);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                expectPixel(image, x, y, distanceField(texel(W - 1 - x, y), t.colour, t.alpha), t.name);
    }

    // The bands as a player sees them: white text inside, its outline at the outline alpha, nothing
    // beyond; red text has no outline.
    auto at = [](double D, const Rgba& K) { return distanceField({0, 0, 0, D}, K, 1); };
    EXPECT_NEAR(at(E + WIDTH, WHITE)[3], 1.16, 1e-9);
    EXPECT_NEAR(at(E - 0.16 + WIDTH, WHITE)[3], OUTLINE_ALPHA, 1e-9);
    EXPECT_EQ(at(E - 0.16, WHITE)[3], 0);
    EXPECT_EQ(at(E, RED)[3], 0);
}

// A round glyph drawn large, for looking at: white with its outline beside red without one.
TEST_P(GPUManagerProgramsTest, DistanceFieldGlyphPicture) {
    constexpr int SIZE = 128;
    constexpr double RADIUS = 40, FALL = 0.02;
    GLTestWindow big(2 * SIZE, SIZE, {GetParam()});
    ASSERT_TRUE(big.context());
    GPUStage bigStage;
    bigStage.gpuContext = big.context();
    GPUManager picture(bigStage);
    GPUContext& gpu = *bigStage.gpuContext;
    // A disc: distance 0.5 at RADIUS texels, falling by FALL per texel outwards.
    std::vector<std::uint8_t> field;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            double r = std::hypot(x + 0.5 - SIZE / 2.0, y + 0.5 - SIZE / 2.0);
            auto d = std::uint8_t(std::lround(std::clamp(0.5 - (r - RADIUS) * FALL, 0.0, 1.0) * 255));
            field.insert(field.end(), {0, 0, 0, d});
        }
    }
    auto glyph = gpu.createTexture(SIZE, SIZE, TextureFormat::BGRA);
    glyph->uploadFromPixels(field, 0, true);
    std::vector<float> constants = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const Rgba& c : {WHITE, RED})
        constants.insert(constants.end(), c.begin(), c.end());
    gpu.setProgramConstantsFromVector(ProgramType::VERTEX, 0, constants);
    gpu.setProgramConstantsFromVector(ProgramType::FRAGMENT, 0,
                                      std::vector<float>{float(E), float(WIDTH), 3, float(OUTLINE_ALPHA)});
    // Left half white (variable 4), right half red (5).
    const std::vector<float> quads = {-1, -1, 0, 1,  1, 4, -1, 1, 0, 0,  1, 4,  0, 1, 1, 0,
                                      1,  4,  0, -1, 1, 1, 1,  4, 0, -1, 0, 1,  1, 5, 0, 1,
                                      0,  0,  1, 5,  1, 1, 1,  0, 1, 5,  1, -1, 1, 1, 1, 5};
    auto buffer = gpu.createVertexBuffer(8, 6);
    buffer->uploadFromVector(quads, 0, 8);
    auto order = gpu.createIndexBuffer(12);
    order->uploadFromVector(std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, 0, 12);
    gpu.setVertexBufferAt(0, buffer, 0, VertexBufferFormat::FLOAT_2);
    gpu.setVertexBufferAt(1, buffer, 2, VertexBufferFormat::FLOAT_2);
    gpu.setVertexBufferAt(2, buffer, 4, VertexBufferFormat::FLOAT_2);
    gpu.setProgram(picture.getProgram(GPUManager::PROG_FONT_DF));
    gpu.setBlendFactors(BlendFactor::ONE, BlendFactor::ONE_MINUS_SOURCE_ALPHA);
    gpu.setTextureAt(0, glyph);
    gpu.clear(0.45f, 0.6f, 0.8f, 1);
    gpu.drawTriangles(order, 0, 4);
    RgbaImage image = gpu.readBackBuffer();

    // Centre of each disc: the text colour; the white one has a dark ring just outside its edge.
    const std::uint8_t* white = image.at(SIZE / 2, SIZE / 2);
    const std::uint8_t* red = image.at(SIZE + SIZE / 2, SIZE / 2);
    EXPECT_EQ(white[0], 255);
    EXPECT_EQ(white[2], 255);
    EXPECT_EQ(red[0], 255);
    EXPECT_NEAR(red[1], 0.4 * 255, 1);
    const std::uint8_t* ring = image.at(SIZE / 2 + int(RADIUS) + 7, SIZE / 2);
    const std::uint8_t* redRing = image.at(SIZE + SIZE / 2 + int(RADIUS) + 7, SIZE / 2);
    EXPECT_LT(ring[2], 0.8 * 255 - 20) << "the outline darkens the backdrop";
    EXPECT_NEAR(redRing[2], 0.8 * 255, 1) << "red text has no outline";

    Bitmap bitmap = Bitmap::fromPixels(image.width, image.height, image.pixels, false);
    std::filesystem::create_directories(SKIDLOOP_BINARY_DIR "/test-output");
    EXPECT_TRUE(Png::writeFile(
        SKIDLOOP_BINARY_DIR "/test-output/distance-field-" + std::string(GetParam()) + ".png", bitmap));
}

INSTANTIATE_TEST_SUITE_P(Profiles, GPUManagerProgramsTest, ::testing::Values("baselineExtended", "baseline"),
                         [](const ::testing::TestParamInfo<const char*>& INFO) {
                             return std::string(INFO.param);
                         });

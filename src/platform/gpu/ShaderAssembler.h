#pragma once

#include <array>
#include <string>
#include <string_view>

namespace platform {

// Shader assembly to GLSL.
//
// The dialect, one instruction a line (blank lines and text after "//" are ignored, case does not matter):
//   opcode [destination] [source1] [source2] [<options>]
// Operands are separated by blanks or commas.
//
// Registers (index limits in brackets):
//   vertex:   va0-7 (streams, read), vc0-127 (constants, read), vt0-7 (temporaries), op (position, write),
//             v0-7 (varyings, write)
//   fragment: v0-7 (varyings, read), fc0-27 (constants, read), ft0-7 (temporaries), fs0-7 (samplers, tex
//   only),
//             oc (colour, write)
// A source may select components: ".x", ".zw", ".xyzw" (also "rgba"); a short selection repeats its last
// letter, so ".y" reads as ".yyyy" and ".zw" as ".zwww". A destination may carry a write mask (".x", ".xz",
// ".xyz", ...), components in order; lane i of the result goes to component i. Vertex constants can be
// addressed relatively: vc[vt0.x+5] or vc[va2.y], with an optional selection after the bracket
// (vc[va2.y+0].w). The index is rounded to the nearest integer and clamped to 0-127.
//
// Opcodes (d destination, a and b sources, each computed over four lanes):
//   mov d a | add sub mul div min max pow d a b | rcp d a (1/a) | frc sqt rsq log exp sin cos abs neg sat d a
//   (log and exp are base 2, sat clamps to 0..1) | sge slt d a b (1 or 0 per lane)
//   dp3 dp4 d a b (the dot product in every lane) | nrm d a (xyz) | crs d a b (xyz)
//   m33 d a b, m34 d a b, m44 d a b: lane n is dp3/dp4 of a with register b+n (m33 and m34 write xyz)
//   kil a (fragment; discards when a.x < 0) | ife a b ... [els ...] eif (runs the block when a.x == b.x)
//   tex d a fsN <options> (fragment): samples fsN at a.xy (a.xyz for cube)
//   flat vN (vertex): vN is taken from the triangle's last vertex, not interpolated; for values that are the
//   same on every vertex of a triangle (a sprite's alpha, its colour matrix), which then cost no
//   interpolation. Only the lanes of a varying that the fragment program reads are passed on.
// tex options: 2d|cube, clamp|repeat|wrap, nearest|linear, nomip|mipnone|mipnearest|miplinear, and the format
// hints rgba|dxt1|dxt5|compressed|compressedalpha, which change nothing. Defaults: 2d, clamp, nearest, nomip.
// The options of a sampler become the sampler state of the program, so every tex of one sampler must agree.
//
// Temporaries, varyings and outputs are checked per component: a component read before any line writes it is
// an error, and op and oc must be written whole. Every error names the program and the line.
enum class GLSLDialect { CORE_330, ES_300 };

struct SamplerState {
    bool used = false;
    bool cube = false;
    bool repeat = false;
    bool linear = false;
    enum class Mip { NONE, NEAREST, LINEAR } mip = Mip::NONE;
    bool operator==(const SamplerState&) const = default;
};

struct AssembledProgram {
    bool ok = false;
    std::string error;        // "fragment line 3: unknown opcode "mox"", empty when ok
    std::string vertexBody;   // GLSL without the version line
    std::string fragmentBody; // GLSL without the version line
    std::array<SamplerState, 8> samplers{};
    std::array<bool, 8> attributes{}; // streams the vertex program reads

    // LANE_GUARD: keep the varying lanes apart for drivers that merge them (see the assembler).
    std::string vertexSource(GLSLDialect DIALECT, bool LANE_GUARD = true) const;
    std::string fragmentSource(GLSLDialect DIALECT) const;
};

class ShaderAssembler {
public:
    static constexpr int VERTEX_CONSTANTS = 128;
    static constexpr int FRAGMENT_CONSTANTS = 28;
    static constexpr int ATTRIBUTES = 8;
    static constexpr int TEMPORARIES = 8;
    static constexpr int VARYINGS = 8;
    static constexpr int SAMPLERS = 8;

    static AssembledProgram assemble(std::string_view VERTEX, std::string_view FRAGMENT);
    static std::string_view versionLine(GLSLDialect DIALECT);
};

} // namespace platform

/*
 * Translates a vertex and a fragment program from register assembly into GLSL. assemble() runs one
 * ProgramTranslator per stage, the vertex stage first, because fragment reads are checked against
 * the varyings it wrote. Each pass works line by line: splitLine() makes tokens, the OPS table
 * gives the opcode's shape, parseOperand() and readSource() check the operands and record what is
 * used, and emit() appends a statement to body. assemble() then writes the declarations from those
 * records around the bodies. Errors travel as an optional Failure, and the first one ends the
 * translation.
 */
#include "platform/gpu/ShaderAssembler.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <vector>

namespace platform {

namespace {

// The order must match REGS, because info() uses the value as an index into that table.
enum class Reg { VA, VC, VT, OP, V, FC, FT, FS, OC };

// One register file with its name in the source text and the access each stage has. Where count is
// above 0, valid indices run from 0 to count - 1.
struct RegInfo {
    Reg reg;
    const char* name;
    int count; // 0: no index
    bool vertexRead, vertexWrite, fragmentRead, fragmentWrite;
};

constexpr RegInfo REGS[] = {
    {Reg::VA, "va", ShaderAssembler::ATTRIBUTES, true, false, false, false},
    {Reg::VC, "vc", ShaderAssembler::VERTEX_CONSTANTS, true, false, false, false},
    {Reg::VT, "vt", ShaderAssembler::TEMPORARIES, true, true, false, false},
    {Reg::OP, "op", 0, false, true, false, false},
    {Reg::V, "v", ShaderAssembler::VARYINGS, false, true, true, false},
    {Reg::FC, "fc", ShaderAssembler::FRAGMENT_CONSTANTS, false, false, true, false},
    {Reg::FT, "ft", ShaderAssembler::TEMPORARIES, false, false, true, true},
    {Reg::FS, "fs", ShaderAssembler::SAMPLERS, false, false, true, false},
    {Reg::OC, "oc", 0, false, false, false, true},
};

const RegInfo& info(Reg REG) {
    return REGS[static_cast<int>(REG)];
}

// Which lanes of a source an opcode consumes.
enum class Lanes { MASKED, XYZ, ALL, X, TEX };

// PLAIN opcodes fill in the expr template; the other kinds are handled by code of their own in
// translate().
enum class Kind { PLAIN, MATRIX, KIL, TEX, IFE, ELS, EIF, FLAT };

// The shape of one opcode. sources counts the operands after the destination, and produces is a
// lane mask with bit 0 for x, so 0x7 means xyz. expr is null where translate() builds the text
// itself.
struct OpInfo {
    const char* name;
    Kind kind;
    bool hasDest;
    int sources;
    Lanes lanes;
    int produces;     // components the result defines
    int rows;         // matrix rows read from the second source
    const char* expr; // $a, $b: the sources
};

// Each template yields a vec4, so the write mask can be applied to any result in the same way.
// That is why dp3 spreads its single number over four lanes and nrm appends 0.0.
constexpr OpInfo OPS[] = {
    {"mov", Kind::PLAIN, true, 1, Lanes::MASKED, 0xF, 0, "$a"},
    {"add", Kind::PLAIN, true, 2, Lanes::MASKED, 0xF, 0, "$a + $b"},
    {"sub", Kind::PLAIN, true, 2, Lanes::MASKED, 0xF, 0, "$a - $b"},
    {"mul", Kind::PLAIN, true, 2, Lanes::MASKED, 0xF, 0, "$a * $b"},
    {"div", Kind::PLAIN, true, 2, Lanes::MASKED, 0xF, 0, "$a / $b"},
    {"rcp", Kind::PLAIN, true, 1, Lanes::MASKED, 0xF, 0, "vec4(1.0) / $a"},
    {"min", Kind::PLAIN, true, 2, Lanes::MASKED, 0xF, 0, "min($a, $b)"},
    {"max", Kind::PLAIN, true, 2, Lanes::MASKED, 0xF, 0, "max($a, $b)"},
    {"frc", Kind::PLAIN, true, 1, Lanes::MASKED, 0xF, 0, "fract($a)"},
    {"sqt", Kind::PLAIN, true, 1, Lanes::MASKED, 0xF, 0, "sqrt($a)"},
    {"rsq", Kind::PLAIN, true, 1, Lanes::MASKED, 0xF, 0, "inversesqrt($a)"},
    {"pow", Kind::PLAIN, true, 2, Lanes::MASKED, 0xF, 0, "pow($a, $b)"},
    {"log", Kind::PLAIN, true, 1, Lanes::MASKED, 0xF, 0, "log2($a)"},
    {"exp", Kind::PLAIN, true, 1, Lanes::MASKED, 0xF, 0, "exp2($a)"},
    {"sin", Kind::PLAIN, true, 1, Lanes::MASKED, 0xF, 0, "sin($a)"},
    {"cos", Kind::PLAIN, true, 1, Lanes::MASKED, 0xF, 0, "cos($a)"},
    {"abs", Kind::PLAIN, true, 1, Lanes::MASKED, 0xF, 0, "abs($a)"},
    {"neg", Kind::PLAIN, true, 1, Lanes::MASKED, 0xF, 0, "-($a)"},
    {"sat", Kind::PLAIN, true, 1, Lanes::MASKED, 0xF, 0, "clamp($a, 0.0, 1.0)"},
    {"sge", Kind::PLAIN, true, 2, Lanes::MASKED, 0xF, 0, "vec4(greaterThanEqual($a, $b))"},
    {"slt", Kind::PLAIN, true, 2, Lanes::MASKED, 0xF, 0, "vec4(lessThan($a, $b))"},
    {"dp3", Kind::PLAIN, true, 2, Lanes::XYZ, 0xF, 0, "vec4(dot(($a).xyz, ($b).xyz))"},
    {"dp4", Kind::PLAIN, true, 2, Lanes::ALL, 0xF, 0, "vec4(dot($a, $b))"},
    {"nrm", Kind::PLAIN, true, 1, Lanes::XYZ, 0x7, 0, "vec4(normalize(($a).xyz), 0.0)"},
    {"crs", Kind::PLAIN, true, 2, Lanes::XYZ, 0x7, 0, "vec4(cross(($a).xyz, ($b).xyz), 0.0)"},
    {"m33", Kind::MATRIX, true, 2, Lanes::XYZ, 0x7, 3, nullptr},
    {"m34", Kind::MATRIX, true, 2, Lanes::ALL, 0x7, 3, nullptr},
    {"m44", Kind::MATRIX, true, 2, Lanes::ALL, 0xF, 4, nullptr},
    {"kil", Kind::KIL, false, 1, Lanes::X, 0, 0, nullptr},
    {"tex", Kind::TEX, true, 2, Lanes::TEX, 0xF, 0, nullptr},
    {"ife", Kind::IFE, false, 2, Lanes::X, 0, 0, nullptr},
    {"els", Kind::ELS, false, 0, Lanes::X, 0, 0, nullptr},
    {"eif", Kind::EIF, false, 0, Lanes::X, 0, 0, nullptr},
    {"flat", Kind::FLAT, false, 1, Lanes::X, 0, 0, nullptr},
};

// Turns a lane number into its letter; the same number is the lane's bit position in the masks.
constexpr char COMPONENTS[] = "xyzw";

// A parsed operand. Sources use select, which names the register lane for each of the four
// positions, and destinations use mask. With relative set, the rel fields describe the index and
// the parser leaves index at 0.
struct Operand {
    Reg reg = Reg::VT;
    int index = 0;
    std::array<int, 4> select{0, 1, 2, 3};
    int mask = 0; // 0: none given
    bool relative = false;
    Reg relReg = Reg::VT;
    int relIndex = 0;
    int relComponent = 0;
    int relOffset = 0;
};

struct Failure {
    std::string message;
};

// Lists the set bits in xyzw order: 5 gives "xz".
std::string maskText(int MASK) {
    std::string text;
    for (int c = 0; c < 4; ++c)
        if (MASK & (1 << c)) text += COMPONENTS[c];
    return text;
}

// The whole text must be one decimal number. from_chars accepts a leading minus but no plus, so
// "-2" parses while "+2", "3a" and a value too large for int give nullopt.
std::optional<int> parseInt(std::string_view TEXT) {
    int value = 0;
    if (TEXT.empty()) return std::nullopt;
    auto [end, ec] = std::from_chars(TEXT.data(), TEXT.data() + TEXT.size(), value);
    if (ec != std::errc() || end != TEXT.data() + TEXT.size()) return std::nullopt;
    return value;
}

// The colour letters are aliases, so "rgb" selects the same lanes as "xyz"; -1 marks any other
// character.
int componentIndex(char C) {
    switch (C) {
    case 'x':
    case 'r':
        return 0;
    case 'y':
    case 'g':
        return 1;
    case 'z':
    case 'b':
        return 2;
    case 'w':
    case 'a':
        return 3;
    default:
        return -1;
    }
}

// Translates one program and collects what assemble() needs for its declarations. Masks, line
// count and body only accumulate, so an instance serves a single translate() call.
class ProgramTranslator {
public:
    // VERTEX_WRITTEN holds a lane mask per varying. It is consulted for fragment programs only, so
    // the vertex pass can be given zeros.
    ProgramTranslator(bool VERTEX, std::array<int, ShaderAssembler::VARYINGS> VERTEX_WRITTEN)
        : _vertex(VERTEX), _varyingsFromVertex(VERTEX_WRITTEN) {}

    std::optional<Failure> translate(std::string_view TEXT);

    std::string body;
    // Lane masks per varying: this one is filled in the vertex pass, varyingsRead in the fragment
    // pass.
    std::array<int, ShaderAssembler::VARYINGS> varyingsWritten{};
    std::array<int, ShaderAssembler::VARYINGS> varyingsRead{};
    std::array<SamplerState, ShaderAssembler::SAMPLERS> samplers{};
    std::array<bool, ShaderAssembler::TEMPORARIES> tempsUsed{};
    std::array<bool, ShaderAssembler::ATTRIBUTES> attributesUsed{};
    bool constantsUsed = false;
    int flatVaryings = 0; // bit i: vi is not interpolated

private:
    // The message takes its place from _line and _lineText, so both must describe the current line
    // before any check runs.
    Failure fail(const std::string& MESSAGE) const {
        std::string text = _lineText;
        return Failure{std::string(_vertex ? "vertex" : "fragment") + " line " + std::to_string(_line) +
                       ": " + MESSAGE + " in \"" + text + "\""};
    }

    std::optional<Failure> parseRegister(std::string_view TEXT, Reg& REG, int& INDEX) const;
    std::optional<Failure> parseOperand(std::string_view TEXT, bool DEST, Operand& OUT) const;
    std::optional<Failure> checkAccess(const Operand& OPERAND, bool WRITE) const;
    std::optional<Failure> noteRead(Reg REG, int INDEX, int COMPONENTS_READ);
    std::optional<Failure> readSource(const Operand& SOURCE, int LANES);
    std::optional<Failure> parseSampler(std::string_view OPTIONS, SamplerState& STATE) const;
    std::string registerName(Reg REG, int INDEX) const;
    std::string sourceExpr(const Operand& SOURCE) const;
    std::string rowExpr(const Operand& SOURCE, int ROW) const;
    int* writtenMask(Reg REG, int INDEX);
    // The extra level of indentation is for main(), which assemble() puts around body.
    void emit(const std::string& LINE) { body += std::string(4 * (_depth + 1), ' ') + LINE + "\n"; }

    bool _vertex;
    std::array<int, ShaderAssembler::VARYINGS> _varyingsFromVertex;
    // Lanes of each temporary written so far in text order. A write inside an ife branch counts
    // for all later lines, whether or not the branch is taken at run time.
    std::array<int, ShaderAssembler::TEMPORARIES> _temps{};
    // The line where each sampler was first used, for the message about conflicting options.
    std::array<int, ShaderAssembler::SAMPLERS> _samplerLine{};
    // Lanes of op or oc written so far; all four must be set by the end.
    int _output = 0;
    int _line = 0;
    std::string _lineText;
    int _depth = 0;
    std::vector<std::pair<int, bool>> _blocks; // opening line, else seen
};

// Splits TEXT into its leading letters and the rest: "vt3" becomes "vt" and "3". The letters are
// compared as a whole, so "v" does not match "vt3". A register with a count needs an in-range
// index, and one without must have none.
std::optional<Failure> ProgramTranslator::parseRegister(std::string_view TEXT, Reg& REG, int& INDEX) const {
    size_t letters = 0;
    while (letters < TEXT.size() && std::isalpha(static_cast<unsigned char>(TEXT[letters])))
        ++letters;
    std::string_view name = TEXT.substr(0, letters);
    std::string_view digits = TEXT.substr(letters);
    for (const RegInfo& r : REGS) {
        if (name != r.name) continue;
        REG = r.reg;
        if (r.count == 0) {
            if (!digits.empty()) return fail("register " + std::string(r.name) + " takes no index");
            INDEX = 0;
            return std::nullopt;
        }
        auto index = parseInt(digits);
        if (!index) return fail("register \"" + std::string(TEXT) + "\" needs an index");
        if (*index < 0 || *index >= r.count)
            return fail("register index " + std::string(TEXT) + " is outside " + r.name + "0-" +
                        std::to_string(r.count - 1));
        INDEX = *index;
        return std::nullopt;
    }
    return fail("unknown register \"" + std::string(TEXT) + "\"");
}

// Reads a register with an optional selection, either plain as in vt0.xy or relative as in
// vc[vt0.x+1].xyz. Only the form and the index range are checked here; whether the stage may use
// the register is left to checkAccess().
std::optional<Failure> ProgramTranslator::parseOperand(std::string_view TEXT, bool DEST, Operand& OUT) const {
    OUT = Operand{};
    std::string_view selection;
    size_t open = TEXT.find('[');
    if (open != std::string_view::npos) {
        size_t close = TEXT.find(']', open);
        if (close == std::string_view::npos) return fail("missing \"]\"");
        if (TEXT.substr(0, open) != "vc")
            return fail("relative addressing works on vc only, not \"" + std::string(TEXT.substr(0, open)) +
                        "\"");
        if (DEST) return fail("relative addressing cannot be written to");
        OUT.reg = Reg::VC;
        OUT.relative = true;
        std::string inner;
        // Blanks inside the brackets are dropped, so vc[ vt0.x + 1 ] equals vc[vt0.x+1].
        for (char c : TEXT.substr(open + 1, close - open - 1))
            if (c != ' ' && c != '\t') inner += c;
        // Without a sign the position is npos, so base takes the whole text and relOffset stays 0.
        size_t sign = inner.find_first_of("+-");
        std::string_view base = std::string_view(inner).substr(0, sign);
        if (sign != std::string::npos) {
            // A plus is skipped because parseInt() rejects it, while a minus stays and makes the
            // number negative: "vt0.x-2" gives -2.
            auto offset = parseInt(std::string_view(inner).substr(sign + (inner[sign] == '+' ? 1 : 0)));
            if (!offset) return fail("bad offset in \"" + std::string(TEXT) + "\"");
            OUT.relOffset = *offset;
        }
        size_t dot = base.find('.');
        // The dot must be the last character but one, which leaves exactly one component letter.
        if (dot == std::string_view::npos || dot + 2 != base.size())
            return fail("the index of \"" + std::string(TEXT) + "\" needs one component, as in vc[vt0.x+1]");
        if (auto f = parseRegister(base.substr(0, dot), OUT.relReg, OUT.relIndex)) return f;
        if (OUT.relReg != Reg::VA && OUT.relReg != Reg::VT && OUT.relReg != Reg::VC)
            return fail("the index of \"" + std::string(TEXT) + "\" must be a va, vt or vc register");
        OUT.relComponent = componentIndex(base[dot + 1]);
        if (OUT.relComponent < 0) return fail("unknown component in \"" + std::string(TEXT) + "\"");
        std::string_view rest = TEXT.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != '.') return fail("unexpected text after \"]\" in \"" + std::string(TEXT) + "\"");
            selection = rest.substr(1);
            if (selection.empty()) return fail("empty component selection");
        }
    } else {
        size_t dot = TEXT.find('.');
        if (auto f = parseRegister(TEXT.substr(0, dot), OUT.reg, OUT.index)) return f;
        if (dot != std::string_view::npos) {
            selection = TEXT.substr(dot + 1);
            if (selection.empty()) return fail("empty component selection");
        }
    }
    // No selection leaves select at xyzw and mask at 0; translate() replaces a zero mask with the
    // opcode's full result.
    if (selection.empty()) return std::nullopt;
    if (selection.size() > 4) return fail("more than four components in \"" + std::string(TEXT) + "\"");
    std::array<int, 4> picked{};
    for (size_t i = 0; i < selection.size(); ++i) {
        picked[i] = componentIndex(selection[i]);
        if (picked[i] < 0) return fail("unknown component in \"" + std::string(TEXT) + "\"");
    }
    if (DEST) {
        int mask = 0;
        for (size_t i = 0; i < selection.size(); ++i) {
            // Strictly rising lanes exclude both repeats and swaps: "xz" becomes 1 | 4 = 5, while
            // "zx" and "xx" are refused.
            if (i > 0 && picked[i] <= picked[i - 1])
                return fail("write mask \"" + std::string(selection) +
                            "\" must list components in order, once");
            mask |= 1 << picked[i];
        }
        OUT.mask = mask;
    } else {
        // A short selection repeats its last letter: .x reads x four times, and .xy reads x, y, y,
        // y.
        for (size_t i = 0; i < 4; ++i)
            OUT.select[i] = picked[std::min(i, selection.size() - 1)];
    }
    return std::nullopt;
}

// Applies the access flags of REGS for the current stage. Relative operands are vc registers, so a
// fragment program is refused at the first test.
std::optional<Failure> ProgramTranslator::checkAccess(const Operand& OPERAND, bool WRITE) const {
    const RegInfo& r = info(OPERAND.reg);
    bool allowed =
        _vertex ? (WRITE ? r.vertexWrite : r.vertexRead) : (WRITE ? r.fragmentWrite : r.fragmentRead);
    if (!allowed)
        return fail(std::string(r.name) + " cannot be " + (WRITE ? "written" : "read") + " in a " +
                    (_vertex ? "vertex" : "fragment") + " program");
    if (!WRITE && OPERAND.reg == Reg::FS) return fail("a sampler can only be the texture of tex");
    // The register that holds the index is read too, so it needs read access of its own. The
    // temporary Operand is not relative, which ends the recursion after one step.
    if (OPERAND.relative) {
        Operand index;
        index.reg = OPERAND.relReg;
        return checkAccess(index, false);
    }
    return std::nullopt;
}

// Finds the mask in which writes to a register are recorded, or null where none is kept. op and oc
// share _output, as a program can write only the one of its own stage.
int* ProgramTranslator::writtenMask(Reg REG, int INDEX) {
    switch (REG) {
    case Reg::VT:
    case Reg::FT:
        return &_temps[INDEX];
    case Reg::V:
        return _vertex ? &varyingsWritten[INDEX] : nullptr;
    case Reg::OP:
    case Reg::OC:
        return &_output;
    default:
        return nullptr;
    }
}

// Records the use of a register and refuses lanes that have no value yet. Attributes and constants
// are only marked as used, because their values come from outside the program.
std::optional<Failure> ProgramTranslator::noteRead(Reg REG, int INDEX, int COMPONENTS_READ) {
    if (REG == Reg::VA) attributesUsed[INDEX] = true;
    if (REG == Reg::VC || REG == Reg::FC) constantsUsed = true;
    if (REG == Reg::VT || REG == Reg::FT) {
        tempsUsed[INDEX] = true;
        // Reading xyz (7) when only xy (3) has been written leaves 4, which is reported as z.
        int missing = COMPONENTS_READ & ~_temps[INDEX];
        if (missing)
            return fail(registerName(REG, INDEX) + "." + maskText(missing) + " is read before it is written");
    }
    if (REG == Reg::V && !_vertex) {
        int missing = COMPONENTS_READ & ~_varyingsFromVertex[INDEX];
        if (missing)
            return fail("v" + std::to_string(INDEX) + "." + maskText(missing) +
                        " is read but the vertex program never writes it");
        // assemble() derives the width of the varying from this mask.
        varyingsRead[INDEX] |= COMPONENTS_READ;
    }
    return std::nullopt;
}

// LANES are positions in the operand, and select turns them into register lanes. For vt0.zw with
// LANES 3, positions 0 and 1 map to z and w, so the mask that is checked is 4 | 8 = 12.
std::optional<Failure> ProgramTranslator::readSource(const Operand& SOURCE, int LANES) {
    if (auto f = checkAccess(SOURCE, false)) return f;
    int components = 0;
    for (int lane = 0; lane < 4; ++lane)
        if (LANES & (1 << lane)) components |= 1 << SOURCE.select[lane];
    // Which constant is read is known only at run time, so the written-before-read check applies
    // to the one component that holds the index.
    if (SOURCE.relative) {
        constantsUsed = true;
        return noteRead(SOURCE.relReg, SOURCE.relIndex, 1 << SOURCE.relComponent);
    }
    return noteRead(SOURCE.reg, SOURCE.index, components);
}

// The name used inside main(). Varyings go through locals there: v2 is vv2 in the vertex stage and
// fv2 in the fragment stage, and assemble() adds the code that connects them to the interface
// variable v2.
std::string ProgramTranslator::registerName(Reg REG, int INDEX) const {
    switch (REG) {
    case Reg::VC:
        return "vc[" + std::to_string(INDEX) + "]";
    case Reg::FC:
        return "fc[" + std::to_string(INDEX) + "]";
    case Reg::OP:
        return "vop";
    case Reg::V:
        return (_vertex ? "vv" : "fv") + std::to_string(INDEX);
    case Reg::OC:
        return "oc";
    default:
        return info(REG).name + std::to_string(INDEX);
    }
}

// The identity selection needs no text. Others are written with all four letters, so the
// expression stays a vec4: {0, 1, 1, 1} gives ".xyyy".
std::string selectText(const std::array<int, 4>& SELECT) {
    if (SELECT == std::array<int, 4>{0, 1, 2, 3}) return "";
    std::string text = ".";
    for (int c : SELECT)
        text += COMPONENTS[c];
    return text;
}

// Builds a constant access from a float index, rounded to the nearest integer. The written offset
// and EXTRA are merged into one number: +1 with row 2 gives " + 3". The clamp keeps the access
// within the declared array, whatever value the index register holds at run time.
std::string relativeIndex(const Operand& SOURCE, int EXTRA, const std::string& INDEX_REG) {
    std::string index = "int(floor(" + INDEX_REG + "." + COMPONENTS[SOURCE.relComponent] + " + 0.5))";
    int offset = SOURCE.relOffset + EXTRA;
    if (offset > 0) index += " + " + std::to_string(offset);
    if (offset < 0) index += " - " + std::to_string(-offset);
    return "vc[clamp(" + index + ", 0, " + std::to_string(ShaderAssembler::VERTEX_CONSTANTS - 1) + ")]";
}

std::string ProgramTranslator::sourceExpr(const Operand& SOURCE) const {
    std::string base = SOURCE.relative
                           ? relativeIndex(SOURCE, 0, registerName(SOURCE.relReg, SOURCE.relIndex))
                           : registerName(SOURCE.reg, SOURCE.index);
    return base + selectText(SOURCE.select);
}

// Like sourceExpr(), but ROW registers further on; in the relative form ROW goes into the offset,
// inside the clamp. SOURCE must be the operand of the first row, otherwise the row would be
// counted twice.
std::string ProgramTranslator::rowExpr(const Operand& SOURCE, int ROW) const {
    std::string base = SOURCE.relative
                           ? relativeIndex(SOURCE, ROW, registerName(SOURCE.relReg, SOURCE.relIndex))
                           : registerName(SOURCE.reg, SOURCE.index + ROW);
    return base + selectText(SOURCE.select);
}

// Reads the text between the angle brackets, with options in any order, separated by commas or
// blanks. Texture type, wrapping, filter and mip choice are four groups, and a group left out
// keeps the default of SamplerState.
std::optional<Failure> ProgramTranslator::parseSampler(std::string_view OPTIONS, SamplerState& STATE) const {
    STATE = SamplerState{};
    STATE.used = true;
    bool type = false, wrap = false, filter = false, mip = false;
    // Only the group is remembered, so naming the same option twice, as in "linear,linear", is
    // refused as well.
    auto once = [&](bool& seen, std::string_view token) -> std::optional<Failure> {
        if (seen) return fail("tex option \"" + std::string(token) + "\" conflicts with an earlier one");
        seen = true;
        return std::nullopt;
    };
    size_t pos = 0;
    while (pos < OPTIONS.size()) {
        size_t end = OPTIONS.find_first_of(", \t", pos);
        if (end == std::string_view::npos) end = OPTIONS.size();
        std::string_view token = OPTIONS.substr(pos, end - pos);
        pos = end + 1;
        // Two separators in a row, as in "2d, linear", give an empty token between them.
        if (token.empty()) continue;
        std::optional<Failure> f;
        if (token == "2d" || token == "cube") {
            f = once(type, token);
            STATE.cube = token == "cube";
        } else if (token == "clamp" || token == "repeat" || token == "wrap") {
            f = once(wrap, token);
            STATE.repeat = token != "clamp";
        } else if (token == "nearest" || token == "linear") {
            f = once(filter, token);
            STATE.linear = token == "linear";
        } else if (token == "nomip" || token == "mipnone" || token == "mipnearest" || token == "miplinear") {
            f = once(mip, token);
            STATE.mip = token == "mipnearest"  ? SamplerState::Mip::NEAREST
                        : token == "miplinear" ? SamplerState::Mip::LINEAR
                                               : SamplerState::Mip::NONE;
        } else if (token == "rgba" || token == "dxt1" || token == "dxt5" || token == "compressed" ||
                   token == "compressedalpha") {
            // The texture's own format decides how it is read.
        } else {
            f = fail("unknown tex option \"" + std::string(token) + "\"");
        }
        if (f) return f;
    }
    return std::nullopt;
}

// Cuts a line at blanks and commas. The tokens are views into LINE, which must outlive them. A
// <...> group becomes one token with its brackets, and an unclosed bracket sets ERROR and returns
// no tokens.
std::vector<std::string_view> splitLine(std::string_view LINE, std::string& ERROR) {
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < LINE.size()) {
        char c = LINE[i];
        if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
            ++i;
            continue;
        }
        size_t start = i;
        if (c == '<') {
            size_t close = LINE.find('>', i);
            if (close == std::string_view::npos) {
                ERROR = "missing \">\"";
                return {};
            }
            tokens.push_back(LINE.substr(start, close + 1 - start));
            i = close + 1;
            continue;
        }
        while (i < LINE.size()) {
            c = LINE[i];
            if (c == '[') {
                size_t close = LINE.find(']', i);
                if (close == std::string_view::npos) {
                    ERROR = "missing \"]\"";
                    return {};
                }
                // Jumps over the bracketed part, blanks included, and goes on with the same token,
                // so vc[vt0.x + 1].xyz stays in one piece.
                i = close + 1;
                continue;
            }
            // An option group needs no blank before it: fs0<2d> gives the tokens fs0 and <2d>.
            if (c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '<') break;
            ++i;
        }
        tokens.push_back(LINE.substr(start, i - start));
    }
    return tokens;
}

// Goes through TEXT once, appending GLSL to body, then makes the checks that need the whole
// program: closed blocks, written flat varyings and a complete output. Since a failure returns at
// once, body is complete only when nullopt comes back.
std::optional<Failure> ProgramTranslator::translate(std::string_view TEXT) {
    size_t pos = 0;
    // After the last line pos is one past the size, which ends the loop. Empty text counts as one
    // blank line and then fails because the output is never written.
    while (pos <= TEXT.size()) {
        size_t end = TEXT.find('\n', pos);
        if (end == std::string_view::npos) end = TEXT.size();
        ++_line;
        std::string line(TEXT.substr(pos, end - pos));
        pos = end + 1;
        if (size_t comment = line.find("//"); comment != std::string::npos) line.resize(comment);
        // Lowercasing makes opcodes, registers and options case-insensitive; quoted error text is
        // therefore lowercase too.
        for (char& c : line)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        // Besides being quoted by fail(), _lineText is the storage the tokens point into, so it
        // must stay unchanged until the line is done.
        _lineText = line.substr(
            line.find_first_not_of(" \t") == std::string::npos ? line.size() : line.find_first_not_of(" \t"));
        std::string splitError;
        std::vector<std::string_view> tokens = splitLine(_lineText, splitError);
        if (!splitError.empty()) return fail(splitError);
        if (tokens.empty()) continue;

        const OpInfo* op = nullptr;
        for (const OpInfo& candidate : OPS)
            if (tokens[0] == candidate.name) op = &candidate;
        if (!op) return fail("unknown opcode \"" + std::string(tokens[0]) + "\"");

        // The opcode counts as a token: add wants 1 + 1 + 2 = 4 and els wants 1.
        size_t wanted = 1 + (op->hasDest ? 1 : 0) + op->sources;
        // One token beyond the wanted number is accepted only as an option group on tex, so tex
        // has 4 tokens, or 5 with options.
        bool optionsGiven = op->kind == Kind::TEX && tokens.size() == wanted + 1 && tokens.back()[0] == '<';
        if (tokens.size() != wanted && !optionsGiven)
            return fail(std::string(op->name) + " takes " + std::to_string(wanted - 1) + " operands");
        for (size_t t = 1; t < wanted; ++t)
            if (tokens[t][0] == '<') return fail("options are only for tex");

        if ((op->kind == Kind::KIL || op->kind == Kind::TEX) && _vertex)
            return fail(std::string(op->name) + " works in fragment programs only");
        // flat declares a property of a varying and emits no code. Parsing the operand as a
        // destination turns any component selection into a nonzero mask, which is then refused.
        if (op->kind == Kind::FLAT) {
            if (!_vertex) return fail("flat works in vertex programs only");
            Operand varying;
            if (auto f = parseOperand(tokens[1], true, varying)) return f;
            if (varying.reg != Reg::V || varying.mask != 0) return fail("flat takes a whole varying v0-7");
            flatVaryings |= 1 << varying.index;
            continue;
        }

        Operand dest, a, b;
        size_t next = 1;
        if (op->hasDest) {
            if (auto f = parseOperand(tokens[next++], true, dest)) return f;
            if (auto f = checkAccess(dest, true)) return f;
            // Without a mask the opcode writes all it produces: crs vt0 writes xyz and leaves w as
            // it was. Asking for more fails, as vt0.xyzw gives 15 & ~7 = 8, the w lane.
            if (dest.mask == 0) dest.mask = op->produces;
            if (dest.mask & ~op->produces)
                return fail(std::string(op->name) + " writes only " + maskText(op->produces));
        }
        if (op->sources >= 1)
            if (auto f = parseOperand(tokens[next++], false, a)) return f;
        if (op->sources >= 2)
            if (auto f = parseOperand(tokens[next++], false, b)) return f;

        // The source positions that count as read. With MASKED they follow the destination, so mov
        // vt0.x, vt1 needs only vt1.x to have been written. The tex branch works out its own lanes
        // instead.
        int laneMask = op->lanes == Lanes::MASKED ? dest.mask
                       : op->lanes == Lanes::XYZ  ? 0x7
                       : op->lanes == Lanes::ALL  ? 0xF
                                                  : 0x1;
        std::string expr;
        switch (op->kind) {
        case Kind::PLAIN: {
            if (auto f = readSource(a, laneMask)) return f;
            if (op->sources == 2)
                if (auto f = readSource(b, laneMask)) return f;
            expr = op->expr;
            // Replaces every occurrence. The inserted text contains no "$", so the search comes to
            // an end.
            for (size_t at; (at = expr.find("$a")) != std::string::npos;)
                expr.replace(at, 2, sourceExpr(a));
            for (size_t at; (at = expr.find("$b")) != std::string::npos;)
                expr.replace(at, 2, sourceExpr(b));
            break;
        }
        case Kind::MATRIX: {
            if (auto f = readSource(a, laneMask)) return f;
            // Access is tested before the row count, so a register that may not be read is
            // reported as such and not as a range error.
            if (auto f = checkAccess(b, false)) return f;
            const RegInfo& rows = info(b.reg);
            // In a file of 8 registers m44 can start at 4 at the latest, as 4 + 4 = 8. A relative
            // start is unknown here and is left to the clamp in relativeIndex().
            if (!b.relative && b.index + op->rows > rows.count)
                return fail(std::string(op->name) + " needs " + std::to_string(op->rows) +
                            " registers from " + registerName(b.reg, b.index) + ", past the last one");
            // One dot product per matrix row, filled up with 0.0 to four lanes: m33 gives three
            // products and one 0.0.
            expr = "vec4(";
            for (int row = 0; row < 4; ++row) {
                if (row > 0) expr += ", ";
                if (row >= op->rows) {
                    expr += "0.0";
                    continue;
                }
                // A copy moved on by row, so that each register of the matrix goes through the
                // read check, not just the first.
                Operand rowOperand = b;
                rowOperand.index = b.index + row;
                if (auto f = readSource(rowOperand, laneMask)) return f;
                std::string x = sourceExpr(a), y = rowExpr(b, row);
                expr +=
                    laneMask == 0x7 ? "dot((" + x + ").xyz, (" + y + ").xyz)" : "dot(" + x + ", " + y + ")";
            }
            expr += ")";
            break;
        }
        // kil, ife, els and eif emit complete statements and continue with the next line; only the
        // kinds that fill expr reach the assignment after the switch.
        case Kind::KIL:
            if (auto f = readSource(a, laneMask)) return f;
            emit("if ((" + sourceExpr(a) + ").x < 0.0) discard;");
            continue;
        case Kind::TEX: {
            // b has not been through checkAccess(), which refuses samplers as ordinary sources, so
            // its register is tested here.
            if (b.reg != Reg::FS || b.relative) return fail("the texture of tex must be a sampler fs0-7");
            if (b.select != std::array<int, 4>{0, 1, 2, 3}) return fail("a sampler takes no components");
            SamplerState state;
            // Drops the angle brackets: "<2d,linear>" is parsed as "2d,linear".
            if (auto f = parseSampler(optionsGiven ? tokens.back().substr(1, tokens.back().size() - 2) : "",
                                      state))
                return f;
            SamplerState& known = samplers[b.index];
            // A sampler has one state for the whole program. Several tex lines may use it as long
            // as their options come to the same state, defaults included.
            if (known.used && !(known == state))
                return fail("fs" + std::to_string(b.index) + " is sampled with other options at line " +
                            std::to_string(_samplerLine[b.index]));
            if (!known.used) _samplerLine[b.index] = _line;
            known = state;
            // A cube lookup takes a three-lane direction, a 2D lookup two coordinates.
            if (auto f = readSource(a, state.cube ? 0x7 : 0x3)) return f;
            expr = "texture(fs" + std::to_string(b.index) + ", (" + sourceExpr(a) +
                   (state.cube ? ").xyz)" : ").xy)");
            break;
        }
        case Kind::IFE:
            if (auto f = readSource(a, laneMask)) return f;
            if (auto f = readSource(b, laneMask)) return f;
            emit("if ((" + sourceExpr(a) + ").x == (" + sourceExpr(b) + ").x) {");
            // The opening line is kept for the message about an ife that is never closed.
            _blocks.emplace_back(_line, false);
            ++_depth;
            continue;
        case Kind::ELS:
            // The flag is true once els has been seen, so a second els for the same ife is
            // refused.
            if (_blocks.empty() || _blocks.back().second) return fail("els without an open ife");
            _blocks.back().second = true;
            // Steps out for the else line itself and back in for its block, leaving the depth as
            // it was for eif to reduce.
            --_depth;
            emit("} else {");
            ++_depth;
            continue;
        case Kind::FLAT: // handled above
            continue;
        case Kind::EIF:
            if (_blocks.empty()) return fail("eif without an open ife");
            _blocks.pop_back();
            --_depth;
            emit("}");
            continue;
        }

        std::string target = registerName(dest.reg, dest.index);
        // A partial write names the same lanes on both sides: mask 3 gives target.xy = (expr).xy,
        // so each lane keeps its position and the others keep their values.
        if (dest.mask == 0xF)
            emit(target + " = " + expr + ";");
        else
            emit(target + "." + maskText(dest.mask) + " = (" + expr + ")." + maskText(dest.mask) + ";");
        // A temporary that is written but never read still needs its declaration, because body
        // assigns to it.
        if (dest.reg == Reg::VT || dest.reg == Reg::FT) tempsUsed[dest.index] = true;
        // Recorded after the sources were checked, so an instruction cannot supply its own input:
        // mov vt0, vt0 fails if no earlier line wrote vt0.
        if (int* written = writtenMask(dest.reg, dest.index)) *written |= dest.mask;
    }
    // Reports the innermost open block and moves _line back to its ife, since the text has already
    // ended.
    if (!_blocks.empty()) {
        _line = _blocks.back().first;
        _lineText = "ife";
        return fail("ife is never closed by eif");
    }
    // Checked at the end, so a flat line may stand before or after the writes to its varying.
    for (int i = 0; i < ShaderAssembler::VARYINGS; ++i)
        if (flatVaryings & (1 << i) && !varyingsWritten[i])
            return Failure{"vertex: flat v" + std::to_string(i) + " is never written"};
    // All four lanes are required. With only xyz written, 15 & ~7 = 8 names w as missing.
    if (_output != 0xF) {
        std::string name = _vertex ? "op" : "oc";
        return Failure{
            std::string(_vertex ? "vertex" : "fragment") + ": " + name +
            (_output ? "." + maskText(0xF & ~_output) + " is never written" : " is never written")};
    }
    return std::nullopt;
}

} // namespace

// GLSL wants the version directive ahead of all other code, so it is kept out of the stored bodies
// and put in front when a source is requested.
std::string_view ShaderAssembler::versionLine(GLSLDialect DIALECT) {
    return DIALECT == GLSLDialect::ES_300 ? "#version 300 es\n" : "#version 330 core\n";
}

// One stored body serves both dialects. The define has to stand between the version line and the
// body, whose #ifdef tests it.
std::string AssembledProgram::vertexSource(GLSLDialect DIALECT, bool LANE_GUARD) const {
    return std::string(ShaderAssembler::versionLine(DIALECT)) + (LANE_GUARD ? "#define LANE_GUARD\n" : "") +
           vertexBody;
}

std::string AssembledProgram::fragmentSource(GLSLDialect DIALECT) const {
    return std::string(ShaderAssembler::versionLine(DIALECT)) + fragmentBody;
}

// Translates both programs and joins them into one result. If either fails, error is set and the
// result is returned before any GLSL is put into it.
AssembledProgram ShaderAssembler::assemble(std::string_view VERTEX, std::string_view FRAGMENT) {
    AssembledProgram result;
    ProgramTranslator vertex(true, {});
    if (auto f = vertex.translate(VERTEX)) {
        result.error = f->message;
        return result;
    }
    ProgramTranslator fragment(false, vertex.varyingsWritten);
    if (auto f = fragment.translate(FRAGMENT)) {
        result.error = f->message;
        return result;
    }

    // Only the lanes the fragment program reads cross over, as float to vec4 from x on.
    std::array<int, VARYINGS> width{};
    // The highest lane read decides the width: a program that reads only z has bit 2 set and gets
    // width 3, a vec3, so the lanes keep their positions.
    for (int i = 0; i < VARYINGS; ++i)
        for (int lane = 0; lane < 4; ++lane)
            if (fragment.varyingsRead[i] & (1 << lane)) width[i] = lane + 1;
    static const char* const TYPES[] = {"", "float", "vec2", "vec3", "vec4"};
    static const char* const LANES[] = {"", ".x", ".xy", ".xyz", ""};
    // Both stages declare their varyings here, so name, type and flat agree between them. A flat
    // v1 of width 2 gives "flat out vec2 v1;" and "flat in vec2 v1;".
    auto declare = [&](int I, const char* DIRECTION) {
        return std::string(vertex.flatVaryings & (1 << I) ? "flat " : "") + DIRECTION + " " +
               TYPES[width[I]] + " v" + std::to_string(I) + ";\n";
    };

    std::string& vs = result.vertexBody;
    vs = "precision highp float;\n";
    if (vertex.constantsUsed)
        vs += "layout(std140) uniform VC { vec4 vc[" + std::to_string(VERTEX_CONSTANTS) + "]; };\n";
    for (int i = 0; i < ATTRIBUTES; ++i)
        if (vertex.attributesUsed[i])
            vs += "layout(location = " + std::to_string(i) + ") in vec4 va" + std::to_string(i) + ";\n";
    for (int i = 0; i < VARYINGS; ++i)
        if (width[i]) vs += declare(i, "out");
    // Mesa's llvmpipe (22.3) merges varying lanes that hold one value in the vertex stage without telling a
    // fragment stage linked after other programs, which then reads zeros. Where the driver needs it
    // (LANE_GUARD), a never-set uniform (0) scaled per lane keeps the lanes apart; elsewhere it folds away.
    vs += "#ifdef LANE_GUARD\nuniform float vzero;\n#define SPREAD (vec4(1.0, 2.0, 3.0, 4.0) * vzero)\n"
          "#else\n#define SPREAD vec4(0.0)\n#endif\n";
    vs += "void main() {\n";
    // Starting from zero gives a defined value to lanes that are written only in an ife branch
    // that was not taken.
    for (int i = 0; i < TEMPORARIES; ++i)
        if (vertex.tempsUsed[i]) vs += "    vec4 vt" + std::to_string(i) + " = vec4(0.0);\n";
    // Outputs are computed in locals and stored once at the end.
    vs += "    vec4 vop = vec4(0.0);\n";
    // Each varying that is written needs its local, even if the fragment program ignores it,
    // because the body assigns to it. Only those with a width are passed on below.
    for (int i = 0; i < VARYINGS; ++i)
        if (vertex.varyingsWritten[i]) vs += "    vec4 vv" + std::to_string(i) + " = vec4(0.0);\n";
    vs += vertex.body;
    vs += "    gl_Position = vop;\n";
    // The stored lanes match the declared type: width 2 gives "v1 = vv1.xy + SPREAD.xy;".
    for (int i = 0; i < VARYINGS; ++i) {
        if (!width[i]) continue;
        const std::string n = std::to_string(i);
        // A single lane has nothing to be merged with.
        vs += "    v" + n + " = vv" + n + LANES[width[i]] +
              (width[i] > 1 ? std::string(" + SPREAD") + LANES[width[i]] : "") + ";\n";
    }
    vs += "}\n";

    std::string& fs = result.fragmentBody;
    fs = "precision highp float;\n";
    if (fragment.constantsUsed)
        fs += "layout(std140) uniform FC { vec4 fc[" + std::to_string(FRAGMENT_CONSTANTS) + "]; };\n";
    // A sampler uniform carries the name used in the texture() calls, and its type follows the
    // cube or 2d option.
    for (int i = 0; i < SAMPLERS; ++i)
        if (fragment.samplers[i].used)
            fs += std::string("uniform ") + (fragment.samplers[i].cube ? "samplerCube" : "sampler2D") +
                  " fs" + std::to_string(i) + ";\n";
    for (int i = 0; i < VARYINGS; ++i)
        if (width[i]) fs += declare(i, "in");
    fs += "layout(location = 0) out vec4 oc;\n";
    fs += "void main() {\n";
    static const char* const PADDING[] = {"", ", 0.0, 0.0, 0.0", ", 0.0, 0.0", ", 0.0", ""};
    // Widens each input to a vec4, so the body can use any swizzle on it: a vec2 v1 becomes
    // vec4(v1, 0.0, 0.0). The padding fills only lanes the program was not recorded as reading.
    for (int i = 0; i < VARYINGS; ++i) {
        if (!width[i]) continue;
        const std::string n = std::to_string(i);
        fs += "    vec4 fv" + n + " = " +
              (width[i] == 4 ? "v" + n : std::string("vec4(v") + n + PADDING[width[i]] + ")") + ";\n";
    }
    for (int i = 0; i < TEMPORARIES; ++i)
        if (fragment.tempsUsed[i]) fs += "    vec4 ft" + std::to_string(i) + " = vec4(0.0);\n";
    // Gives the lanes a defined value where a write stands in a branch that is not taken.
    fs += "    oc = vec4(0.0);\n";
    fs += fragment.body + "}\n";

    // Of the tex options only the cube or 2d choice shows in the GLSL text; wrapping, filter and
    // mip settings reach link() through this array.
    result.samplers = fragment.samplers;
    result.attributes = vertex.attributesUsed;
    // Set last, as Program::upload() goes on to link() only when it is true.
    result.ok = true;
    return result;
}

} // namespace platform

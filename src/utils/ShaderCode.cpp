/*
 * Builds shader assembly as text. Each operation formats its instruction through line(), which
 * appends it to the static _buffer and also returns it; the composite helpers run several
 * operations and return their lines joined. A caller can keep the returned strings, or call
 * init(), the operations in program order and then code(); using both would repeat instructions.
 * The buffer is shared, so one shader must be taken out before another is begun.
 */
#include "utils/ShaderCode.h"

#include <initializer_list>
#include <stdexcept>

std::string ShaderCode::_buffer;

namespace {

// A plain register name gets ".xyz": the operations that take it write three lanes.
std::string threeLanes(const std::string& TARGET) {
    return TARGET.find('.') == std::string::npos ? TARGET + ".xyz" : TARGET;
}

} // namespace

// Joins with blanks and checks nothing: "add" with "vt0", "vt1" and "vt2" gives "add vt0 vt1 vt2"
// and a line break.
std::string ShaderCode::line(const std::string& OPCODE, std::initializer_list<std::string> OPERANDS) {
    std::string text = OPCODE;
    for (const std::string& operand : OPERANDS)
        text += " " + operand;
    text += "\n";
    _buffer += text;
    return text;
}

void ShaderCode::init() {
    _buffer.clear();
}

std::string ShaderCode::code() {
    std::string text;
    // The swap leaves _buffer empty, so a second call in a row returns an empty text.
    text.swap(_buffer);
    return text;
}

std::string ShaderCode::add(const std::string& TARGET, const std::string& SOURCE1,
                            const std::string& SOURCE2) {
    return line("add", {TARGET, SOURCE1, SOURCE2});
}
std::string ShaderCode::sub(const std::string& TARGET, const std::string& SOURCE1,
                            const std::string& SOURCE2) {
    return line("sub", {TARGET, SOURCE1, SOURCE2});
}
std::string ShaderCode::mul(const std::string& TARGET, const std::string& SOURCE1,
                            const std::string& SOURCE2) {
    return line("mul", {TARGET, SOURCE1, SOURCE2});
}
std::string ShaderCode::div(const std::string& TARGET, const std::string& SOURCE1,
                            const std::string& SOURCE2) {
    return line("div", {TARGET, SOURCE1, SOURCE2});
}
std::string ShaderCode::min(const std::string& TARGET, const std::string& SOURCE1,
                            const std::string& SOURCE2) {
    return line("min", {TARGET, SOURCE1, SOURCE2});
}
std::string ShaderCode::max(const std::string& TARGET, const std::string& SOURCE1,
                            const std::string& SOURCE2) {
    return line("max", {TARGET, SOURCE1, SOURCE2});
}
std::string ShaderCode::pow(const std::string& TARGET, const std::string& SOURCE1,
                            const std::string& SOURCE2) {
    return line("pow", {TARGET, SOURCE1, SOURCE2});
}
std::string ShaderCode::crs(const std::string& TARGET, const std::string& SOURCE1,
                            const std::string& SOURCE2) {
    return line("crs", {TARGET, SOURCE1, SOURCE2});
}
std::string ShaderCode::dp3(const std::string& TARGET, const std::string& SOURCE1,
                            const std::string& SOURCE2) {
    return line("dp3", {TARGET, SOURCE1, SOURCE2});
}
std::string ShaderCode::dp4(const std::string& TARGET, const std::string& SOURCE1,
                            const std::string& SOURCE2) {
    return line("dp4", {TARGET, SOURCE1, SOURCE2});
}
std::string ShaderCode::sge(const std::string& TARGET, const std::string& SOURCE1,
                            const std::string& SOURCE2) {
    return line("sge", {TARGET, SOURCE1, SOURCE2});
}
std::string ShaderCode::slt(const std::string& TARGET, const std::string& SOURCE1,
                            const std::string& SOURCE2) {
    return line("slt", {TARGET, SOURCE1, SOURCE2});
}
std::string ShaderCode::m44(const std::string& TARGET, const std::string& SOURCE1,
                            const std::string& SOURCE2) {
    return line("m44", {TARGET, SOURCE1, SOURCE2});
}
std::string ShaderCode::m34(const std::string& TARGET, const std::string& SOURCE1,
                            const std::string& SOURCE2) {
    return line("m34", {TARGET, SOURCE1, SOURCE2});
}
std::string ShaderCode::m33(const std::string& TARGET, const std::string& SOURCE1,
                            const std::string& SOURCE2) {
    return line("m33", {threeLanes(TARGET), SOURCE1, SOURCE2});
}

std::string ShaderCode::mov(const std::string& TARGET, const std::string& SOURCE) {
    return line("mov", {TARGET, SOURCE});
}
std::string ShaderCode::frc(const std::string& TARGET, const std::string& SOURCE) {
    return line("frc", {TARGET, SOURCE});
}
std::string ShaderCode::sqt(const std::string& TARGET, const std::string& SOURCE) {
    return line("sqt", {TARGET, SOURCE});
}
std::string ShaderCode::rsq(const std::string& TARGET, const std::string& SOURCE) {
    return line("rsq", {TARGET, SOURCE});
}
std::string ShaderCode::log(const std::string& TARGET, const std::string& SOURCE) {
    return line("log", {TARGET, SOURCE});
}
std::string ShaderCode::exp(const std::string& TARGET, const std::string& SOURCE) {
    return line("exp", {TARGET, SOURCE});
}
std::string ShaderCode::sin(const std::string& TARGET, const std::string& SOURCE) {
    return line("sin", {TARGET, SOURCE});
}
std::string ShaderCode::cos(const std::string& TARGET, const std::string& SOURCE) {
    return line("cos", {TARGET, SOURCE});
}
std::string ShaderCode::abs(const std::string& TARGET, const std::string& SOURCE) {
    return line("abs", {TARGET, SOURCE});
}
std::string ShaderCode::neg(const std::string& TARGET, const std::string& SOURCE) {
    return line("neg", {TARGET, SOURCE});
}
std::string ShaderCode::sat(const std::string& TARGET, const std::string& SOURCE) {
    return line("sat", {TARGET, SOURCE});
}
std::string ShaderCode::rcp(const std::string& TARGET, const std::string& SOURCE) {
    return line("rcp", {TARGET, SOURCE});
}
std::string ShaderCode::nrm(const std::string& TARGET, const std::string& SOURCE) {
    return line("nrm", {threeLanes(TARGET), SOURCE});
}
std::string ShaderCode::kil(const std::string& SOURCE) {
    return line("kil", {SOURCE});
}

std::string ShaderCode::tex(const std::string& TARGET, const std::string& COORD, const std::string& TEXTURE,
                            const std::string& TYPE, const std::string& WRAP, const std::string& FILTER) {
    return line("tex", {TARGET, COORD, TEXTURE, "<" + TYPE + "," + WRAP + "," + FILTER + ">"});
}
std::string ShaderCode::texCube(const std::string& TARGET, const std::string& COORD,
                                const std::string& TEXTURE, const std::string& FILTER) {
    return line("tex", {TARGET, COORD, TEXTURE, "<cube, clamp," + FILTER + ">"});
}
std::string ShaderCode::if_equals(const std::string& VALUE1, const std::string& VALUE2) {
    return line("ife", {VALUE1, VALUE2});
}
std::string ShaderCode::if_else() {
    return line("els", {""});
}
std::string ShaderCode::if_end() {
    return line("eif", {""});
}

// The dot product of SOURCE with itself is the squared length, rooted in place: (3, 4, 0) gives
// 25, then 5.
std::string ShaderCode::length(const std::string& TARGET, const std::string& SOURCE) {
    // Kept in a variable because C++ leaves open which side of + is evaluated first: dp3(...) +
    // sqt(...) could put the root into _buffer ahead of the dot product. Other composites rely on
    // the same form.
    std::string text = dp3(TARGET, SOURCE, SOURCE);
    return text + sqt(TARGET, TARGET);
}
std::string ShaderCode::distance(const std::string& TARGET, const std::string& SOURCE1,
                                 const std::string& SOURCE2) {
    std::string text = sub(TARGET, SOURCE2, SOURCE1);
    return text + length(TARGET, TARGET);
}
// SOURCE1 + (SOURCE2 - SOURCE1) * RATIO: 2 and 10 at 0.25 go through 8 and 2 to 4. SOURCE1 and
// RATIO are read after TARGET is first written, so TARGET must be a different register from both.
std::string ShaderCode::lerp(const std::string& TARGET, const std::string& SOURCE1,
                             const std::string& SOURCE2, const std::string& RATIO) {
    std::string text = sub(TARGET, SOURCE2, SOURCE1);
    text += mul(TARGET, TARGET, RATIO);
    return text + add(TARGET, TARGET, SOURCE1);
}
// With t = (X - MIN) / (MAX - MIN) cut to 0..1, gives t * t * (3 - 2t). MIN 0, MAX 4, X 1: t is
// 0.25, TEMP 0.5 then 2.5, TARGET 0.0625 then 0.15625. TARGET must not share a register with MIN,
// X, TWO, THREE or TEMP, which are needed after its first write.
std::string ShaderCode::smoothstep(const std::string& TARGET, const std::string& MIN, const std::string& MAX,
                                   const std::string& X, const std::string& TWO, const std::string& THREE,
                                   const std::string& TEMP) {
    std::string text = sub(TARGET, MAX, MIN);
    text += sub(TEMP, X, MIN);
    text += div(TARGET, TEMP, TARGET);
    text += sat(TARGET, TARGET);
    text += mul(TEMP, TWO, TARGET);
    text += sub(TEMP, THREE, TEMP);
    text += mul(TARGET, TARGET, TARGET);
    return text + mul(TARGET, TARGET, TEMP);
}
// The same curve with MAX - MIN passed ready-made as DIFF. Here t sits in TEMP, and 2t comes from
// adding t to itself, so no register holding 2 is needed.
std::string ShaderCode::smoothstep2(const std::string& TARGET, const std::string& MIN,
                                    const std::string& DIFF, const std::string& X, const std::string& THREE,
                                    const std::string& TEMP) {
    std::string text = sub(TEMP, X, MIN);
    text += mov(TARGET, DIFF);
    text += div(TEMP, TEMP, TARGET);
    text += sat(TEMP, TEMP);
    text += add(TARGET, TEMP, TEMP);
    text += sub(TARGET, THREE, TARGET);
    text += mul(TEMP, TEMP, TEMP);
    return text + mul(TARGET, TARGET, TEMP);
}
// Unit vector from SOURCE1 towards SOURCE2. TARGET must be a bare register name, because a mask is
// appended here: "vt0.xyz" would become "vt0.xyz.xyz".
std::string ShaderCode::direction(const std::string& TARGET, const std::string& SOURCE1,
                                  const std::string& SOURCE2) {
    std::string text = sub(TARGET, SOURCE2, SOURCE1);
    return text + nrm(TARGET + ".xyz", TARGET);
}
// Points from LIGHT to POSITION, away from the light, while view() points from POSITION to the
// camera; half() counts on both.
std::string ShaderCode::light(const std::string& TARGET, const std::string& LIGHT,
                              const std::string& POSITION) {
    std::string text = sub(TARGET, POSITION, LIGHT);
    return text + nrm(TARGET + ".xyz", TARGET);
}
std::string ShaderCode::view(const std::string& TARGET, const std::string& POSITION,
                             const std::string& CAMERA) {
    std::string text = sub(TARGET, CAMERA, POSITION);
    return text + nrm(TARGET + ".xyz", TARGET);
}
// Subtracting LIGHT turns it back towards its source, so both directions leave the surface: VIEW
// (1, 0, 0) and LIGHT (0, -1, 0) give (1, 1, 0) before nrm.
std::string ShaderCode::half(const std::string& TARGET, const std::string& LIGHT, const std::string& VIEW) {
    std::string text = sub(TARGET, VIEW, LIGHT);
    return text + nrm(TARGET + ".xyz", TARGET);
}
// Mirrors VIEW about a unit-length NORMAL. VIEW (1, 1, 0) with NORMAL (0, 1, 0): dot 1, doubled 2,
// scaled (0, 2, 0), subtracted (1, -1, 0), negated (-1, 1, 0). Both inputs are read again after
// the first write, so TARGET cannot be either of them.
std::string ShaderCode::reflect(const std::string& TARGET, const std::string& VIEW,
                                const std::string& NORMAL) {
    std::string text = dp3(TARGET, VIEW, NORMAL);
    text += add(TARGET, TARGET, TARGET);
    text += mul(TARGET, NORMAL, TARGET);
    text += sub(TARGET, VIEW, TARGET);
    text += neg(TARGET, TARGET);
    return text + nrm(TARGET + ".xyz", TARGET);
}
// VIEW and NORMAL are unit vectors pointing away from the surface. TEMP collects the part along
// the surface, TARGET the part along NORMAL. With VIEW equal to NORMAL, TEMP is 0 and TARGET
// becomes NORMAL, so the ray goes straight on as -NORMAL. RATIO_SQUARE must be the square of
// RATIO.
std::string ShaderCode::refract(const std::string& TARGET, const std::string& VIEW, const std::string& NORMAL,
                                const std::string& TEMP, const std::string& ONE, const std::string& RATIO,
                                const std::string& RATIO_SQUARE) {
    std::string text = dp3(TEMP, VIEW, NORMAL);
    text += mul(TEMP, TEMP, NORMAL);
    text += sub(TEMP, TEMP, VIEW);
    text += mul(TEMP, TEMP, RATIO);
    // Taken again because TEMP no longer holds the dot product. For a dot of 0.6 and RATIO 0.5:
    // 0.36, 0.64, 0.16, 0.84, root about 0.917. A RATIO of at most 1 keeps the root's operand from
    // going below 0.
    text += dp3(TARGET, VIEW, NORMAL);
    text += mul(TARGET, TARGET, TARGET);
    text += sub(TARGET, ONE, TARGET);
    text += mul(TARGET, RATIO_SQUARE, TARGET);
    text += sub(TARGET, ONE, TARGET);
    text += sqt(TARGET, TARGET);
    text += mul(TARGET, TARGET, NORMAL);
    return text + sub(TARGET, TEMP, TARGET);
}
// For unit vectors, 1 where the surface faces the viewer and 0 at its edge; not clamped, so
// negative where it faces away.
std::string ShaderCode::fresnel(const std::string& TARGET, const std::string& VIEW,
                                const std::string& NORMAL) {
    return dp3(TARGET, VIEW + ".xyz", NORMAL + ".xyz");
}
std::string ShaderCode::fresnel_inv(const std::string& TARGET, const std::string& VIEW,
                                    const std::string& NORMAL, const std::string& ONE) {
    std::string text = dp3(TARGET, VIEW + ".xyz", NORMAL + ".xyz");
    return text + sub(TARGET, ONE, TARGET);
}
std::string ShaderCode::diffuse(const std::string& TARGET, const std::string& FRESNEL,
                                const std::string& DIFFUSE_DATA) {
    return mul(TARGET, FRESNEL, DIFFUSE_DATA);
}
// Shades by the view angle, with no light involved. VIEW_TARGET and FRESNEL_TARGET keep their
// results, so later instructions can use them.
std::string ShaderCode::diffuse2(const std::string& TARGET, const std::string& VIEW_TARGET,
                                 const std::string& FRESNEL_TARGET, const std::string& POSITION,
                                 const std::string& CAMERA, const std::string& NORMAL,
                                 const std::string& DIFFUSE_DATA) {
    std::string text = view(VIEW_TARGET, POSITION, CAMERA);
    text += fresnel(FRESNEL_TARGET, VIEW_TARGET, NORMAL);
    return text + mul(TARGET, FRESNEL_TARGET, DIFFUSE_DATA);
}
// The dot is positive where LIGHT_DIRECTION runs the same way as NORMAL, so it has to point
// towards the light, the opposite of what light() leaves.
std::string ShaderCode::diffuse3(const std::string& TARGET, const std::string& NORMAL,
                                 const std::string& LIGHT_DIRECTION, const std::string& DIFFUSE_DATA) {
    std::string text = dp3(TARGET, LIGHT_DIRECTION + ".xyz", NORMAL + ".xyz");
    return text + mul(TARGET, TARGET, DIFFUSE_DATA);
}
// SPECULAR_DATA packs the colour in xyz and the exponent in w. The power comes before the colour:
// dot 0.5 with exponent 2 gives 0.25, times colour 0.8 gives 0.2.
std::string ShaderCode::specularPhong(const std::string& TARGET, const std::string& REFLECT,
                                      const std::string& VIEW, const std::string& SPECULAR_DATA) {
    std::string text = dp3(TARGET, REFLECT, VIEW + ".xyz");
    text += pow(TARGET, TARGET, SPECULAR_DATA + ".w");
    return text + mul(TARGET, TARGET, SPECULAR_DATA + ".xyz");
}
std::string ShaderCode::specularBlinnPhong(const std::string& TARGET, const std::string& HALF,
                                           const std::string& NORMAL, const std::string& SPECULAR_DATA) {
    std::string text = dp3(TARGET, HALF, NORMAL + ".xyz");
    text += pow(TARGET, TARGET, SPECULAR_DATA + ".w");
    return text + mul(TARGET, TARGET, SPECULAR_DATA + ".xyz");
}
// Every step passes through TARGET, so it has to be a bare register other than NORMAL and
// SPECULAR_DATA, both read after it is written.
std::string ShaderCode::specularBlinnPhong2(const std::string& TARGET, const std::string& LIGHT,
                                            const std::string& VIEW, const std::string& NORMAL,
                                            const std::string& SPECULAR_DATA) {
    std::string text = half(TARGET, LIGHT, VIEW);
    text += dp3(TARGET, TARGET, NORMAL + ".xyz");
    text += pow(TARGET, TARGET, SPECULAR_DATA + ".w");
    return text + mul(TARGET, TARGET, SPECULAR_DATA + ".xyz");
}
// (3, 4) and (2, 1) give 6 in x, 4 in y, then 10. TARGET may be one of the sources, since the x
// product lands in a lane the y product does not read.
std::string ShaderCode::dp2(const std::string& TARGET, const std::string& SOURCE1,
                            const std::string& SOURCE2) {
    std::string text = mul(TARGET + ".x", SOURCE1 + ".x", SOURCE2 + ".x");
    text += mul(TARGET + ".y", SOURCE1 + ".y", SOURCE2 + ".y");
    return text + add(TARGET, TARGET + ".x", TARGET + ".y");
}
std::string ShaderCode::vectorToColor(const std::string& TARGET, const std::string& VECTOR,
                                      const std::string& ONE, const std::string& TWO) {
    std::string text = add(TARGET, VECTOR, ONE);
    return text + div(TARGET, TARGET, TWO);
}
// Undoes vectorToColor() when HALF holds 0.5 and TWO holds 2: 0.75 gives 0.25, then 0.5.
std::string ShaderCode::colorToVector(const std::string& TARGET, const std::string& COLOR,
                                      const std::string& HALF, const std::string& TWO) {
    std::string text = sub(TARGET, COLOR, HALF);
    return text + mul(TARGET, TARGET, TWO);
}

// Emits a 3 by 3 filter as nine unrolled texture reads: 48 instructions, plus one each for DIVISOR
// and BIAS. The sum is added onto TARGET, which the caller must set first, to 0 for a plain sum.
// SAMPLE must differ from TARGET and UV.
std::string ShaderCode::convolve(const std::string& TARGET, const std::string& SAMPLE,
                                 const std::string& TEXTURE, const std::string& UV, const std::string& OFFSET,
                                 const std::string& FILTER, const std::optional<std::string>& DIVISOR,
                                 const std::optional<std::string>& BIAS) {
    // The kernel rows sit in three registers in a row, from the one FILTER names.
    const std::string bank = FILTER.substr(0, 2);
    int first = 0;
    try {
        // The first two characters name the bank and the rest its number: "fc4" uses fc4, fc5 and
        // fc6, and a bare "fc" starts at 0.
        first = FILTER.size() > 2 ? std::stoi(FILTER.substr(2)) : 0;
    } catch (const std::exception&) {
        first = 0; // not a register number: the assembler will say so about the weights
    }
    static const char* const WEIGHT[3] = {".x", ".y", ".z"};
    std::string text;
    for (int row = 0; row < 3; ++row) {
        const std::string kernel = bank + std::to_string(first + row);
        for (int column = 0; column < 3; ++column) {
            // A fresh copy each round, because the texture read below overwrites the coordinate
            // with the texel.
            text += mov(SAMPLE, UV);
            if (row == 0) text += add(SAMPLE + ".y", SAMPLE + ".y", OFFSET);
            if (row == 2) text += sub(SAMPLE + ".y", SAMPLE + ".y", OFFSET);
            if (column == 0) text += sub(SAMPLE + ".x", SAMPLE + ".x", OFFSET);
            if (column == 2) text += add(SAMPLE + ".x", SAMPLE + ".x", OFFSET);
            text += tex(SAMPLE, SAMPLE, TEXTURE, "2d", "clamp", "linear");
            // The row picks the register and the column the lane: with "fc4", row 1 and column 2
            // take the weight fc5.z.
            text += mul(SAMPLE, SAMPLE, kernel + WEIGHT[column]);
            text += add(TARGET, TARGET, SAMPLE);
        }
    }
    // Division comes before the bias, which is therefore not scaled: 18 with divisor 9 and bias
    // 0.5 gives 2.5.
    if (DIVISOR) text += div(TARGET, TARGET, *DIVISOR);
    if (BIAS) text += add(TARGET, TARGET, *BIAS);
    return text;
}

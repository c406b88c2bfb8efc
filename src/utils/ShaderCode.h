#pragma once
// Writes shader assembly text (the dialect of platform/gpu/ShaderAssembler.h) one instruction line at a time
// into one text buffer shared by the whole process. Every operation appends its lines and returns exactly
// what it appended; `code()` hands the text over and empties the buffer. Operands are written as given and
// nothing is checked: the assembler judges the result. One program text at a time: init(), the operations,
// then code().
#include <initializer_list>
#include <optional>
#include <string>

class ShaderCode {
public:
    // Empties the buffer.
    static void init();
    // The buffer's text; the buffer is empty afterwards.
    static std::string code();

    // Two sources.
    static std::string add(const std::string& TARGET, const std::string& SOURCE1, const std::string& SOURCE2);
    static std::string sub(const std::string& TARGET, const std::string& SOURCE1, const std::string& SOURCE2);
    static std::string mul(const std::string& TARGET, const std::string& SOURCE1, const std::string& SOURCE2);
    static std::string div(const std::string& TARGET, const std::string& SOURCE1, const std::string& SOURCE2);
    static std::string min(const std::string& TARGET, const std::string& SOURCE1, const std::string& SOURCE2);
    static std::string max(const std::string& TARGET, const std::string& SOURCE1, const std::string& SOURCE2);
    static std::string pow(const std::string& TARGET, const std::string& SOURCE1, const std::string& SOURCE2);
    static std::string crs(const std::string& TARGET, const std::string& SOURCE1, const std::string& SOURCE2);
    static std::string dp3(const std::string& TARGET, const std::string& SOURCE1, const std::string& SOURCE2);
    static std::string dp4(const std::string& TARGET, const std::string& SOURCE1, const std::string& SOURCE2);
    static std::string sge(const std::string& TARGET, const std::string& SOURCE1, const std::string& SOURCE2);
    static std::string slt(const std::string& TARGET, const std::string& SOURCE1, const std::string& SOURCE2);
    static std::string m44(const std::string& TARGET, const std::string& SOURCE1, const std::string& SOURCE2);
    static std::string m34(const std::string& TARGET, const std::string& SOURCE1, const std::string& SOURCE2);
    // The target gets ".xyz" when it selects no components.
    static std::string m33(const std::string& TARGET, const std::string& SOURCE1, const std::string& SOURCE2);

    // One source.
    static std::string mov(const std::string& TARGET, const std::string& SOURCE);
    static std::string frc(const std::string& TARGET, const std::string& SOURCE);
    static std::string sqt(const std::string& TARGET, const std::string& SOURCE);
    static std::string rsq(const std::string& TARGET, const std::string& SOURCE);
    static std::string log(const std::string& TARGET, const std::string& SOURCE);
    static std::string exp(const std::string& TARGET, const std::string& SOURCE);
    static std::string sin(const std::string& TARGET, const std::string& SOURCE);
    static std::string cos(const std::string& TARGET, const std::string& SOURCE);
    static std::string abs(const std::string& TARGET, const std::string& SOURCE);
    static std::string neg(const std::string& TARGET, const std::string& SOURCE);
    static std::string sat(const std::string& TARGET, const std::string& SOURCE);
    static std::string rcp(const std::string& TARGET, const std::string& SOURCE);
    // The target gets ".xyz" when it selects no components.
    static std::string nrm(const std::string& TARGET, const std::string& SOURCE);
    static std::string kil(const std::string& SOURCE);

    // tex TARGET COORD TEXTURE <TYPE,WRAP,FILTER>
    static std::string tex(const std::string& TARGET, const std::string& COORD, const std::string& TEXTURE,
                           const std::string& TYPE, const std::string& WRAP, const std::string& FILTER);
    // tex TARGET COORD TEXTURE <cube, clamp,FILTER>
    static std::string texCube(const std::string& TARGET, const std::string& COORD,
                               const std::string& TEXTURE, const std::string& FILTER);
    static std::string if_equals(const std::string& VALUE1, const std::string& VALUE2);
    static std::string if_else();
    static std::string if_end();

    // Composites: a few lines each, written once at their place.
    // Length of SOURCE's xyz.
    static std::string length(const std::string& TARGET, const std::string& SOURCE);
    static std::string distance(const std::string& TARGET, const std::string& SOURCE1,
                                const std::string& SOURCE2);
    // SOURCE1 + (SOURCE2 - SOURCE1) x RATIO; TARGET may be SOURCE2 but not SOURCE1.
    static std::string lerp(const std::string& TARGET, const std::string& SOURCE1, const std::string& SOURCE2,
                            const std::string& RATIO);
    // t^2 (3 - 2t), t = clamp((X - MIN) / (MAX - MIN), 0, 1); TWO and THREE hold 2 and 3.
    static std::string smoothstep(const std::string& TARGET, const std::string& MIN, const std::string& MAX,
                                  const std::string& X, const std::string& TWO, const std::string& THREE,
                                  const std::string& TEMP);
    // t^2 (3 - 2t), t = clamp((X - MIN) / DIFF, 0, 1); TEMP ends as t^2. TARGET must not be X or MIN.
    static std::string smoothstep2(const std::string& TARGET, const std::string& MIN, const std::string& DIFF,
                                   const std::string& X, const std::string& THREE, const std::string& TEMP);
    static std::string direction(const std::string& TARGET, const std::string& SOURCE1,
                                 const std::string& SOURCE2);
    static std::string light(const std::string& TARGET, const std::string& LIGHT,
                             const std::string& POSITION);
    static std::string view(const std::string& TARGET, const std::string& POSITION,
                            const std::string& CAMERA);
    static std::string half(const std::string& TARGET, const std::string& LIGHT, const std::string& VIEW);
    static std::string reflect(const std::string& TARGET, const std::string& VIEW, const std::string& NORMAL);
    static std::string refract(const std::string& TARGET, const std::string& VIEW, const std::string& NORMAL,
                               const std::string& TEMP, const std::string& ONE, const std::string& RATIO,
                               const std::string& RATIO_SQUARE);
    static std::string fresnel(const std::string& TARGET, const std::string& VIEW, const std::string& NORMAL);
    static std::string fresnel_inv(const std::string& TARGET, const std::string& VIEW,
                                   const std::string& NORMAL, const std::string& ONE);
    static std::string diffuse(const std::string& TARGET, const std::string& FRESNEL,
                               const std::string& DIFFUSE_DATA);
    static std::string diffuse2(const std::string& TARGET, const std::string& VIEW_TARGET,
                                const std::string& FRESNEL_TARGET, const std::string& POSITION,
                                const std::string& CAMERA, const std::string& NORMAL,
                                const std::string& DIFFUSE_DATA);
    static std::string diffuse3(const std::string& TARGET, const std::string& NORMAL,
                                const std::string& LIGHT_DIRECTION, const std::string& DIFFUSE_DATA);
    static std::string specularPhong(const std::string& TARGET, const std::string& REFLECT,
                                     const std::string& VIEW, const std::string& SPECULAR_DATA);
    static std::string specularBlinnPhong(const std::string& TARGET, const std::string& HALF,
                                          const std::string& NORMAL, const std::string& SPECULAR_DATA);
    static std::string specularBlinnPhong2(const std::string& TARGET, const std::string& LIGHT,
                                           const std::string& VIEW, const std::string& NORMAL,
                                           const std::string& SPECULAR_DATA);
    static std::string dp2(const std::string& TARGET, const std::string& SOURCE1, const std::string& SOURCE2);
    static std::string vectorToColor(const std::string& TARGET, const std::string& VECTOR,
                                     const std::string& ONE, const std::string& TWO);
    static std::string colorToVector(const std::string& TARGET, const std::string& COLOR,
                                     const std::string& HALF, const std::string& TWO);
    // TARGET += the 3 x 3 weighted sum of texels around UV, OFFSET apart. FILTER names the first of three
    // fragment constant registers holding the kernel rows (its number is the text from the third character
    // on). Then TARGET /= DIVISOR and TARGET += BIAS when given.
    static std::string convolve(const std::string& TARGET, const std::string& SAMPLE,
                                const std::string& TEXTURE, const std::string& UV, const std::string& OFFSET,
                                const std::string& FILTER,
                                const std::optional<std::string>& DIVISOR = std::nullopt,
                                const std::optional<std::string>& BIAS = std::nullopt);

private:
    static std::string line(const std::string& OPCODE, std::initializer_list<std::string> OPERANDS);
    static std::string _buffer;
};

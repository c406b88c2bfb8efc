#pragma once
#include "platform/gpu/GPUResource.h"
#include "platform/gpu/ShaderAssembler.h"

#include <string>
#include <string_view>

namespace platform {

// A vertex and a fragment program in the shader assembly of ShaderAssembler.h.
class Program : public GPUResource {
public:
    // Assembles and links both texts; a failure is logged with its reason, kept in error() and answered
    // false, and leaves the program unusable for drawing.
    bool upload(std::string_view VERTEX, std::string_view FRAGMENT);
    bool ready() const { return _ready; }
    const std::string& error() const { return _error; }
    const AssembledProgram& assembled() const { return _assembled; }

protected:
    explicit Program(std::shared_ptr<ContextShared> SHARED) : GPUResource(std::move(SHARED)) {}
    // Compiles and links the translation; on failure fills ERROR.
    virtual bool link(const AssembledProgram& PROGRAM, std::string& ERROR) = 0;

private:
    AssembledProgram _assembled;
    std::string _error;
    bool _ready = false;
};

} // namespace platform

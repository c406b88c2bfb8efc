/*
 * Holds one table of OpenGL function pointers, built from a single macro list so that the set of
 * names is written down once. The list pairs a pointer type with a short name, and the struct
 * expands it into null-initialised members. load then has to run while a GL context is current,
 * before a call goes through a member. The list itself stays defined after the struct, so code
 * that includes this header can expand it again over the same entries.
 */
#pragma once
// The OpenGL entry points the context uses, loaded from the current context (3.3 core and ES 3.0 share them).
#include <GL/glcorearb.h>

#include <string>

namespace platform {

// Calls X once per entry with a pointer type from glcorearb.h and the GL name without its gl
// prefix, so GetError stands for glGetError. Nothing separates the entries, so X must bring its
// own semicolon or operator. An entry has to exist in both 3.3 core and ES 3.0: glClearDepth would
// not do, as ES has only the float form, glClearDepthf. Lines before the last must end in a
// backslash, and a // comment among them would swallow the entries after it. Type and name must
// match, because a wrong pairing still declares a valid member but gives it the wrong signature.
#define SKIDLOOP_GL_FUNCTIONS(X)                                                                             \
    X(PFNGLGETSTRINGPROC, GetString)                                                                         \
    X(PFNGLGETSTRINGIPROC, GetStringi)                                                                       \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                                     \
    X(PFNGLGETERRORPROC, GetError)                                                                           \
    X(PFNGLFLUSHPROC, Flush)                                                                                 \
    X(PFNGLVIEWPORTPROC, Viewport)                                                                           \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                                       \
    X(PFNGLCLEARSTENCILPROC, ClearStencil)                                                                   \
    X(PFNGLCLEARPROC, Clear)                                                                                 \
    X(PFNGLENABLEPROC, Enable)                                                                               \
    X(PFNGLDISABLEPROC, Disable)                                                                             \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                                                         \
    X(PFNGLCULLFACEPROC, CullFace)                                                                           \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                                         \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                                         \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                                       \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                                 \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                                       \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                                       \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                                                 \
    X(PFNGLCOPYBUFFERSUBDATAPROC, CopyBufferSubData)                                                         \
    X(PFNGLBINDBUFFERBASEPROC, BindBufferBase)                                                               \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                             \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                             \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                                       \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                                     \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                             \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)                                           \
    X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                                                               \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                                     \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                               \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                                     \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                                       \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                                                 \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                                 \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                                 \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                                     \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                                   \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                                   \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                                 \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                                     \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                           \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                                   \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                                 \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                                   \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                                     \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                                   \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                                         \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                                 \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                                       \
    X(PFNGLGETUNIFORMBLOCKINDEXPROC, GetUniformBlockIndex)                                                   \
    X(PFNGLUNIFORMBLOCKBINDINGPROC, UniformBlockBinding)                                                     \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                       \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                                         \
    X(PFNGLGENSAMPLERSPROC, GenSamplers)                                                                     \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                                                               \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                                                         \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                                                                     \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                                                                   \
    X(PFNGLREADPIXELSPROC, ReadPixels)

// The pointers belong to the object, not to the process, so a second instance starts out null
// again and needs its own load. Calling through a member that is still null is undefined
// behaviour, so the result of load has to be checked first. The struct owns no GL objects and has
// no destructor: destroying it frees nothing in the driver, and copying it copies only the
// addresses.
struct GLFunctions {
// Turns one entry into one data member: X(PFNGLCLEARPROC, Clear) becomes PFNGLCLEARPROC Clear =
// nullptr; and is then called as a function through the object. The semicolon belongs here because
// the list supplies none.
#define SKIDLOOP_GL_MEMBER(TYPE, NAME) TYPE NAME = nullptr;
    // The helper is passed by name alone and expands only once the list puts arguments after it,
    // so it must be defined before this line and can be dropped straight after. Members come out
    // in list order, from GetString to ReadPixels. A new entry in the list therefore adds its
    // member here with no other edit to the struct.
    SKIDLOOP_GL_FUNCTIONS(SKIDLOOP_GL_MEMBER)
#undef SKIDLOOP_GL_MEMBER

    // From the current context; on failure MISSING names the first entry point not found.
    bool load(std::string& MISSING);
};

} // namespace platform

/*
 * Tests how a shader file is split into per-stage sources and how Shader builds, feeds and reports
 * on GL programs. The parser is fed in-memory text through parse, which captures the announcement
 * lines it prints alongside the sections it returns. The Shader tests write a file into a scratch
 * directory, build a Shader from its path with an output stream, query the result through GL, and
 * call destroy at the end of each case. readShaderFile is also checked against paths that are
 * pipes, devices or oversized files.
 */
#include "render/shader/Shader.h"
#include "render/shader/ShaderFile.h"
#include "support/GlContext.h"
#include "support/TestUtil.h"

#include <filesystem>
#include <glad/gl.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

// Wraps the parser so that each case gets both the sections and everything printed, without going
// through standard output.
ShaderSources parse(const std::string& text, std::string& printed) {
    std::istringstream in(text);
    std::ostringstream out;
    ShaderSources s = parseShaderSources(in, out);
    printed = out.str();
    return s;
}

// Each case gives a whole file and the exact sections, geometry flag and printed lines expected.
// As the table shows, a header is any line containing the header word, anywhere on the line. A
// geometry section counts as built only when it comes after the fragment section. Vertex beats the
// other kinds on one header, and fragment beats geometry. Repeated sections append in file order,
// lines before the first header are dropped, and CRLF endings come out as plain newlines.
TEST(ShaderFile, SectionsSplitByHeaders) {
    struct Case {
        const char* name;
        const char* text;
        const char* vertex;
        const char* fragment;
        const char* geometry;
        bool hasGeometry;
        const char* printed;
    };
    const Case cases[] = {
        {"vertex then fragment", "#shader vertex\nv1\n#shader fragment\nf1\n", "v1\n", "f1\n", "",
         false, "VERTEX Shader detected\nFRAGMENT Shader detected\n"},
        {"geometry last builds a geometry stage",
         "#shader vertex\nv\n#shader fragment\nf\n#shader geometry\ng\n", "v\n", "f\n", "g\n", true,
         "VERTEX Shader detected\nFRAGMENT Shader detected\nGEOMETRY Shader detected\n"},
        {"geometry before fragment is kept but not built",
         "#shader vertex\nv\n#shader geometry\ng\n#shader fragment\nf\n", "v\n", "f\n", "g\n",
         false, "VERTEX Shader detected\nGEOMETRY Shader detected\nFRAGMENT Shader detected\n"},
        {"a bare header changes nothing", "#shader vertex\nv1\n#shader\nv2\n", "v1\nv2\n", "", "",
         false, "VERTEX Shader detected\n"},
        {"fragment wins over geometry on one header", "#shader fragment geometry\nf\n", "", "f\n",
         "", false, "FRAGMENT Shader detected\n"},
        {"vertex wins wherever it stands", "// geometry #shader vertex\nv\n", "v\n", "", "", false,
         "VERTEX Shader detected\n"},
        {"repeated sections accumulate in file order",
         "#shader vertex\na\n#shader fragment\nf\n#shader vertex\nb\n", "a\nb\n", "f\n", "", false,
         "VERTEX Shader detected\nFRAGMENT Shader detected\nVERTEX Shader detected\n"},
        {"lines before any header are dropped; CRLF and blanks kept as lines",
         "stray\r\n#shader vertex\r\n#version 330 core\r\n\r\n  x\r\n",
         "#version 330 core\n\n  x\n", "", "", false, "VERTEX Shader detected\n"},
    };
    // SCOPED_TRACE tags any failure with the case name, since one test runs the whole table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string printed;
        const ShaderSources s = parse(c.text, printed);
        EXPECT_EQ(s.vertex, c.vertex);
        EXPECT_EQ(s.fragment, c.fragment);
        EXPECT_EQ(s.geometry, c.geometry);
        EXPECT_EQ(s.hasGeometry, c.hasGeometry);
        EXPECT_EQ(printed, c.printed);
    }
}

// Uses model in gl_Position so that the uniform stays active and the setter test can find it.
const char* const kVertex =
    "#shader vertex\n#version 330 core\nlayout(location = 0) in vec3 p;\n"
    "uniform mat4 model;\nvoid main() { gl_Position = model * vec4(p, 1.0); }\n";
// Every uniform feeds the output colour; an unused one could be dropped by the linker, and
// glGetUniformLocation would then find nothing.
const char* const kFragment = "#shader fragment\n#version 330 core\nout vec4 color;\n"
                              "uniform vec3 tint;\nuniform float gain;\nuniform int mode;\n"
                              "void main() { color = vec4(tint * gain, float(mode)); }\n";
// Passes each triangle through unchanged, so adding it changes the number of attached stages but
// not what is drawn.
const char* const kGeometry =
    "#shader geometry\n#version 330 core\nlayout(triangles) in;\n"
    "layout(triangle_strip, max_vertices = 3) out;\n"
    "void main() { for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; "
    "EmitVertex(); } EndPrimitive(); }\n";

// Counts the shader objects still attached to the program, which tells the tests which stages were
// built.
GLint attachedStages(GLuint program) {
    GLint n = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &n);
    return n;
}

// Returns GL_TRUE when the program's last link succeeded.
GLint linked(GLuint program) {
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok;
}

// The fixture gives these tests the GL context they query.
class ShaderProgram : public GlTest {};

// Covers the three stage orders; only vertex, fragment, geometry yields three stages, which
// matches the parser table. It also checks that construction leaves the new program current.
TEST_F(ShaderProgram, BuildsTwoAndThreeStageProgramsAndLeavesThemCurrent) {
    ScratchDir dir;
    struct Case {
        std::string text;
        bool geometryBuilt;
    };
    const Case cases[] = {{std::string(kVertex) + kFragment, false},
                          {std::string(kVertex) + kFragment + kGeometry, true},
                          {std::string(kVertex) + kGeometry + kFragment, false}};
    // Every case writes the same file name, replacing the previous text, and each program is
    // destroyed before the next case builds.
    for (const Case& c : cases) {
        std::ostringstream out;
        Shader shader(dir.write("s.shader", c.text), out);
        // A successful build prints nothing containing "Failed"; on a failure the whole output is
        // shown.
        EXPECT_EQ(out.str().find("Failed"), std::string::npos) << out.str();
        EXPECT_EQ(shader.hasGeometry, c.geometryBuilt);
        EXPECT_EQ(linked(shader.programId), GL_TRUE);
        // The stage objects are flagged for deletion and go once the program is gone; while it
        // lives they stay attached.
        EXPECT_EQ(attachedStages(shader.programId), c.geometryBuilt ? 3 : 2);
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(static_cast<GLuint>(current), shader.programId);
        shader.destroy();
    }
}

// Sets one uniform of each kind and reads it back through GL; a write to a name the program lacks
// must not raise a GL error.
TEST_F(ShaderProgram, SettersWriteByNameAndIgnoreUnknownNames) {
    ScratchDir dir;
    std::ostringstream out;
    Shader shader(dir.write("s.shader", std::string(kVertex) + kFragment), out);
    shader.use();
    shader.setVec3("tint", glm::vec3(0.25f, 0.5f, 0.75f));
    shader.setFloat("gain", 2.0f);
    shader.setInt("mode", 3);
    glm::mat4 m(1.0f);
    // Puts x translation in column 3, which column-major storage places at flat index 12, the
    // index checked below.
    m[3][0] = 7.0f;
    shader.setMat4("model", m);
    shader.setFloat("noSuchUniform", 1.0f);
    // Runs after the unknown-name write, so any error that write produced would show up here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    float tint[3] = {};
    glGetUniformfv(shader.programId, glGetUniformLocation(shader.programId, "tint"), tint);
    EXPECT_EQ(tint[1], 0.5f);
    float gain = 0.0f;
    glGetUniformfv(shader.programId, glGetUniformLocation(shader.programId, "gain"), &gain);
    EXPECT_EQ(gain, 2.0f);
    GLint mode = 0;
    glGetUniformiv(shader.programId, glGetUniformLocation(shader.programId, "mode"), &mode);
    EXPECT_EQ(mode, 3);
    float model[16] = {};
    glGetUniformfv(shader.programId, glGetUniformLocation(shader.programId, "model"), model);
    EXPECT_EQ(model[12], 7.0f); // column-major, not transposed
    // The three-float overload must reach the same uniform as the vector overload.
    shader.setVec3("tint", 1.0f, 2.0f, 3.0f);
    glGetUniformfv(shader.programId, glGetUniformLocation(shader.programId, "tint"), tint);
    EXPECT_EQ(tint[2], 3.0f);
    shader.destroy();
}

// A fragment stage that fails to compile prints a failure line and then the compiler log. A
// program object is still made, holding only the vertex stage.
TEST_F(ShaderProgram, CompileFailurePrintsTwoLinesAndTheGameGoesOn) {
    ScratchDir dir;
    const std::string broken =
        std::string(kVertex) + "#shader fragment\n#version 330 core\nvoid main() { nonsense; }\n";
    std::ostringstream out;
    Shader shader(dir.write("broken.shader", broken), out);
    const std::vector<std::string> lines = splitLines(out.str());
    // ASSERT rather than EXPECT, so that the indexing below cannot run past the lines.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "VERTEX Shader detected");
    EXPECT_EQ(lines[1], "FRAGMENT Shader detected");
    EXPECT_EQ(lines[2], "Failed to compilefragment shader!"); // kind word runs into the text
    EXPECT_NE(lines[3].find("nonsense"), std::string::npos) << lines[3];
    EXPECT_NE(shader.programId, 0u);
    EXPECT_EQ(attachedStages(shader.programId), 1); // the broken stage is left out
    shader.destroy();
}

// With no file, no section is announced and both required stages report a compile failure, yet a
// program id is still returned.
TEST_F(ShaderProgram, MissingFileFailsBothStagesQuietlyAboutTheFile) {
    std::ostringstream out;
    Shader shader("Shader/does-not-exist.shader", out);
    const std::string text = out.str();
    EXPECT_EQ(text.find("detected"), std::string::npos);
    EXPECT_NE(text.find("Failed to compilevertex shader!"), std::string::npos);
    EXPECT_NE(text.find("Failed to compilefragment shader!"), std::string::npos);
    EXPECT_NE(shader.programId, 0u);
    shader.destroy();
}

// A shader path that is a FIFO or a link to a device would hold the game before its window shows;
// it is refused with one line, and the program fails to compile as for a missing file.
TEST(ShaderFile, FifosDevicesAndHugeFilesAreRefusedWithALine) {
    // Three paths that must be refused: a named pipe, a symbolic link to /dev/zero, and a regular
    // file of 5 << 20 bytes (5 MiB) plus a header, over the 4 MiB limit the message names.
    ScratchDir dir;
    const std::string fifo = dir.path() + "/fifo.shader";
    // The test stops here if the pipe cannot be made, since the cases below depend on it.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string zero = dir.path() + "/zero.shader";
    std::filesystem::create_symlink("/dev/zero", zero);
    const std::string huge =
        dir.write("huge.shader", "#shader vertex\n" + std::string(5 << 20, '/'));
    const std::pair<std::string, std::string> cases[] = {
        {fifo, fifo + " is a FIFO, not a file"},
        {zero, zero + " is a device, not a file"},
        {huge, huge + " is larger than the 4 MiB a file of its kind may have"},
    };
    for (const auto& [path, problem] : cases) {
        std::ostringstream out;
        // Calls the reader directly so that the refusal line can be matched exactly. It starts
        // with "ERROR::SHADER:: " and ends in a newline, and both sections come back empty.
        const ShaderSources sources = readShaderFile(path, out);
        EXPECT_EQ("ERROR::SHADER:: " + problem + "\n", out.str());
        EXPECT_TRUE(sources.vertex.empty());
        EXPECT_TRUE(sources.fragment.empty());
    }
}

} // namespace
